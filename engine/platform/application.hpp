#pragma once
// The application's own facts and services: identifier, persistent data folder and key-value store,
// frame-rate target, sleep timeout, screen size and safe area, device memory and graphics level, URL
// opening and the quit request.
//
// One Application serves the process, reached through app(). The game executable configures it from
// its command line; the window backend reports the screen; tests set what they need and call
// reset_app() to start over. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/platform/key_value_store.hpp"

namespace engine {

// What the machine reports about itself. Memory in MiB.
struct DeviceInfo {
  int system_memory_mb = 0;
  int graphics_memory_mb = 0;
  int shader_level = 0;  // 20 .. 50: the capability tier of the graphics device
  // The graphics interface and its version as the device names it ("OpenGL ES 3.2 ...", "OpenGL 4.6
  // ..."): a fixed text until a window's context reports its own, and for headless runs.
  std::string graphics_version = std::string(kHeadlessGraphicsVersion);

  static constexpr std::string_view kHeadlessGraphicsVersion = "OpenGL 3.3 (headless)";
};

// Reads the device: total memory from /proc/meminfo; dedicated video memory from the kernel's DRM
// driver when it tells (else a quarter of system memory, what an integrated GPU may borrow); shader
// level 50, the tier of the desktop renderer's GL 3.3 context (the renderer lowers it if it gets less).
DeviceInfo probe_device();
// The device's graphics version text from a GL context's version string: an ES context names itself
// ("OpenGL ES 3.2 ..."), a desktop one gives only numbers and the vendor's words ("4.6 (Core Profile)
// Mesa ..."), which get the interface's name in front. Null or empty keeps the headless text.
std::string graphics_version_text(const char* gl_version);
// "MemTotal:  16314236 kB" in /proc/meminfo text, in MiB.
std::optional<int> meminfo_total_mb(std::string_view meminfo);

// True for URLs we hand to the system: http:// or https:// (any case) with a host, made only of
// printable ASCII (no spaces, controls or line breaks), at most 8192 characters.
bool is_openable_url(std::string_view url);

// Opens http(s) URLs in the desktop's browser: runs xdg-open with the URL as its one argument,
// without a shell, and does not wait for it. False when it could not be started.
bool open_url_in_desktop_browser(const std::string& url);

// The window reports its focus here: the registered ads network (platform_services()) hears it as
// the app going to the foreground or the background. Nothing happens while none is registered.
void report_window_focus(bool focused);

class Application {
 public:
  static constexpr std::string_view kDefaultIdentifier = "com.tarnwick.carnotaurus";
  // Sleep timeout values besides a number of seconds.
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSleepSetting = -2;

  using UrlOpener = std::function<bool(const std::string& url)>;

  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Sets the identifier and the data folder; an empty folder means the per-user one for the
  // identifier. A malformed identifier (empty, or other than letters, digits, '.', '_' and '-', or
  // starting with '.') is refused with a warning and nothing changes. An open store is flushed and
  // closed first.
  bool configure(std::string_view identifier, const std::filesystem::path& data_folder = {});
  const std::string& identifier() const { return identifier_; }
  // Where the game keeps its files; created when the store first saves (and by file writes).
  const std::filesystem::path& data_folder() const { return data_folder_; }
  // $XDG_DATA_HOME (when absolute), else ~/.local/share, then "zevo/<identifier>".
  static std::filesystem::path default_data_folder(std::string_view identifier);

  // The key-value store in the data folder, opened on first use.
  KeyValueStore& store();
  // Flushes the store if it is open (the loop calls this on scene changes and on quit).
  bool flush_store();

  // Frames per second the loop aims for; -1 is the platform's own pace.
  int target_frame_rate() const { return target_frame_rate_; }
  void set_target_frame_rate(int fps) { target_frame_rate_ = fps; }
  // Seconds without input before the screen may dim, or kNeverSleep / kSystemSleepSetting.
  int sleep_timeout() const { return sleep_timeout_; }
  void set_sleep_timeout(int value) { sleep_timeout_ = value; }

  // Pixels. Setting the size makes the safe area the whole screen; set the safe area after it.
  int screen_width() const { return screen_width_; }
  int screen_height() const { return screen_height_; }
  void set_screen_size(int width, int height);
  // The part of the screen clear of notches and rounded corners, in pixels from the bottom left.
  Rect safe_area() const { return safe_area_; }
  void set_safe_area(Rect area);

  // Probed when the application is made; tests and the renderer override.
  const DeviceInfo& device() const { return device_; }
  int system_memory_mb() const { return device_.system_memory_mb; }
  int graphics_memory_mb() const { return device_.graphics_memory_mb; }
  int shader_level() const { return device_.shader_level; }
  void set_system_memory_mb(int mb) { device_.system_memory_mb = mb; }
  void set_graphics_memory_mb(int mb) { device_.graphics_memory_mb = mb; }
  void set_shader_level(int level) { device_.shader_level = level; }
  const std::string& graphics_version() const { return device_.graphics_version; }
  void set_graphics_version(std::string text) { device_.graphics_version = std::move(text); }

  // Hands an http(s) URL to the opener. Returns false, opening nothing, for any other URL (logged),
  // when the opener fails, and without an opener (tests, headless runs), where nothing can open it.
  bool open_url(std::string_view url);
  void set_url_opener(UrlOpener opener) { url_opener_ = std::move(opener); }
  // URLs accepted (passed to the opener when there is one) and refused, in call order.
  const std::vector<std::string>& opened_urls() const { return opened_urls_; }
  const std::vector<std::string>& refused_urls() const { return refused_urls_; }

  // The loop ends at the end of the frame in which quit was requested.
  void quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }

 private:
  std::string identifier_;
  std::filesystem::path data_folder_;
  std::unique_ptr<KeyValueStore> store_;
  int target_frame_rate_ = -1;
  int sleep_timeout_ = kSystemSleepSetting;
  int screen_width_ = 1280;
  int screen_height_ = 720;
  Rect safe_area_{0.0f, 0.0f, 1280.0f, 720.0f};
  DeviceInfo device_;
  UrlOpener url_opener_;
  std::vector<std::string> opened_urls_;
  std::vector<std::string> refused_urls_;
  bool quit_requested_ = false;
};

// The process-wide application, made with defaults on first use.
Application& app();
// Replaces it with a fresh one (defaults, freshly probed device, no store open, nothing recorded).
// The old one's store is dropped without saving: tests start over, they do not shut down.
void reset_app();

}  // namespace engine
