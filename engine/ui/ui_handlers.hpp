#pragma once
// Pointer events and the handler interfaces components implement to receive them.
//
// A component takes part by deriving from the interfaces it needs besides Component:
//   class Slot : public engine::Component, public engine::UiBeginDragHandler, public engine::UiDropHandler
// The event system delivers each event to the nearest node, starting at the node under the pointer
// and walking up its ancestors, that has an active and enabled component implementing the handler,
// and there to every such component, in component order.

#include <string_view>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"

namespace engine {

class Node;

// Pointer ids: fingers are 0 and up; the mouse buttons are negative.
inline constexpr int kUiMouseLeft = -1;
inline constexpr int kUiMouseRight = -2;
inline constexpr int kUiMouseMiddle = -3;

enum class UiButtonId { Left = 0, Right = 1, Middle = 2 };

struct UiPointerEvent {
  int pointer_id = 0;
  UiButtonId button = UiButtonId::Left;
  Vec2 position;        // pixels from the bottom left of the screen
  Vec2 delta;           // since the previous frame
  Vec2 press_position;  // where the pointer went down
  // The topmost node under the pointer this frame (null over no UI).
  Node* current_hit = nullptr;
  // The node that received the pointer-down (the handler found for it), and the node hit at the press.
  Node* press = nullptr;
  Node* raw_press = nullptr;
  // The node receiving the drag events; set from the press until the pointer is released.
  Node* drag = nullptr;
  // The node the pointer is over for enter and exit (the topmost hit).
  Node* enter = nullptr;
  bool dragging = false;
  // An initialize-drag handler may clear this so the drag begins with the first move.
  bool use_drag_threshold = true;
  bool eligible_for_click = false;
  int click_count = 0;
  // A handler may mark the event used; the event system does not look at it.
  bool used = false;
};

class UiPointerEnterHandler {
 public:
  virtual void on_pointer_enter(UiPointerEvent& e) = 0;

 protected:
  ~UiPointerEnterHandler() = default;
};

class UiPointerExitHandler {
 public:
  virtual void on_pointer_exit(UiPointerEvent& e) = 0;

 protected:
  ~UiPointerExitHandler() = default;
};

class UiPointerDownHandler {
 public:
  virtual void on_pointer_down(UiPointerEvent& e) = 0;

 protected:
  ~UiPointerDownHandler() = default;
};

class UiPointerUpHandler {
 public:
  virtual void on_pointer_up(UiPointerEvent& e) = 0;

 protected:
  ~UiPointerUpHandler() = default;
};

class UiPointerClickHandler {
 public:
  virtual void on_pointer_click(UiPointerEvent& e) = 0;

 protected:
  ~UiPointerClickHandler() = default;
};

// Sent to the drag target when the pointer goes down, before any drag begins.
class UiInitializeDragHandler {
 public:
  virtual void on_initialize_drag(UiPointerEvent& e) = 0;

 protected:
  ~UiInitializeDragHandler() = default;
};

class UiBeginDragHandler {
 public:
  virtual void on_begin_drag(UiPointerEvent& e) = 0;

 protected:
  ~UiBeginDragHandler() = default;
};

class UiDragHandler {
 public:
  virtual void on_drag(UiPointerEvent& e) = 0;

 protected:
  ~UiDragHandler() = default;
};

class UiEndDragHandler {
 public:
  virtual void on_end_drag(UiPointerEvent& e) = 0;

 protected:
  ~UiEndDragHandler() = default;
};

// Sent to the node under the pointer when a drag is released, before the end of the drag.
class UiDropHandler {
 public:
  virtual void on_drop(UiPointerEvent& e) = 0;

 protected:
  ~UiDropHandler() = default;
};

// Selection moves to a node with a select handler when it is pressed (or set from code).
class UiSelectHandler {
 public:
  virtual void on_select() = 0;
  virtual void on_deselect() = 0;

 protected:
  ~UiSelectHandler() = default;
};

// Text typed while the node is selected: '\b' deletes, '\n' submits.
class UiTextHandler {
 public:
  virtual void on_text(std::string_view text) = 0;

 protected:
  ~UiTextHandler() = default;
};

}  // namespace engine
