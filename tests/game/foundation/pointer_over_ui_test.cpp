// The touch camera's gate: a touch over the user interface is not camera input; the mouse never counts.

#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

TEST(PlayerPrefsKey, IsMouseOverUGUIFollowsTheFirstTouchNotTheMouse) {
  zevo_test::FreshApp app;
  engine::app().set_screen_size(1280, 720);
  engine::World world;
  auto& input = engine::InputSystem::of(world);
  engine::UiEvents::of(world);
  engine::Node* canvas = world.create_node("Canvas");
  canvas->add_component<engine::UiCanvas>();
  engine::Node* button = world.create_node("Button", canvas);
  auto* rect = button->add_component<engine::UiRect>();
  rect->set_anchors({0.0f, 0.0f}, {0.0f, 0.0f});
  rect->set_pivot({0.0f, 0.0f});
  rect->set_anchored_position({100.0f, 100.0f});
  rect->set_size_delta({200.0f, 100.0f});
  button->add_component<engine::UiImage>();
  button->add_component<engine::UiButton>();

  // The mouse rests on the button: no finger touches the screen.
  input.push(engine::InputEvent::mouse_move({150.0f, 150.0f}));
  world.step_frame(1.0 / 60.0);
  EXPECT_FALSE(PlayerPrefsKey::IsMouseOverUGUI());

  input.push(engine::InputEvent::touch_down(3, {150.0f, 150.0f}));
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(PlayerPrefsKey::IsMouseOverUGUI());

  input.push(engine::InputEvent::touch_move(3, {900.0f, 500.0f}));
  world.step_frame(1.0 / 60.0);
  EXPECT_FALSE(PlayerPrefsKey::IsMouseOverUGUI());
}

}  // namespace
