// Services destroyed from their own callbacks: the callback runs on the service's worker thread,
// which then cannot wait for itself to end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "engine/platform/ads.hpp"
#include "engine/platform/platform_worker.hpp"

namespace {

using namespace engine;

constexpr auto kPatience = std::chrono::seconds(30);

TEST(PlatformWorker, DestroyedFromItsOwnJobItDropsTheRestAndTheJobRunsToItsEnd) {
  auto worker = std::make_unique<PlatformWorker>("self-destroying");
  std::promise<void> go;
  std::shared_future<void> go_signal = go.get_future().share();
  std::promise<void> finished;
  std::atomic<bool> later_ran{false};
  auto held = std::make_shared<int>(7);  // captured by the job, so released on the worker at its end
  worker->run_after(0.0, [&, go_signal, held] {
    go_signal.wait();
    worker.reset();
    EXPECT_EQ(*held, 7);  // the job's own captures outlive the worker
    finished.set_value();
  });
  worker->run_after(0.0, [&] { later_ran = true; });
  std::weak_ptr<int> watch = held;
  held.reset();
  go.set_value();
  ASSERT_EQ(finished.get_future().wait_for(kPatience), std::future_status::ready);
  EXPECT_FALSE(later_ran.load()) << "a job queued behind the one that stopped the worker ran";
  // The job's captures go as the let-go thread finishes; wait for that without a clock.
  while (!watch.expired()) std::this_thread::yield();
}

AdsScript quick_ads() {
  AdsScript s;
  s.start_delay_seconds = 0.0;
  s.load_delay_seconds = 0.0;
  s.video_seconds = 0.0;
  s.auto_close = true;
  return s;
}

// The game lets go of the network from its callbacks: from the start answer, and from the reward
// (after which the network still closes the video it was showing).
TEST(AdsNetwork, DestroyedFromItsOwnCallbacks) {
  {
    auto ads = std::make_unique<AdsNetwork>(quick_ads());
    std::promise<void> go;
    std::shared_future<void> go_signal = go.get_future().share();
    std::promise<bool> destroyed;
    ads->start([&, go_signal](const std::optional<AdInitStatus>& status) {
      go_signal.wait();
      ads.reset();
      destroyed.set_value(status.has_value());
    });
    go.set_value();
    auto answer = destroyed.get_future();
    ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready);
    EXPECT_TRUE(answer.get());
  }
  {
    auto ads = std::make_unique<AdsNetwork>(quick_ads());
    std::promise<void> started;
    ads->start([&](const std::optional<AdInitStatus>&) { started.set_value(); });
    ASSERT_EQ(started.get_future().wait_for(kPatience), std::future_status::ready);
    std::promise<RewardedVideoPtr> loaded;
    ads->load_rewarded("unit", AdRequest{},
                       [&](RewardedVideoPtr video, std::optional<AdError>) { loaded.set_value(std::move(video)); });
    auto video_future = loaded.get_future();
    ASSERT_EQ(video_future.wait_for(kPatience), std::future_status::ready);
    RewardedVideoPtr video = video_future.get();
    ASSERT_TRUE(video);
    std::promise<void> rewarded;
    video->show([&](const AdReward&) {
      ads.reset();
      rewarded.set_value();
    });
    ASSERT_EQ(rewarded.get_future().wait_for(kPatience), std::future_status::ready);
    video.reset();
  }
}

}  // namespace
