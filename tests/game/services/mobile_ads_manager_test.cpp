// Rewarded videos through the scripted stand-in network: the network calls back on its own thread,
// and every step that touches the manager or raises its events must run on the main thread.

#include "game/services/mobile_ads_manager.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/platform/standins.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/services/analytics_manager.hpp"
#include "tests/support/frames_until.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// Log lines with the thread that wrote them; workers write while the test reads.
class ThreadLog : public engine::LogSink {
 public:
  ThreadLog() { engine::add_log_sink(this); }
  ~ThreadLog() override { engine::remove_log_sink(this); }
  void write(engine::LogLevel, std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines_.push_back({std::string(line), std::this_thread::get_id()});
  }
  int count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& l : lines_) n += l.text.find(text) != std::string::npos;
    return n;
  }
  // The thread of the first line containing `text` (none when there is no such line).
  std::thread::id thread_of(std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_) {
      if (l.text.find(text) != std::string::npos) return l.thread;
    }
    return {};
  }

 private:
  struct Line {
    std::string text;
    std::thread::id thread;
  };
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

// Analytics events with the thread that sent them.
class ThreadSink : public engine::AnalyticsSink {
 public:
  void write(const engine::AnalyticsEvent& event) override {
    std::lock_guard lock(mutex_);
    events_.push_back({event, std::this_thread::get_id()});
  }
  struct Sent {
    engine::AnalyticsEvent event;
    std::thread::id thread;
  };
  std::vector<Sent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Sent> events_;
};

engine::AdsScript FastScript() {
  engine::AdsScript s;
  s.start_delay_seconds = 0.0;
  s.load_delay_seconds = 0.01;
  s.video_seconds = 0.05;
  return s;
}

struct AdsScene {
  zevo_test::FreshApp app;
  ThreadLog log;
  std::shared_ptr<ThreadSink> sink = std::make_shared<ThreadSink>();
  std::unique_ptr<engine::StandInPlatform> platform;
  engine::World world;
  const std::thread::id mainThread = std::this_thread::get_id();
  AnalyticsManager* analytics = nullptr;
  MobileAdsManager* ads = nullptr;

  explicit AdsScene(const engine::AdsScript& script, bool withManager = true) {
    engine::StandInSettings settings;
    settings.ads = script;
    platform = std::make_unique<engine::StandInPlatform>(app.folder(), settings, sink);
    analytics = world.create_node("Analytics")->add_component<AnalyticsManager>();
    if (withManager) ads = MakeManager("Ads");
  }
  // A manager with the build's settings, woken as a scene wakes what it built.
  MobileAdsManager* MakeManager(const char* name, bool wake = true) {
    engine::Node* n = world.create_dormant_node(name);
    auto* m = n->add_component<MobileAdsManager>();
    m->Settings.path = "Services/MobileAdsSettings";
    m->Settings.asset = engine::assets().load<MobileAdsSettings>(m->Settings.path);
    if (wake) world.wake(n);
    return m;
  }
  // Steps frames until `done()` holds, for at most 10 s of real time.
  template <class Done>
  bool FramesUntil(Done done) {
    return zevo_test::FramesUntil(world, done);
  }
  bool Ready() {
    return FramesUntil([&] { return ads->IsRewardedAdReady(); });
  }
};

// What the screens' one-show wrapper does: pays once at the close, and drops itself when the show fails.
struct OneShow {
  engine::Connection closed, failed;
  int paid = 0;
  void Attach(MobileAdsManager& ads) {
    closed = ads.RewardAdClosed.connect([this] {
      Drop();
      ++paid;
    });
    failed = ads.RewardAdShowFailed.connect([this] { Drop(); });
  }
  void Drop() {
    closed.disconnect();
    failed.disconnect();
  }
};

TEST(MobileAdsManager, AVideoLoadsShowsPaysAndClosesOnTheMainThread) {
  engine::AdsScript script = FastScript();
  script.click_during_show = true;
  AdsScene s(script);
  ASSERT_EQ(MobileAdsManager::Instance.get(), s.ads);
  EXPECT_EQ(s.ads->node().scene(), -1) << "kept across scene loads";
  const engine::AdRequestConfiguration config = s.platform->ads().request_configuration();
  ASSERT_EQ(config.test_device_ids.size(), 3u) << "the test devices come from the settings file";
  EXPECT_EQ(config.test_device_ids[0], "SIMULATOR");
  EXPECT_FALSE(s.ads->RewardAdId.empty());

  // Nothing delivered yet: not ready, and nothing is raised.
  int closes = 0;
  engine::Connection counting = s.ads->RewardAdClosed.connect([&] { ++closes; });
  EXPECT_FALSE(s.ads->ShowRewardedAd());
  EXPECT_EQ(s.log.count("Rewarded ad is not ready yet"), 1);

  ASSERT_TRUE(s.Ready());
  EXPECT_TRUE(s.ads->AdsInitComplete);
  EXPECT_EQ(s.log.thread_of("Adapter "), s.platform->ads().worker_thread_id()) << "the start-up answer";
  EXPECT_EQ(s.log.thread_of("ads start-up complete"), s.mainThread);
  EXPECT_EQ(s.ads->rewardedAd()->unit_id(), s.ads->RewardAdId);
  ASSERT_TRUE(s.analytics->isInitialized);

  // At the close the shown video is gone and the next one is asked for before anyone hears of it;
  // a listener dropping itself on its turn does not stop the next one.
  const engine::RewardedVideoPtr shown = s.ads->rewardedAd();
  std::vector<std::string> heard;
  engine::Connection first;
  first = s.ads->RewardAdClosed.connect([&] {
    first.disconnect();
    heard.push_back("first");
    EXPECT_EQ(std::this_thread::get_id(), s.mainThread);
    EXPECT_TRUE(shown->destroyed());
    EXPECT_NE(s.ads->rewardedAd(), shown);
    EXPECT_TRUE(s.ads->IsRewardAdLoading) << "the next load is under way";
    EXPECT_TRUE(s.ads->IsRewardFinished) << "the reward came before the close";
  });
  engine::Connection second = s.ads->RewardAdClosed.connect([&] { heard.push_back("second"); });
  ASSERT_TRUE(s.ads->ShowRewardedAd());
  EXPECT_FALSE(s.ads->IsRewardFinished);
  ASSERT_TRUE(s.FramesUntil([&] { return closes == 1; }));
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(s.log.count("Rewarded ad closed."), 1);
  EXPECT_EQ(s.log.count("RequestRewardedAd"), 2);
  EXPECT_EQ(s.log.thread_of("Rewarded ad granted a reward"), s.mainThread);
  EXPECT_EQ(s.log.thread_of("Rewarded ad recorded a click."), s.mainThread);
  EXPECT_EQ(s.log.thread_of("Rewarded ad opening."), s.platform->ads().worker_thread_id());

  // The click went out as the gateway's ad event, from the main thread.
  bool clickSent = false;
  for (const ThreadSink::Sent& sent : s.sink->events()) {
    if (sent.event.type != engine::AnalyticsEventType::Ad) continue;
    clickSent = true;
    EXPECT_EQ(sent.event.ad_action, engine::AnalyticsAdAction::Clicked);
    EXPECT_EQ(sent.event.ad_kind, engine::AnalyticsAdKind::RewardedVideo);
    EXPECT_EQ(sent.event.ad_network, "Admob");
    EXPECT_EQ(sent.event.ad_placement, "OnAdClicked");
    EXPECT_EQ(sent.thread, s.mainThread);
  }
  EXPECT_TRUE(clickSent);

  // The next video arrives by itself; the next close reaches only who is still listening.
  ASSERT_TRUE(s.Ready());
  ASSERT_TRUE(s.ads->ShowRewardedAd());
  ASSERT_TRUE(s.FramesUntil([&] { return closes == 2; }));
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "second"}));

  // The window's focus reaches the manager as the app state, told on the main thread.
  s.platform->ads().set_app_state(engine::AppState::Background);
  ASSERT_TRUE(s.FramesUntil([&] { return s.log.count("App State changed to : Background") == 1; }));
  EXPECT_EQ(s.log.thread_of("App State changed to : Background"), s.mainThread);
}

TEST(MobileAdsManager, AFailedShowTellsItsCallerAndTheNextClosePaysOnlyItsOwn) {
  engine::AdsScript script = FastScript();
  script.fail_next_shows = 1;
  AdsScene s(script);
  ASSERT_TRUE(s.Ready());
  int closes = 0;
  engine::Connection counting = s.ads->RewardAdClosed.connect([&] { ++closes; });
  std::thread::id failedOn;
  engine::Connection failures = s.ads->RewardAdShowFailed.connect([&] { failedOn = std::this_thread::get_id(); });

  OneShow first;
  first.Attach(*s.ads);
  ASSERT_TRUE(s.ads->ShowRewardedAd()) << "the show began";
  ASSERT_TRUE(s.FramesUntil([&] { return failedOn != std::thread::id{}; }));
  EXPECT_EQ(failedOn, s.mainThread);
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(first.closed.connected()) << "the caller dropped its handler";
  EXPECT_FALSE(s.ads->IsRewardedAdReady()) << "the failed video cannot be shown again";
  EXPECT_TRUE(s.ads->IsRewardAdLoading) << "it stays held with its flag";

  // Within the request timeout a request waits; past it the held video is replaced.
  s.ads->RequestRewardedAd();
  EXPECT_EQ(s.log.count("RewardedAd Is Loading"), 1);
  const engine::RewardedVideoPtr failed = s.ads->rewardedAd();
  s.world.step_frame(MobileAdsManager::kRewardRequestTimeout + 1.0);
  s.ads->RequestRewardedAd();
  EXPECT_TRUE(failed->destroyed());
  EXPECT_EQ(s.ads->rewardedAd(), nullptr);
  ASSERT_TRUE(s.Ready());

  OneShow second;
  second.Attach(*s.ads);
  ASSERT_TRUE(s.ads->ShowRewardedAd());
  ASSERT_TRUE(s.FramesUntil([&] { return closes == 1; }));
  EXPECT_EQ(first.paid, 0);
  EXPECT_EQ(second.paid, 1);
}

TEST(MobileAdsManager, AFailedStartOrFirstLoadLeavesTheRunWithoutVideos) {
  struct Case {
    const char* name;
    bool startFails;
    int failLoads, emptyLoads;
    const char* line;
  };
  const Case cases[] = {
      {"start-up fails", true, 0, 0, "the ads start-up failed"},
      {"load fails", false, 1, 0, "Rewarded ad failed to load with error: "},
      {"nothing delivered", false, 0, 1, "Rewarded ad failed to load."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::AdsScript script = FastScript();
    script.start_fails = c.startFails;
    script.fail_next_loads = c.failLoads;
    script.empty_next_loads = c.emptyLoads;
    AdsScene s(script);
    ASSERT_TRUE(s.FramesUntil([&] { return s.log.count(c.line) > 0; }));
    // Give a retry every chance to show up.
    for (int i = 0; i < 20; ++i) {
      s.world.step_frame(0.02);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(s.ads->AdsInitComplete, !c.startFails);
    EXPECT_FALSE(s.ads->IsRewardAdLoading);
    EXPECT_FALSE(s.ads->IsRewardedAdReady());
    EXPECT_EQ(s.log.count("RequestRewardedAd"), c.startFails ? 0 : 1) << "no retry";
    EXPECT_FALSE(s.ads->ShowRewardedAd());
  }
}

TEST(MobileAdsManager, TwoBuiltTogetherBothGoAndTheOtherFormatsAnswerAtOnce) {
  {
    AdsScene first(FastScript(), false);
    engine::Node* batch[] = {&first.MakeManager("A", false)->node(), &first.MakeManager("B", false)->node()};
    first.world.wake(batch);
    first.world.step_frame(0.02);
    EXPECT_EQ(first.world.find_node("A"), nullptr);
    EXPECT_EQ(first.world.find_node("B"), nullptr);
    EXPECT_EQ(MobileAdsManager::Instance.get(), nullptr);
  }
  AdsScene s(FastScript());
  s.MakeManager("Later");
  s.world.step_frame(0.02);
  EXPECT_EQ(s.world.find_node("Later"), nullptr);
  EXPECT_EQ(MobileAdsManager::Instance.get(), s.ads);

  bool called = false;
  s.ads->ShowOpenAdWithCallback([&] { called = true; });
  EXPECT_TRUE(called) << "before it returns";
  EXPECT_FALSE(s.ads->IsInterstitialReady());
  EXPECT_EQ(s.ads->BannerState(), 0);

  engine::Scenes& scenes = engine::scenes(s.world);
  s.ads->ShowInterstitialAds("");
  EXPECT_FALSE(scenes.is_loading());
  s.ads->ShowInterstitialAds("MapTest");
  EXPECT_EQ(s.ads->NextSceneName, "MapTest");
  EXPECT_TRUE(scenes.is_loading());
}

}  // namespace
