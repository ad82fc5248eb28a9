#pragma once
// Named axes and buttons read raw (no smoothing, no dead zone), for code that wants a fixed
// meaning instead of the controller layer's numbered actions:
//   "Horizontal": D or Right +1, A or Left -1 (both: 0); without such a key, the gamepad's stick x.
//   "Vertical":   W or Up +1, S or Down -1; without such a key, the gamepad's stick y.
//   "Jump":       Space, or the controller layer's action 1 (the gamepad's A button).
// Names are resolved once (input_axis_named); the reads take the enum, so a per-frame read compares
// no text.

#include <cstdint>
#include <string_view>

namespace engine {

class InputSystem;

enum class InputAxis : std::uint8_t { Horizontal, Vertical };
enum class InputButton : std::uint8_t { Jump };

// False (out untouched) for a name that is no axis or button.
bool input_axis_named(std::string_view name, InputAxis& out);
bool input_button_named(std::string_view name, InputButton& out);

// -1..1.
float axis_raw(const InputSystem& input, InputAxis axis);
bool button_held(const InputSystem& input, InputButton button);
// Went down this frame (in a physics step: since the previous step).
bool button_pressed(const InputSystem& input, InputButton button);
bool button_released(const InputSystem& input, InputButton button);

// The running world's named input (World::current()).
class InputAxes {
 public:
  static float axis_raw(InputAxis axis);
  static bool button_held(InputButton button);
  static bool button_pressed(InputButton button);
  static bool button_released(InputButton button);
};

}  // namespace engine
