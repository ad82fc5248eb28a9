#pragma once
// What the platform (or a test, or a replayed log) tells the input layer. Positions are pixels from
// the bottom-left corner of the screen, y up.

#include <cstdint>
#include <string_view>

#include "engine/core/math.hpp"

namespace engine {

enum class TouchStage : std::uint8_t { Began, Moved, Stationary, Ended, Cancelled };

// Where controller-layer input comes from; the active device is the last one used.
enum class ControlSource : std::uint8_t { OnScreen, Keyboard, Gamepad };
inline constexpr int kControlSourceCount = 3;

enum class InputEventType : std::uint8_t {
  KeyDown,       // code: Key
  KeyUp,         // code: Key
  MouseMove,     // value: position
  MouseDown,     // code: button (0 left, 1 right, 2 middle); value: position
  MouseUp,       // code: button; value: position
  Scroll,        // value: scroll amount (y positive away from the user)
  MousePresence, // code: 1 present, 0 absent
  TouchDown,     // code: finger id; value: position
  TouchMove,     // code: finger id; value: position
  TouchUp,       // code: finger id; value: position
  TouchCancel,   // code: finger id; value: position
  Stick,         // code: ControlSource; value: stick x, y
  ActionDown,    // code: action number 1..10 + 100 * ControlSource
  ActionUp,      // code: as ActionDown
};

struct InputEvent {
  InputEventType type = InputEventType::KeyDown;
  int code = 0;
  Vec2 value;

  bool operator==(const InputEvent&) const = default;

  static InputEvent key_down(int key) { return {InputEventType::KeyDown, key, {}}; }
  static InputEvent key_up(int key) { return {InputEventType::KeyUp, key, {}}; }
  static InputEvent mouse_move(Vec2 p) { return {InputEventType::MouseMove, 0, p}; }
  static InputEvent mouse_down(int button, Vec2 p) { return {InputEventType::MouseDown, button, p}; }
  static InputEvent mouse_up(int button, Vec2 p) { return {InputEventType::MouseUp, button, p}; }
  static InputEvent scroll(Vec2 amount) { return {InputEventType::Scroll, 0, amount}; }
  static InputEvent mouse_presence(bool present) { return {InputEventType::MousePresence, present ? 1 : 0, {}}; }
  static InputEvent touch_down(int finger, Vec2 p) { return {InputEventType::TouchDown, finger, p}; }
  static InputEvent touch_move(int finger, Vec2 p) { return {InputEventType::TouchMove, finger, p}; }
  static InputEvent touch_up(int finger, Vec2 p) { return {InputEventType::TouchUp, finger, p}; }
  static InputEvent touch_cancel(int finger, Vec2 p) { return {InputEventType::TouchCancel, finger, p}; }
  static InputEvent stick(ControlSource s, Vec2 v) { return {InputEventType::Stick, static_cast<int>(s), v}; }
  static InputEvent action_down(int n, ControlSource s) {
    return {InputEventType::ActionDown, n + 100 * static_cast<int>(s), {}};
  }
  static InputEvent action_up(int n, ControlSource s) {
    return {InputEventType::ActionUp, n + 100 * static_cast<int>(s), {}};
  }
};

std::string_view to_string(InputEventType type);
bool input_event_type_from_string(std::string_view text, InputEventType& out);
std::string_view to_string(TouchStage phase);

}  // namespace engine
