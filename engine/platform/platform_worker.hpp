#pragma once
// One background thread that runs jobs when the platform clock's real time reaches their due time.
// The stand-in services use it where a phone service would call back on a thread of its own.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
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
  // Stops the thread and drops the jobs that have not run. From another thread it waits for a job
  // that is running; from one of its own jobs (a service destroyed in its own callback) it cannot
  // wait for itself, so the thread is let go and ends as soon as that job returns.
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
  // Shared with the thread, so a thread let go by stop() never touches a destroyed worker.
  struct State {
    std::string name;
    std::mutex mutex;
    std::condition_variable wake;
    std::priority_queue<Job, std::vector<Job>, Later> jobs;
    std::uint64_t next_seq = 0;
    bool stopping = false;
  };

  static void loop(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
  std::thread::id id_;  // kept apart from thread_, which join() resets
};

}  // namespace engine
