/*
 * Turns keys and the gamepad's stick into two named axes and a jump button. A name is looked up
 * once to get an enum value, and the free functions then read whatever InputSystem they are given.
 * The static InputAxes members forward to them with the running world's system. No state is kept
 * here between calls.
 */
#include "engine/input/input_axes.hpp"

#include "engine/input/input.hpp"

namespace engine {

namespace {

constexpr int kJumpAction = 1;

float key_axis(const InputSystem& input, Key plus, Key plus_alt, Key minus, Key minus_alt) {
  float v = 0.0f;
  if (input.key_held(plus) || input.key_held(plus_alt)) v += 1.0f;
  if (input.key_held(minus) || input.key_held(minus_alt)) v -= 1.0f;
  return v;
}

bool any_key(const InputSystem& input, Key a, Key b, Key c, Key d) {
  return input.key_held(a) || input.key_held(b) || input.key_held(c) || input.key_held(d);
}

}  // namespace

bool input_axis_named(std::string_view name, InputAxis& out) {
  if (name == "Horizontal") {
    out = InputAxis::Horizontal;
  } else if (name == "Vertical") {
    out = InputAxis::Vertical;
  } else {
    return false;
  }
  return true;
}

bool input_button_named(std::string_view name, InputButton& out) {
  if (name != "Jump") return false;
  out = InputButton::Jump;
  return true;
}

float axis_raw(const InputSystem& input, InputAxis axis) {
  const Vec2 pad = input.controller().stick_of(ControlSource::Gamepad);
  if (axis == InputAxis::Horizontal) {
    // Keys win over the stick as soon as one is held, even when they cancel out: D and A together
    // give 0, whatever the stick says.
    if (any_key(input, Key::D, Key::Right, Key::A, Key::Left)) {
      return key_axis(input, Key::D, Key::Right, Key::A, Key::Left);
    }
    return clamp(pad.x, -1.0f, 1.0f);
  }
  if (any_key(input, Key::W, Key::Up, Key::S, Key::Down)) return key_axis(input, Key::W, Key::Up, Key::S, Key::Down);
  return clamp(pad.y, -1.0f, 1.0f);
}

bool button_held(const InputSystem& input, InputButton) {
  return input.key_held(Key::Space) || input.controller().action_held(kJumpAction);
}

// The two sources are tested apart, so Space going down while action 1 is already held still
// counts as a press.
bool button_pressed(const InputSystem& input, InputButton) {
  return input.key_pressed(Key::Space) || input.controller().action_pressed(kJumpAction);
}

bool button_released(const InputSystem& input, InputButton) {
  return input.key_released(Key::Space) || input.controller().action_released(kJumpAction);
}

// The engine:: prefix is needed: inside the class the member's name hides the free function of the
// same name.
float InputAxes::axis_raw(InputAxis axis) { return engine::axis_raw(Input::system(), axis); }
bool InputAxes::button_held(InputButton button) { return engine::button_held(Input::system(), button); }
bool InputAxes::button_pressed(InputButton button) { return engine::button_pressed(Input::system(), button); }
bool InputAxes::button_released(InputButton button) { return engine::button_released(Input::system(), button); }

}  // namespace engine
