#pragma once
// The interactive controls: buttons, toggles and toggle groups, sliders, input fields.
//
// Values set from code notify their listeners when they change; the *_without_notify setters change
// them silently. Toggle notifications run in the order the changes happened, also when a listener
// changes another toggle: turning on a toggle of a group first notifies the one turned off, then the
// one turned on, and changes made by listeners are notified after the notification that caused them.

#include <string>
#include <vector>

#include "engine/ui/ui_binding.hpp"
#include "engine/ui/ui_selectable.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine {

class UiRect;
class UiText;
class UiToggleGroup;

class UiButton : public UiSelectable, public UiPointerClickHandler {
  ZEVO_COMPONENT(UiButton, UiSelectable)
  static void describe(TypeBuilder<UiButton>& t);

  UiAction<> on_click;

  // What a tap does: runs on_click when active and interactable.
  void press();
  void on_pointer_click(UiPointerEvent& e) override;
};

class UiToggle : public UiSelectable, public UiPointerClickHandler {
  ZEVO_COMPONENT(UiToggle, UiSelectable)
  static void describe(TypeBuilder<UiToggle>& t);

  UiAction<bool> on_value_changed;

  bool is_on() const { return is_on_; }
  void set_is_on(bool on) { set(on, true); }
  void set_is_on_without_notify(bool on) { set(on, false); }
  UiToggleGroup* group() const { return group_.get(); }
  void set_group(UiToggleGroup* group);
  // The graphic shown while on (the check mark); faded out while off.
  UiGraphic* graphic() const { return graphic_.get(); }
  void set_graphic(UiGraphic* g);

  void on_pointer_click(UiPointerEvent& e) override;
  void on_enable() override;
  void on_disable() override;

 private:
  friend class UiToggleGroup;
  void set(bool on, bool notify);
  void show_state();

  bool is_on_ = false;
  Handle<UiToggleGroup> group_;
  Handle<UiGraphic> graphic_;
  UiToggleGroup* registered_ = nullptr;
};

class UiToggleGroup : public Component {
  ZEVO_COMPONENT(UiToggleGroup, Component)
  static void describe(TypeBuilder<UiToggleGroup>& t);

  // Without it, one toggle of the group is always on: tapping the one that is on does nothing.
  bool allow_switch_off() const { return allow_switch_off_; }
  void set_allow_switch_off(bool on) { allow_switch_off_ = on; }
  bool any_toggles_on() const;
  std::vector<UiToggle*> active_toggles() const;
  const std::vector<UiToggle*>& toggles() const { return toggles_; }
  void set_all_toggles_off(bool notify = true);

  void on_enable() override;
  void on_disable() override;
  void on_start() override;

 private:
  friend class UiToggle;
  void add(UiToggle* t);
  void remove(UiToggle* t);
  // `on` was turned on: every other toggle of the group goes off.
  void turned_on(UiToggle* on, bool notify);
  // One toggle on unless switching off is allowed; never more than one.
  void ensure_valid_state();

  bool allow_switch_off_ = false;
  bool enabled_before_ = false;
  std::vector<UiToggle*> toggles_;
};

enum class UiSliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class UiSlider : public UiSelectable, public UiDragHandler, public UiInitializeDragHandler {
  ZEVO_COMPONENT(UiSlider, UiSelectable)
  static void describe(TypeBuilder<UiSlider>& t);

  UiAction<float> on_value_changed;

  float min_value() const { return min_value_; }
  float max_value() const { return max_value_; }
  void set_min_value(float v);
  void set_max_value(float v);
  bool whole_numbers() const { return whole_numbers_; }
  void set_whole_numbers(bool on);
  float value() const { return clamped(value_); }
  void set_value(float v) { set(v, true); }
  void set_value_without_notify(float v) { set(v, false); }
  float normalized_value() const;
  void set_normalized_value(float n);
  UiSliderDirection direction() const { return direction_; }
  void set_direction(UiSliderDirection d);
  // The rectangle stretched from the start to the value, and the handle placed at the value.
  UiRect* fill_rect() const { return fill_rect_.get(); }
  void set_fill_rect(UiRect* r);
  UiRect* handle_rect() const { return handle_rect_.get(); }
  void set_handle_rect(UiRect* r);
  // The screen point where the value `v` lies along the slider (for tests and tools).
  Vec2 screen_point_for(float v) const;

  void on_enable() override;
  void on_pointer_down(UiPointerEvent& e) override;
  void on_drag(UiPointerEvent& e) override;
  void on_initialize_drag(UiPointerEvent& e) override;

 private:
  float clamped(float v) const;
  void set(float v, bool notify);
  void show_value();
  UiRect& track() const;
  int axis() const;
  bool reversed() const;
  void follow_pointer(const UiPointerEvent& e);

  float min_value_ = 0.0f;
  float max_value_ = 1.0f;
  bool whole_numbers_ = false;
  float value_ = 0.0f;
  UiSliderDirection direction_ = UiSliderDirection::LeftToRight;
  Handle<UiRect> fill_rect_;
  Handle<UiRect> handle_rect_;
};

enum class UiContentType { Standard = 0, IntegerNumber = 1, DecimalNumber = 2, Alphanumeric = 3, Password = 4 };

class UiInput : public UiSelectable, public UiTextHandler {
  ZEVO_COMPONENT(UiInput, UiSelectable)
  static void describe(TypeBuilder<UiInput>& t);

  UiAction<std::string> on_value_changed;
  UiAction<std::string> on_end_edit;

  const std::string& text() const { return text_; }
  // Cut to the character limit (and the content type's characters); notifies when it changed.
  void set_text(std::string text) { set(std::move(text), true); }
  void set_text_without_notify(std::string text) { set(std::move(text), false); }
  // 0: no limit. Counted in characters, not bytes.
  int character_limit() const { return character_limit_; }
  void set_character_limit(int n);
  UiContentType content_type() const { return content_type_; }
  void set_content_type(UiContentType t) { content_type_ = t; }
  bool read_only() const { return read_only_; }
  void set_read_only(bool on) { read_only_ = on; }
  UiText* text_component() const { return text_component_.get(); }
  void set_text_component(UiText* t);
  UiGraphic* placeholder() const { return placeholder_.get(); }
  void set_placeholder(UiGraphic* g);

  // Editing: typed text goes into the field while it is focused. Selecting the field focuses it;
  // deselecting it or submitting (a typed '\n') ends the edit with on_end_edit.
  bool is_focused() const { return focused_; }
  void activate();
  void deactivate();
  // Shows the current text in the text component and the placeholder when empty.
  void force_label_update();

  void on_enable() override;
  void on_disable() override;
  void on_select() override;
  void on_deselect() override;
  void on_text(std::string_view text) override;

 private:
  void set(std::string text, bool notify);
  bool accepts(char32_t cp, const std::string& current) const;

  std::string text_;
  int character_limit_ = 0;
  UiContentType content_type_ = UiContentType::Standard;
  bool read_only_ = false;
  Handle<UiText> text_component_;
  Handle<UiGraphic> placeholder_;
  bool focused_ = false;
};

}  // namespace engine

ZEVO_ENUM(engine::UiSliderDirection, {"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3})
ZEVO_ENUM(engine::UiContentType, {"Standard", 0}, {"IntegerNumber", 1}, {"DecimalNumber", 2}, {"Alphanumeric", 3},
          {"Password", 4})
