/*
 * Settles what a run will do before it starts: whether the request can be met, which scene opens,
 * how many seconds it plays and which folder takes its data. Refusals are plain reason strings,
 * and an empty one means go ahead. The folder check also acts, since it creates what is missing.
 * Separately, a signal handler leaves an interrupt in one process-wide flag, which other code
 * reads through small accessors.
 */
#include "app/run_options.hpp"

#include <fstream>
#include <random>
#include <system_error>
#include <unistd.h>

#include "game/foundation/zevo_product_util.hpp"

namespace fs = std::filesystem;

namespace {

// A volatile sig_atomic_t is what a signal handler may portably write while normal code reads it.
// It holds the signal number, so a later signal replaces an earlier one.
volatile std::sig_atomic_t g_interrupt = 0;

extern "C" void on_interrupt(int sig) { g_interrupt = sig; }

// Whether the two paths name one file (links and different spellings included).
bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  // equivalent also recognises hard links, which resolved paths cannot show, but it needs files
  // that exist. A log not yet written is compared by weakly_canonical, which resolves the part of
  // the path that exists.
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec) && !ec;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

// Comparing the identifier found with the one asked for refuses any entry that Lookup returns for
// a different id.
bool known_app_id(std::string_view id) { return !id.empty() && ZevoProductUtil::Lookup(id).identifier == id; }

std::string check_run_options(const engine::AppOptions& o, bool display, const engine::InputLog* replay) {
  if (!known_app_id(o.app_id)) {
    return "--app '" + o.app_id + "' is not a game identifier (for instance com.tarnwick.carnotaurus)";
  }
  if (!o.screenshot.empty()) {
    if (o.headless) return "--screenshot needs the window; it cannot be used with --headless";
    if (!display) return "--screenshot needs the window, and there is no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    if (o.seconds_given && o.seconds <= 0.0) return "--screenshot needs --seconds above 0 (the run must end to take it)";
  }
  if (!o.scene.empty() && o.map_given) return "--scene and --map both choose the scene to start in; give one";
  if (o.debug_view && o.headless) return "--debug-view needs the window; it cannot be used with --headless";
  if (!o.replay.empty()) {
    if (o.seed_given) {
      return "--seed cannot be used with --replay: the run takes the seed of the log" +
             (replay ? " (" + std::to_string(replay->seed) + ")" : std::string());
    }
    if (!o.record.empty() && same_file(o.record, o.replay)) {
      return "--record '" + o.record + "' is the log being replayed; recording would overwrite it";
    }
  }
  // This check changes the disk, so it comes last: a request refused for another reason leaves no
  // new folder behind.
  if (!o.data_dir.empty()) {
    std::string error;
    if (!prepare_data_folder(o.data_dir, error)) return "--data-dir: " + error;
  }
  return {};
}

std::string start_scene(const engine::AppOptions& o, bool windowed) {
  if (!o.scene.empty()) return o.scene;
  // Map 1's game scene is found by its plain name; every map has its own under GameAsset.
  if (o.map_given && o.map != 1) return "GameAsset/Scenes/Scene_" + std::to_string(o.map) + "/GameScene";
  // A given map rules out the splash, so --map 1 in a window goes straight to GameScene.
  if (windowed && !o.map_given && o.replay.empty()) return "SplashScene";
  return "GameScene";
}

double run_seconds(const engine::AppOptions& o, const engine::InputLog* replay) {
  if (o.seconds_given || !replay) return o.seconds;
  double total = 0.0;
  // Logged frames carry their own deltas, so the length is their sum: 0.02 and 0.03 give 0.05
  // seconds.
  for (const engine::InputLog::Frame& f : replay->frames) total += f.dt;
  return total;
}

bool prepare_data_folder(const fs::path& dir, std::string& error) {
  std::error_code ec;
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
    error = "'" + dir.string() + "' is not a folder";
    return false;
  }
  fs::create_directories(dir, ec);
  // create_directories also returns false for a folder that was already there, so the error code
  // and a second look decide, not its result.
  if (ec || !fs::is_directory(dir)) {
    error = "cannot make the folder '" + dir.string() + "'" + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  const fs::path probe = dir / (".zevo-write-check-" + std::to_string(::getpid()));
  bool written = false;
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    // The flush pushes the byte out of the stream's buffer, so a refused write shows here. The
    // block then closes the file before the probe is removed.
    written = out && (out << "x") && out.flush();
  }
  fs::remove(probe, ec);
  if (!written) {
    error = "cannot write in the folder '" + dir.string() + "'";
    return false;
  }
  return true;
}

ScratchFolder::ScratchFolder() {
  std::random_device rd;
  path_ = fs::temp_directory_path() / ("zevo-headless-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  // The error_code form keeps the destructor from throwing; a folder that cannot be removed is
  // left behind silently.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void install_interrupt_handler() {
  // The braces zero sa_flags, so the handler stays installed after the first signal, and a
  // blocking call it interrupts may fail with EINTR.
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool interrupt_requested() { return g_interrupt != 0; }
int interrupt_signal() { return static_cast<int>(g_interrupt); }
void clear_interrupt() { g_interrupt = 0; }
