/*
 * Turns queued platform events into the key, mouse, touch and controller state that game code
 * reads. frame_begin first ages the old state, then applies the frame's events from the queue or a
 * replay, updates the keyboard source, logs the frame, and publishes a copy of the touches.
 * fixed_begin hands the gathered button edges to each physics step, and frame_end marks the gap in
 * which controller feeds belong to the coming frame. The Input facade finds the current world's
 * system through a small cache.
 */
#include "engine/input/input.hpp"

#include <algorithm>

#include "engine/input/input_log.hpp"

namespace engine {

namespace {

// The last world served by Input::system and its input system. They are set together and cleared
// together when that system is destroyed, so the cache does not outlive it.
World* g_cached_world = nullptr;
InputSystem* g_cached_system = nullptr;

}  // namespace

std::string_view to_string(InputEventType type) {
  switch (type) {
    case InputEventType::KeyDown: return "key_down";
    case InputEventType::KeyUp: return "key_up";
    case InputEventType::MouseMove: return "mouse_move";
    case InputEventType::MouseDown: return "mouse_down";
    case InputEventType::MouseUp: return "mouse_up";
    case InputEventType::Scroll: return "scroll";
    case InputEventType::MousePresence: return "mouse_presence";
    case InputEventType::TouchDown: return "touch_down";
    case InputEventType::TouchMove: return "touch_move";
    case InputEventType::TouchUp: return "touch_up";
    case InputEventType::TouchCancel: return "touch_cancel";
    case InputEventType::Stick: return "stick";
    case InputEventType::ActionDown: return "action_down";
    case InputEventType::ActionUp: return "action_up";
  }
  return "?";
}

// Tries each value against to_string, so the names live in one place. This needs the enum to run
// from 0 without gaps and ActionUp to stay last. On failure `out` is left untouched.
bool input_event_type_from_string(std::string_view text, InputEventType& out) {
  for (int i = 0; i <= static_cast<int>(InputEventType::ActionUp); ++i) {
    const auto t = static_cast<InputEventType>(i);
    if (to_string(t) == text) {
      out = t;
      return true;
    }
  }
  return false;
}

std::string_view to_string(TouchStage phase) {
  switch (phase) {
    case TouchStage::Began: return "Began";
    case TouchStage::Moved: return "Moved";
    case TouchStage::Stationary: return "Stationary";
    case TouchStage::Ended: return "Ended";
    case TouchStage::Cancelled: return "Cancelled";
  }
  return "?";
}

// The controller receives a reference to a system still under construction, so its constructor may
// store it but must not call through it.
InputSystem::InputSystem() : controller_(*this) {}

InputSystem::~InputSystem() {
  if (g_cached_system == this) {
    g_cached_system = nullptr;
    g_cached_world = nullptr;
  }
}

InputSystem& InputSystem::of(World& world) {
  InputSystem& s = world.ensure_system<InputSystem>();
  s.world_ = &world;
  return s;
}

// Without a world this is false, and edge reads use the frame's edges.
bool InputSystem::in_step() const { return world_ && world_->time().in_fixed_step; }

Touch InputSystem::touch(int index) const {
  if (index < 0 || index >= touch_count()) return {};
  return touches_[static_cast<std::size_t>(index)];
}

// The pointer refers into touches_, which frame_begin rebuilds, so do not keep it across frames.
// If a finger lifted and came down again within one frame, two touches share its id and the older
// is returned.
const Touch* InputSystem::find_touch(int finger_id) const {
  for (const Touch& t : touches_) {
    if (t.finger_id == finger_id) return &t;
  }
  return nullptr;
}

void InputSystem::frame_begin(World& world, double dt) {
  world_ = &world;
  in_frame_ = true;
  // Edges must roll over before events are applied; doing it afterwards would overwrite the edges
  // those events set.
  keys_.begin_frame();
  mouse_.begin_frame();
  controller_.begin_frame();
  mouse_delta_ = scroll_ = Vec2::zero();

  // Touches that ended last frame leave; the rest stand still until an event moves them; an end
  // held back from last frame (the finger came and went within one frame) shows now.
  std::erase_if(slots_, [](const TouchSlot& s) {
    return s.touch.phase == TouchStage::Ended || s.touch.phase == TouchStage::Cancelled;
  });
  for (TouchSlot& s : slots_) {
    s.touch.delta_position = Vec2::zero();
    // Runs after the erase above, so a held-back end stays visible for a frame. Down and up in
    // frame 5 show Began; frame 6 shows Ended, and frame 7 removes the slot.
    if (s.deferred_end != TouchStage::Began) {
      s.touch.phase = s.deferred_end;
      s.deferred_end = TouchStage::Began;
    } else {
      s.touch.phase = TouchStage::Stationary;
    }
  }

  taking_.clear();
  if (player_) {
    player_->take_frame(taking_, dt);
    queue_.clear();  // a replay is the only source of input
  } else {
    // taking_ was just cleared, so the swap leaves the queue empty and keeps both buffers'
    // capacity.
    taking_.swap(queue_);
  }
  for (const InputEvent& e : taking_) apply(e);
  // Must follow the events, since it polls the key state they have just changed.
  controller_.update_keyboard();
  if (recorder_) {
    // Controller feeds made between frames went in before the queued events, so they are logged first.
    early_.insert(early_.end(), taking_.begin(), taking_.end());
    recorder_->record_frame(dt, early_);
  }
  // Cleared even without a recorder, or feeds made between frames would pile up and land in a
  // later recording.
  early_.clear();

  touches_.clear();
  for (const TouchSlot& s : slots_) touches_.push_back(s.touch);
}

// With two steps in a frame, the first sees a press and the second does not; with none, the edge
// waits for a later frame's step. Touches and mouse movement are not latched.
void InputSystem::fixed_begin(World&, double) {
  keys_.begin_step();
  mouse_.begin_step();
  controller_.begin_step();
}

void InputSystem::frame_end(World&) { in_frame_ = false; }

// Takes effect at once instead of waiting in the queue. Feeds made inside a frame or while a
// player is set are not logged.
void InputSystem::feed(const InputEvent& e) {
  if (!in_frame_ && !player_) early_.push_back(e);
  controller_.apply(e);
}

void InputSystem::apply(const InputEvent& e) {
  switch (e.type) {
    case InputEventType::KeyDown:
      if (is_valid_key(e.code)) keys_.press(static_cast<std::size_t>(e.code));
      break;
    case InputEventType::KeyUp:
      if (is_valid_key(e.code)) keys_.release(static_cast<std::size_t>(e.code));
      break;
    case InputEventType::MouseMove:
      // Movement is summed before the position is replaced: from x = 10, moves to 12 and 15 give 2
      // + 3 = 5. Button events carry a position too and count the same way.
      mouse_delta_ += e.value - mouse_position_;
      mouse_position_ = e.value;
      break;
    case InputEventType::MouseDown:
    case InputEventType::MouseUp:
      mouse_delta_ += e.value - mouse_position_;
      mouse_position_ = e.value;
      if (e.code >= 0 && e.code < kMouseButtons) {
        if (e.type == InputEventType::MouseDown) {
          mouse_.press(static_cast<std::size_t>(e.code));
        } else {
          mouse_.release(static_cast<std::size_t>(e.code));
        }
      }
      break;
    case InputEventType::Scroll:
      scroll_ += e.value;
      break;
    case InputEventType::MousePresence:
      mouse_present_ = e.code != 0;
      break;
    case InputEventType::TouchDown:
    case InputEventType::TouchMove:
    case InputEventType::TouchUp:
    case InputEventType::TouchCancel:
      apply_touch(e);
      break;
    case InputEventType::Stick:
    case InputEventType::ActionDown:
    case InputEventType::ActionUp:
      controller_.apply(e);
      break;
  }
}

void InputSystem::apply_touch(const InputEvent& e) {
  // Matches only a finger still down. A touch that has ended, or whose end is held back, is
  // skipped, so a reused id gets a new slot.
  auto it = std::find_if(slots_.begin(), slots_.end(), [&](const TouchSlot& s) {
    return s.touch.finger_id == e.code && s.touch.phase != TouchStage::Ended &&
           s.touch.phase != TouchStage::Cancelled && s.deferred_end == TouchStage::Began;
  });
  if (e.type == InputEventType::TouchDown) {
    if (it != slots_.end()) {  // a repeated down: the finger is there already
      it->touch.delta_position += e.value - it->touch.position;
      it->touch.position = e.value;
      return;
    }
    TouchSlot s;
    s.touch.finger_id = e.code;
    s.touch.phase = TouchStage::Began;
    s.touch.position = s.touch.start_position = e.value;
    slots_.push_back(s);
    return;
  }
  if (it == slots_.end()) return;  // movement of a finger we never saw come down
  Touch& t = it->touch;
  const Vec2 delta = e.value - t.position;
  t.delta_position += delta;
  t.position = e.value;
  if (e.type == InputEventType::TouchMove) {
    // Began survives movement in its first frame, though the delta still grows. A move to the same
    // position does not turn Stationary into Moved.
    if (t.phase != TouchStage::Began && delta != Vec2::zero()) t.phase = TouchStage::Moved;
    return;
  }
  const TouchStage end = e.type == InputEventType::TouchUp ? TouchStage::Ended : TouchStage::Cancelled;
  // Overwriting Began here would hide the touch's start from game code, so the end is parked until
  // the next frame_begin.
  if (t.phase == TouchStage::Began) {
    it->deferred_end = end;
  } else {
    t.phase = end;
  }
}

InputSystem& Input::system() {
  World* w = World::current();
  if (!w) {
    // With no current world, reads and settings go to one shared system that belongs to no world
    // and is never cached.
    static InputSystem detached;
    return detached;
  }
  if (w != g_cached_world || !g_cached_system) {
    g_cached_system = &InputSystem::of(*w);
    g_cached_world = w;
  }
  return *g_cached_system;
}

}  // namespace engine
