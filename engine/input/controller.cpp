/*
 * Merges the sticks and numbered actions of several sources into one controller state. Feeds from
 * code go through the input system, which hands them straight back to apply; queued platform
 * events reach apply at the start of a frame, and update_keyboard then turns key state into the
 * same kind of changes. Each source keeps its own stick and its own bit per action, so one source
 * letting go does not cancel another. Readers filter the result through the enabled flags.
 */
#include "engine/input/controller.hpp"

#include <algorithm>

#include "engine/input/input.hpp"

namespace engine {

ControllerLayer::ControllerLayer(InputSystem& input) : input_(input) { enabled_.fill(true); }

bool ControllerLayer::in_step() const { return input_.in_step(); }

// Compares squared lengths. With a dead zone of 0.2, (0.1, 0.1) gives 0.02 < 0.04 and reads zero,
// while (0.2, 0.1) gives 0.05 and is returned unscaled.
Vec2 ControllerLayer::stick() const {
  const Vec2 v = sticks_[static_cast<std::size_t>(active_)];
  if (dead_zone > 0.0f && v.sqr_length() < dead_zone * dead_zone) return Vec2::zero();
  return v;
}

// The range check comes first and guards the index; the three action readers rely on it for
// theirs.
bool ControllerLayer::action_enabled(int n) const { return valid(n) && enabled_[static_cast<std::size_t>(n)]; }

bool ControllerLayer::action_held(int n) const {
  return action_enabled(n) && edges_.held(static_cast<std::size_t>(n));
}
bool ControllerLayer::action_pressed(int n) const {
  return action_enabled(n) && edges_.pressed(static_cast<std::size_t>(n), in_step());
}
bool ControllerLayer::action_released(int n) const {
  return action_enabled(n) && edges_.released(static_cast<std::size_t>(n), in_step());
}

bool ControllerLayer::any_action_held() const {
  for (int n = 1; n <= kActionCount; ++n) {
    if (action_held(n)) return true;
  }
  return false;
}

bool ControllerLayer::any_action_pressed() const {
  for (int n = 1; n <= kActionCount; ++n) {
    if (action_pressed(n)) return true;
  }
  return false;
}

// Changes only the flag. Holders and edges are still tracked, so an action enabled again while a
// source holds it reads as held at once.
void ControllerLayer::set_action_enabled(int n, bool enabled) {
  if (valid(n)) enabled_[static_cast<std::size_t>(n)] = enabled;
}

void ControllerLayer::set_on_screen_controls(bool on) {
  if (on_screen_ == on) return;
  if (!on) {
    // Hidden controls cannot be let go of: release what they hold so nothing stays stuck.
    sticks_[static_cast<std::size_t>(ControlSource::OnScreen)] = Vec2::zero();
    // If another source also holds the action, this clears just the on-screen bit and the action
    // stays held.
    for (int n = 1; n <= kActionCount; ++n) apply(InputEvent::action_up(n, ControlSource::OnScreen));
  }
  on_screen_ = on;
}

void ControllerLayer::set_stick(ControlSource source, Vec2 value) { input_.feed(InputEvent::stick(source, value)); }
void ControllerLayer::press_action(int n, ControlSource source) { input_.feed(InputEvent::action_down(n, source)); }
void ControllerLayer::release_action(int n, ControlSource source) { input_.feed(InputEvent::action_up(n, source)); }

void ControllerLayer::apply(const InputEvent& e) {
  if (e.type == InputEventType::Stick) {
    if (e.code < 0 || e.code >= kControlSourceCount) return;
    const auto source = static_cast<ControlSource>(e.code);
    if (source == ControlSource::OnScreen && !on_screen_) return;
    const Vec2 v{clamp(e.value.x, -1.0f, 1.0f), clamp(e.value.y, -1.0f, 1.0f)};
    sticks_[static_cast<std::size_t>(source)] = v;
    // A centred stick does not take over, so a gamepad reporting zero leaves the keyboard active.
    if (v != Vec2::zero()) active_ = source;
    return;
  }
  if (e.type != InputEventType::ActionDown && e.type != InputEventType::ActionUp) return;
  // The code packs source * 100 + action: 203 is action 3 from source 2. A negative code gives n
  // <= 0 and fails valid.
  const int n = e.code % 100, s = e.code / 100;
  if (!valid(n) || s < 0 || s >= kControlSourceCount) return;
  const auto source = static_cast<ControlSource>(s);
  const auto bit = static_cast<std::uint8_t>(1u << s);
  auto& holders = held_by_[static_cast<std::size_t>(n)];
  if (e.type == InputEventType::ActionDown) {
    if (source == ControlSource::OnScreen && !on_screen_) return;
    holders = static_cast<std::uint8_t>(holders | bit);
    // Does nothing when another source already holds the action, so a second holder makes no new
    // pressed edge.
    edges_.press(static_cast<std::size_t>(n), input_.in_frame());
    active_ = source;
  } else {
    holders = static_cast<std::uint8_t>(holders & ~bit);
    // The released edge waits for the last holder: from bits 11, source 0 letting go leaves 10 and
    // the action held; source 1 then leaves 0.
    if (holders == 0) edges_.release(static_cast<std::size_t>(n), input_.in_frame());
  }
}

// Dropping invalid actions here lets update_keyboard index by action unchecked. Several keys may
// share one action; it stays down while one of them is held.
void ControllerLayer::bind_key(Key key, int action) {
  if (valid(action)) bindings_.push_back({key, action});
}

void ControllerLayer::clear_key_bindings() { bindings_.clear(); }

void ControllerLayer::set_stick_keys(Key up, Key down, Key left, Key right, bool keep_arrows) {
  stick_keys_ = {up, down, left, right};
  arrows_ = keep_arrows;
}

void ControllerLayer::update_keyboard() {
  // The keyboard source follows the keys' state; only changes count as use of the keyboard.
  auto held = [&](Key k) { return k != Key::None && input_.key_held(k); };
  Vec2 v;
  // Opposite keys cancel to 0, and a key plus its arrow still counts once.
  if (held(stick_keys_[0]) || (arrows_ && held(Key::Up))) v.y += 1.0f;
  if (held(stick_keys_[1]) || (arrows_ && held(Key::Down))) v.y -= 1.0f;
  if (held(stick_keys_[3]) || (arrows_ && held(Key::Right))) v.x += 1.0f;
  if (held(stick_keys_[2]) || (arrows_ && held(Key::Left))) v.x -= 1.0f;
  if (v != keyboard_stick_) {
    keyboard_stick_ = v;
    sticks_[static_cast<std::size_t>(ControlSource::Keyboard)] = v;
    if (v != Vec2::zero()) active_ = ControlSource::Keyboard;
  }
  if (bindings_.empty()) return;
  std::array<bool, kActionCount + 1> down{};
  for (const Binding& b : bindings_) down[static_cast<std::size_t>(b.action)] |= held(b.key);
  const auto bit = static_cast<std::uint8_t>(1u << static_cast<int>(ControlSource::Keyboard));
  for (int n = 1; n <= kActionCount; ++n) {
    // The keyboard's holder bit serves as the previous state, so an event is made only when the
    // combined keys differ from it.
    const bool was = (held_by_[static_cast<std::size_t>(n)] & bit) != 0;
    if (down[static_cast<std::size_t>(n)] == was) continue;
    apply(was ? InputEvent::action_up(n, ControlSource::Keyboard) : InputEvent::action_down(n, ControlSource::Keyboard));
  }
}

}  // namespace engine
