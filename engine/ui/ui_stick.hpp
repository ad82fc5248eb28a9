#pragma once
// The on-screen controls: a touch stick and numbered action buttons that feed the controller layer
// of engine/input (source OnScreen), and a switch that shows them only while the controller layer's
// on-screen controls are on. While they are off the stick takes no touches and the buttons press
// nothing (the controller layer itself centres the stick and releases held buttons when switched off).

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"
#include "engine/ui/ui_handlers.hpp"

namespace engine {

class Node;
class UiRect;
class ControllerLayer;

// A touch that begins inside the touch area (screen pixels from the bottom left) over no UI other
// than the stick's own graphics takes the stick until it lifts. The stick's value is the touch's
// offset from the stick centre divided by the radius, at most 1 long; the centre is the resting
// position, or where the touch began when `follow_touch` is on. The optional `knob` rectangle is
// moved to show the value, the optional `base` to the centre.
class UiTouchStick : public Component {
  ZEVO_COMPONENT(UiTouchStick, Component)
  static void describe(TypeBuilder<UiTouchStick>& t);

  Vec2 rest_position() const { return rest_position_; }
  void set_rest_position(Vec2 pixels);
  Rect touch_area() const { return {touch_area_.x, touch_area_.y, touch_area_.z, touch_area_.w}; }
  void set_touch_area(Rect pixels) { touch_area_ = {pixels.x, pixels.y, pixels.width, pixels.height}; }
  float radius() const { return radius_; }
  void set_radius(float pixels) { radius_ = pixels > 0.0f ? pixels : 1.0f; }
  bool follow_touch() const { return follow_touch_; }
  void set_follow_touch(bool on) { follow_touch_ = on; }
  UiRect* knob() const { return knob_.get(); }
  void set_knob(UiRect* r) { knob_ = r; }
  UiRect* base() const { return base_.get(); }
  void set_base(UiRect* r) { base_ = r; }

  Vec2 value() const { return value_; }
  bool held() const { return pointer_ != kNone; }
  Vec2 centre() const { return centre_; }

  // Called by the event system.
  bool try_capture(int pointer, Vec2 position, Node* hit);
  void move_pointer(int pointer, Vec2 position);
  void release_pointer(int pointer);

  void on_enable() override;
  void on_disable() override;
  void on_start() override;

 private:
  static constexpr int kNone = 1 << 30;
  ControllerLayer& controller() const;
  void show();
  void place(UiRect* r, Vec2 screen) const;

  Vec2 rest_position_{150.0f, 150.0f};
  Vec4 touch_area_{0.0f, 0.0f, 400.0f, 400.0f};
  float radius_ = 100.0f;
  bool follow_touch_ = false;
  Handle<UiRect> knob_;
  Handle<UiRect> base_;
  int pointer_ = kNone;
  Vec2 centre_;
  Vec2 value_;
};

// Presses action `action` (1..10) of the controller layer while a pointer holds it down.
class UiActionButton : public Component, public UiPointerDownHandler, public UiPointerUpHandler {
  ZEVO_COMPONENT(UiActionButton, Component)
  static void describe(TypeBuilder<UiActionButton>& t);

  int action() const { return action_; }
  void set_action(int n);
  bool held() const { return pointers_ > 0; }

  void on_pointer_down(UiPointerEvent& e) override;
  void on_pointer_up(UiPointerEvent& e) override;
  void on_disable() override;

 private:
  ControllerLayer& controller() const;
  int action_ = 1;
  int pointers_ = 0;
};

// Keeps `panel` (default: this node's children) active exactly while the controller layer's
// on-screen controls are on. Checked every frame.
class UiOnScreenControls : public Component {
  ZEVO_COMPONENT(UiOnScreenControls, Component)
  static void describe(TypeBuilder<UiOnScreenControls>& t);

  Node* panel() const { return panel_.get(); }
  void set_panel(Node* n) { panel_ = n; }

  void on_enable() override;
  void on_frame() override;

 private:
  void follow();
  Handle<Node> panel_;
};

}  // namespace engine
