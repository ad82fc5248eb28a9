/*
 * Turns pointer input into controller-layer state under the OnScreen source: a stick value from a
 * captured touch, and numbered actions from held buttons. A stick registers with UiEvents while
 * enabled; try_capture claims a pointer, move_pointer updates the value, and release_pointer
 * centres it again. Buttons count the pointers holding them, so several fingers make one press and
 * one release. Visibility follows the controller layer's on-screen setting, polled each frame.
 */
#include "engine/ui/ui_stick.hpp"

#include "engine/input/input.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

// ---------------------------------------------------------------- UiTouchStick

void UiTouchStick::describe(TypeBuilder<UiTouchStick>& t) {
  t.field("rest_position", &UiTouchStick::rest_position_);
  t.field("touch_area", &UiTouchStick::touch_area_);
  t.field("radius", &UiTouchStick::radius_);
  t.field("follow_touch", &UiTouchStick::follow_touch_);
  t.field("knob", &UiTouchStick::knob_);
  t.field("base", &UiTouchStick::base_);
}

ControllerLayer& UiTouchStick::controller() const { return InputSystem::of(world()).controller(); }

void UiTouchStick::set_rest_position(Vec2 pixels) {
  rest_position_ = pixels;
  // While a touch holds the stick its centre must not jump, so the new position waits until
  // release_pointer copies it into centre_.
  if (!held()) {
    centre_ = pixels;
    show();
  }
}

void UiTouchStick::on_enable() {
  UiEvents::of(world()).add_stick(this);
  centre_ = rest_position_;
}

void UiTouchStick::on_start() { show(); }

void UiTouchStick::on_disable() {
  // Runs before unregistering so the controller layer gets a zero stick instead of keeping the
  // last deflection.
  if (held()) release_pointer(pointer_);
  if (auto* ev = world().system<UiEvents>()) ev->remove_stick(this);
}

bool UiTouchStick::try_capture(int pointer, Vec2 position, Node* hit) {
  if (held() || !is_active_and_enabled()) return false;
  if (!controller().on_screen_controls()) return false;
  const Rect area = touch_area();
  if (position.x < area.xmin() || position.x > area.xmax() || position.y < area.ymin() || position.y > area.ymax()) {
    return false;
  }
  // Buttons and panels over the area keep their touches; only the stick's own graphics let it through.
  if (hit && !hit->transform().is_child_of(transform())) return false;
  pointer_ = pointer;
  // Must be set before move_pointer, which measures from centre_. With follow_touch_ on the first
  // offset is zero.
  centre_ = follow_touch_ ? position : rest_position_;
  move_pointer(pointer, position);
  return true;
}

void UiTouchStick::move_pointer(int pointer, Vec2 position) {
  if (pointer != pointer_) return;
  // With centre (150, 150) and radius 100, a touch at (210, 230) gives (0.6, 0.8), while one at
  // (350, 150) gives (2, 0), cut to (1, 0).
  value_ = clamp_magnitude((position - centre_) / radius_, 1.0f);
  controller().set_stick(ControlSource::OnScreen, value_);
  show();
}

void UiTouchStick::release_pointer(int pointer) {
  if (pointer != pointer_) return;
  pointer_ = kNone;
  value_ = Vec2::zero();
  centre_ = rest_position_;
  controller().set_stick(ControlSource::OnScreen, value_);
  show();
}

void UiTouchStick::place(UiRect* r, Vec2 screen) const {
  if (!r) return;
  Vec3 w;
  // When the conversion fails the rectangle stays where it was.
  if (r->screen_to_world(screen, w)) r->transform().set_position(w);
}

void UiTouchStick::show() {
  place(base_.get(), centre_);
  place(knob_.get(), centre_ + value_ * radius_);
}

// ---------------------------------------------------------------- UiActionButton

void UiActionButton::describe(TypeBuilder<UiActionButton>& t) { t.field("action", &UiActionButton::action_); }

ControllerLayer& UiActionButton::controller() const { return InputSystem::of(world()).controller(); }

void UiActionButton::set_action(int n) {
  if (n == action_) return;
  // The old action is released before action_ changes, or it would stay pressed. A finger still
  // down does not press the new action, and its later lift is ignored.
  if (held()) {
    controller().release_action(action_, ControlSource::OnScreen);
    pointers_ = 0;
  }
  action_ = n;
}

void UiActionButton::on_pointer_down(UiPointerEvent&) {
  if (!controller().on_screen_controls()) return;
  if (pointers_++ == 0) controller().press_action(action_, ControlSource::OnScreen);
}

void UiActionButton::on_pointer_up(UiPointerEvent&) {
  // A lift can arrive with no counted press: the press came while the controls were off, or the
  // count was cleared meanwhile.
  if (pointers_ == 0) return;
  if (--pointers_ == 0) controller().release_action(action_, ControlSource::OnScreen);
}

void UiActionButton::on_disable() {
  if (pointers_ > 0) {
    pointers_ = 0;
    controller().release_action(action_, ControlSource::OnScreen);
  }
}

// ---------------------------------------------------------------- UiOnScreenControls

void UiOnScreenControls::describe(TypeBuilder<UiOnScreenControls>& t) { t.field("panel", &UiOnScreenControls::panel_); }

void UiOnScreenControls::on_enable() { follow(); }
void UiOnScreenControls::on_frame() { follow(); }

void UiOnScreenControls::follow() {
  const bool on = InputSystem::of(world()).controller().on_screen_controls();
  if (Node* p = panel_.get()) {
    // A set panel is switched alone, leaving this node's children untouched. set_active is called
    // only when the state differs.
    if (p->active_self() != on) p->set_active(on);
    return;
  }
  for (int i = 0; i < node().child_count(); ++i) {
    Node* c = node().child(i);
    if (c && c->active_self() != on) c->set_active(on);
  }
}

}  // namespace engine
