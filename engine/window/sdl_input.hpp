#pragma once
// SDL events as engine input: the window is a mouse platform.
//
//   mouse move / buttons      -> mouse position and buttons 0 left, 1 right, 2 middle, 3 and 4 the
//                                side buttons (the UI's mouse pointers read these)
//   mouse wheel               -> scroll (y positive away from the user)
//   pointer enters / leaves   -> mouse presence
//   touch-screen fingers      -> touches; each finger keeps one id (the smallest free one, from 0)
//                                from down to up; mouse events SDL makes up from touches are dropped
//   keys                      -> keys by the symbol on the key (letters, digits, punctuation,
//                                arrows, F1..F12, modifiers, keypad); key repeats are dropped
//   typed text                -> the UI's text input
//   gamepad left stick        -> the controller layer's stick (source Gamepad), y up, with a radial
//                                dead zone rescaled so the stick leaves it smoothly
//   gamepad buttons           -> actions: A 1, B 2, X 3, Y 4, left shoulder 5, right shoulder 6,
//                                left trigger 7, right trigger 8, back 9, start 10
//   W A S D and the arrows are the controller layer's own keyboard stick, and the window binds the
//   digit keys 1..9 and 0 to actions 1..10.
//
// Positions are pixels of the drawable from its bottom-left corner, at pixel centres.

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/input/input_event.hpp"
#include "engine/input/key.hpp"

namespace engine {

class ControllerLayer;

// The engine key for an SDL key symbol; Key::None for keys the engine does not name.
Key key_from_sdl(SDL_Keycode key);
// The action (1..10) of a gamepad button; 0 for buttons that press none.
int action_for_gamepad_button(int button);

class SdlInput {
 public:
  static constexpr float kDefaultDeadZone = 0.2f;
  static constexpr int kTriggerLeftAction = 7;
  static constexpr int kTriggerRightAction = 8;

  // Window size in screen points and the drawable's in pixels (they differ on high-density screens).
  void set_window_size(int window_w, int window_h, int drawable_w, int drawable_h);

  // Appends the input events one SDL event stands for; typed text goes to `text`.
  void translate(const SDL_Event& e, std::vector<InputEvent>& out, std::string& text);

  // Lets go of everything a removed gamepad held (its stick and its buttons).
  void gamepad_removed(SDL_JoystickID id, std::vector<InputEvent>& out);

  // Binds the digit keys 1..9, 0 to actions 1..10 of a controller layer.
  static void bind_action_keys(ControllerLayer& controller);

  float dead_zone = kDefaultDeadZone;
  int active_touches() const;

 private:
  struct Finger {
    SDL_TouchID touch = 0;
    SDL_FingerID finger = 0;
    bool used = false;
  };
  struct Pad {
    SDL_JoystickID id = -1;
    float x = 0.0f, y = 0.0f;
    std::uint32_t held = 0;  // bit per action
    bool used = false;
  };
  Vec2 mouse_point(int x, int y) const;
  Vec2 touch_point(float x, float y) const;
  int finger_slot(SDL_TouchID touch, SDL_FingerID finger, bool create);
  Pad* pad(SDL_JoystickID id, bool create);
  void pad_action(Pad& p, int action, bool down, std::vector<InputEvent>& out);
  void pad_stick(Pad& p, std::vector<InputEvent>& out);
  Vec2 shaped_stick(float x, float y) const;

  int window_w_ = 1280, window_h_ = 720;
  int drawable_w_ = 1280, drawable_h_ = 720;
  std::vector<Finger> fingers_;  // index = finger id
  std::array<Pad, 8> pads_{};
  std::array<int, 11> action_holders_{};  // pads holding each action
  Vec2 stick_sent_;
};

}  // namespace engine
