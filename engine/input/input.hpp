#pragma once
// Touches, mouse and keys for one world, and the controller layer on top of them.
//
// The platform backend (or a test) pushes events between frames; the input system takes them at the
// start of the next frame (frame_begin, before anything else runs), so every step of a frame sees
// the same state. Edges of keys, mouse buttons and actions are latched per physics step (see
// edges.hpp): code running in a physics step sees each press and release in exactly one step, code
// in a frame step sees the frame's own edges.
//
// Touches keep their phase for one frame: Began on the frame the finger came down, then Moved or
// Stationary, Ended or Cancelled on the frame it lifted, gone the frame after. A finger that comes
// down and lifts within one frame still shows Began, and Ended in the next frame.
//
// Game code reads through the Input and Controller facades, which serve the running world.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/input/controller.hpp"
#include "engine/input/edges.hpp"
#include "engine/input/input_event.hpp"
#include "engine/input/key.hpp"
#include "engine/scene/world.hpp"

namespace engine {

class InputRecorder;
class InputPlayer;

struct Touch {
  int finger_id = 0;
  TouchStage phase = TouchStage::Began;
  Vec2 position;
  Vec2 delta_position;  // movement since the previous frame
  Vec2 start_position;
  int tap_count = 1;
};

enum class CursorLock : std::uint8_t { None, Locked, Confined };

class InputSystem : public WorldSystem {
 public:
  static constexpr int kMouseButtons = 8;

  InputSystem();
  ~InputSystem() override;
  // The world's input system (made on first use).
  static InputSystem& of(World& world);

  int order() const override { return -1000; }  // before every other frame-begin system
  void frame_begin(World& world, double dt) override;
  void fixed_begin(World& world, double fixed_dt) override;
  void frame_end(World& world) override;

  // Queues a platform event for the next frame.
  void push(const InputEvent& e) { queue_.push_back(e); }
  void push(std::span<const InputEvent> events) { queue_.insert(queue_.end(), events.begin(), events.end()); }

  // --- keys ---
  bool key_held(Key k) const { return keys_.held(static_cast<std::size_t>(k)); }
  bool key_pressed(Key k) const { return keys_.pressed(static_cast<std::size_t>(k), in_step()); }
  bool key_released(Key k) const { return keys_.released(static_cast<std::size_t>(k), in_step()); }
  bool any_key_held() const { return keys_.any_held(); }
  bool any_key_pressed() const { return keys_.any_pressed(in_step()); }

  // --- mouse ---
  Vec2 mouse_position() const { return mouse_position_; }
  Vec2 mouse_delta() const { return mouse_delta_; }  // this frame
  bool mouse_held(int button) const { return button >= 0 && mouse_.held(static_cast<std::size_t>(button)); }
  bool mouse_pressed(int button) const {
    return button >= 0 && mouse_.pressed(static_cast<std::size_t>(button), in_step());
  }
  bool mouse_released(int button) const {
    return button >= 0 && mouse_.released(static_cast<std::size_t>(button), in_step());
  }
  Vec2 scroll() const { return scroll_; }  // this frame
  bool mouse_present() const { return mouse_present_; }
  CursorLock cursor_lock = CursorLock::None;
  bool cursor_visible = true;

  // --- touches (frame state) ---
  int touch_count() const { return static_cast<int>(touches_.size()); }
  // Index in the order the fingers came down; a default touch for an index out of range.
  Touch touch(int index) const;
  std::span<const Touch> touches() const { return touches_; }
  const Touch* find_touch(int finger_id) const;

  ControllerLayer& controller() { return controller_; }
  const ControllerLayer& controller() const { return controller_; }

  // --- recording and replay (see input_log.hpp) ---
  void set_recorder(InputRecorder* recorder) { recorder_ = recorder; }
  void set_player(InputPlayer* player) { player_ = player; }

  // Inside a physics step of the world this system serves.
  bool in_step() const;
  bool in_frame() const { return in_frame_; }

 private:
  friend class ControllerLayer;
  void apply(const InputEvent& e);
  void apply_touch(const InputEvent& e);
  // A controller feed from code: applied now, and logged when it came between frames.
  void feed(const InputEvent& e);

  World* world_ = nullptr;
  std::vector<InputEvent> queue_;
  std::vector<InputEvent> taking_;
  std::vector<InputEvent> early_;  // controller feeds made between frames, for the recorder
  ButtonEdges<kKeySlots> keys_;
  ButtonEdges<kMouseButtons> mouse_;
  Vec2 mouse_position_, mouse_delta_, scroll_;
  bool mouse_present_ = true;
  struct TouchSlot {
    Touch touch;
    TouchStage deferred_end = TouchStage::Began;  // Began: none
  };
  std::vector<TouchSlot> slots_;
  std::vector<Touch> touches_;
  ControllerLayer controller_;
  InputRecorder* recorder_ = nullptr;
  InputPlayer* player_ = nullptr;
  bool in_frame_ = false;
};

// The running world's input (World::current()).
class Input {
 public:
  static InputSystem& system();

  static bool key_held(Key k) { return system().key_held(k); }
  static bool key_pressed(Key k) { return system().key_pressed(k); }
  static bool key_released(Key k) { return system().key_released(k); }
  static bool any_key_held() { return system().any_key_held(); }
  static bool any_key_pressed() { return system().any_key_pressed(); }

  static Vec2 mouse_position() { return system().mouse_position(); }
  static bool mouse_held(int button) { return system().mouse_held(button); }
  static bool mouse_pressed(int button) { return system().mouse_pressed(button); }
  static bool mouse_released(int button) { return system().mouse_released(button); }
  static Vec2 scroll() { return system().scroll(); }
  static bool mouse_present() { return system().mouse_present(); }
  static void set_cursor_lock(CursorLock lock) { system().cursor_lock = lock; }
  static CursorLock cursor_lock() { return system().cursor_lock; }

  static int touch_count() { return system().touch_count(); }
  static Touch touch(int index) { return system().touch(index); }
};

// The running world's controller layer.
class Controller {
 public:
  static ControllerLayer& layer() { return Input::system().controller(); }
  static Vec2 stick() { return layer().stick(); }
  static bool action_held(int n) { return layer().action_held(n); }
  static bool action_pressed(int n) { return layer().action_pressed(n); }
  static bool action_released(int n) { return layer().action_released(n); }
};

}  // namespace engine
