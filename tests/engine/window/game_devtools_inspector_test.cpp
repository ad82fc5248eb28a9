// The developer scene in a real window (a private Xvfb, Mesa's software GL): F1 opens the inspector
// over the game, a click on a tool's flag ticks it, and the tool runs its action once at the next
// frame step and clears the flag; F1 again hides the inspector.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/game_run.hpp"
#include "engine/app/session.hpp"
#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/kits/localization.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/world.hpp"
#include "engine/window/inspector.hpp"
#include "engine/window/window.hpp"
#include "game/devtools/test_edit_language.hpp"
#include "tests/engine/window/xvfb_display.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// A scripted user drives the developer scene: a per-frame callback queues SDL key and mouse events
// at fixed frame numbers and records what the inspector and the tool did. The test body loads the
// scene, runs the window to its end, and only then checks the recorded flags, the log and the
// edited term. The order of the frame numbers matters, because each step relies on the effect of
// an earlier one.
constexpr int kW = 1280;
constexpr int kH = 720;

void push_key(SDL_Keycode key, SDL_Scancode code) {
  // Press and release are queued together, so one call is a complete key stroke.
  for (bool down : {true, false}) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
  }
}

// Kind 0 moves the pointer, 1 presses the left button and any other value releases it. Coordinates
// are cut to whole pixels.
void push_mouse(engine::Vec2 at, int kind) {
  SDL_Event e{};
  if (kind == 0) {
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<int>(at.x);
    e.motion.y = static_cast<int>(at.y);
  } else {
    e.type = kind == 1 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = kind == 1 ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
  }
  SDL_PushEvent(&e);
}

TEST(DevToolsInspector, F1OpensItAndTickingAFlagRunsTheToolsActionOnce) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  engine::World world;
  engine::AppSession session(world);
  prepare_game_content();
  engine::app().set_screen_size(kW, kH);
  std::string error;
  ASSERT_TRUE(load_game_scene(world, "DevTools", &error)) << error;
  TestEditLanguage* editor = world.find_first<TestEditLanguage>();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->SourseAsset);
  // The term must be absent at the start, otherwise finding it after the run would not show that
  // the tool added it.
  ASSERT_FALSE(editor->SourseAsset->source.has_term("UI_DevTest"));

  // The lookup key of the widget. If nothing is listed under it, the callback sends no mouse
  // events and the checks on listed and ticked fail.
  const std::string flag = "Tools/Editor/TestEditLanguage.IsEditSingle";
  bool listed = false;
  bool ticked = false;
  bool hidden_again = false;
  // Kept outside the callback so that the press and the release in later frames land on the spot
  // found at frame 10.
  engine::Vec2 at;
  engine::LogCapture log;
  engine::WindowOptions o;
  o.width = kW;
  o.height = kH;
  // Long enough for the last scripted check, at frame 35.
  o.seconds = 0.65;  // 39 frames
  o.paced = false;
  o.on_frame = [&](engine::World& w, std::int64_t frame) {
    engine::InspectorState& state = w.ensure_system<engine::InspectorState>();
    if (frame == 5) push_key(SDLK_F1, SDL_SCANCODE_F1);
    if (frame == 10) {
      const engine::InspectorState::Widget* widget = state.find(flag);
      listed = state.open && widget != nullptr;
      if (widget) {
        // The box sits at the left of the widget.
        at = {widget->rect.x + widget->rect.height * 0.5f, widget->rect.y + widget->rect.height * 0.5f};
        // The pointer moves two frames before the press, and the release follows two frames after
        // it.
        push_mouse(at, 0);
      }
    }
    if (listed && frame == 12) push_mouse(at, 1);
    if (listed && frame == 14) push_mouse(at, 2);
    if (frame == 20) {
      // Sampled six frames after the release: the action has logged once and the flag is already
      // false again.
      ticked = log.count_containing("Add Term == UI_DevTest") == 1 && !editor->IsEditSingle;
      // Sent while the inspector is still open, ten frames before the second F1 closes it.
      push_key(SDLK_F12, SDL_SCANCODE_F12);
    }
    if (frame == 30) push_key(SDLK_F1, SDL_SCANCODE_F1);
    if (frame == 35) hidden_again = !state.open;
  };
  const engine::WindowRun run = engine::run_window(world, o);
  ASSERT_EQ(run.status, engine::WindowStatus::Finished) << run.error;
  EXPECT_TRUE(listed) << "the inspector lists the editor's flag";
  EXPECT_TRUE(ticked) << "the click ran SetData at the next frame step and cleared the flag";
  // Counted again after the whole run, so a repeat of the action after frame 20 would also fail.
  EXPECT_EQ(log.count_containing("Add Term == UI_DevTest"), 1u) << "once";
  EXPECT_EQ(editor->SourseAsset->source.first_language_text("UI_DevTest"), "Developer test");
  EXPECT_FALSE(editor->IsEditSingle);
  EXPECT_TRUE(hidden_again);
  ASSERT_FALSE(run.screenshot.empty());
  // ZEVO_KEEP_SCREENSHOT=<folder> keeps the shot with the inspector open to look at.
  if (const char* keep = std::getenv("ZEVO_KEEP_SCREENSHOT"); keep && *keep) {
    // Errors from keeping the copy go into ec and are ignored, so a bad folder does not fail the
    // test.
    std::error_code ec;
    std::filesystem::create_directories(keep, ec);
    std::filesystem::copy_file(run.screenshot, std::filesystem::path(keep) / "devtools-inspector.png",
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
}

}  // namespace
