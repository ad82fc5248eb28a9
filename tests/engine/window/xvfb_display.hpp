#pragma once
// A private X server for the window tests: Xvfb on the first free display (it reports the number
// through -displayfd), started once per test process on first use and stopped at exit. Without
// Xvfb an existing DISPLAY is used; with neither the tests skip. Audio goes to SDL's dummy device.

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace zevo_test {

class XvfbDisplay {
 public:
  static XvfbDisplay& instance() {
    static XvfbDisplay d;
    return d;
  }
  bool ready() const { return ready_; }
  const std::string& reason() const { return reason_; }

  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

 private:
  XvfbDisplay() {
    keep_gl_driver_loaded();
    start();
    if (!ready_) {
      const char* existing = std::getenv("DISPLAY");
      if (existing && *existing) {
        ready_ = true;
        reason_ = std::string("using the existing display ") + existing;
      }
    }
  }
  ~XvfbDisplay() { stop(); }

  // The GL driver is unloaded when SDL closes its X display; what it leaks is then reported from
  // unknown modules, which no suppression can name. Held loaded, its leaks carry its name.
  static void keep_gl_driver_loaded() {
    for (const char* lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libdbus-1.so.3"}) {
      dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
  }

  void start() {
    int fds[2];
    if (pipe(fds) != 0) {
      reason_ = "no X server: pipe() failed";
      return;
    }
    const pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      reason_ = "no X server: fork() failed";
      return;
    }
    if (pid == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    pid_ = pid;
    // Bounded wait for the display number ("42\n").
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        continue;
      }
      char buf[32];
      const ssize_t n = read(fds[0], buf, sizeof(buf));
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
      stop();
      reason_ = "no X server could be started (Xvfb missing or did not report a display)";
      return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    // A device that plays into nothing, so the window's SDL audio path runs on any machine.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ready_ = true;
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  bool ready_ = false;
  std::string reason_;
};

}  // namespace zevo_test

// Skips the test with the reason when no X server is at hand.
#define ZEVO_REQUIRE_DISPLAY()                                                  \
  do {                                                                          \
    auto& zevo_display_ = ::zevo_test::XvfbDisplay::instance();                 \
    if (!zevo_display_.ready()) GTEST_SKIP() << zevo_display_.reason();         \
  } while (0)

