/*
 * Checks a queue that takes tasks from any thread and runs them on one bound thread when
 * run_pending() is called. Each call runs the batch that was waiting when it began and returns its
 * size; tasks posted meanwhile stay queued for the next call. A task that throws is logged and
 * still counts as run. The thread is bound by bind_main_thread() or, failing that, by the first
 * run.
 */
#include "engine/core/executor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.hpp"

namespace {

using engine::MainThreadExecutor;

TEST(MainThreadExecutor, RunsInPostingOrderAndDefersWorkPostedWhileRunning) {
  MainThreadExecutor ex;
  std::vector<std::string> log;
  ex.post([&] {
    log.push_back("a");
    ex.post([&] { log.push_back("c"); });
    EXPECT_EQ(ex.run_pending(), 0u);  // nested: runs nothing
  });
  ex.post([&] { log.push_back("b"); });
  ex.post(nullptr);  // ignored

  // Two, not three: the null task was never queued, and c was posted after this batch had begun.
  EXPECT_EQ(ex.run_pending(), 2u);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ex.pending(), 1u);
  EXPECT_EQ(ex.run_pending(), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ex.run_pending(), 0u);
}

TEST(MainThreadExecutor, AThrowingTaskIsLoggedAndTheBatchGoesOn) {
  MainThreadExecutor ex;
  engine::LogCapture log;
  int ran = 0;
  ex.post([] { throw std::runtime_error("first"); });
  ex.post([&] { ++ran; });
  // An int is not a std::exception, so this needs a catch-all handler.
  ex.post([] { throw 42; });
  EXPECT_EQ(ex.run_pending(), 3u);  // nothing escapes into the frame
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(ex.pending(), 0u);
  // Fatal on mismatch, because a later failure message reads the first captured line.
  ASSERT_EQ(log.count(engine::LogLevel::Error), 2u);
  EXPECT_TRUE(log.contains("task 1 of 3"));
  EXPECT_TRUE(log.contains("threw: first"));
  EXPECT_TRUE(log.contains("task 3 of 3"));
  // The task is named by where it was posted from.
  EXPECT_TRUE(log.contains("AThrowingTaskIsLoggedAndTheBatchGoesOn")) << log.lines()[0].text;
  ex.post([&] { ++ran; });
  EXPECT_EQ(ex.run_pending(), 1u);  // and the executor keeps working
  EXPECT_EQ(ran, 2);
}

TEST(MainThreadExecutor, DiscardDropsWithoutRunning) {
  MainThreadExecutor ex;
  bool ran = false;
  ex.post([&] { ran = true; });
  EXPECT_EQ(ex.discard_pending(), 1u);
  EXPECT_EQ(ex.run_pending(), 0u);
  EXPECT_FALSE(ran);
}

TEST(MainThreadExecutor, WorkPostedFromManyThreadsRunsOnTheMainThreadInEachPostersOrder) {
  MainThreadExecutor ex;
  EXPECT_FALSE(ex.is_main_thread());  // nothing bound yet
  ex.bind_main_thread();
  EXPECT_TRUE(ex.is_main_thread());

  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  // Starting at -1 lets each poster's task 0 pass the "previous is i - 1" check.
  std::vector<int> last_seen(kThreads, -1);
  // Plain variables are enough here, since only tasks touch them and those run on this thread; the
  // flag written by the posters is atomic.
  int ran = 0;
  bool order_kept = true;
  bool all_on_main = true;
  std::atomic<bool> other_thread_is_main{false};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while the threads are running.
    posters.emplace_back([&, t] {
      if (ex.is_main_thread()) other_thread_is_main = true;
      for (int i = 0; i < kPerThread; ++i) {
        ex.post([&, t, i] {
          all_on_main = all_on_main && ex.is_main_thread();
          order_kept = order_kept && last_seen[t] == i - 1;
          last_seen[t] = i;
          ++ran;
        });
      }
    });
  }
  // Drains while the posters are still adding. The frame limit turns a lost task into a failed
  // count instead of an endless loop.
  for (int frame = 0; frame < 100000 && ran < kThreads * kPerThread; ++frame) {
    ex.run_pending();
    std::this_thread::yield();
  }
  for (auto& p : posters) p.join();
  // After the joins nothing more can be posted, so this run picks up whatever the loop left
  // behind.
  ex.run_pending();
  EXPECT_EQ(ran, kThreads * kPerThread);
  EXPECT_TRUE(order_kept);
  EXPECT_TRUE(all_on_main);
  EXPECT_FALSE(other_thread_is_main.load());
}

TEST(MainThreadExecutor, TheFirstRunBindsItsThread) {
  MainThreadExecutor ex;
  // Even a run with an empty queue binds the calling thread.
  ex.run_pending();
  EXPECT_TRUE(ex.is_main_thread());
  // Starts true so that the check passes only if the other thread really wrote false.
  bool elsewhere = true;
  std::thread([&] { elsewhere = ex.is_main_thread(); }).join();
  EXPECT_FALSE(elsewhere);
}

}  // namespace
