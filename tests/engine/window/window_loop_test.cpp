// The window's loop driven through SDL's own event queue: the demo scene played by injected keys and
// mouse, the window keys, focus, and closing.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <map>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/scene_lighting.hpp"
#include "engine/platform/image.hpp"
#include "engine/scene/world.hpp"
#include "engine/window/demo_scene.hpp"
#include "engine/window/sdl_audio.hpp"
#include "engine/window/window.hpp"
#include "tests/engine/window/xvfb_display.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using namespace engine;

// Feeds run_window with events pushed into SDL's queue from the on_frame callback, so they take
// the same way in as a real keyboard and mouse. The callback for frame N comes after that frame
// has run, so what it pushes is felt from frame N + 1. The tests script their input by frame
// number, keep what they need in captured locals, and check the outcome once the run has returned.
// The last test takes the display away and expects no run.
void push(SDL_Event e) { SDL_PushEvent(&e); }

// Just the keycode is filled in. Scancode, modifiers and the repeat flag stay zero, so the key has
// to be recognised by its keycode.
void push_key(Uint32 type, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  push(e);
}

// Mouse positions in window points from the top left, as SDL reports them.
void push_mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  // Motion and button events use different members of the SDL_Event union, so the position must go
  // into the one that matches the type.
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  push(e);
}

void push_window(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  push(e);
}

// Keeps the calls in order, so a test can check their sequence, and an empty list proves that none
// came.
class FocusLog : public Component {
  ZEVO_COMPONENT(FocusLog, Component)
  std::vector<bool> seen;
  void on_focus(bool focused) override { seen.push_back(focused); }
};

TEST(WindowLoop, DemoPlayedByHand) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  World world;
  const DemoScene demo = build_demo_scene(world);
  auto* orbit = demo.camera->get_component<DemoOrbitCamera>();
  auto* clicks = demo.button->get_component<DemoClickCounter>();
  auto* focus = world.create_node("Focus")->add_component<FocusLog>();
  // Leaves an unsaved change behind, so that closing the window has something to flush.
  app().store().set_int("window_test", 7);
  auto* voice = demo.player->add_component<AudioSource>();
  // 48000 samples at 48000 Hz in one channel last one second, so the tone started on frame 2 is
  // still playing when voices are counted on frame 10.
  const auto tone = AudioClip::from_samples("tone", std::vector<float>(48000, 0.25f), 48000, 1);
  std::size_t voices_in_sdl = 0;

  Vec3 start;
  Vec3 camera_forward;
  float yaw0 = 0.0f;
  int width_in_fullscreen = 0, width_after = 0;
  WindowOptions o;
  o.width = 640;
  o.height = 360;
  o.seconds = 10.0;  // a timed run: closing ends it first, and focus never pauses it
  o.paced = false;
  o.on_frame = [&](World&, std::int64_t frame) {
    if (frame == 1) {
      // Position and heading are taken before W goes down; the later drag turns the camera, so its
      // heading after the run would be the wrong one to compare with.
      start = demo.player->transform().position();
      camera_forward = demo.camera->transform().forward();
      push_key(SDL_KEYDOWN, SDLK_w);
    }
    if (frame == 2) voice->play_one_shot(tone);
    if (frame == 10) {
      // Counted during the run because the SDL backend is replaced when the window goes. With
      // another backend the cast gives null and the count stays 0.
      auto* sdl = dynamic_cast<SdlAudioBackend*>(&world.ensure_system<AudioSystem>().backend());
      voices_in_sdl = sdl ? sdl->voice_count() : 0;
    }
    // Falls in the middle of the W hold: if a timed run did pause here, the distance and the empty
    // focus log would both show it.
    if (frame == 20) push_window(SDL_WINDOWEVENT_FOCUS_LOST);
    if (frame == 31) push_key(SDL_KEYUP, SDLK_w);
    // A drag away from the UI: 10 frames of 10 points to the right.
    if (frame == 33) push_mouse(SDL_MOUSEMOTION, 500, 100);
    // The pointer was moved to this spot on frame 33, so the press itself adds no movement to the
    // drag.
    if (frame == 35) {
      yaw0 = orbit->yaw;
      push_mouse(SDL_MOUSEBUTTONDOWN, 500, 100);
    }
    // Frame 36 moves to x = 510 and frame 45 to x = 600, 100 points in all; the release at 600
    // adds none.
    if (frame >= 36 && frame < 46) push_mouse(SDL_MOUSEMOTION, 500 + static_cast<int>(frame - 35) * 10, 100);
    if (frame == 46) push_mouse(SDL_MOUSEBUTTONUP, 600, 100);
    // A click on the button (bottom left, 200 x 60 at 24, 24 from the bottom left corner).
    if (frame == 50) push_mouse(SDL_MOUSEMOTION, 124, 360 - 54);
    // The button's centre is 24 + 100 = 124 across and 24 + 30 = 54 up. SDL counts y from the top,
    // so the click goes to 360 - 54 = 306.
    if (frame == 51) push_mouse(SDL_MOUSEBUTTONDOWN, 124, 360 - 54);
    if (frame == 53) push_mouse(SDL_MOUSEBUTTONUP, 124, 360 - 54);
    if (frame == 56) push_key(SDL_KEYDOWN, SDLK_F12);
    if (frame == 57) push_key(SDL_KEYUP, SDLK_F12);
    if (frame == 60) push_key(SDL_KEYDOWN, SDLK_F11);
    // Ten frames give the window time to change size before its width is read and F11 is pressed
    // again.
    if (frame == 70) {
      width_in_fullscreen = app().screen_width();
      push_key(SDL_KEYDOWN, SDLK_F11);
    }
    if (frame == 79) width_after = app().screen_width();
    if (frame == 80) {
      SDL_Event q{};
      q.type = SDL_QUIT;
      push(q);
    }
  };
  const WindowRun run = run_window(world, o);
  ASSERT_EQ(run.status, WindowStatus::Closed) << run.error;
  EXPECT_EQ(run.frames, 80);

  {
    SCOPED_TRACE("W held for 30 frames moves the capsule 3 m along the camera's heading");
    const Vec3 moved = demo.player->transform().position() - start;
    // Height is dropped here and from the camera's forward vector, so the camera's tilt does not
    // count against the match. A dot product above 0.99 means within about 8 degrees.
    const Vec3 flat{moved.x, 0.0f, moved.z};
    EXPECT_NEAR(flat.length(), 3.0f, 0.05f);
    const Vec3 heading = normalize(Vec3{camera_forward.x, 0.0f, camera_forward.z});
    EXPECT_GT(dot(normalize(flat), heading), 0.99f);
  }
  EXPECT_NEAR(orbit->yaw - yaw0, 30.0f, 0.01f) << "a drag of 100 pixels at 0.3 degrees each";
  EXPECT_EQ(clicks->clicks, 1);
  EXPECT_EQ(voices_in_sdl, 1u) << "the one-shot plays through SDL audio";
  EXPECT_NE(world.ensure_system<AudioSystem>().recording(), nullptr) << "recording again once the window is gone";
  EXPECT_TRUE(focus->seen.empty()) << "a timed run is never paused or told about focus";

  {
    SCOPED_TRACE("F12 wrote a screenshot into the data folder");
    ASSERT_FALSE(run.screenshot.empty());
    EXPECT_EQ(run.screenshot.parent_path(), fresh.folder());
    auto img = load_image_file(run.screenshot);
    ASSERT_TRUE(img.has_value());
    // F12 came on frame 56, before full screen on frame 60, so the picture has the window's width.
    EXPECT_EQ(img->width(), 640);
  }
  // 1280 is the width of the screen that XvfbDisplay asks Xvfb for.
  EXPECT_EQ(width_in_fullscreen, 1280) << "F11 fills the screen";
  EXPECT_EQ(width_after, 640) << "and F11 again goes back";
  {
    SCOPED_TRACE("closing flushed the store");
    EXPECT_TRUE(app().quit_requested());
    EXPECT_FALSE(app().store().has_unsaved_changes());
    EXPECT_TRUE(std::filesystem::exists(app().store().path()));
  }
}

// No seconds are set, so the run lasts until the quit event. While the focus is away the callback
// keeps coming with the same frame number, which is how the test can hand the focus back.
TEST(WindowLoop, LosingTheFocusPausesAnUntimedRun) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  World world;
  auto* focus = world.create_node("Focus")->add_component<FocusLog>();
  std::map<std::int64_t, int> calls;
  int total = 0;
  WindowOptions o;
  o.width = 160;
  o.height = 120;
  o.paced = false;
  o.on_frame = [&](World&, std::int64_t frame) {
    // Counts the calls per frame number: the first call on frame 3 takes the focus away, the
    // fourth returns it, and frame 4 follows.
    const int n = ++calls[frame];
    ++total;
    if (frame == 3 && n == 1) push_window(SDL_WINDOWEVENT_FOCUS_LOST);
    if (frame == 3 && n == 4) push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
    // The total of 200 ends the run even if the focus never returns and frame 6 is never reached.
    if ((frame == 6 && n == 1) || total == 200) {
      SDL_Event q{};
      q.type = SDL_QUIT;
      push(q);
    }
  };
  const WindowRun run = run_window(world, o);
  ASSERT_EQ(run.status, WindowStatus::Closed) << run.error;
  EXPECT_EQ(run.frames, 6);
  EXPECT_EQ(calls[3], 4) << "frame 3 waited until the focus came back";
  EXPECT_EQ(calls[2], 1);
  EXPECT_EQ(focus->seen, (std::vector<bool>{false, true}));
}

// Where the driver cannot sync to the display (a virtual display), the loop says so once, not on
// every frame.
TEST(WindowLoop, VsyncThatIsNotAvailableIsReportedOnce) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  GraphicsQuality::instance().vsync_count = 1;
  World world;
  WindowOptions o;
  o.width = 160;
  o.height = 120;
  o.seconds = 0.25;  // 15 paced frames
  o.paced = true;
  // Must exist before the run starts to catch what the loop logs.
  LogCapture log;
  const WindowRun run = run_window(world, o);
  ASSERT_EQ(run.status, WindowStatus::Finished) << run.error;
  EXPECT_EQ(run.frames, 15);
  // At most one rather than exactly one, since a display that can sync has nothing to report.
  EXPECT_LE(log.count_containing("vsync"), 1u);
}

TEST(WindowLoop, NoDisplayMeansRunHeadless) {
  zevo_test::FreshApp fresh;
  // Copied into strings because the pointers from getenv may not outlive unsetenv.
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  const std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  World world;
  WindowOptions o;
  o.seconds = 1.0;
  const WindowRun run = run_window(world, o);
  // XvfbDisplay sets DISPLAY once per process, so without this later tests would find no display.
  // An empty value counts as unset and is not put back.
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  EXPECT_FALSE(display_available() && display.empty() && wayland.empty());
  EXPECT_EQ(run.status, WindowStatus::Unavailable);
  EXPECT_FALSE(run.error.empty());
  // No frame may have run, or a headless run that follows would not start from the beginning.
  EXPECT_EQ(world.time().frame_count, 0) << "the caller runs the world headless instead";
}

}  // namespace
