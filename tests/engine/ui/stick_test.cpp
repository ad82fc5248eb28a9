// The on-screen stick and action buttons feed the controller layer.

#include <gtest/gtest.h>

#include "ui_fixture.hpp"

namespace {

using engine::InputEvent;
using engine::Vec2;
using ui_test::UiFixture;

// Simulated touches go through the input system one world frame at a time, and the tests compare
// what the controller layer reports with where the knob is drawn. The constructor puts a stick and
// an action button under one canvas-wide node, then steps a frame before a test sends its first
// touch. On the fixture's 1280 x 720 screen one canvas unit is one pixel, so touch points and
// layout numbers compare directly.
class StickTest : public UiFixture {
 protected:
  StickTest() {
    engine::Node* controls = world.create_node("Controls", canvas);
    auto* area = controls->add_component<engine::UiRect>();
    area->set_anchors({0.0f, 0.0f}, {1.0f, 1.0f});
    area->set_size_delta({0.0f, 0.0f});
    controls->add_component<engine::UiOnScreenControls>();
    engine::Node* pad = world.create_node("Stick", controls);
    stick = pad->add_component<engine::UiTouchStick>();
    stick->set_rest_position({200.0f, 200.0f});
    // The left half of the canvas. It also contains the Jump button, which spans 300 to 400 on
    // both axes, so a touch can lie in this area and still belong to the button.
    stick->set_touch_area({0.0f, 0.0f, 640.0f, 720.0f});
    stick->set_radius(100.0f);
    knob = make_image(pad, "Knob", {0, 0, 60, 60})->get_component<engine::UiRect>();
    knob->set_pivot({0.5f, 0.5f});
    stick->set_knob(knob);
    make_button(controls, "Jump", {300, 300, 100, 100}, nullptr)
        ->add_component<engine::UiActionButton>()
        ->set_action(2);
    frame();
  }
  engine::ControllerLayer& controller() { return input.controller(); }
  void touch(InputEvent e) {
    input.push(e);
    frame();
  }

  engine::InputSystem& input = engine::InputSystem::of(world);
  engine::UiTouchStick* stick = nullptr;
  engine::UiRect* knob = nullptr;
};

TEST_F(StickTest, ATouchMovesTheStickAndTheControllerReadsIt) {
  touch(InputEvent::touch_down(0, {210.0f, 190.0f}));
  EXPECT_TRUE(stick->held());
  touch(InputEvent::touch_move(0, {250.0f, 200.0f}));
  // Deflection counts from the rest position, not from where the finger landed: (250 - 200) / 100
  // = 0.5, where the touch-down at x 210 would give 0.4.
  EXPECT_NEAR(controller().stick().x, 0.5f, 1e-5f);
  EXPECT_NEAR(controller().stick().y, 0.0f, 1e-5f);
  EXPECT_NEAR(knob->screen_rect().center().x, 250.0f, 1e-3f);
  // Never longer than 1, however far the finger goes.
  touch(InputEvent::touch_move(0, {200.0f, 600.0f}));
  EXPECT_NEAR(controller().stick().y, 1.0f, 1e-5f);
  // The finger is 400 above the rest position, but the knob stops at the radius: 200 + 100 = 300.
  EXPECT_NEAR(knob->screen_rect().center().y, 300.0f, 1e-3f);
  // The stick's touch is not the UI's: no pointer over UI, no taps.
  EXPECT_FALSE(events.is_pointer_over_ui(0));
  touch(InputEvent::touch_up(0, {200.0f, 600.0f}));
  EXPECT_FALSE(stick->held());
  EXPECT_EQ(controller().stick(), Vec2::zero());
  EXPECT_NEAR(knob->screen_rect().center().x, 200.0f, 1e-3f);

  // Outside the area, or on a button inside it, the stick stays put.
  touch(InputEvent::touch_down(1, {900.0f, 200.0f}));
  touch(InputEvent::touch_down(2, {350.0f, 350.0f}));
  EXPECT_FALSE(stick->held());
}

TEST_F(StickTest, ActionButtonsPressTheControllerAndEverythingStopsWhenSwitchedOff) {
  touch(InputEvent::touch_down(4, {350.0f, 350.0f}));
  EXPECT_TRUE(controller().action_held(2));
  touch(InputEvent::touch_up(4, {350.0f, 350.0f}));
  EXPECT_FALSE(controller().action_held(2));

  controller().set_on_screen_controls(false);
  frame();
  EXPECT_FALSE(driver.visible("Canvas/Controls/Stick/Knob"));
  EXPECT_EQ(driver.can_tap("Canvas/Controls/Jump").error, "Canvas/Controls/Jump is inactive");
  touch(InputEvent::touch_down(5, {200.0f, 200.0f}));
  touch(InputEvent::touch_move(5, {260.0f, 200.0f}));
  EXPECT_EQ(controller().stick(), Vec2::zero());
  // Finger 5 lifts while the controls are still off, so the check after switching them on starts
  // from a new press.
  touch(InputEvent::touch_up(5, {260.0f, 200.0f}));

  controller().set_on_screen_controls(true);
  frame();
  EXPECT_TRUE(driver.visible("Canvas/Controls/Stick/Knob"));
  touch(InputEvent::touch_down(6, {200.0f, 200.0f}));
  touch(InputEvent::touch_move(6, {260.0f, 200.0f}));
  EXPECT_NEAR(controller().stick().x, 0.6f, 1e-5f);
}

}  // namespace
