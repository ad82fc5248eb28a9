#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/platform/application.hpp"
#include "engine/platform/standins.hpp"
#include "tests/engine/platform/test_util.hpp"

namespace {

using namespace engine;

TEST(StandInSettings, ReadsEveryScriptedKnob) {
  const StandInSettings s = parse_standin_settings(R"({
    "ads": {"start_fails": true, "load_delay_seconds": 2.5, "fail_next_loads": 2, "fail_next_shows": 1,
            "skip_reward_next_shows": 3, "video_seconds": 15, "auto_close": false,
            "reward": {"type": "gems", "amount": 50}, "paid": {"currency_code": "EUR", "value_micros": 7}},
    "analytics": {"start_succeeds": false},
    "notifications": {"permission": "Blocked", "request_answer": "Denied", "request_delay_seconds": 3,
                      "poll_interval_seconds": 0, "launch_intent": "Return7"},
    "review": {"info_available": true, "launch_succeeds": false, "delay_seconds": 1},
    "http": {"deadline_seconds": 3, "max_body_bytes": 4096, "max_redirects": 0, "workers": 2}
  })");
  EXPECT_TRUE(s.ads.start_fails);
  EXPECT_EQ(s.ads.load_delay_seconds, 2.5);
  EXPECT_EQ(s.ads.fail_next_loads, 2);
  EXPECT_EQ(s.ads.fail_next_shows, 1);
  EXPECT_EQ(s.ads.skip_reward_next_shows, 3);
  EXPECT_FALSE(s.ads.auto_close);
  EXPECT_EQ(s.ads.reward.type, "gems");
  EXPECT_EQ(s.ads.reward.amount, 50.0);
  EXPECT_EQ(s.ads.paid.currency_code, "EUR");
  // Compared with a default-constructed AdsScript, not a literal, so changing the default does not
  // break the test.
  EXPECT_EQ(s.ads.start_delay_seconds, AdsScript{}.start_delay_seconds);  // left out: default kept
  EXPECT_FALSE(s.analytics.start_succeeds);
  EXPECT_EQ(s.notifications.permission, NotificationPermission::Blocked);
  EXPECT_EQ(s.notifications.request_answer, NotificationPermission::Denied);
  EXPECT_EQ(s.notifications.launch_intent, "Return7");
  EXPECT_TRUE(s.review.info_available);
  EXPECT_FALSE(s.review.launch_succeeds);
  EXPECT_EQ(s.http.max_body_bytes, 4096u);
  // Zero is a valid value here, whereas zero workers is rejected in the next test.
  EXPECT_EQ(s.http.max_redirects, 0);
  EXPECT_EQ(s.http.workers, 2u);
}

TEST(StandInSettings, BadFilesFailLoudlyWithThePathAndTheReason) {
  struct Case {
    const char* text;
    // A fragment to find anywhere in the message, so a bound printed after "at least" need not be
    // spelled out.
    const char* expected;
  };
  const Case cases[] = {
      {R"({"ads": {"bogus": 1}})", "$.ads.bogus: unknown key"},
      {R"({"adz": {}})", "$.adz: unknown key"},
      {R"({"ads": {"video_seconds": "long"}})", "$.ads.video_seconds: expected a number"},
      {R"({"ads": {"load_delay_seconds": -1}})", "$.ads.load_delay_seconds: expected a number of at least"},
      {R"({"ads": {"reward": {"amount": 1, "colour": 2}}})", "$.ads.reward.colour: unknown key"},
      {R"({"notifications": {"request_answer": "Maybe"}})", "$.notifications.request_answer: expected one of"},
      {R"({"http": {"workers": 0}})", "$.http.workers: expected a whole number of at least 1"},
      {R"([1, 2])", "$: expected an object"},
      {R"({"ads": )", "malformed JSON"},
  };
  for (const Case& c : cases) {
    try {
      parse_standin_settings(c.text, "standins.json");
      // Reached only when nothing was thrown; it records the failure without stopping, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      // With a start position of 0, rfind can match only at the front, making this a starts-with
      // check.
      EXPECT_EQ(what.rfind("standins.json: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.expected), std::string::npos) << what;
    }
  }
}

TEST(StandInPlatform, ReadsItsSettingsFromTheDataFolderAndRegistersItsServices) {
  test_support::ScratchFolder scratch("standins");
  const auto& folder = scratch.path();
  // ScratchFolder only clears its path, so the folder must be created before the stream can open a
  // file in it.
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of the statement, so the settings are on disk before
  // the platform reads them.
  std::ofstream(folder / kStandInSettingsFile)
      << R"({"ads": {"video_seconds": 9}, "notifications": {"poll_interval_seconds": 0}})";
  EXPECT_EQ(platform_services().ads, nullptr);
  {
    // Declared before the platform, so it is destroyed after it.
    MainThreadExecutor ex;
    StandInPlatform platform(folder, ex);
    EXPECT_EQ(platform_services().ads, &platform.ads());
    EXPECT_EQ(platform_services().http, &platform.http());
    EXPECT_EQ(platform.ads().script().video_seconds, 9.0);
    report_window_focus(false);  // the window's focus reaches the registered network
    EXPECT_EQ(platform.ads().app_state(), AppState::Background);
    report_window_focus(true);
    EXPECT_EQ(platform.ads().app_state(), AppState::Foreground);
    EXPECT_TRUE(platform.notifications().is_started());
    platform.analytics().start();
    ex.run_pending();
    EXPECT_TRUE(platform.analytics().send_design("EnterScene:StartScene"));
  }
  // Leaving the block destroyed the platform, which must also have withdrawn its registration.
  EXPECT_EQ(platform_services().ads, nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder / "analytics.jsonl"));
  EXPECT_TRUE(std::filesystem::exists(folder / NotificationService::kFileName));

  // Opening for output truncates, so this replaces the earlier settings with a misspelt key.
  std::ofstream(folder / kStandInSettingsFile) << R"({"ads": {"video_secs": 9}})";
  MainThreadExecutor ex;
  EXPECT_THROW(StandInPlatform(folder, ex), std::runtime_error);
}

}  // namespace
