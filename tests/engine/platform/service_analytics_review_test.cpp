/*
 * Drives an analytics service and a review service through a MainThreadExecutor that the test
 * pumps by hand, so their answers arrive only while run_pending() or pump_until() runs. The
 * analytics tests send events through the service and read them back from the sink, either from
 * memory or by parsing the file it wrote. The review test walks a table of scripts, asks for the
 * review information and then launches twice with what it got. Each executor is declared before
 * the services that are given it, so it is destroyed after them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/executor.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/review.hpp"
#include "tests/engine/platform/test_util.hpp"

namespace {

using namespace engine;
using test_support::pump_until;

TEST(Analytics, DropsEventsUntilTheStartEventThenRecordsThemInOrder) {
  MainThreadExecutor ex;
  auto sink = std::make_shared<RecordingAnalyticsSink>();
  AnalyticsService analytics(sink, {}, ex);
  // Set before start(), yet it must reach the sink: it becomes events[0], ahead of the start
  // event. The design event refused on the next line leaves no entry.
  analytics.set_advertising_id_tracking(false);
  EXPECT_FALSE(analytics.send_design("TooEarly"));

  std::vector<bool> heard;
  // Declared apart from its assignment because the lambda captures it by reference and disconnects
  // it from inside the callback.
  Connection once;
  once = analytics.on_started([&](bool ok) {
    heard.push_back(ok);
    once.disconnect();  // detaches itself while raised
  });
  // Stores the negated result, so {true, false} below shows that both listeners ran, in the order
  // they connected, although the first disconnected in the middle of the raise.
  Connection other = analytics.on_started([&](bool ok) { heard.push_back(!ok); });
  analytics.start();
  EXPECT_FALSE(analytics.is_started());  // the start event comes with the next frame
  EXPECT_FALSE(analytics.send_design("StillEarly"));
  EXPECT_EQ(ex.run_pending(), 1u);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  EXPECT_TRUE(analytics.is_started());
  EXPECT_FALSE(once.connected());

  EXPECT_TRUE(analytics.send_design("StartGame"));
  // An explicit 0.0, to be told apart from the call above that gives no value: events[3].value is
  // set, events[2].value is empty.
  EXPECT_TRUE(analytics.send_design("Click:SelectMap:3", 0.0));
  EXPECT_TRUE(analytics.send_ad(AnalyticsAdAction::Show, AnalyticsAdKind::RewardedVideo, "LocalAds", "SkipWait"));
  EXPECT_TRUE(
      analytics.send_progression(AnalyticsProgressionStatus::Complete, "Player", "Level_5", "LevelProgress", 5));
  EXPECT_TRUE(analytics.send_business("USD", 99, "coins", "pack_1", "shop"));

  auto events = sink->events();
  // One setting, one start and the five accepted sends make 7; the two refused design events are
  // not among them.
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[0].type, AnalyticsEventType::Setting);
  EXPECT_EQ(events[0].value, 0.0);
  EXPECT_EQ(events[1].type, AnalyticsEventType::Start);
  EXPECT_TRUE(events[1].success);
  EXPECT_EQ(events[2].id, "StartGame");
  EXPECT_FALSE(events[2].value);  // no value is not the value 0
  EXPECT_EQ(events[3].value, 0.0);
  EXPECT_EQ(events[4].ad_kind, AnalyticsAdKind::RewardedVideo);
  EXPECT_EQ(events[4].ad_placement, "SkipWait");
  EXPECT_EQ(events[5].progression[1], "Level_5");
  EXPECT_EQ(events[5].score, 5);
  EXPECT_EQ(events[6].item_id, "pack_1");
  EXPECT_EQ(sink->design_ids(), (std::vector<std::string>{"StartGame", "Click:SelectMap:3"}));
  EXPECT_FALSE(analytics.advertising_id_tracking());
}

TEST(Analytics, AFailedStartKeepsTheServiceSilent) {
  MainThreadExecutor ex;
  auto sink = std::make_shared<RecordingAnalyticsSink>();
  std::optional<bool> heard;
  {
    AnalyticsService analytics(sink, {.start_succeeds = false}, ex);
    Connection c = analytics.on_started([&](bool ok) { heard = ok; });
    analytics.start();
    ex.run_pending();
    EXPECT_EQ(heard, false);
    EXPECT_FALSE(analytics.send_design("StartGame"));
    analytics.start();  // a service destroyed before its start event raises nothing
  }
  // Clears the false left by the first start, so that a second result would be noticed.
  heard.reset();
  ex.run_pending();
  EXPECT_FALSE(heard);
  // The single entry is the failed start event of the first start(). Neither the refused design
  // event nor the second start() added one.
  ASSERT_EQ(sink->size(), 1u);
  EXPECT_FALSE(sink->events()[0].success);
}

TEST(Analytics, TheJsonLinesFileHoldsOneObjectPerEvent) {
  FakeClock fake;
  // The time expected in lines[0] comes from this clock, so it has to be in place before the
  // service starts.
  ScopedClock use(fake);
  test_support::ScratchFolder scratch("analytics_lines");
  const auto& folder = scratch.path();
  MainThreadExecutor ex;
  {
    // Sink and service live in an inner scope that ends before the file is opened for reading.
    auto sink = std::make_shared<JsonLinesAnalyticsSink>(folder / JsonLinesAnalyticsSink::kFileName);
    ASSERT_TRUE(sink->ok());
    AnalyticsService analytics(sink, {}, ex);
    analytics.start();
    ex.run_pending();
    analytics.send_design("Ads:Show:RewardedVideo:LocalAds:SkipWait");
    analytics.send_design("AdsCount:Show:RewardedVideo:1:SkipWait", 12.0);
    // 42 is cast to the enum to stand for a kind without a name, expected as "Undefined" in the
    // file. The byte 0xff is not valid UTF-8, and the line must still come out as parseable JSON.
    analytics.send_ad(AnalyticsAdAction::Clicked, static_cast<AnalyticsAdKind>(42), "Native", "Name \xff");
  }
  std::ifstream in(folder / JsonLinesAnalyticsSink::kFileName);
  std::vector<nlohmann::json> lines;
  // parse() throws on malformed text, so this loop also checks that each line is a complete JSON
  // value by itself.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["type"], "start");
  EXPECT_EQ(lines[0]["time"], "2026-01-01T00:00:00.0000000Z");
  EXPECT_EQ(lines[1]["id"], "Ads:Show:RewardedVideo:LocalAds:SkipWait");
  EXPECT_FALSE(lines[1].contains("value"));
  EXPECT_EQ(lines[2]["value"], 12.0);
  EXPECT_EQ(lines[3]["kind"], "Undefined");
  EXPECT_EQ(lines[3]["action"], "Clicked");
}

TEST(Review, AnswersOnTheMainThreadAndFailsWhereScripted) {
  MainThreadExecutor ex;
  ex.bind_main_thread();
  // One script with its expected outcome: whether information arrives, and whether the first
  // launch with it succeeds.
  struct Case {
    const char* name;
    ReviewScript script;
    bool info;
    bool launched;
  };
  const Case cases[] = {
      {"desktop default", {.delay_seconds = 0.01}, false, false},
      {"available", {.info_available = true, .delay_seconds = 0.01}, true, true},
      {"launch fails", {.info_available = true, .launch_succeeds = false, .delay_seconds = 0.01}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewService review(c.script, ex);
    // The outer optional tells that the callback ran, the inner one whether it brought
    // information. In the "desktop default" row the outer is set and the inner empty.
    std::optional<std::optional<ReviewInfo>> info;
    std::string error;
    bool on_main = false;
    review.request_info([&](std::optional<ReviewInfo> i, const std::string& e) {
      on_main = ex.is_main_thread();
      info = i;
      error = e;
    });
    ASSERT_TRUE(pump_until(ex, [&] { return info.has_value(); }));
    EXPECT_TRUE(on_main);
    EXPECT_EQ(info->has_value(), c.info);
    EXPECT_EQ(error.empty(), c.info);
    // Without information there is nothing to launch with, and **info would read an empty
    // optional.
    if (!c.info) continue;
    std::optional<bool> launched;
    review.launch(**info, [&](bool ok, const std::string&) { launched = ok; });
    ASSERT_TRUE(pump_until(ex, [&] { return launched.has_value(); }));
    EXPECT_EQ(*launched, c.launched);
    // Only a launch that succeeded counts: 1 for "available", 0 for "launch fails".
    EXPECT_EQ(review.launches(), c.launched ? 1 : 0);
    // The same information launches once only.
    launched.reset();
    review.launch(**info, [&](bool ok, const std::string&) { launched = ok; });
    ASSERT_TRUE(pump_until(ex, [&] { return launched.has_value(); }));
    // In the "launch fails" row both launches answer false, so it is the "available" row that
    // shows a repeat being refused.
    EXPECT_FALSE(*launched);
  }
}

}  // namespace
