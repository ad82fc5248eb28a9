// The video overlay in a window: while the ads network shows a video it covers the screen with the
// seconds left, a click closes the video, and the game underneath never sees that click.

#include "engine/window/video_overlay.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

#include "engine/input/input.hpp"
#include "engine/platform/image.hpp"
#include "engine/platform/standins.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/world.hpp"
#include "engine/window/window.hpp"
#include "tests/engine/window/xvfb_display.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using namespace engine;

void push_click(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

TEST(VideoOverlay, CoversTheScreenWithTheCountdownAndAClickClosesTheVideo) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  StandInSettings settings;
  settings.ads.start_delay_seconds = 0.0;
  settings.ads.load_delay_seconds = 0.0;
  settings.ads.video_seconds = 30.0;
  // With no automatic close and 30 seconds to play, the video is still up after the 40 frames of
  // the first run, so the click has something to close.
  settings.ads.auto_close = false;
  StandInPlatform platform(fresh.folder(), settings, std::make_shared<RecordingAnalyticsSink>());
  AdsNetwork& ads = platform.ads();

  std::atomic<bool> started{false}, closed{false};
  RewardedVideoPtr video;
  std::atomic<bool> loaded{false};
  ads.start([&](const std::optional<AdInitStatus>&) { started = true; });
  World world;
  Node* cam = world.create_node("Main Camera");
  cam->add_component<Camera>()->set_background({0.9f, 0.9f, 0.9f, 1.0f});

  WindowOptions o;
  o.width = 320;
  o.height = 240;
  o.paced = false;
  o.seconds = 40.0 / 60.0;
  o.screenshot = fresh.folder() / "showing.png";
  bool sawCountdown = false;
  o.on_frame = [&](World&, std::int64_t frame) {
    if (frame == 1) {
      while (!started) SDL_Delay(1);
      ads.load_rewarded("unit", AdRequest{}, [&](RewardedVideoPtr v, std::optional<AdError>) {
        RewardedVideoHandlers h;
        h.closed = [&] { closed = true; };
        v->set_handlers(std::move(h));
        // Stored before loaded is raised, so the loop waiting on that flag finds the pointer set.
        video = v;
        loaded = true;
      });
      while (!loaded) SDL_Delay(1);
      video->show([](const AdReward&) {});
    }
    if (frame == 5) {
      const VideoOverlay* overlay = world.system<VideoOverlay>();
      // A failed ASSERT leaves just this callback; the run goes on and sawCountdown stays false.
      ASSERT_NE(overlay, nullptr);
      EXPECT_TRUE(overlay->showing());
      sawCountdown = overlay->text().find("30 s") != std::string::npos;
    }
  };
  WindowRun run = run_window(world, o);
  ASSERT_EQ(run.status, WindowStatus::Finished) << run.error;
  EXPECT_TRUE(sawCountdown) << world.system<VideoOverlay>()->text();
  auto shot = load_image_file(fresh.folder() / "showing.png");
  ASSERT_TRUE(shot.has_value());
  // The background red of 0.9 is about 230 out of 255, so a value under 40 needs the dark shade on
  // top.
  EXPECT_LT(shot->pixel(8, 8).r, 40) << "the shade covers the bright sky";
  EXPECT_TRUE(ads.is_video_showing());

  // A click closes it; the press and its release stay with the overlay.
  int pressesSeen = 0;
  o.screenshot = fresh.folder() / "closed.png";
  o.seconds = 20.0 / 60.0;
  o.on_frame = [&](World& w, std::int64_t frame) {
    if (frame == 1) {
      push_click(SDL_MOUSEBUTTONDOWN, 160, 120);
      push_click(SDL_MOUSEBUTTONUP, 160, 120);
    }
    // Frame 1 is left out because its callback is where the click is pushed; the loop reads it
    // afterwards.
    if (frame > 1 && (InputSystem::of(w).mouse_pressed(0) || InputSystem::of(w).mouse_held(0))) ++pressesSeen;
  };
  run = run_window(world, o);
  ASSERT_EQ(run.status, WindowStatus::Finished) << run.error;
  // The close may reach the handler after the window has gone, so wait about a second at least,
  // but not forever.
  for (int i = 0; i < 1000 && !closed; ++i) SDL_Delay(1);
  EXPECT_TRUE(closed) << "the network heard the close";
  EXPECT_FALSE(ads.is_video_showing());
  EXPECT_FALSE(world.system<VideoOverlay>()->showing());
  EXPECT_EQ(pressesSeen, 0);
  shot = load_image_file(fresh.folder() / "closed.png");
  ASSERT_TRUE(shot.has_value());
  EXPECT_GT(shot->pixel(8, 8).r, 120) << "the sky again";
}

}  // namespace
