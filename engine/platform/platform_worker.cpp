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

PlatformWorker::PlatformWorker(std::string name) : state_(std::make_shared<State>()) {
  state_->name = std::move(name);
  thread_ = std::thread([state = state_] { loop(state); });
  id_ = thread_.get_id();
}

PlatformWorker::~PlatformWorker() { stop(); }

void PlatformWorker::run_after(double seconds, std::function<void()> job) {
  if (!job) return;
  const double due = clock().real_seconds() + std::max(0.0, seconds);
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->jobs.push(Job{due, state_->next_seq++, std::move(job)});
  }
  state_->wake.notify_one();
}

void PlatformWorker::stop() {
  std::priority_queue<Job, std::vector<Job>, Later> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    dropped.swap(state_->jobs);
  }
  state_->wake.notify_all();
  if (thread_.joinable()) {
    if (std::this_thread::get_id() == thread_.get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  // The dropped jobs' captures are released here, outside the lock.
}

std::size_t PlatformWorker::queued() const {
  std::lock_guard lock(state_->mutex);
  return state_->jobs.size();
}

void PlatformWorker::loop(const std::shared_ptr<State>& state) {
  State& s = *state;
  std::unique_lock lock(s.mutex);
  while (!s.stopping) {
    if (s.jobs.empty()) {
      s.wake.wait(lock);
      continue;
    }
    const double now = clock().real_seconds();
    const double due = s.jobs.top().due;
    if (due > now) {
      s.wake.wait_for(lock, std::chrono::duration<double>(std::min(due - now, kLongestNap)));
      continue;
    }
    // priority_queue::top is const; the job is moved out through a copy of its function.
    std::function<void()> fn = std::move(const_cast<Job&>(s.jobs.top()).fn);
    s.jobs.pop();
    lock.unlock();
    try {
      fn();
    } catch (const std::exception& e) {
      log_error("{}: a callback threw: {}", s.name, e.what());
    } catch (...) {
      log_error("{}: a callback threw", s.name);
    }
    fn = nullptr;  // captured state goes before the lock is taken again
    lock.lock();
  }
}

}  // namespace engine
