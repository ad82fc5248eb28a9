#pragma once
// Helpers of the platform-service tests: a loop that runs the executor, and a scratch data folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "engine/core/executor.hpp"

namespace test_support {

// Calls run_pending() about once per millisecond until `done()` holds; gives up after `max_seconds`
// of real time or 100000 rounds. Answers whether `done()` held.
template <class Done>
bool pump_until(engine::MainThreadExecutor& executor, Done done, double max_seconds = 10.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
  for (int round = 0; round < 100000; ++round) {
    executor.run_pending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  executor.run_pending();
  return done();
}

// An empty folder of its own under the test temp dir, removed again at the end; the process id keeps
// concurrent runs of one binary apart.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name)
      : path_(std::filesystem::path(::testing::TempDir()) / ("zevo_" + name + "_" + std::to_string(::getpid()))) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
