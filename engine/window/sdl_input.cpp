/*
 * Turns SDL events, one at a time, into engine input events appended to the caller's list, with
 * typed text going to a separate string. translate() switches on the event type and leans on
 * helpers that map keys and buttons, scale positions to drawable pixels, and keep the state that
 * spans events: finger slots, gamepad slots, and how many pads hold each action. Gamepads are
 * merged into one source, so presses are counted across pads and a single last-sent stick value is
 * shared. set_window_size() has to follow changes of the window, or positions come out at the old
 * scale.
 */
#include "engine/window/sdl_input.hpp"

#include <cmath>

#include "engine/input/controller.hpp"

namespace engine {

// SDL key symbols ignore Shift, so letters arrive in lower case whatever is typed, and the direct
// cast holds as long as Key gives letters and digits their ASCII codes. Arrows, function keys and
// the keypad need the table, because SDL numbers them far outside ASCII.
Key key_from_sdl(SDL_Keycode k) {
  // Printable keys carry their ASCII code in both worlds; take the ones the engine names.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(k);
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(k);
  switch (k) {
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_RETURN: return Key::Return;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_QUOTE: return Key::Quote;
    case SDLK_COMMA: return Key::Comma;
    case SDLK_MINUS: return Key::Minus;
    case SDLK_PERIOD: return Key::Period;
    case SDLK_SLASH: return Key::Slash;
    case SDLK_SEMICOLON: return Key::Semicolon;
    case SDLK_EQUALS: return Key::Equals;
    case SDLK_LEFTBRACKET: return Key::LeftBracket;
    case SDLK_BACKSLASH: return Key::Backslash;
    case SDLK_RIGHTBRACKET: return Key::RightBracket;
    case SDLK_BACKQUOTE: return Key::Backquote;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F3: return Key::F3;
    case SDLK_F4: return Key::F4;
    case SDLK_F5: return Key::F5;
    case SDLK_F6: return Key::F6;
    case SDLK_F7: return Key::F7;
    case SDLK_F8: return Key::F8;
    case SDLK_F9: return Key::F9;
    case SDLK_F10: return Key::F10;
    case SDLK_F11: return Key::F11;
    case SDLK_F12: return Key::F12;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    case SDLK_LGUI: return Key::LeftSuper;
    case SDLK_RGUI: return Key::RightSuper;
    case SDLK_CAPSLOCK: return Key::CapsLock;
    case SDLK_KP_0: return Key::Pad0;
    case SDLK_KP_1: return Key::Pad1;
    case SDLK_KP_2: return Key::Pad2;
    case SDLK_KP_3: return Key::Pad3;
    case SDLK_KP_4: return Key::Pad4;
    case SDLK_KP_5: return Key::Pad5;
    case SDLK_KP_6: return Key::Pad6;
    case SDLK_KP_7: return Key::Pad7;
    case SDLK_KP_8: return Key::Pad8;
    case SDLK_KP_9: return Key::Pad9;
    case SDLK_KP_PERIOD: return Key::PadPeriod;
    case SDLK_KP_DIVIDE: return Key::PadDivide;
    case SDLK_KP_MULTIPLY: return Key::PadMultiply;
    case SDLK_KP_MINUS: return Key::PadMinus;
    case SDLK_KP_PLUS: return Key::PadPlus;
    case SDLK_KP_ENTER: return Key::PadEnter;
    // translate() drops a key that maps to None, so an unnamed key produces no event.
    default: return Key::None;
  }
}

int action_for_gamepad_button(int button) {
  // 7 and 8 are absent because the triggers report as axes, which translate() turns into presses
  // itself. The 0 for other buttons falls outside the range pad_action() accepts and is ignored
  // there.
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return 1;
    case SDL_CONTROLLER_BUTTON_B: return 2;
    case SDL_CONTROLLER_BUTTON_X: return 3;
    case SDL_CONTROLLER_BUTTON_Y: return 4;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 5;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 6;
    case SDL_CONTROLLER_BUTTON_BACK: return 9;
    case SDL_CONTROLLER_BUTTON_START: return 10;
    default: return 0;
  }
}

void SdlInput::bind_action_keys(ControllerLayer& controller) {
  // Counts on the digit keys having consecutive values: n = 3 gives Digit0 + 3, the 3 key, bound
  // to action 3.
  for (int n = 1; n <= 9; ++n) controller.bind_key(static_cast<Key>(static_cast<int>(Key::Digit0) + n), n);
  controller.bind_key(Key::Digit0, 10);
}

void SdlInput::set_window_size(int window_w, int window_h, int drawable_w, int drawable_h) {
  // Kept at 1 or more, because a window size of zero would have mouse_point() divide by zero.
  window_w_ = max(1, window_w);
  window_h_ = max(1, window_h);
  drawable_w_ = max(1, drawable_w);
  drawable_h_ = max(1, drawable_h);
}

Vec2 SdlInput::mouse_point(int x, int y) const {
  const float sx = static_cast<float>(drawable_w_) / static_cast<float>(window_w_);
  const float sy = static_cast<float>(drawable_h_) / static_cast<float>(window_h_);
  // The half moves to the centre of the pointed pixel, and subtracting from the height flips SDL's
  // downward y. With a 1280x720 window on a 2560x1440 drawable both scales are 2, so point (0, 0)
  // becomes (1, 1439).
  return {(static_cast<float>(x) + 0.5f) * sx, static_cast<float>(drawable_h_) - (static_cast<float>(y) + 0.5f) * sy};
}

Vec2 SdlInput::touch_point(float x, float y) const {
  // SDL gives finger positions as fractions of the window from its top left, so the window size is
  // not needed: (0.25, 0.25) on a 1280x720 drawable becomes (320, 540).
  return {x * static_cast<float>(drawable_w_), (1.0f - y) * static_cast<float>(drawable_h_)};
}

int SdlInput::active_touches() const {
  int n = 0;
  for (const Finger& f : fingers_) n += f.used ? 1 : 0;
  return n;
}

// Looks for the finger's existing slot first, so a repeated down keeps its id. When creating, the
// lowest free slot is reused before the list grows. The list never shrinks, which keeps the ids of
// the other fingers valid.
int SdlInput::finger_slot(SDL_TouchID touch, SDL_FingerID finger, bool create) {
  for (std::size_t i = 0; i < fingers_.size(); ++i) {
    if (fingers_[i].used && fingers_[i].touch == touch && fingers_[i].finger == finger) return static_cast<int>(i);
  }
  if (!create) return -1;
  for (std::size_t i = 0; i < fingers_.size(); ++i) {
    if (!fingers_[i].used) {
      fingers_[i] = {touch, finger, true};
      return static_cast<int>(i);
    }
  }
  fingers_.push_back({touch, finger, true});
  return static_cast<int>(fingers_.size() - 1);
}

SdlInput::Pad* SdlInput::pad(SDL_JoystickID id, bool create) {
  for (Pad& p : pads_) {
    if (p.used && p.id == id) return &p;
  }
  if (!create) return nullptr;
  for (Pad& p : pads_) {
    if (!p.used) {
      // Resets the slot, so a stick position or held bit of an earlier pad cannot carry over.
      p = {};
      p.id = id;
      p.used = true;
      return &p;
    }
  }
  return nullptr;  // more pads than slots: the extra ones are ignored
}

Vec2 SdlInput::shaped_stick(float x, float y) const {
  const Vec2 v{x, y};
  const float len = v.length();
  // The second test guards the division by len below when dead_zone is set to zero or less.
  if (len <= dead_zone || len <= 0.0f) return Vec2::zero();
  // Travel beyond the dead zone is stretched to 0..1: with a zone of 0.2, a length of 0.6 gives
  // 0.4 / 0.8 = 0.5. The cap is for diagonals, whose length can exceed 1.
  const float scaled = min(1.0f, (len - dead_zone) / (1.0f - dead_zone));
  return v * (scaled / len);
}

void SdlInput::pad_stick(Pad& p, std::vector<InputEvent>& out) {
  const Vec2 v = shaped_stick(p.x, p.y);
  // Compared after shaping, so jitter inside the dead zone sends nothing. The last value is shared
  // by the pads, so the pad that moved last sets the stick.
  if (v == stick_sent_) return;
  stick_sent_ = v;
  out.push_back(InputEvent::stick(ControlSource::Gamepad, v));
}

// Two levels of state decide whether an event goes out: this pad's held bit filters repeats, and
// action_holders_ counts the pads holding the action. If two pads press action 1, the count goes
// 1, 2 with one action_down; when both let go it goes 1, 0 with one action_up.
void SdlInput::pad_action(Pad& p, int action, bool down, std::vector<InputEvent>& out) {
  if (action < 1 || action > 10) return;
  const std::uint32_t bit = 1u << action;
  const bool held = (p.held & bit) != 0;
  // Has to come before the count changes: a release without a press would otherwise drive the
  // count below zero.
  if (held == down) return;
  p.held = down ? (p.held | bit) : (p.held & ~bit);
  int& holders = action_holders_[static_cast<std::size_t>(action)];
  // The controller layer counts the gamepad as one source: only the first press and the last
  // release of an action across pads reach it.
  if (down) {
    if (holders++ == 0) out.push_back(InputEvent::action_down(action, ControlSource::Gamepad));
  } else {
    if (--holders == 0) out.push_back(InputEvent::action_up(action, ControlSource::Gamepad));
  }
}

void SdlInput::gamepad_removed(SDL_JoystickID id, std::vector<InputEvent>& out) {
  Pad* p = pad(id, false);
  if (!p) return;
  // Goes through pad_action() so the shared counts drop too; actions this pad does not hold are
  // skipped there. The slot is freed last, once its releases are queued.
  for (int a = 1; a <= 10; ++a) pad_action(*p, a, false, out);
  p->x = p->y = 0.0f;
  pad_stick(*p, out);
  p->used = false;
}

void SdlInput::translate(const SDL_Event& e, std::vector<InputEvent>& out, std::string& text) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return;
      const Key k = key_from_sdl(e.key.keysym.sym);
      if (k == Key::None) return;
      out.push_back(e.type == SDL_KEYDOWN ? InputEvent::key_down(key_index(k)) : InputEvent::key_up(key_index(k)));
      return;
    }
    case SDL_TEXTINPUT:
      text += e.text.text;
      return;
    case SDL_MOUSEMOTION:
      // SDL marks the mouse events it makes from touches with this id. The finger events already
      // cover them, so passing these on would report one touch twice.
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      out.push_back(InputEvent::mouse_move(mouse_point(e.motion.x, e.motion.y)));
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      int button = -1;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: button = 0; break;
        case SDL_BUTTON_RIGHT: button = 1; break;
        case SDL_BUTTON_MIDDLE: button = 2; break;
        case SDL_BUTTON_X1: button = 3; break;
        case SDL_BUTTON_X2: button = 4; break;
        default: return;
      }
      const Vec2 p = mouse_point(e.button.x, e.button.y);
      out.push_back(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::mouse_down(button, p) : InputEvent::mouse_up(button, p));
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
      float x = e.wheel.preciseX, y = e.wheel.preciseY;
      // The fractional amounts are preferred; when both are zero the whole-step counts stand in.
      if (x == 0.0f && y == 0.0f) {
        x = static_cast<float>(e.wheel.x);
        y = static_cast<float>(e.wheel.y);
      }
      // A flipped wheel reports opposite signs, so negating keeps y positive away from the user.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        x = -x;
        y = -y;
      }
      out.push_back(InputEvent::scroll({x, y}));
      return;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_ENTER) out.push_back(InputEvent::mouse_presence(true));
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) out.push_back(InputEvent::mouse_presence(false));
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // made up from the mouse
      const bool down = e.type == SDL_FINGERDOWN;
      // A slot is claimed on a down alone. A move or an up without one is ignored, as happens when
      // the video overlay took the down.
      const int id = finger_slot(e.tfinger.touchId, e.tfinger.fingerId, down);
      if (id < 0) return;  // never saw it come down
      const Vec2 p = touch_point(e.tfinger.x, e.tfinger.y);
      if (down) {
        out.push_back(InputEvent::touch_down(id, p));
      } else if (e.type == SDL_FINGERMOTION) {
        out.push_back(InputEvent::touch_move(id, p));
      } else {
        out.push_back(InputEvent::touch_up(id, p));
        // Freed after the touch_up is queued; the next finger to come down may get the same id.
        fingers_[static_cast<std::size_t>(id)].used = false;
      }
      return;
    }
    case SDL_CONTROLLERAXISMOTION: {
      // A pad claims its slot the first time it moves an axis or presses a button, not when it is
      // plugged in.
      Pad* p = pad(e.caxis.which, true);
      if (!p) return;
      // SDL axes run from -32768 to 32767, so the far negative end lands slightly below -1 and the
      // clamps below trim it.
      const float v = static_cast<float>(e.caxis.value) / 32767.0f;
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
          p->x = clamp(v, -1.0f, 1.0f);
          pad_stick(*p, out);
          break;
        case SDL_CONTROLLER_AXIS_LEFTY:
          p->y = clamp(-v, -1.0f, 1.0f);  // SDL's y grows downwards
          pad_stick(*p, out);
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
          const int action = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? kTriggerLeftAction : kTriggerRightAction;
          // Pressing needs more than 0.5 and letting go less than 0.3, so at 0.4 the action keeps
          // the state it had.
          const bool held = (p->held & (1u << action)) != 0;
          // A little hysteresis, so a trigger resting near the threshold does not chatter.
          if (!held && v > 0.5f) pad_action(*p, action, true, out);
          if (held && v < 0.3f) pad_action(*p, action, false, out);
          break;
        }
        default:
          break;
      }
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* p = pad(e.cbutton.which, true);
      if (!p) return;
      pad_action(*p, action_for_gamepad_button(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN, out);
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      gamepad_removed(e.cdevice.which, out);
      return;
    default:
      return;
  }
}

}  // namespace engine
