/*
 * Holds the application object with its identifier, data folder, key-value store, screen areas and
 * URL opening, and reads device facts from Linux system files. configure() chooses the folder and
 * store() opens the store there on first use, so configuring comes first; a later configure()
 * flushes and drops the open store. open_url() checks and records a URL before handing it to the
 * installed opener, while open_url_in_desktop_browser() repeats the check and starts xdg-open.
 * app() creates the object on demand and reset_app() replaces it.
 */
#include "engine/platform/application.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "engine/core/log.hpp"
#include "engine/platform/files.hpp"
#include "engine/platform/standins.hpp"

// POSIX leaves this declaration to the program. It stands outside the namespace so that it names
// the C library's variable.
extern char** environ;

namespace engine {
namespace {

namespace fs = std::filesystem;

// The identifier becomes a single folder name, so slashes are refused, and refusing a leading dot
// also rules out "." and "..". 255 is the usual Linux limit for one file name.
bool valid_identifier(std::string_view id) {
  if (id.empty() || id.size() > 255 || id.front() == '.') return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// True for empty text, so callers that need a digit test for emptiness themselves.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Text after the digits, such as the closing newline, is ignored. A leading blank, a missing
// number or one beyond 64 bits gives no value.
std::optional<std::uint64_t> read_number_file(const fs::path& path) {
  std::string error;
  auto text = read_text_file(path, &error, 4096);
  if (!text) return std::nullopt;
  std::uint64_t v = 0;
  const char* first = text->data();
  auto [end, ec] = std::from_chars(first, first + text->size(), v);
  if (ec != std::errc() || end == first) return std::nullopt;
  return v;
}

// The URL as a log line can show it: controls escaped, long ones cut.
std::string loggable(std::string_view url) {
  std::string out;
  for (char c : url.substr(0, 300)) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control character
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      out += fmt::format("\\x{:02x}", u);
    } else {
      out += c;
    }
  }
  if (url.size() > 300) out += "...";
  return out;
}

// A local static is made on first use, so it does not depend on the initialisation order of other
// files.
std::unique_ptr<Application>& app_slot() {
  static std::unique_ptr<Application> slot;
  return slot;
}

}  // namespace

// Takes the first MemTotal line: "MemTotal:  16384000 kB" loses its nine-character label and the
// blanks, and 16384000 / 1024 gives 16000. A missing line, an unreadable number or another unit
// gives no value.
std::optional<int> meminfo_total_mb(std::string_view meminfo) {
  std::size_t pos = 0;
  while (pos < meminfo.size()) {
    std::size_t eol = meminfo.find('\n', pos);
    if (eol == std::string_view::npos) eol = meminfo.size();
    std::string_view line = meminfo.substr(pos, eol - pos);
    // After a last line without a newline this passes the end of the text, which ends the loop.
    pos = eol + 1;
    if (!line.starts_with("MemTotal:")) continue;
    line.remove_prefix(9);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    std::uint64_t kb = 0;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), kb);
    if (ec != std::errc() || end == line.data()) return std::nullopt;
    std::string_view unit(end, static_cast<std::size_t>(line.data() + line.size() - end));
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    if (unit != "kB") return std::nullopt;
    const std::uint64_t mb = kb / 1024;
    return static_cast<int>(std::min<std::uint64_t>(mb, static_cast<std::uint64_t>(INT32_MAX)));
  }
  return std::nullopt;
}

// "4.6 (Core Profile)" becomes "OpenGL 4.6 (Core Profile)", while "OpenGL ES 3.2" stays as it is.
std::string graphics_version_text(const char* gl_version) {
  if (!gl_version || !*gl_version) return std::string(DeviceInfo::kHeadlessGraphicsVersion);
  const std::string_view text(gl_version);
  if (text.starts_with("OpenGL")) return std::string(text);
  return "OpenGL " + std::string(text);
}

// A reading that fails leaves its field at the default, so the probe has no failure result.
DeviceInfo probe_device() {
  DeviceInfo d;
  std::string error;
  if (auto text = read_text_file("/proc/meminfo", &error, 1 << 20)) {
    if (auto mb = meminfo_total_mb(*text)) d.system_memory_mb = *mb;
  }
  for (int card = 0; card < 8 && d.graphics_memory_mb == 0; ++card) {
    const fs::path vram = "/sys/class/drm/card" + std::to_string(card) + "/device/mem_info_vram_total";
    if (!file_exists(vram)) continue;
    if (auto bytes = read_number_file(vram)) {
      // Bytes become megabytes: 8589934592 >> 20 is 8192. A result of 0 lets the search go on to
      // the next card.
      d.graphics_memory_mb = static_cast<int>(std::min<std::uint64_t>(*bytes >> 20, INT32_MAX));
    }
  }
  // Without a card's own figure, a quarter of the system memory is assumed: 16000 gives 4000.
  if (d.graphics_memory_mb == 0) d.graphics_memory_mb = d.system_memory_mb / 4;
  d.shader_level = 50;
  return d;
}

bool is_openable_url(std::string_view url) {
  if (url.empty() || url.size() > 8192) return false;
  // Printable ASCII only: a space, tab or line break could smuggle a second argument or header into
  // whatever receives the URL; a backslash is read as a slash by some browsers.
  for (char c : url) {
    if (c <= 0x20 || c >= 0x7F || c == '\\') return false;
  }
  std::string_view rest;
  if (starts_with_nocase(url, "http://")) {
    rest = url.substr(7);
  } else if (starts_with_nocase(url, "https://")) {
    rest = url.substr(8);
  } else {
    return false;
  }
  // Cutting at the first slash, question mark or hash keeps an '@' or ':' in the path or query
  // from being taken for part of the host.
  std::string_view authority = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority, port;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    // A bracketed host contains colons itself, so the port is looked for only behind the bracket:
    // "[::1]:8080" splits into "[::1]" and "8080". Position 1 means empty brackets.
    if (close == std::string_view::npos || close == 1) return false;
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port = after.substr(1);
      if (port.empty()) return false;
    }
  } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
    // Splitting at the first colon leaves "80:90" as the port of "host:80:90", which the digit
    // test below refuses.
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.empty()) return false;
  }
  if (host.empty()) return false;
  if (!port.empty() && (!all_digits(port) || port.size() > 5)) return false;
  return true;
}

// True means that xdg-open was started, not that a page appeared.
bool open_url_in_desktop_browser(const std::string& url) {
  if (!is_openable_url(url)) return false;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  // With an empty standard input the child cannot take input meant for this process.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // argv is built here, element by element: no shell ever sees the URL.
  std::string program = "xdg-open";
  std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  // The spawn call returns its error number instead of setting errno, so the message below is made
  // from rc.
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    log_warning("cannot open '{}': xdg-open did not start: {}", url,
                std::error_code(rc, std::generic_category()).message());
    return false;
  }
  // Reap it in the background so it leaves no zombie; the browser outlives it.
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt the wait, so it is repeated. The thread owns a copy of the pid and
    // touches nothing else that could go away.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

void report_window_focus(bool focused) {
  if (AdsNetwork* ads = platform_services().ads) {
    ads->set_app_state(focused ? AppState::Foreground : AppState::Background);
  }
}

Application::Application()
    : identifier_(kDefaultIdentifier), data_folder_(default_data_folder(kDefaultIdentifier)), device_(probe_device()) {}

Application::~Application() = default;

// Tries XDG_DATA_HOME, HOME, the password database and then the current folder; relative values
// are skipped. With only HOME=/home/player, "demo.game" gives
// /home/player/.local/share/zevo/demo.game.
fs::path Application::default_data_folder(std::string_view identifier) {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string home_dir = home && *home == '/' ? home : "";
    if (home_dir.empty()) {
      struct passwd pw {};
      struct passwd* found = nullptr;
      char buf[4096];
      // A user without an entry also returns 0, so `found` must be tested too. The folder text
      // lies in buf and is copied before buf goes out of scope.
      if (getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
          found->pw_dir[0] == '/') {
        home_dir = found->pw_dir;
      }
    }
    std::error_code ec;
    base = (home_dir.empty() ? fs::current_path(ec) : fs::path(home_dir)) / ".local" / "share";
  }
  return base / "zevo" / std::string(identifier);
}

// A refused identifier changes nothing. Otherwise an open store is dropped, even when the folder
// stays the same or the flush fails, so references obtained from store() must not be kept across
// this call.
bool Application::configure(std::string_view identifier, const fs::path& data_folder) {
  if (!valid_identifier(identifier)) {
    log_warning("refused the application identifier '{}': use letters, digits, '.', '_' and '-'", identifier);
    return false;
  }
  if (store_) {
    if (!store_->flush()) {
      log_error("unsaved changes of the key-value store '{}' are lost: it could not be written",
                store_->path().string());
    }
    store_.reset();
  }
  identifier_ = std::string(identifier);
  data_folder_ = data_folder.empty() ? default_data_folder(identifier_) : data_folder;
  return true;
}

// Uses the data folder set at the moment of the first call.
KeyValueStore& Application::store() {
  if (!store_) store_ = std::make_unique<KeyValueStore>(data_folder_);
  return *store_;
}

bool Application::flush_store() { return store_ ? store_->flush() : true; }

// Negative sizes count as 0. The safe area is reset to the full screen, so set_safe_area() has to
// follow each size change.
void Application::set_screen_size(int width, int height) {
  screen_width_ = std::max(width, 0);
  screen_height_ = std::max(height, 0);
  safe_area_ = {0.0f, 0.0f, static_cast<float>(screen_width_), static_cast<float>(screen_height_)};
}

void Application::set_safe_area(Rect area) { safe_area_ = area; }

bool Application::open_url(std::string_view url) {
  if (!is_openable_url(url)) {
    log_warning("refused to open '{}': only http:// and https:// URLs without spaces or control characters",
                loggable(url));
    refused_urls_.emplace_back(url);
    return false;
  }
  // Recorded before the attempt, so the list also holds accepted URLs that no opener could open.
  opened_urls_.emplace_back(url);
  if (!url_opener_) {
    log_warning("could not open '{}': nothing here opens URLs", loggable(url));
    return false;
  }
  const std::string copy(url);  // the opener may open another URL and grow the record
  if (!url_opener_(copy)) {
    log_warning("could not open '{}'", copy);
    return false;
  }
  return true;
}

Application& app() {
  auto& slot = app_slot();
  if (!slot) slot = std::make_unique<Application>();
  return *slot;
}

// The new object is built before the old one is destroyed; references taken from app() earlier
// become invalid.
void reset_app() { app_slot() = std::make_unique<Application>(); }

}  // namespace engine
