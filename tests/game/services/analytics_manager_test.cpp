// Ad events as the analytics gateway writes them: the service's own ad event, the "Ads:" id and the
// counted "AdsCount:" id of shown full-screen ads.

#include "game/services/analytics_manager.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/platform/standins.hpp"
#include "engine/scene/world.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// A manager ready for use and a sink with nothing in it. The fake clock is installed before the
// manager is made, so the seconds it reports come from a clock that moves only when a test
// advances it.
struct StartedAnalytics {
  zevo_test::FreshApp app;
  engine::FakeClock clock;
  engine::ScopedClock useClock{clock};
  std::shared_ptr<engine::RecordingAnalyticsSink> sink = std::make_shared<engine::RecordingAnalyticsSink>();
  std::unique_ptr<engine::StandInPlatform> platform =
      std::make_unique<engine::StandInPlatform>(app.folder(), engine::StandInSettings{}, sink);
  engine::World world;
  AnalyticsManager* manager = world.create_node("Analytics")->add_component<AnalyticsManager>();

  StartedAnalytics() {
    // Stops as soon as the manager is initialised and gives up after three frames, so a manager
    // that never gets there cannot hang the test. Clearing the sink then drops whatever start-up
    // sent, and tests can index events from 0.
    for (int i = 0; i < 3 && !manager->isInitialized; ++i) world.step_frame(0.02);
    sink->clear();
  }
};

TEST(AnalyticsAdEvents, IdsKindWordsAndWhatIsCounted) {
  // The rows share one manager and run in order, so the number inside countId goes up from 1 to 4
  // over the counted rows. Moving or adding a counted row changes the numbers after it.
  struct Case {
    AdEventAction action;
    AdEventKind kind;
    const char* network;
    const char* placement;
    const char* adsId;
    const char* countId;  // null: not counted
  };
  // A shown banner is not counted. AppOpen and a value outside the enum both get the word
  // "Undefined" but still count, as 2 and 3.
  const Case cases[] = {
      {AdEventAction::Show, AdEventKind::RewardedVideo, "Admob", "SkipWait", "Ads:Show:RewardedVideo:Admob:SkipWait",
       "AdsCount:Show:RewardedVideo:1:SkipWait"},
      {AdEventAction::Show, AdEventKind::Banner, "Native", "BannerTop", "Ads:Show:Banner:Native:BannerTop", nullptr},
      {AdEventAction::FailedShow, AdEventKind::Interstitial, "Admob", "Pause", "Ads:Click:Interstitial:Admob:Pause",
       nullptr},
      {AdEventAction::Clicked, AdEventKind::Native, "Native", "Raptors", "Ads:Click:Native:Native:Raptors", nullptr},
      {AdEventAction::Show, AdEventKind::AppOpen, "Admob", "Open", "Ads:Show:Undefined:Admob:Open",
       "AdsCount:Show:Undefined:2:Open"},
      {AdEventAction::Show, static_cast<AdEventKind>(42), "Admob", "Odd", "Ads:Show:Undefined:Admob:Odd",
       "AdsCount:Show:Undefined:3:Odd"},
      {AdEventAction::Show, AdEventKind::Video, "Admob", "Intro", "Ads:Show:Video:Admob:Intro",
       "AdsCount:Show:Video:4:Intro"},
  };
  StartedAnalytics s;
  // The expected value is 42: the fraction is cut off, where rounding would give 43. The clock
  // then stands still, so every counted row reports the same value.
  s.clock.advance(42.7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adsId);
    s.sink->clear();
    const int before = s.manager->adsCount;
    s.manager->TrackEventAds(c.action, c.kind, c.network, c.placement);
    const auto events = s.sink->events();
    // Must stop the test on a mismatch, since the lines below index into the list. A call writes
    // the service's ad event first, then the "Ads:" id and, if it counts, the "AdsCount:" id.
    ASSERT_EQ(events.size(), c.countId ? 3u : 2u);
    EXPECT_EQ(events[0].type, engine::AnalyticsEventType::Ad);
    EXPECT_EQ(events[0].ad_action, c.action);
    EXPECT_EQ(events[0].ad_kind, c.kind);
    EXPECT_EQ(events[0].ad_network, c.network);
    EXPECT_EQ(events[0].ad_placement, c.placement);
    EXPECT_EQ(events[1].id, c.adsId);
    EXPECT_FALSE(events[1].value.has_value());
    // The count is raised before the id is written, so the first counted ad carries 1, not 0.
    EXPECT_EQ(s.manager->adsCount, before + (c.countId ? 1 : 0));
    if (!c.countId) continue;
    EXPECT_EQ(events[2].id, c.countId);
    EXPECT_EQ(events[2].value, std::optional<double>(42.0)) << "whole seconds since the start";
  }
}

// A hundred shown ads bring the count to 100. The next still counts, as 101; the one after it
// writes its "Ads:" id but no "AdsCount:" id.
TEST(AnalyticsAdEvents, TheHundredAndFirstShownAdIsTheLastCounted) {
  StartedAnalytics s;
  for (int i = 0; i < 100; ++i) s.manager->TrackEventAds(AdEventAction::Show, AdEventKind::Interstitial, "Admob", "P");
  s.sink->clear();
  s.manager->TrackEventAds(AdEventAction::Show, AdEventKind::RewardedVideo, "Admob", "GameOverContinue");
  // The same call again, so the count alone can explain the different outcome: three design ids
  // from two calls, not four.
  s.manager->TrackEventAds(AdEventAction::Show, AdEventKind::RewardedVideo, "Admob", "GameOverContinue");
  EXPECT_EQ(s.sink->design_ids(), (std::vector<std::string>{"Ads:Show:RewardedVideo:Admob:GameOverContinue",
                                                            "AdsCount:Show:RewardedVideo:101:GameOverContinue",
                                                            "Ads:Show:RewardedVideo:Admob:GameOverContinue"}));
  // The counter itself stops too and does not run on silently past the limit.
  EXPECT_EQ(s.manager->adsCount, 101);
}

TEST(AnalyticsAdEvents, ProgressionAndBusinessReachTheServiceInItsOrder) {
  StartedAnalytics s;
  // The third part is left empty and the score comes last; it must arrive as a score of 3, not as
  // part of the id.
  s.manager->TrackEventProgression(ProgressionStatus::Fail, "Player", "Quest_Kill", "", 3);
  s.manager->TrackEventBusiness("Shop", "Coins", "Pack_1", 99, "USD");
  const auto events = s.sink->events();
  // One event for each call: unlike ads, these write no extra design id beside their own event.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].progression_status, engine::AnalyticsProgressionStatus::Fail);
  EXPECT_EQ(events[0].progression[1], "Quest_Kill");
  EXPECT_EQ(events[0].score, std::optional<int>(3));
  EXPECT_EQ(events[1].cart_type, "Shop");
  EXPECT_EQ(events[1].item_type, "Coins");
  EXPECT_EQ(events[1].item_id, "Pack_1");
  EXPECT_EQ(events[1].amount, 99);
  EXPECT_EQ(events[1].currency, "USD");
}

}  // namespace
