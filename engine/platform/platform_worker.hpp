#pragma once
// One background thread that runs jobs when the platform clock's real time reaches their due time.
// The stand-in services use it where a phone service would call back on a thread of its own.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class PlatformWorker {
 public:
  explicit PlatformWorker(std::string name);
  // Stops the thread; jobs that have not run are dropped without running.
  ~PlatformWorker();
  PlatformWorker(const PlatformWorker&) = delete;
  PlatformWorker& operator=(const PlatformWorker&) = delete;

  // Runs `job` on the worker once `seconds` of real time (engine::clock()) have passed. Jobs due at
  // the same time run in the order they were added. Ignored after stop().
  void run_after(double seconds, std::function<void()> job);
  // Stops and joins the thread (a job that is running finishes first). Must not be called from a job.
  void stop();

  std::thread::id thread_id() const { return id_; }
  bool on_worker_thread() const { return std::this_thread::get_id() == id_; }
  // Jobs waiting to run.
  std::size_t queued() const;

 private:
  struct Job {
    double due;
    std::uint64_t seq;
    std::function<void()> fn;
  };
  struct Later {
    bool operator()(const Job& a, const Job& b) const { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }
  };

  void loop();

  std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::priority_queue<Job, std::vector<Job>, Later> jobs_;
  std::uint64_t next_seq_ = 0;
  bool stopping_ = false;
  std::thread thread_;
  std::thread::id id_;  // kept apart from thread_, which join() resets
};

}  // namespace engine
