#include "engine/platform/platform_worker.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"

namespace engine {
namespace {
// Due times are on the platform clock, which a test may move by hand; a waiting worker looks again at
// least this often so it notices a fake clock that was advanced.
constexpr double kLongestNap = 0.01;
}  // namespace

PlatformWorker::PlatformWorker(std::string name) : name_(std::move(name)), thread_([this] { loop(); }) {
  std::lock_guard lock(mutex_);
  id_ = thread_.get_id();
}

PlatformWorker::~PlatformWorker() { stop(); }

void PlatformWorker::run_after(double seconds, std::function<void()> job) {
  if (!job) return;
  const double due = clock().real_seconds() + std::max(0.0, seconds);
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push(Job{due, next_seq_++, std::move(job)});
  }
  wake_.notify_one();
}

void PlatformWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::priority_queue<Job, std::vector<Job>, Later> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(jobs_);
  }
}

std::size_t PlatformWorker::queued() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

void PlatformWorker::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (jobs_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const double now = clock().real_seconds();
    const double due = jobs_.top().due;
    if (due > now) {
      wake_.wait_for(lock, std::chrono::duration<double>(std::min(due - now, kLongestNap)));
      continue;
    }
    // priority_queue::top is const; the job is moved out through a copy of its function.
    std::function<void()> fn = std::move(const_cast<Job&>(jobs_.top()).fn);
    jobs_.pop();
    lock.unlock();
    try {
      fn();
    } catch (const std::exception& e) {
      log_error("{}: a callback threw: {}", name_, e.what());
    } catch (...) {
      log_error("{}: a callback threw", name_);
    }
    fn = nullptr;  // captured state goes before the lock is taken again
    lock.lock();
  }
}

}  // namespace engine
