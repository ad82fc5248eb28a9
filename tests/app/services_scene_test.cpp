// The game scene with the desktop's services, as the executable starts it: the scene's persistent
// services object starts analytics (written to the data folder) and keeps a rewarded video loaded.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/game_run.hpp"
#include "engine/app/session.hpp"
#include "engine/data/scenes.hpp"
#include "engine/platform/standins.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/services/mobile_ads_manager.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// Starts GameScene against the desktop services in a fresh data folder and checks two results: a
// rewarded ad becomes ready while frames are stepped, and the analytics file holds a StartGame
// event. The settings file has to be written before the services start, because the ad id expected
// later comes from it. World and session live in an inner block, so both are destroyed before the
// analytics file is read back, while the services object still exists.
TEST(GameSceneServices, AnalyticsStartAndARewardedVideoIsHeldAcrossTheScene) {
  zevo_test::FreshApp fresh;
  PlayerPrefsKey::ResetRunState();
  std::ofstream(fresh.folder() / engine::kStandInSettingsFile)
      << R"({"ads": {"start_delay_seconds": 0, "load_delay_seconds": 0.01}})";
  std::string error;
  auto services = start_desktop_services(false, &error);
  ASSERT_TRUE(services) << error;
  {
    engine::World world;
    engine::AppSession session(world);
    prepare_game_content();
    ASSERT_TRUE(load_game_scene(world, "GameScene", &error)) << error;

    MobileAdsManager* ads = MobileAdsManager::Instance.get();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->node().scene(), -1) << "kept across scene loads";
    EXPECT_EQ(ads->RewardAdId, "zevo-rewarded-video-test") << "from the settings file";
    ASSERT_NE(AnalyticsManager::Instance.get(), nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop ends on readiness or after 20 seconds of real time, so an ad that does not load
    // fails the expectation below instead of hanging the test.
    while (!ads->IsRewardedAdReady() && std::chrono::steady_clock::now() < end) {
      world.step_frame(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(ads->IsRewardedAdReady());
    EXPECT_TRUE(AnalyticsManager::Instance->isInitialized);
  }
  std::ifstream in(fresh.folder() / engine::JsonLinesAnalyticsSink::kFileName);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\"StartGame\""), std::string::npos) << text.str();
  PlayerPrefsKey::ResetRunState();
}

}  // namespace
