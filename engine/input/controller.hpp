#pragma once
// The controller layer: one left stick and numbered action buttons 1..10, fed by sources (the
// on-screen controls, the keyboard, a gamepad). The stick reads from the active source, the one used
// last; an action is held while any source holds it. Actions can be enabled and disabled one by one
// (a disabled action reads as not held, never pressed or released), and the on-screen controls can
// be switched off as a whole.
//
// Edges follow ButtonEdges: in a physics step, "pressed" and "released" mean "since the previous
// physics step", each edge seen once; in a frame step they mean "in this frame".

#include <array>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/input/edges.hpp"
#include "engine/input/input_event.hpp"
#include "engine/input/key.hpp"

namespace engine {

class InputSystem;

class ControllerLayer {
 public:
  static constexpr int kActionCount = 10;

  // --- reading ---
  // x right, y forward, each in -1..1; zero inside the dead zone.
  Vec2 stick() const;
  // The stick is off centre on the active source.
  bool stick_held() const { return stick() != Vec2::zero(); }
  // One source's stick as fed, without the dead zone (named axes read the gamepad's raw).
  Vec2 stick_of(ControlSource source) const { return sticks_[static_cast<std::size_t>(source)]; }
  ControlSource active_source() const { return active_; }
  bool action_held(int n) const;
  bool action_pressed(int n) const;
  bool action_released(int n) const;
  // Any enabled action held, or pressed (this frame / since the previous physics step).
  bool any_action_held() const;
  bool any_action_pressed() const;

  // --- switches (game code) ---
  bool action_enabled(int n) const;
  void set_action_enabled(int n, bool enabled);
  void enable_action(int n) { set_action_enabled(n, true); }
  void disable_action(int n) { set_action_enabled(n, false); }
  bool on_screen_controls() const { return on_screen_; }
  // Switching the on-screen controls off centres their stick and releases their held buttons.
  void set_on_screen_controls(bool on);
  float dead_zone = 0.0f;  // stick length below which the stick reads zero

  // --- feeding (the on-screen stick and buttons, the platform backend, tests) ---
  void set_stick(ControlSource source, Vec2 value);
  void press_action(int n, ControlSource source = ControlSource::OnScreen);
  void release_action(int n, ControlSource source = ControlSource::OnScreen);
  void set_stick(Vec2 value) { set_stick(ControlSource::OnScreen, value); }

  // --- keyboard source ---
  // Keys that push the stick (defaults: W A S D and the arrow keys) and keys bound to actions (none
  // by default).
  void bind_key(Key key, int action);
  void clear_key_bindings();
  void set_stick_keys(Key up, Key down, Key left, Key right, bool keep_arrows = true);

 private:
  friend class InputSystem;
  explicit ControllerLayer(InputSystem& input);
  void begin_frame() { edges_.begin_frame(); }
  void begin_step() { edges_.begin_step(); }
  // Feeds the keyboard source from the keys' state after the frame's events.
  void update_keyboard();
  void apply(const InputEvent& e);
  bool in_step() const;
  bool valid(int n) const { return n >= 1 && n <= kActionCount; }

  InputSystem& input_;
  std::array<Vec2, kControlSourceCount> sticks_{};
  std::array<std::uint8_t, kActionCount + 1> held_by_{};  // bit per source
  std::array<bool, kActionCount + 1> enabled_{};
  ButtonEdges<kActionCount + 1> edges_;
  ControlSource active_ = ControlSource::OnScreen;
  bool on_screen_ = true;
  struct Binding {
    Key key;
    int action;
  };
  std::vector<Binding> bindings_;
  std::array<Key, 4> stick_keys_{Key::W, Key::S, Key::A, Key::D};
  bool arrows_ = true;
  Vec2 keyboard_stick_;
};

}  // namespace engine
