// SDL events as engine input, without a display: the events are made by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/scene/world.hpp"
#include "engine/window/sdl_input.hpp"

namespace {

using namespace engine;

// Fills in only the type, symbol and repeat flag. The scancode and pressed state are left alone,
// so tests using this rest on the symbol.
SDL_Event key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1, with y growing downwards. The
// expected values in the tests are pixels with y growing upwards.
SDL_Event finger(Uint32 type, SDL_TouchID touch, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Scales a stick or trigger position, -1 to 1, to SDL's 16-bit range: 0.6 becomes 19660 and -1
// becomes -32767, so the cast never overflows for values in that range.
SDL_Event axis(SDL_JoystickID pad, Uint8 which, float value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = pad;
  e.caxis.axis = which;
  e.caxis.value = static_cast<Sint16>(value * 32767.0f);
  return e;
}

// The pad id matters as much as the button, because holds are tracked per pad.
SDL_Event pad_button(Uint32 type, SDL_JoystickID pad, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.which = pad;
  e.cbutton.button = button;
  return e;
}

// Keeps one SdlInput across calls, so held buttons, finger ids and stick positions carry over from
// one event to the next. The list of events is cleared on each call while the text is not, so
// results must be checked before the next event is translated.
struct Translate {
  SdlInput in;
  std::vector<InputEvent> out;
  std::string text;
  std::vector<InputEvent>& operator()(const SDL_Event& e) {
    out.clear();
    in.translate(e, out, text);
    return out;
  }
};

TEST(SdlInput, KeysBySymbol) {
  struct Case {
    SDL_Keycode sym;
    Key key;
  };
  // The last row has no engine key and must give Key::None; further down, pressing it must produce
  // no event at all.
  const Case cases[] = {
      {SDLK_w, Key::W},         {SDLK_a, Key::A},           {SDLK_1, Key::Digit1},   {SDLK_0, Key::Digit0},
      {SDLK_UP, Key::Up},       {SDLK_LEFT, Key::Left},     {SDLK_F5, Key::F5},      {SDLK_LCTRL, Key::LeftControl},
      {SDLK_TAB, Key::Tab},     {SDLK_RETURN, Key::Return}, {SDLK_KP_7, Key::Pad7},  {SDLK_BACKSPACE, Key::Backspace},
      {SDLK_SPACE, Key::Space}, {SDLK_COMMA, Key::Comma},   {SDLK_PRINTSCREEN, Key::None},
  };
  for (const Case& c : cases) EXPECT_EQ(key_from_sdl(c.sym), c.key) << SDL_GetKeyName(c.sym);

  Translate t;
  ASSERT_EQ(t(key(SDL_KEYDOWN, SDLK_e)).size(), 1u);
  EXPECT_EQ(t.out[0], InputEvent::key_down(key_index(Key::E)));
  // A key held down repeats in SDL, but the engine must see a single press until the release.
  EXPECT_TRUE(t(key(SDL_KEYDOWN, SDLK_e, /*repeat=*/true)).empty());
  ASSERT_EQ(t(key(SDL_KEYUP, SDLK_e)).size(), 1u);
  EXPECT_EQ(t.out[0], InputEvent::key_up(key_index(Key::E)));
  EXPECT_TRUE(t(key(SDL_KEYDOWN, SDLK_PRINTSCREEN)).empty());

  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  // Typed text arrives as UTF-8 and is added to the text string, not the event list. The second
  // character takes two bytes, so this also shows that bytes pass through whole.
  std::snprintf(typed.text.text, sizeof(typed.text.text), "%s", "h\xC3\xA9");
  t(typed);
  EXPECT_EQ(t.text, "h\xC3\xA9");
}

TEST(SdlInput, MouseIsFlippedToBottomLeftPixelsAndScaledToTheDrawable) {
  Translate t;
  t.in.set_window_size(640, 360, 1280, 720);  // a high-density screen: 2 pixels per point
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 0;
  e.motion.y = 0;
  ASSERT_EQ(t(e).size(), 1u);
  EXPECT_EQ(t.out[0].type, InputEventType::MouseMove);
  // The position is the middle of the window point, scaled and then flipped: x is 0.5 * 2 = 1 and
  // y is 720 - 0.5 * 2 = 719.
  EXPECT_EQ(t.out[0].value, (Vec2{1.0f, 719.0f}));

  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 100;
  e.button.y = 359;
  ASSERT_EQ(t(e).size(), 1u);
  // SDL's right button becomes engine button 1. The point (100, 359) gives x = 100.5 * 2 = 201 and
  // y = 720 - 359.5 * 2 = 1, the bottom row of points.
  EXPECT_EQ(t.out[0], InputEvent::mouse_down(1, {201.0f, 1.0f}));

  // Mouse events SDL makes up from touches are not the mouse.
  e.button.which = SDL_TOUCH_MOUSEID;
  EXPECT_TRUE(t(e).empty());

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  wheel.wheel.preciseY = 2.0f;
  // A flipped wheel reports the opposite sign, so 2 must come out as -2. Both the whole and the
  // precise amounts are set, and they agree.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  ASSERT_EQ(t(wheel).size(), 1u);
  EXPECT_EQ(t.out[0], InputEvent::scroll({0.0f, -2.0f}));

  SDL_Event leave{};
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  ASSERT_EQ(t(leave).size(), 1u);
  EXPECT_EQ(t.out[0], InputEvent::mouse_presence(false));
}

TEST(SdlInput, FingersKeepTheirIdsAndFreedIdsAreReused) {
  Translate t;
  // One pixel per point here, so the fraction 0.25 is x = 25 and, counted from the bottom, y = 100
  // - 25 = 75.
  t.in.set_window_size(100, 100, 100, 100);
  const SDL_TouchID screen = 7;
  ASSERT_EQ(t(finger(SDL_FINGERDOWN, screen, 9001, 0.25f, 0.25f)).size(), 1u);
  EXPECT_EQ(t.out[0], InputEvent::touch_down(0, {25.0f, 75.0f}));
  ASSERT_EQ(t(finger(SDL_FINGERDOWN, screen, 42, 0.5f, 0.5f)).size(), 1u);
  // SDL's finger ids can be large and arbitrary; the engine gets small ones, handed out from 0.
  EXPECT_EQ(t.out[0].code, 1);
  // The first finger moves and lifts under its own id; the second keeps id 1.
  ASSERT_EQ(t(finger(SDL_FINGERMOTION, screen, 9001, 0.375f, 0.25f)).size(), 1u);
  EXPECT_EQ(t.out[0], InputEvent::touch_move(0, {37.5f, 75.0f}));
  ASSERT_EQ(t(finger(SDL_FINGERUP, screen, 9001, 0.375f, 0.25f)).size(), 1u);
  EXPECT_EQ(t.out[0].type, InputEventType::TouchUp);
  EXPECT_EQ(t.out[0].code, 0);
  ASSERT_EQ(t(finger(SDL_FINGERMOTION, screen, 42, 0.6f, 0.5f)).size(), 1u);
  EXPECT_EQ(t.out[0].code, 1);
  // A new finger takes the freed id 0.
  ASSERT_EQ(t(finger(SDL_FINGERDOWN, screen, 77, 0.1f, 0.1f)).size(), 1u);
  EXPECT_EQ(t.out[0].code, 0);
  // Fingers 42 and 77 are still down, under ids 1 and 0.
  EXPECT_EQ(t.in.active_touches(), 2);
  // Movement of a finger never seen coming down, and touches made up from the mouse, are dropped.
  EXPECT_TRUE(t(finger(SDL_FINGERMOTION, screen, 555, 0.1f, 0.1f)).empty());
  EXPECT_TRUE(t(finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.1f, 0.1f)).empty());
}

TEST(SdlInput, GamepadStickHasADeadZoneAndPointsUp) {
  Translate t;
  const SDL_JoystickID pad = 3;
  EXPECT_TRUE(t(axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0.1f)).empty());  // inside the dead zone: still centred
  ASSERT_EQ(t(axis(pad, SDL_CONTROLLER_AXIS_LEFTY, -1.0f)).size(), 1u);  // SDL's "up" is negative
  EXPECT_EQ(t.out[0].type, InputEventType::Stick);
  EXPECT_EQ(t.out[0].code, static_cast<int>(ControlSource::Gamepad));
  EXPECT_NEAR(t.out[0].value.y, 1.0f, 0.01f);
  // The dead zone is measured on the stick's whole deflection, not on each axis. The earlier x of
  // 0.1 made no event but was remembered, and it shows, small, once y pushes the stick out of the
  // zone.
  EXPECT_GT(t.out[0].value.x, 0.0f);
  EXPECT_LT(t.out[0].value.x, 0.1f);
  // Half-way past the dead zone reads half.
  t(axis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0.0f));
  ASSERT_EQ(t(axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0.6f)).size(), 1u);
  // What lies beyond the zone is stretched back to the full range. With a zone of 0.2, 0.6 reads
  // (0.6 - 0.2) / 0.8 = 0.5.
  EXPECT_NEAR(t.out[0].value.x, 0.5f, 0.01f);
  EXPECT_EQ(t.out[0].value.y, 0.0f);
  // Falling back into the zone must send one event with an exact zero, or the stick would stay
  // where it last was.
  ASSERT_EQ(t(axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0.05f)).size(), 1u);
  EXPECT_EQ(t.out[0].value, Vec2::zero());
}

TEST(SdlInput, GamepadButtonsAndTriggersAreActions) {
  struct Case {
    Uint8 button;
    int action;
  };
  // A button without an action gives 0, as the d-pad row shows. Action 8 is missing from the table
  // because the right trigger presses it, further down.
  const Case cases[] = {{SDL_CONTROLLER_BUTTON_A, 1},  {SDL_CONTROLLER_BUTTON_B, 2},
                        {SDL_CONTROLLER_BUTTON_X, 3},  {SDL_CONTROLLER_BUTTON_Y, 4},
                        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 5}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 6},
                        {SDL_CONTROLLER_BUTTON_BACK, 9}, {SDL_CONTROLLER_BUTTON_START, 10},
                        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0}};
  for (const Case& c : cases) EXPECT_EQ(action_for_gamepad_button(c.button), c.action);

  Translate t;
  ASSERT_EQ(t(pad_button(SDL_CONTROLLERBUTTONDOWN, 1, SDL_CONTROLLER_BUTTON_A)).size(), 1u);
  EXPECT_EQ(t.out[0], InputEvent::action_down(1, ControlSource::Gamepad));
  // A second pad holding the same action changes nothing; the action lets go with the last pad.
  EXPECT_TRUE(t(pad_button(SDL_CONTROLLERBUTTONDOWN, 2, SDL_CONTROLLER_BUTTON_A)).empty());
  EXPECT_TRUE(t(pad_button(SDL_CONTROLLERBUTTONUP, 1, SDL_CONTROLLER_BUTTON_A)).empty());
  ASSERT_EQ(t(pad_button(SDL_CONTROLLERBUTTONUP, 2, SDL_CONTROLLER_BUTTON_A)).size(), 1u);
  EXPECT_EQ(t.out[0], InputEvent::action_up(1, ControlSource::Gamepad));

  // Triggers press past half-way and let go below 0.3.
  ASSERT_EQ(t(axis(1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.7f)).size(), 1u);
  EXPECT_EQ(t.out[0], InputEvent::action_down(8, ControlSource::Gamepad));
  // 0.4 lies between the two thresholds, so the action stays held. The gap keeps a trigger resting
  // near one threshold from flickering.
  EXPECT_TRUE(t(axis(1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.4f)).empty());
  ASSERT_EQ(t(axis(1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.2f)).size(), 1u);
  EXPECT_EQ(t.out[0], InputEvent::action_up(8, ControlSource::Gamepad));

  // Unplugging a pad lets go of what it held and centres the stick.
  t(pad_button(SDL_CONTROLLERBUTTONDOWN, 1, SDL_CONTROLLER_BUTTON_Y));
  t(axis(1, SDL_CONTROLLER_AXIS_LEFTX, 1.0f));
  SDL_Event removed{};
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  removed.cdevice.which = 1;
  t(removed);
  // Only two events: button A and the right trigger were already let go, so pad 1 holds just Y and
  // the stick. The release comes first, then the centring.
  ASSERT_EQ(t.out.size(), 2u);
  EXPECT_EQ(t.out[0], InputEvent::action_up(4, ControlSource::Gamepad));
  EXPECT_EQ(t.out[1], InputEvent::stick(ControlSource::Gamepad, Vec2::zero()));
}

TEST(SdlInput, DigitKeysPressActionsOneToTen) {
  World world;
  InputSystem& input = InputSystem::of(world);
  // Translation yields plain key events; this binding is what turns digit keys into actions, with
  // 0 standing for action 10.
  SdlInput::bind_action_keys(input.controller());
  Translate t;
  input.push(t(key(SDL_KEYDOWN, SDLK_3)));
  input.push(t(key(SDL_KEYDOWN, SDLK_0)));
  // Pushed events reach the controller when the world steps, so the held state is read only after
  // this call.
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(input.controller().action_held(3));
  EXPECT_TRUE(input.controller().action_held(10));
  EXPECT_FALSE(input.controller().action_held(1));
  input.push(t(key(SDL_KEYUP, SDLK_3)));
  input.push(t(key(SDL_KEYDOWN, SDLK_w)));
  world.step_frame(1.0 / 60.0);
  EXPECT_FALSE(input.controller().action_held(3));
  // W drives the stick straight up, while action 3 has been released in the same step.
  EXPECT_EQ(input.controller().stick(), (Vec2{0.0f, 1.0f}));
}

}  // namespace
