// A rewarded video in the game's window: the game scene's ads manager shows it, the overlay covers
// the game with the countdown, and a click closes it and pays the caller on the main thread.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/game_run.hpp"
#include "engine/app/session.hpp"
#include "engine/kits/pool.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/image.hpp"
#include "engine/platform/standins.hpp"
#include "engine/render/scene_lighting.hpp"
#include "engine/scene/world.hpp"
#include "engine/window/video_overlay.hpp"
#include "engine/window/window.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/services/mobile_ads_manager.hpp"
#include "tests/engine/window/xvfb_display.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// The window, the app's screen size and the click position all come from these two values, so a
// change here keeps them in step.
constexpr int kW = 640, kH = 360;

// Queues one half of a click, so a caller pushes the press and then the release. The point is the
// window's centre, where turning the y axis over moves it by one row at most.
void push_click(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = kW / 2;
  e.button.y = kH / 2;
  SDL_PushEvent(&e);
}

// Average brightness at the left edge halfway up: the game's world, clear of the heads-up display
// and of the countdown text.
float left_edge(const engine::Image& img) {
  // A 32 by 32 block, x 8 to 39 and y 164 to 195 in a 360 high image. The mean stays on the 0 to
  // 255 scale, which the thresholds in the test use.
  float sum = 0.0f;
  for (int y = img.height() / 2 - 16; y < img.height() / 2 + 16; ++y) {
    for (int x = 8; x < 40; ++x) {
      const engine::Rgba8 p = img.pixel(x, y);
      sum += (p.r + p.g + p.b) / 3.0f;
    }
  }
  return sum / (32.0f * 32.0f);
}

TEST(GameWindowVideo, ARewardedVideoCoversTheGameAndAClickClosesAndPaysIt) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  PlayerPrefsKey::ResetRunState();
  // Written before the services start, so the settings are there for them. A 30 second video with
  // no automatic close outlasts the short window runs below, which leaves the closing to the
  // click.
  std::ofstream(fresh.folder() / engine::kStandInSettingsFile)
      << R"({"ads": {"start_delay_seconds": 0, "load_delay_seconds": 0.01, "video_seconds": 30, "auto_close": false}})";
  std::string error;
  auto services = start_desktop_services(false, &error);
  ASSERT_TRUE(services) << error;
  engine::GraphicsQuality::instance().anti_aliasing = 0;
  {
    // The inner block ends the session and the world before the process-wide settings at the
    // bottom are put back.
    engine::World world{engine::WorldSettings{.seed = 20}};
    engine::AppSession session{world};
    prepare_game_content();
    engine::app().set_screen_size(kW, kH);
    ASSERT_TRUE(load_game_scene(world, "GameScene", &error)) << error;
    MobileAdsManager* ads = MobileAdsManager::Instance.get();
    ASSERT_NE(ads, nullptr);
    // Each turn advances the game by a sixtieth of a second and lets at least 1 ms of real time
    // pass, so the ad can load by either clock. The loop gives up after 2000 frames.
    for (int i = 0; i < 2000 && !ads->IsRewardedAdReady(); ++i) {
      world.step_frame(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ads->IsRewardedAdReady());
    int paid = 0;
    engine::Connection pay = ads->RewardAdClosed.connect([&] { ++paid; });

    const char* keep = std::getenv("ZEVO_VIDEO_SHOTS");  // a folder to keep the screenshots in
    const std::filesystem::path shots = keep ? std::filesystem::path(keep) : fresh.folder();
    engine::WindowOptions o;
    o.width = kW;
    o.height = kH;
    o.paced = false;
    o.seconds = 0.5;
    o.screenshot = shots / "game-before-video.png";
    engine::WindowRun run = engine::run_window(world, o);
    ASSERT_EQ(run.status, engine::WindowStatus::Finished) << run.error;
    auto before = engine::load_image_file(o.screenshot);
    ASSERT_TRUE(before.has_value());

    ASSERT_TRUE(ads->ShowRewardedAd());
    // The same options serve all three runs. Only the screenshot's path changes here, so the two
    // images compare the same view with and without the video.
    o.screenshot = shots / "game-video-showing.png";
    run = engine::run_window(world, o);
    ASSERT_EQ(run.status, engine::WindowStatus::Finished) << run.error;
    const engine::VideoOverlay* overlay = world.system<engine::VideoOverlay>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->showing());
    EXPECT_NE(overlay->text().find("s left"), std::string::npos) << overlay->text();
    auto showing = engine::load_image_file(o.screenshot);
    ASSERT_TRUE(showing.has_value());
    EXPECT_LT(left_edge(*showing), 25.0f) << "the game is covered";
    EXPECT_GT(left_edge(*before), left_edge(*showing) + 20.0f);
    // The video is still up, so a payment by now would have come before the close.
    EXPECT_EQ(paid, 0);

    o.screenshot = shots / "game-video-closed.png";
    // Both halves go in at frame 2, which leaves the rest of the run to close the overlay and draw
    // the game again for the screenshot.
    o.on_frame = [](engine::World&, std::int64_t frame) {
      if (frame != 2) return;
      push_click(SDL_MOUSEBUTTONDOWN);
      push_click(SDL_MOUSEBUTTONUP);
    };
    o.seconds = 1.0;
    run = engine::run_window(world, o);
    ASSERT_EQ(run.status, engine::WindowStatus::Finished) << run.error;
    // The payment may come after the window's run has ended, so the world is stepped on until it
    // arrives or 500 frames have passed. The check for exactly 1 also catches a double payment
    // seen by then.
    for (int i = 0; i < 500 && paid == 0; ++i) {
      world.step_frame(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(paid, 1) << "RewardAdClosed at the close";
    EXPECT_FALSE(overlay->showing());
    auto closed = engine::load_image_file(o.screenshot);
    ASSERT_TRUE(closed.has_value());
    EXPECT_GT(left_edge(*closed), left_edge(*showing) + 20.0f) << "the game shows again";
  }
  // These are held outside the world, so they would otherwise carry over into the next test of the
  // process.
  engine::Pool::set_template_factory({});
  engine::GraphicsQuality::instance().reset();
  PlayerPrefsKey::ResetRunState();
}

}  // namespace
