#pragma once
// Runs work on the main thread. Any thread may post; the loop runs what was posted at the start of a
// frame. Platform services call back on their own threads and reach game state only through here.

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class MainThreadExecutor {
 public:
  MainThreadExecutor() = default;
  MainThreadExecutor(const MainThreadExecutor&) = delete;
  MainThreadExecutor& operator=(const MainThreadExecutor&) = delete;

  // Queues `fn` to run on the main thread; safe from any thread. An empty function is ignored.
  void post(std::function<void()> fn);

  // Runs, in posting order, everything posted before this call and returns how many ran. Work posted
  // meanwhile waits for the next call, so a task that re-posts itself cannot stall a frame. Binds the
  // calling thread as the main thread when none is bound. A nested call (from inside a task) runs
  // nothing. A task that throws is logged (with the function that posted it) and the batch goes on, so
  // one failing callback never stops the frame.
  std::size_t run_pending();

  // Tasks waiting for the next run_pending().
  std::size_t pending() const;
  // Drops waiting tasks without running them (shutdown); returns how many were dropped.
  std::size_t discard_pending();

  // True on the thread bound as the main thread (false on every thread while none is bound).
  bool is_main_thread() const;
  // Makes the calling thread the main thread.
  void bind_main_thread();

  // The executor the loop runs every frame.
  static MainThreadExecutor& instance();

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
  std::vector<std::function<void()>> running_;  // swapped with queue_, so steady traffic reuses both buffers
  std::atomic<std::thread::id> main_thread_{};
  bool in_run_ = false;  // touched only by the main thread
};

}  // namespace engine
