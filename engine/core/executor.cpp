#include "engine/core/executor.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <utility>

#include "engine/core/log.hpp"

namespace engine {

namespace {

// Logs the exception being handled as thrown by the i-th task of a batch; the task's type names the
// function that posted it (a lambda's type carries its enclosing function).
void report_task_exception(const std::function<void()>& task, std::size_t index, std::size_t batch) noexcept {
  try {
    int status = 0;
    const char* raw = task.target_type().name();
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    const char* name = status == 0 && readable ? readable.get() : raw;
    try {
      throw;
    } catch (const std::exception& e) {
      log_error("main-thread task {} of {} ({}) threw: {}", index + 1, batch, name, e.what());
    } catch (...) {
      log_error("main-thread task {} of {} ({}) threw an unknown exception", index + 1, batch, name);
    }
  } catch (...) {
  }
}

}  // namespace

void MainThreadExecutor::post(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(fn));
}

std::size_t MainThreadExecutor::run_pending() {
  if (main_thread_.load(std::memory_order_relaxed) == std::thread::id{}) bind_main_thread();
  if (in_run_) return 0;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return 0;
    running_.swap(queue_);
  }
  in_run_ = true;
  const std::size_t n = running_.size();
  for (std::size_t i = 0; i < n; ++i) {
    try {
      running_[i]();
    } catch (...) {
      report_task_exception(running_[i], i, n);
    }
  }
  // Captured state is released here, on the main thread, not on whichever thread posted it.
  running_.clear();
  in_run_ = false;
  return n;
}

std::size_t MainThreadExecutor::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

std::size_t MainThreadExecutor::discard_pending() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(queue_);
  }
  return dropped.size();
}

bool MainThreadExecutor::is_main_thread() const {
  const std::thread::id bound = main_thread_.load(std::memory_order_relaxed);
  return bound != std::thread::id{} && bound == std::this_thread::get_id();
}

void MainThreadExecutor::bind_main_thread() {
  main_thread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

MainThreadExecutor& MainThreadExecutor::instance() {
  static MainThreadExecutor executor;
  return executor;
}

}  // namespace engine
