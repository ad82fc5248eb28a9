// Named axes and buttons: raw key values, the gamepad's stick without the dead zone when no key is
// held, and the jump button's edges.

#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/input/input_axes.hpp"
#include "engine/scene/world.hpp"

namespace {

using engine::InputAxis;
using engine::InputEvent;
using engine::Key;

// Queues one event per key; the keys change state in the next step_frame, not here. An empty list
// queues nothing.
void Hold(engine::InputSystem& input, std::initializer_list<Key> keys, bool down) {
  for (Key k : keys) input.push(down ? InputEvent::key_down(static_cast<int>(k)) : InputEvent::key_up(static_cast<int>(k)));
}

TEST(InputAxes, KeysGiveRawValuesAndThePadFillsInWithoutKeys) {
  engine::World w;
  engine::InputSystem& input = engine::InputSystem::of(w);
  // Larger than the pad values 0.3 and 0.25 used below, so a reading that went through the dead
  // zone would come out as 0.
  input.controller().dead_zone = 0.5f;
  struct Case {
    std::initializer_list<Key> keys;
    engine::Vec2 pad;
    float h, v;
  };
  // The axes are decided separately. With W held and the pad at (0.3, -0.2), no horizontal key is
  // down, so x reads 0.3, while W gives 1 and the pad's -0.2 is ignored. Opposite keys cancel to
  // 0.
  const Case cases[] = {
      {{}, {0, 0}, 0, 0},
      {{Key::D}, {0, 0}, 1, 0},
      {{Key::Left}, {0, 0}, -1, 0},
      {{Key::A, Key::D}, {0, 0}, 0, 0},
      {{Key::W}, {0.3f, -0.2f}, 0.3f, 1},       // the pad's x, below the dead zone, still reads
      {{Key::Down}, {0, 0}, 0, -1},
      {{}, {0.25f, -0.75f}, 0.25f, -0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "h " << c.h << " v " << c.v);
    Hold(input, c.keys, true);
    // Sent in every case, even as (0, 0), so that no case inherits the stick position of the one
    // before.
    input.push(InputEvent::stick(engine::ControlSource::Gamepad, c.pad));
    w.step_frame(0.02);
    EXPECT_FLOAT_EQ(engine::axis_raw(input, InputAxis::Horizontal), c.h);
    EXPECT_FLOAT_EQ(engine::axis_raw(input, InputAxis::Vertical), c.v);
    // The release needs a step of its own, or the keys would still count as held in the next case.
    Hold(input, c.keys, false);
    w.step_frame(0.02);
  }
}

TEST(InputAxes, JumpGoesDownOnceOnSpaceOrTheFirstAction) {
  engine::World w;
  engine::InputSystem& input = engine::InputSystem::of(w);
  w.step_frame(0.02);
  EXPECT_FALSE(engine::button_held(input, engine::InputButton::Jump));
  input.push(InputEvent::key_down(static_cast<int>(Key::Space)));
  w.step_frame(0.02);
  EXPECT_TRUE(engine::button_pressed(input, engine::InputButton::Jump));
  w.step_frame(0.02);
  EXPECT_FALSE(engine::button_pressed(input, engine::InputButton::Jump));
  EXPECT_TRUE(engine::button_held(input, engine::InputButton::Jump));
  // Space goes up and the pad's action goes down within one frame. The new press still has to
  // count as an edge, although the button was held until now.
  input.push(InputEvent::key_up(static_cast<int>(Key::Space)));
  input.push(InputEvent::action_down(1, engine::ControlSource::Gamepad));
  w.step_frame(0.02);
  EXPECT_TRUE(engine::button_pressed(input, engine::InputButton::Jump));
}

TEST(InputAxes, NamesResolveToTheirAxesAndOthersAreRefused) {
  InputAxis a = InputAxis::Vertical;
  EXPECT_TRUE(engine::input_axis_named("Horizontal", a));
  EXPECT_EQ(a, InputAxis::Horizontal);
  EXPECT_TRUE(engine::input_axis_named("Vertical", a));
  EXPECT_EQ(a, InputAxis::Vertical);
  // Jump names a button, not an axis. A refused name leaves the output as it was.
  EXPECT_FALSE(engine::input_axis_named("Jump", a));
  EXPECT_EQ(a, InputAxis::Vertical);
  engine::InputButton b{};
  EXPECT_TRUE(engine::input_button_named("Jump", b));
  EXPECT_FALSE(engine::input_button_named("Fire1", b));
}

}  // namespace
