#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace {

using engine::ControlSource;
using engine::InputEvent;
using engine::InputSystem;
using engine::Key;
using engine::TouchStage;
using engine::Vec2;

struct ExpectedTouch {
  int finger;
  TouchStage phase;
  Vec2 position;
  Vec2 delta;
};

struct TouchFrame {
  std::vector<InputEvent> events;
  std::vector<ExpectedTouch> touches;
};

TEST(Touches, PhasesAcrossFramesWithTwoFingers) {
  engine::World world;
  InputSystem& input = InputSystem::of(world);
  const std::vector<TouchFrame> frames = {
      {{InputEvent::touch_down(0, {100, 100})}, {{0, TouchStage::Began, {100, 100}, {0, 0}}}},
      {{InputEvent::touch_move(0, {104, 100}), InputEvent::touch_move(0, {110, 103}), InputEvent::touch_down(1, {500, 300})},
       {{0, TouchStage::Moved, {110, 103}, {10, 3}}, {1, TouchStage::Began, {500, 300}, {0, 0}}}},
      {{}, {{0, TouchStage::Stationary, {110, 103}, {0, 0}}, {1, TouchStage::Stationary, {500, 300}, {0, 0}}}},
      // A move to the same place is no movement.
      {{InputEvent::touch_move(1, {500, 300})},
       {{0, TouchStage::Stationary, {110, 103}, {0, 0}}, {1, TouchStage::Stationary, {500, 300}, {0, 0}}}},
      {{InputEvent::touch_move(1, {520, 310}), InputEvent::touch_up(0, {112, 103})},
       {{0, TouchStage::Ended, {112, 103}, {2, 0}}, {1, TouchStage::Moved, {520, 310}, {20, 10}}}},
      {{InputEvent::touch_cancel(1, {520, 310})}, {{1, TouchStage::Cancelled, {520, 310}, {0, 0}}}},
      // Down and up inside one frame: Began now, Ended next frame.
      {{InputEvent::touch_down(7, {30, 40}), InputEvent::touch_up(7, {30, 40})}, {{7, TouchStage::Began, {30, 40}, {0, 0}}}},
      {{}, {{7, TouchStage::Ended, {30, 40}, {0, 0}}}},
      {{InputEvent::touch_move(7, {1, 1})}, {}},  // a finger that is gone does not come back by moving
  };
  for (std::size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    input.push(frames[f].events);
    world.step_frame(1.0 / 60.0);
    ASSERT_EQ(input.touch_count(), static_cast<int>(frames[f].touches.size()));
    for (std::size_t i = 0; i < frames[f].touches.size(); ++i) {
      const engine::Touch t = input.touch(static_cast<int>(i));
      const ExpectedTouch& e = frames[f].touches[i];
      EXPECT_EQ(t.finger_id, e.finger);
      EXPECT_EQ(t.phase, e.phase) << engine::to_string(t.phase);
      EXPECT_EQ(t.position, e.position);
      EXPECT_EQ(t.delta_position, e.delta);
    }
  }
}

// Counts what physics steps and frame steps see of one button.
struct EdgeProbe : engine::Component {
  ZEVO_COMPONENT(EdgeProbe, engine::Component)
  enum class Kind { Key, Action, Mouse };
  Kind kind = Kind::Key;
  int step_presses = 0, step_releases = 0, frame_presses = 0, frame_releases = 0, held_seen = 0;
  int steps = 0, first_press_step = -1;
  bool pressed() const {
    auto& in = InputSystem::of(world());
    switch (kind) {
      case Kind::Key: return in.key_pressed(Key::R);
      case Kind::Action: return in.controller().action_pressed(4);
      case Kind::Mouse: return in.mouse_pressed(1);
    }
    return false;
  }
  bool released() const {
    auto& in = InputSystem::of(world());
    switch (kind) {
      case Kind::Key: return in.key_released(Key::R);
      case Kind::Action: return in.controller().action_released(4);
      case Kind::Mouse: return in.mouse_released(1);
    }
    return false;
  }
  bool held() const {
    auto& in = InputSystem::of(world());
    switch (kind) {
      case Kind::Key: return in.key_held(Key::R);
      case Kind::Action: return in.controller().action_held(4);
      case Kind::Mouse: return in.mouse_held(1);
    }
    return false;
  }
  void on_fixed_step() override {
    if (pressed()) {
      ++step_presses;
      if (first_press_step < 0) first_press_step = steps;
    }
    step_releases += released() ? 1 : 0;
    held_seen += held() ? 1 : 0;
    ++steps;
  }
  void on_frame() override {
    frame_presses += pressed() ? 1 : 0;
    frame_releases += released() ? 1 : 0;
  }
};

struct EdgeCase {
  EdgeProbe::Kind kind;
  int steps_in_frame;
};

class EdgesInOneFrame : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgesInOneFrame, PressAndReleaseAreEachSeenOnce) {
  const EdgeCase c = GetParam();
  engine::World world;
  InputSystem& input = InputSystem::of(world);
  auto* probe = world.create_node("probe")->add_component<EdgeProbe>();
  probe->kind = c.kind;
  world.step_frame(0.02);  // settle: the probe has started and stepped once
  const int steps_before = probe->steps;

  switch (c.kind) {
    case EdgeProbe::Kind::Key:
      input.push(InputEvent::key_down(static_cast<int>(Key::R)));
      input.push(InputEvent::key_up(static_cast<int>(Key::R)));
      break;
    case EdgeProbe::Kind::Action:  // the on-screen button, fed between frames
      input.controller().press_action(4);
      input.controller().release_action(4);
      break;
    case EdgeProbe::Kind::Mouse:
      input.push(InputEvent::mouse_down(1, {5, 5}));
      input.push(InputEvent::mouse_up(1, {5, 5}));
      break;
  }
  // The frame that brings the edges runs 0, 1 or 3 physics steps; then a few ordinary frames.
  world.step_frame(c.steps_in_frame == 0 ? 0.01 : 0.02 * c.steps_in_frame);
  EXPECT_EQ(probe->steps - steps_before, c.steps_in_frame);
  for (int i = 0; i < 4; ++i) world.step_frame(0.02);

  EXPECT_EQ(probe->step_presses, 1);
  EXPECT_EQ(probe->step_releases, 1);
  EXPECT_EQ(probe->first_press_step, steps_before);  // the first step after the press
  EXPECT_EQ(probe->frame_presses, 1);
  EXPECT_EQ(probe->frame_releases, 1);
  EXPECT_EQ(probe->held_seen, 0);
}

INSTANTIATE_TEST_SUITE_P(Latching, EdgesInOneFrame,
                         ::testing::Values(EdgeCase{EdgeProbe::Kind::Key, 0}, EdgeCase{EdgeProbe::Kind::Key, 1},
                                           EdgeCase{EdgeProbe::Kind::Key, 3}, EdgeCase{EdgeProbe::Kind::Action, 0},
                                           EdgeCase{EdgeProbe::Kind::Action, 1}, EdgeCase{EdgeProbe::Kind::Action, 3},
                                           EdgeCase{EdgeProbe::Kind::Mouse, 0}, EdgeCase{EdgeProbe::Kind::Mouse, 3}));

// A button pressed by code running in a frame step (the on-screen controls) reaches the next
// physics step, once.
struct FramePresser : engine::Component {
  ZEVO_COMPONENT(FramePresser, engine::Component)
  int frame = 0;
  void on_frame() override {
    auto& c = InputSystem::of(world()).controller();
    if (frame == 1) c.press_action(4);
    if (frame == 3) c.release_action(4);
    ++frame;
  }
};

TEST(Controller, PressFromAFrameStepReachesTheNextPhysicsStep) {
  engine::World world;
  auto* probe = world.create_node("probe")->add_component<EdgeProbe>();
  probe->kind = EdgeProbe::Kind::Action;
  world.create_node("ui")->add_component<FramePresser>();
  for (int i = 0; i < 6; ++i) world.step_frame(0.02);
  EXPECT_EQ(probe->step_presses, 1);
  EXPECT_EQ(probe->step_releases, 1);
  EXPECT_EQ(probe->first_press_step, 2);  // pressed in frame 1's frame step, after its physics step
  EXPECT_EQ(probe->held_seen, 2);         // the steps of frames 2 and 3
}

TEST(Controller, SourcesEnablingAndOnScreenSwitch) {
  engine::World world;
  InputSystem& input = InputSystem::of(world);
  engine::ControllerLayer& c = input.controller();

  // The stick follows the source used last; values are clamped to -1..1.
  c.set_stick(ControlSource::OnScreen, {0.5f, 2.0f});
  EXPECT_EQ(c.stick(), (Vec2{0.5f, 1.0f}));
  input.push(InputEvent::key_down(static_cast<int>(Key::A)));
  world.step_frame(0.02);
  EXPECT_EQ(c.active_source(), ControlSource::Keyboard);
  EXPECT_EQ(c.stick(), (Vec2{-1.0f, 0.0f}));
  c.set_stick(ControlSource::OnScreen, {0.0f, 0.7f});
  EXPECT_EQ(c.stick(), (Vec2{0.0f, 0.7f}));

  // A disabled action reads as idle; enabling it shows the held state it kept.
  c.press_action(2);
  c.set_action_enabled(2, false);
  EXPECT_FALSE(c.action_held(2));
  EXPECT_FALSE(c.any_action_held());
  c.set_action_enabled(2, true);
  EXPECT_TRUE(c.action_held(2));

  // Two sources hold action 3: it is released when the last lets go.
  c.bind_key(Key::Space, 3);
  c.press_action(3, ControlSource::OnScreen);
  input.push(InputEvent::key_down(static_cast<int>(Key::Space)));
  world.step_frame(0.02);
  c.release_action(3, ControlSource::OnScreen);
  EXPECT_TRUE(c.action_held(3));
  input.push(InputEvent::key_up(static_cast<int>(Key::Space)));
  input.push(InputEvent::key_up(static_cast<int>(Key::A)));
  world.step_frame(0.02);
  EXPECT_FALSE(c.action_held(3));
  EXPECT_EQ(c.stick(), (Vec2{0.0f, 0.0f}));  // the keyboard, used last, is centred

  // Switching the on-screen controls off lets go of what they held and ignores their feeds.
  c.set_stick(ControlSource::OnScreen, {0.2f, 0.2f});
  c.set_on_screen_controls(false);
  EXPECT_FALSE(c.action_held(2));
  EXPECT_EQ(c.stick(), (Vec2{0.0f, 0.0f}));
  c.press_action(5);
  EXPECT_FALSE(c.action_held(5));
  c.set_on_screen_controls(true);
  c.press_action(5);
  EXPECT_TRUE(c.action_held(5));
  EXPECT_FALSE(c.action_held(11));  // out of range
}

TEST(Keys, HeldAcrossFramesAndNamed) {
  engine::World world;
  InputSystem& input = InputSystem::of(world);
  input.push(InputEvent::key_down(49));  // content and game code name digits by their code
  world.step_frame(0.02);
  EXPECT_TRUE(input.key_held(Key::Digit1));
  EXPECT_TRUE(input.key_pressed(Key::Digit1));
  world.step_frame(0.02);
  EXPECT_TRUE(input.key_held(Key::Digit1));
  EXPECT_FALSE(input.key_pressed(Key::Digit1));

  EXPECT_EQ(engine::key_name(Key::LeftControl), "LeftControl");
  EXPECT_EQ(engine::key_from_name("Digit6"), Key::Digit6);
  EXPECT_EQ(engine::key_from_name("E"), Key::E);
  EXPECT_FALSE(engine::key_from_name("NoSuchKey").has_value());
  for (int k = 1; k < engine::kKeySlots; ++k) {  // every name leads back to its key
    const auto name = engine::key_name(static_cast<Key>(k));
    if (!name.empty()) {
      EXPECT_EQ(engine::key_from_name(name), static_cast<Key>(k)) << name;
    }
  }
}

TEST(Input, FacadeServesTheRunningWorld) {
  engine::World a;
  InputSystem::of(a).push(InputEvent::key_down(static_cast<int>(Key::E)));
  a.step_frame(0.02);
  {
    engine::World b;  // the most recently made world is the current one
    EXPECT_FALSE(engine::Input::key_held(Key::E));
  }
  a.step_frame(0.02);
  // Outside a frame World::current() falls back to the most recent world alive.
  EXPECT_TRUE(engine::Input::key_held(Key::E));
}

}  // namespace
