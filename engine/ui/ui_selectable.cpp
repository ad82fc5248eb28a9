/*
 * Derives one state from the pointer, press and selection flags and tints the target graphic by
 * it. The event handlers set their flag and call update_visual(), which does nothing while
 * applied_state_ already matches. Selection makes a round trip through UiEvents: select() asks for
 * it, and selected_ changes only in on_select() and on_deselect().
 */
#include "engine/ui/ui_selectable.hpp"

#include "engine/scene/node.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/ui/ui_graphic.hpp"
#include "engine/ui/ui_group.hpp"

namespace engine {

void UiColorBlock::describe(TypeBuilder<UiColorBlock>& t) {
  t.field("normal", &UiColorBlock::normal);
  t.field("highlighted", &UiColorBlock::highlighted);
  t.field("pressed", &UiColorBlock::pressed);
  t.field("selected", &UiColorBlock::selected);
  t.field("disabled", &UiColorBlock::disabled);
  t.field("color_multiplier", &UiColorBlock::color_multiplier);
}

void UiSelectable::describe(TypeBuilder<UiSelectable>& t) {
  t.field("interactable", &UiSelectable::interactable_);
  t.field("target_graphic", &UiSelectable::target_graphic_);
  t.field("transition", &UiSelectable::transition_);
  t.field("colors", &UiSelectable::colors_);
  t.method("set_interactable", &UiSelectable::set_interactable);
}

void UiSelectable::on_create() {
  // Only an empty target is filled in, so a graphic assigned earlier stays.
  if (!target_graphic_) target_graphic_ = node().get_component<UiGraphic>();
}

void UiSelectable::on_enable() {
  UiEvents::of(world()).add_selectable(this);
  // -1 equals no state, which forces the next update_visual() to tint.
  applied_state_ = -1;
  update_visual();
}

void UiSelectable::on_disable() {
  if (auto* ev = world().system<UiEvents>()) {
    ev->remove_selectable(this);
    if (ev->selected() == &node()) ev->set_selected(nullptr);
  }
  // Stale flags would show the node as hovered or pressed when it is enabled again.
  pointer_inside_ = pointer_down_ = false;
  if (UiGraphic* g = target_graphic(); g && transition_ == UiTransition::ColorTint) g->set_tint(Color::white());
  applied_state_ = -1;
}

void UiSelectable::set_interactable(bool on) {
  if (on == interactable_) return;
  interactable_ = on;
  if (!on) {
    // A press held at this moment is dropped, so switching back on before the release does not
    // show Pressed.
    pointer_down_ = false;
    if (auto* ev = world().system<UiEvents>(); ev && ev->selected() == &node()) ev->set_selected(nullptr);
  }
  update_visual();
}

bool UiSelectable::is_interactable() const { return interactable_ && ui_group_interactable(node()); }

UiGraphic* UiSelectable::target_graphic() const { return target_graphic_.get(); }

void UiSelectable::set_target_graphic(UiGraphic* g) {
  target_graphic_ = g;
  // The new graphic has not received the tint yet, even if the state is unchanged.
  applied_state_ = -1;
  update_visual();
}

UiSelectionState UiSelectable::state() const {
  // The first match wins, so a selected node under the pointer shows Selected, not Highlighted. A
  // press dragged off the node stops showing Pressed, and shows it again if the pointer returns
  // before the release, since pointer_down_ stays set.
  if (!is_interactable()) return UiSelectionState::Disabled;
  if (pointer_down_ && pointer_inside_) return UiSelectionState::Pressed;
  if (selected_) return UiSelectionState::Selected;
  if (pointer_inside_) return UiSelectionState::Highlighted;
  return UiSelectionState::Normal;
}

void UiSelectable::update_visual() {
  if (transition_ != UiTransition::ColorTint) return;
  const UiSelectionState s = state();
  if (static_cast<int>(s) == applied_state_) return;
  UiGraphic* g = target_graphic();
  // Returns before the state is recorded, so the tint is still due once a graphic exists.
  if (!g) return;
  applied_state_ = static_cast<int>(s);
  Color c = colors_.normal;
  switch (s) {
    case UiSelectionState::Normal:
      c = colors_.normal;
      break;
    case UiSelectionState::Highlighted:
      c = colors_.highlighted;
      break;
    case UiSelectionState::Pressed:
      c = colors_.pressed;
      break;
    case UiSelectionState::Selected:
      c = colors_.selected;
      break;
    case UiSelectionState::Disabled:
      c = colors_.disabled;
      break;
  }
  g->set_tint(c * colors_.color_multiplier);
}

void UiSelectable::select() {
  if (!is_active_and_enabled() || !is_interactable()) return;
  UiEvents::of(world()).set_selected(&node());
}

void UiSelectable::on_pointer_enter(UiPointerEvent&) {
  pointer_inside_ = true;
  update_visual();
}

void UiSelectable::on_pointer_exit(UiPointerEvent&) {
  pointer_inside_ = false;
  update_visual();
}

void UiSelectable::on_pointer_down(UiPointerEvent& e) {
  if (e.button != UiButtonId::Left) return;
  if (is_interactable()) select();
  // Set even when not interactable; state() tests for Disabled first, so the press does not show.
  pointer_down_ = true;
  update_visual();
}

void UiSelectable::on_pointer_up(UiPointerEvent& e) {
  if (e.button != UiButtonId::Left) return;
  pointer_down_ = false;
  update_visual();
}

void UiSelectable::on_select() {
  selected_ = true;
  update_visual();
}

void UiSelectable::on_deselect() {
  selected_ = false;
  update_visual();
}

}  // namespace engine
