#pragma once
// Selectables: the interactive elements (buttons, toggles, sliders, input fields). A selectable
// tracks whether the pointer is over it and pressed on it, whether it is the selected node, and tints
// its target graphic by that state. It takes events only while interactable: its own flag and every
// group above it (see UiGroup).

#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"
#include "engine/ui/ui_handlers.hpp"

namespace engine {

class UiGraphic;

enum class UiSelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };
enum class UiTransition { None = 0, ColorTint = 1 };

struct UiColorBlock {
  ZEVO_RECORD(UiColorBlock)
  static void describe(TypeBuilder<UiColorBlock>& t);
  Color normal = Color::white();
  Color highlighted{0.96f, 0.96f, 0.96f, 1.0f};
  Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
  Color selected{0.96f, 0.96f, 0.96f, 1.0f};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
  float color_multiplier = 1.0f;
};

class UiSelectable : public Component,
                     public UiPointerEnterHandler,
                     public UiPointerExitHandler,
                     public UiPointerDownHandler,
                     public UiPointerUpHandler,
                     public UiSelectHandler {
  ZEVO_COMPONENT(UiSelectable, Component)
  static void describe(TypeBuilder<UiSelectable>& t);

  bool interactable() const { return interactable_; }
  void set_interactable(bool on);
  // Interactable here and in every group above.
  bool is_interactable() const;

  // The graphic the state tint goes to (by default the one on this node).
  UiGraphic* target_graphic() const;
  void set_target_graphic(UiGraphic* g);
  UiTransition transition() const { return transition_; }
  void set_transition(UiTransition t) { transition_ = t; }
  const UiColorBlock& colors() const { return colors_; }
  void set_colors(const UiColorBlock& c) { colors_ = c; }

  UiSelectionState state() const;
  bool is_pointer_inside() const { return pointer_inside_; }
  bool is_pointer_down() const { return pointer_down_; }
  // Makes this node the event system's selected node.
  void select();
  bool is_selected() const { return selected_; }
  // Re-applies the tint for the current state (the event system does this every frame).
  void update_visual();

  void on_create() override;
  void on_enable() override;
  void on_disable() override;

  void on_pointer_enter(UiPointerEvent& e) override;
  void on_pointer_exit(UiPointerEvent& e) override;
  void on_pointer_down(UiPointerEvent& e) override;
  void on_pointer_up(UiPointerEvent& e) override;
  void on_select() override;
  void on_deselect() override;

 private:
  bool interactable_ = true;
  Handle<UiGraphic> target_graphic_;
  UiTransition transition_ = UiTransition::ColorTint;
  UiColorBlock colors_;
  bool pointer_inside_ = false;
  bool pointer_down_ = false;
  bool selected_ = false;
  int applied_state_ = -1;
};

}  // namespace engine

ZEVO_ENUM(engine::UiSelectionState, {"Normal", 0}, {"Highlighted", 1}, {"Pressed", 2}, {"Selected", 3}, {"Disabled", 4})
ZEVO_ENUM(engine::UiTransition, {"None", 0}, {"ColorTint", 1})
