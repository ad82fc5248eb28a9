#include "engine/core/executor.hpp"

#include <exception>
#include <utility>

namespace engine {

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
  std::exception_ptr first_error;
  const std::size_t n = running_.size();
  for (std::size_t i = 0; i < n; ++i) {
    try {
      running_[i]();
    } catch (...) {
      if (!first_error) first_error = std::current_exception();
    }
  }
  // Captured state is released here, on the main thread, not on whichever thread posted it.
  running_.clear();
  in_run_ = false;
  if (first_error) std::rethrow_exception(first_error);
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
