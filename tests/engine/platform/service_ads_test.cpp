/*
 * Drives a scripted ad network through start, load, show, reward and close, and checks which
 * callbacks fire, in what order and on which thread. Callbacks arrive on the network's worker
 * thread and record into a locked list or atomics, while the test's own thread pumps an executor
 * until a condition on those records holds. A load needs a successful start first, and handlers
 * are set on a video before it is shown. Most callbacks capture test locals by reference, so the
 * tests wait for the last expected event before those locals go away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/executor.hpp"
#include "engine/platform/ads.hpp"
#include "tests/engine/platform/test_util.hpp"

namespace {

using namespace engine;
using test_support::pump_until;

// Thread-safe list of what happened, and on which thread.
class Trail {
 public:
  // The thread id is taken here, so this must be called directly from the callback being checked
  // and not from a task it posts.
  void add(std::string what) {
    std::lock_guard lock(mutex_);
    items_.push_back({std::move(what), std::this_thread::get_id()});
  }
  // Returns a copy, so callers can compare or count without holding the lock while the worker
  // keeps adding.
  std::vector<std::string> names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& i : items_) out.push_back(i.what);
    return out;
  }
  // The first entry with the name wins. An absent name gives a default id, which no running thread
  // has, and has() relies on that to mean "not found".
  std::thread::id thread_of(const std::string& what) const {
    std::lock_guard lock(mutex_);
    for (const auto& i : items_) {
      if (i.what == what) return i.thread;
    }
    return {};
  }
  bool has(const std::string& what) const { return thread_of(what) != std::thread::id{}; }

 private:
  struct Item {
    std::string what;
    std::thread::id thread;
  };
  mutable std::mutex mutex_;
  std::vector<Item> items_;
};

// Delays are short to keep the tests quick, yet the video lasts long enough for checks made right
// after show() to find it still playing.
AdsScript fast_script() {
  AdsScript s;
  s.start_delay_seconds = 0.0;
  s.load_delay_seconds = 0.01;
  s.video_seconds = 0.05;
  return s;
}

// Starts the network and waits (pumping the executor) until it reports back.
bool start_network(AdsNetwork& ads, MainThreadExecutor& ex) {
  // 0 means no answer yet, 1 a status arrived, 2 the callback came without one. The helper returns
  // true for 1 alone, so a failed start and a timeout look the same to the caller.
  std::atomic<int> answered{0};
  ads.start([&](const std::optional<AdInitStatus>& status) { answered = status ? 1 : 2; });
  return pump_until(ex, [&] { return answered != 0; }) && answered == 1;
}

// Plays the game's ads manager: what touches game state is re-posted to the main thread.
TEST(AdsNetwork, LoadShowRewardAndCloseArriveOnTheMainThreadInOrder) {
  MainThreadExecutor ex;
  ex.bind_main_thread();
  const std::thread::id main = std::this_thread::get_id();
  AdsNetwork ads(fast_script());
  Trail worker;  // callbacks as the network delivers them
  Trail posted;  // the same, after the hop to the main thread

  ads.set_request_configuration({{"SIMULATOR", "test-phone"}, AdChildDirected::Unspecified});
  ads.start([&](const std::optional<AdInitStatus>& status) {
    worker.add("started");
    // A failed ASSERT leaves just this lambda. The post below is then skipped, so the wait for
    // "started" fails as well and stops the test.
    ASSERT_TRUE(status);
    ASSERT_FALSE(status->adapters.empty());
    EXPECT_EQ(status->adapters[0].state, AdAdapterState::Ready);
    ex.post([&] { posted.add("started"); });
  });
  ASSERT_TRUE(pump_until(ex, [&] { return posted.has("started"); }));
  EXPECT_TRUE(ads.is_started());
  EXPECT_EQ(ads.request_configuration().test_device_ids.size(), 2u);

  // Assigned in a posted task and read by the test body, both on the main thread, so it needs no
  // lock.
  RewardedVideoPtr video;
  ads.load_rewarded("unit-1", AdRequest{}, [&](RewardedVideoPtr v, std::optional<AdError> error) {
    worker.add("loaded");
    EXPECT_FALSE(error);
    RewardedVideoHandlers h;
    h.opened = [&] { worker.add("opened"); };
    h.impression = [&] { worker.add("impression"); };
    h.paid = [&](const AdValue& value) { worker.add("paid " + value.currency_code); };
    h.failed_to_show = [&](const AdError&) { worker.add("failed"); };
    h.closed = [&] {
      worker.add("closed");
      ex.post([&] { posted.add("closed"); });
    };
    // Handlers are attached before the main thread gets the video, so no show can begin without
    // them.
    v->set_handlers(std::move(h));
    // The pointer is captured by value because the parameter is gone by the time the main thread
    // runs this task.
    ex.post([&, v] {
      video = v;
      posted.add("loaded");
    });
  });
  ASSERT_TRUE(pump_until(ex, [&] { return posted.has("loaded"); }));
  ASSERT_TRUE(video);
  EXPECT_EQ(video->unit_id(), "unit-1");
  ASSERT_TRUE(video->can_show());
  EXPECT_FALSE(ads.is_video_showing());

  video->show([&](const AdReward& reward) {
    worker.add("reward");
    EXPECT_EQ(reward.type, "coins");
    ex.post([&] { posted.add("reward"); });
  });
  // Checked with no pumping in between: show() must mark the overlay as showing before it returns,
  // although its callbacks come later on the worker.
  EXPECT_TRUE(ads.is_video_showing());
  EXPECT_GT(ads.video_seconds_left(), 0.0);
  EXPECT_LE(ads.video_seconds_left(), 0.05);
  EXPECT_FALSE(video->can_show());
  ASSERT_TRUE(pump_until(ex, [&] { return posted.has("closed"); }));
  EXPECT_FALSE(ads.is_video_showing());
  EXPECT_EQ(ads.shows(), 1);

  // The exact list also proves that "failed" never fired and that no event came twice.
  EXPECT_EQ(worker.names(),
            (std::vector<std::string>{"started", "loaded", "opened", "impression", "paid USD", "reward", "closed"}));
  EXPECT_EQ(posted.names(), (std::vector<std::string>{"started", "loaded", "reward", "closed"}));
  for (const char* what : {"started", "loaded", "reward", "closed"}) {
    EXPECT_EQ(worker.thread_of(what), ads.worker_thread_id()) << what;
    EXPECT_NE(worker.thread_of(what), main) << what;
    EXPECT_EQ(posted.thread_of(what), main) << what;
  }
}

// One scripted run each: load, then show when a video came, and what the handlers saw.
TEST(AdsNetwork, ScriptedOutcomesReachTheCaller) {
  struct Case {
    const char* name;
    // Each entry changes just what differs from the fast script. The lambdas capture nothing,
    // which lets them convert to plain function pointers.
    void (*script)(AdsScript&);
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"full", [](AdsScript&) {}, {"loaded", "opened", "impression", "paid", "reward", "closed"}},
      {"load fails", [](AdsScript& s) { s.fail_next_loads = 1; }, {"load error 3 No fill."}},
      {"no inventory", [](AdsScript& s) { s.fail_all_loads = true; }, {"load error 3 No fill."}},
      {"nothing delivered", [](AdsScript& s) { s.empty_next_loads = 1; }, {"load empty"}},
      {"show fails", [](AdsScript& s) { s.fail_next_shows = 1; }, {"loaded", "failed 13"}},
      {"closed without reward",
       [](AdsScript& s) { s.skip_reward_next_shows = 1; },
       {"loaded", "opened", "impression", "paid", "closed"}},
      {"clicked",
       [](AdsScript& s) { s.click_during_show = true; },
       {"loaded", "opened", "impression", "paid", "clicked", "reward", "closed"}},
      {"expired", [](AdsScript& s) { s.expiry_seconds = 0.0; }, {"loaded", "failed 12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh executor and network per case keep one-shot settings such as fail_next_loads from
    // leaking into the next case.
    MainThreadExecutor ex;
    AdsScript script = fast_script();
    c.script(script);
    AdsNetwork ads(script);
    ASSERT_TRUE(start_network(ads, ex));
    Trail trail;
    // Every way a run can end sets this: load error, empty load, failed show or close. It is set
    // after the trail entry, so once the main thread sees true the last event is already recorded.
    std::atomic<bool> finished{false};
    ads.load_rewarded("unit", AdRequest{}, [&](RewardedVideoPtr v, std::optional<AdError> error) {
      if (error) {
        trail.add("load error " + std::to_string(error->code) + " " + error->message);
        finished = true;
        return;
      }
      if (!v) {
        trail.add("load empty");
        finished = true;
        return;
      }
      trail.add("loaded");
      RewardedVideoHandlers h;
      h.opened = [&] { trail.add("opened"); };
      h.impression = [&] { trail.add("impression"); };
      h.paid = [&](const AdValue&) { trail.add("paid"); };
      h.clicked = [&] { trail.add("clicked"); };
      h.failed_to_show = [&](const AdError& e) {
        trail.add("failed " + std::to_string(e.code));
        finished = true;
      };
      h.closed = [&] {
        trail.add("closed");
        finished = true;
      };
      v->set_handlers(std::move(h));
      // The test keeps no pointer to the video once this callback returns, so the remaining events
      // must arrive without the caller holding it.
      v->show([&](const AdReward&) { trail.add("reward"); });  // shown from the worker, as a tight caller might
    });
    ASSERT_TRUE(pump_until(ex, [&] { return finished.load(); }));
    EXPECT_EQ(trail.names(), c.expected);
  }
}

TEST(AdsNetwork, UsedBeforeStartOrAfterAFailedStartReportsFailure) {
  MainThreadExecutor ex;
  AdsScript script = fast_script();
  script.start_fails = true;
  AdsNetwork ads(script);
  // -1 means no answer yet and -2 an answer without an error. A load that wrongly succeeded would
  // therefore end the wait and fail the comparison instead of timing out.
  std::atomic<int> load_code{-1};
  ads.load_rewarded("unit", AdRequest{}, [&](RewardedVideoPtr v, std::optional<AdError> error) {
    EXPECT_FALSE(v);
    load_code = error ? error->code : -2;
  });
  ASSERT_TRUE(pump_until(ex, [&] { return load_code != -1; }));
  EXPECT_EQ(load_code, ad_error::kNotStarted);

  EXPECT_FALSE(start_network(ads, ex));
  EXPECT_FALSE(ads.is_started());
  // Reset before the second load; otherwise the code left from the first one would satisfy the
  // wait at once.
  load_code = -1;
  ads.load_rewarded("unit", AdRequest{},
                    [&](RewardedVideoPtr, std::optional<AdError> error) { load_code = error ? error->code : -2; });
  ASSERT_TRUE(pump_until(ex, [&] { return load_code != -1; }));
  EXPECT_EQ(load_code, ad_error::kNotStarted);
}

// Loads one video and waits for it.
RewardedVideoPtr load_one(AdsNetwork& ads, MainThreadExecutor& ex) {
  // The worker writes the pointer while the main thread polls it, so both sides lock.
  std::mutex m;
  RewardedVideoPtr video;
  ads.load_rewarded("unit", AdRequest{}, [&](RewardedVideoPtr v, std::optional<AdError>) {
    std::lock_guard lock(m);
    video = std::move(v);
  });
  // The result is not checked here. If no video came the function returns null, and callers must
  // assert on it.
  pump_until(ex, [&] {
    std::lock_guard lock(m);
    return video != nullptr;
  });
  std::lock_guard lock(m);
  return video;
}

TEST(AdsNetwork, TheOverlayCountsDownAndClosingEarlyForfeitsTheReward) {
  MainThreadExecutor ex;
  AdsScript script = fast_script();
  // Long enough that the reward cannot fall due before the early close. The check for more than 25
  // seconds left allows a slow machine about 5 seconds of delay.
  script.video_seconds = 30.0;
  AdsNetwork ads(script);
  ASSERT_TRUE(start_network(ads, ex));

  RewardedVideoPtr video = load_one(ads, ex);
  ASSERT_TRUE(video);
  Trail trail;
  RewardedVideoHandlers h;
  h.closed = [&] { trail.add("closed"); };
  video->set_handlers(std::move(h));
  video->show([&](const AdReward&) { trail.add("reward"); });
  const double first = ads.video_seconds_left();
  EXPECT_GT(first, 25.0);
  ads.close_video();
  ASSERT_TRUE(pump_until(ex, [&] { return trail.has("closed"); }));
  EXPECT_EQ(trail.names(), std::vector<std::string>{"closed"});
  EXPECT_FALSE(ads.is_video_showing());
  EXPECT_EQ(ads.video_seconds_left(), 0.0);

  // Without auto-close the finished video waits for the player, at zero seconds left.
  script.video_seconds = 0.02;
  script.auto_close = false;
  // The same started network takes the new script, so the next load needs no second start.
  ads.set_script(script);
  video = load_one(ads, ex);
  ASSERT_TRUE(video);
  Trail second;
  RewardedVideoHandlers h2;
  h2.closed = [&] { second.add("closed"); };
  video->set_handlers(std::move(h2));
  video->show([&](const AdReward&) { second.add("reward"); });
  // Waits for the reward and not the close, because with auto-close off the close comes only after
  // close_video().
  ASSERT_TRUE(pump_until(ex, [&] { return second.has("reward"); }));
  EXPECT_TRUE(ads.is_video_showing());
  EXPECT_EQ(ads.video_seconds_left(), 0.0);
  EXPECT_FALSE(second.has("closed"));
  ads.close_video();
  ASSERT_TRUE(pump_until(ex, [&] { return second.has("closed"); }));
  EXPECT_EQ(second.names(), (std::vector<std::string>{"reward", "closed"}));
}

TEST(AdsNetwork, DestroyedAndReusedVideosNeverShow) {
  MainThreadExecutor ex;
  AdsNetwork ads(fast_script());
  ASSERT_TRUE(start_network(ads, ex));
  RewardedVideoPtr video = load_one(ads, ex);
  ASSERT_TRUE(video);
  // Must stay at zero: showing a destroyed video is silent, with no failure callback either. It is
  // read at the end of the test, which gives a stray late callback time to arrive.
  std::atomic<int> events{0};
  RewardedVideoHandlers h;
  h.failed_to_show = [&](const AdError&) { ++events; };
  h.opened = [&] { ++events; };
  video->set_handlers(h);
  video->destroy();
  EXPECT_TRUE(video->destroyed());
  EXPECT_FALSE(video->can_show());
  video->show([&](const AdReward&) { ++events; });
  EXPECT_FALSE(ads.is_video_showing());

  RewardedVideoPtr other = load_one(ads, ex);
  ASSERT_TRUE(other);
  std::atomic<int> failures{0};
  std::atomic<bool> closed{false};
  RewardedVideoHandlers h2;
  h2.failed_to_show = [&](const AdError& e) {
    EXPECT_EQ(e.code, ad_error::kAlreadyUsed);
    ++failures;
  };
  h2.closed = [&] { closed = true; };
  other->set_handlers(h2);
  // The first show runs with no reward callback and must still reach its close; the second is
  // refused with kAlreadyUsed.
  other->show(nullptr);
  other->show(nullptr);
  // Waits for both, since the refusal and the close may arrive in either order.
  ASSERT_TRUE(pump_until(ex, [&] { return closed && failures == 1; }));
  EXPECT_EQ(events, 0);
  EXPECT_EQ(ads.shows(), 1);
}

TEST(AdsNetwork, AppStateChangesAreRaisedOnTheWorkerOncePerChange) {
  MainThreadExecutor ex;
  AdsNetwork ads(fast_script());
  Trail trail;
  Connection c = ads.on_app_state_changed([&](AppState s) { trail.add(to_string(s)); });
  ads.set_app_state(AppState::Background);
  // Repeats the current state and must raise nothing. If it did, the names would read Background,
  // Background and the comparison would fail.
  ads.set_app_state(AppState::Background);
  ads.set_app_state(AppState::Foreground);
  ASSERT_TRUE(pump_until(ex, [&] { return trail.names().size() == 2; }));
  EXPECT_EQ(trail.names(), (std::vector<std::string>{"Background", "Foreground"}));
  EXPECT_EQ(trail.thread_of("Background"), ads.worker_thread_id());
  c.disconnect();
  ads.set_app_state(AppState::Background);
  // The state itself still changes with no listener connected.
  EXPECT_EQ(ads.app_state(), AppState::Background);
  // Nothing more arrives; the network is torn down with the event possibly queued.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(trail.names().size(), 2u);
}

// Loads and shows are fired from the network's worker (a closed video loads the next one at once; after
// a failed show the main thread loads the next), and from a second thread, while the main loop runs the
// executor and pokes the overlay. Every video ends exactly once, on the main thread, with its reward
// before its close.
TEST(AdsNetwork, HammeringLoadAndShowFromOtherThreadsWhileTheLoopRuns) {
  MainThreadExecutor ex;
  ex.bind_main_thread();
  AdsScript script;
  script.start_delay_seconds = 0.0;
  script.load_delay_seconds = 0.0;
  script.video_seconds = 0.002;
  script.click_during_show = true;
  AdsNetwork ads(script);
  ASSERT_TRUE(start_network(ads, ex));

  constexpr int kLoads = 300;
  std::atomic<int> issued{0};
  std::atomic<int> loaded{0};
  // Atomic because a failed load counts here on the worker, while closes and failed shows count on
  // the main thread.
  std::atomic<int> ended{0};
  // Touched on the main thread only, through the executor.
  int closed_on_main = 0;
  int rewards_on_main = 0;
  int failed_on_main = 0;
  bool reward_after_close = false;
  bool off_main = false;
  // Sized up front and never resized, so each video's tasks can index it directly.
  std::vector<int> state(kLoads, 0);  // 0 loaded, 1 rewarded, 2 ended

  // Declared before the handlers that capture it by reference and assigned after them, so it must
  // be set before the first load is issued.
  std::function<void()> load_next;
  // Only the worker chain's videos load a follower; the second thread's stand alone.
  auto on_loaded = [&](int index, bool chain) {
    // Index and chain are copied because they are parameters that end when on_loaded returns; the
    // rest refers to locals of the test.
    return [&, index, chain](RewardedVideoPtr v, std::optional<AdError> error) {
      ++loaded;
      if (error || !v) {
        ++ended;
        return;
      }
      RewardedVideoHandlers h;
      h.clicked = [&] { ex.post([&] { off_main = off_main || !ex.is_main_thread(); }); };
      h.failed_to_show = [&, index, chain](const AdError&) {
        ex.post([&, index, chain] {
          off_main = off_main || !ex.is_main_thread();
          ++failed_on_main;
          state[index] = 2;
          ++ended;
          if (chain) load_next();
        });
      };
      h.closed = [&, index, chain] {
        ex.post([&, index] {
          off_main = off_main || !ex.is_main_thread();
          ++closed_on_main;
          state[index] = 2;
          ++ended;
        });
        // Called straight from the worker, so the follower may load before the main thread has
        // counted this close.
        if (chain) load_next();
      };
      v->set_handlers(std::move(h));
      v->show([&, index](const AdReward&) {
        ex.post([&, index] {
          ++rewards_on_main;
          // A reward task that ran after its video's close task would find state 2 here and set
          // the flag.
          if (state[index] == 2) reward_after_close = true;
          state[index] = 1;
        });
      });
    };
  };
  auto issue = [&](bool chain) {
    // Taking the number and testing it afterwards gives each index from 0 to 299 to one caller
    // even when both threads race. The counter can pass kLoads, and those extra calls load
    // nothing.
    const int i = issued++;
    if (i < kLoads) ads.load_rewarded("unit", AdRequest{}, on_loaded(i, chain));
  };
  load_next = [&] { issue(true); };

  load_next();  // the worker chain
  std::thread second([&] {
    // Issues at most 150 loads, fewer if the chain uses up the numbers first; the chain covers the
    // rest.
    for (int round = 0; round < kLoads / 2 && issued.load() < kLoads; ++round) {
      issue(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  bool done = pump_until(
      ex,
      [&] {
        if (ads.is_video_showing()) {
          (void)ads.video_seconds_left();
          // With 3, 10 or 17 closes counted the video is cut short, and with 0, 5 or 10 it is
          // clicked, so 10 does both. The video may end on the worker after the check above, so
          // these calls can also run with nothing showing.
          if (closed_on_main % 7 == 3) ads.close_video();
          if (closed_on_main % 5 == 0) ads.click_video();
        }
        return ended.load() == kLoads;
      },
      60.0);
  // Joined before any check, even when the wait timed out, because the thread uses this test's
  // locals and destroying a joinable thread terminates the program.
  second.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(loaded.load(), kLoads);
  EXPECT_EQ(closed_on_main + failed_on_main, kLoads);
  // Refused shows must not be counted as shows.
  EXPECT_EQ(ads.shows(), closed_on_main);
  // More than 75 of the 300 must play to a close, so a run where nearly every show was refused
  // does not pass.
  EXPECT_GT(closed_on_main, kLoads / 4);
  EXPECT_GT(rewards_on_main, 0);
  // Videos closed early earn no reward, so rewards may fall short of closes but never exceed them.
  EXPECT_LE(rewards_on_main, closed_on_main);
  EXPECT_FALSE(reward_after_close);
  EXPECT_FALSE(off_main);
}

}  // namespace
