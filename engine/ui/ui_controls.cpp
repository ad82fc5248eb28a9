/*
 * Turns pointer input, typed text and calls from code into control state, visuals and listener
 * calls. Toggle and slider input ends in the same private set as the public setters: it adjusts or
 * refuses the value, stores it, refreshes the visuals and only then notifies. Typed text edits the
 * input field's string directly, under its character rules. Toggles and their group point at each
 * other, and add and remove keep both sides in step. Toggle notifications share one queue; the
 * other controls invoke their listeners at once.
 */
#include "engine/ui/ui_controls.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/scene/node.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/ui/ui_font.hpp"
#include "engine/ui/ui_graphic.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_text.hpp"

namespace engine {

// ---------------------------------------------------------------- UiButton

void UiButton::describe(TypeBuilder<UiButton>& t) {
  ui_action_field(t, "on_click", &UiButton::on_click);
  t.method("press", &UiButton::press);
}

// The state checks sit here and not in the click handler, so a press from code obeys them too.
void UiButton::press() {
  if (!is_active_and_enabled() || !is_interactable()) return;
  on_click.invoke();
}

void UiButton::on_pointer_click(UiPointerEvent& e) {
  if (e.button != UiButtonId::Left) return;
  press();
}

// ---------------------------------------------------------------- toggle notifications

namespace {

// The handle lets an entry be skipped when its toggle no longer resolves at delivery. The value is
// the one at queueing, so a listener that flips an ungrouped toggle on and off again causes true
// and then false, whatever is_on_ holds by then.
struct PendingToggle {
  Handle<UiToggle> toggle;
  bool value;
};

// Notifications wait here so each is delivered after the change that caused it is complete, and
// changes made by listeners come after the notification that made them, in order.
std::deque<PendingToggle>& toggle_queue() {
  static std::deque<PendingToggle> q;
  return q;
}
// True while a notify_toggle further up the call stack is draining the queue; nested calls then
// only append.
bool g_toggle_dispatching = false;

void notify_toggle(UiToggle* t, bool value) {
  toggle_queue().push_back({Handle<UiToggle>(t), value});
  if (g_toggle_dispatching) return;
  g_toggle_dispatching = true;
  // Clears the flag by destructor, so it also falls when a listener throws. Left set, later
  // notifications would queue and not be delivered.
  struct Reset {
    ~Reset() { g_toggle_dispatching = false; }
  } reset;
  while (!toggle_queue().empty()) {
    PendingToggle p = toggle_queue().front();
    toggle_queue().pop_front();
    if (UiToggle* tt = p.toggle.get()) tt->on_value_changed.invoke(p.value);
  }
}

}  // namespace

// ---------------------------------------------------------------- UiToggle

void UiToggle::describe(TypeBuilder<UiToggle>& t) {
  t.field("is_on", &UiToggle::is_on_);
  t.field("group", &UiToggle::group_);
  t.field("graphic", &UiToggle::graphic_);
  ui_action_field(t, "on_value_changed", &UiToggle::on_value_changed);
  t.method("set_is_on", &UiToggle::set_is_on);
}

// Joins the group before showing the state, since joining may already switch this toggle through
// ensure_valid_state.
void UiToggle::on_enable() {
  UiSelectable::on_enable();
  if (UiToggleGroup* g = group_.get()) g->add(this);
  show_state();
}

// Leaves through registered_, the group that lists this toggle now. The configured group_ stays,
// so on_enable can join it again.
void UiToggle::on_disable() {
  if (registered_) registered_->remove(this);
  UiSelectable::on_disable();
}

// An inactive toggle only records the group and joins it in on_enable; null just leaves the old
// one.
void UiToggle::set_group(UiToggleGroup* group) {
  if (registered_) registered_->remove(this);
  group_ = group;
  if (group && is_active_and_enabled()) group->add(this);
}

void UiToggle::set_graphic(UiGraphic* g) {
  graphic_ = g;
  show_state();
}

// Only the alpha of the tint changes, so the graphic keeps its colour and stays enabled.
void UiToggle::show_state() {
  if (UiGraphic* g = graphic_.get()) {
    Color c = g->tint();
    c.a = is_on_ ? 1.0f : 0.0f;
    g->set_tint(c);
  }
}

// The group's rules apply only while both group and toggle are active and enabled. is_on_ is
// stored before the group turns the others off, and their notifications come before this one's:
// with A on, turning B on reports A false, then B true.
void UiToggle::set(bool on, bool notify) {
  if (on == is_on_) return;
  UiToggleGroup* g = group_.get();
  const bool grouped = g && g->is_active_and_enabled() && is_active_and_enabled();
  // In a group that must keep one toggle on, the one that is on cannot be turned off by itself.
  if (grouped && !on && !g->allow_switch_off()) {
    bool other_on = false;
    for (UiToggle* t : g->toggles_) other_on = other_on || (t != this && t->is_on_);
    if (!other_on) return;
  }
  is_on_ = on;
  if (grouped && on) g->turned_on(this, notify);
  show_state();
  if (notify) notify_toggle(this, is_on_);
}

void UiToggle::on_pointer_click(UiPointerEvent& e) {
  if (e.button != UiButtonId::Left || !is_active_and_enabled() || !is_interactable()) return;
  set_is_on(!is_on_);
}

// ---------------------------------------------------------------- UiToggleGroup

void UiToggleGroup::describe(TypeBuilder<UiToggleGroup>& t) {
  t.field("allow_switch_off", &UiToggleGroup::allow_switch_off_);
}

// A toggle is listed at most once and in one group: joining again does nothing, joining another
// group leaves the first. Before the group has started the validity check waits for on_start;
// otherwise the first toggle to register could be turned on before one that is already on has
// joined.
void UiToggleGroup::add(UiToggle* t) {
  if (t->registered_ == this) return;
  if (t->registered_) t->registered_->remove(t);
  toggles_.push_back(t);
  t->registered_ = this;
  if (started()) ensure_valid_state();
}

void UiToggleGroup::remove(UiToggle* t) {
  auto it = std::find(toggles_.begin(), toggles_.end(), t);
  if (it != toggles_.end()) toggles_.erase(it);
  if (t->registered_ == this) t->registered_ = nullptr;
}

// Looks at registered toggles only; a disabled one has left the list even if its is_on_ is still
// true.
bool UiToggleGroup::any_toggles_on() const {
  return std::any_of(toggles_.begin(), toggles_.end(), [](const UiToggle* t) { return t->is_on(); });
}

std::vector<UiToggle*> UiToggleGroup::active_toggles() const {
  std::vector<UiToggle*> out;
  for (UiToggle* t : toggles_) {
    if (t->is_on()) out.push_back(t);
  }
  return out;
}

// Lifts the keep-one-on rule for the duration, because set would otherwise refuse to turn off the
// last toggle that is on. The group can therefore end with none on even when switching off is not
// allowed.
void UiToggleGroup::set_all_toggles_off(bool notify) {
  const bool old = allow_switch_off_;
  allow_switch_off_ = true;
  // A copy: listeners may re-register toggles.
  const std::vector<UiToggle*> list = toggles_;
  for (UiToggle* t : list) {
    Handle<UiToggle> h(t);
    if (h) t->set(false, notify);
  }
  allow_switch_off_ = old;
}

// The caller has already stored its own state, so one toggle is on while the others go off. The
// loop runs over a copy because a listener may add or remove toggles.
void UiToggleGroup::turned_on(UiToggle* on, bool notify) {
  const std::vector<UiToggle*> list = toggles_;
  for (UiToggle* t : list) {
    if (t == on || !t->is_on_) continue;
    t->is_on_ = false;
    t->show_state();
    if (notify) notify_toggle(t, false);
  }
}

// Keeps the first toggle that is on, in registration order: with A off, B on and C on, B stays and
// C goes off. With none on and switching off not allowed, the first registered one is turned on.
// Both changes notify.
void UiToggleGroup::ensure_valid_state() {
  if (toggles_.empty()) return;
  UiToggle* first_on = nullptr;
  for (UiToggle* t : toggles_) {
    if (!t->is_on_) continue;
    if (!first_on) {
      first_on = t;
      continue;
    }
    // The keep-one-on rule in set lets this pass because first_on is still on.
    t->set(false, true);
  }
  if (!first_on && !allow_switch_off_) toggles_.front()->set(true, true);
}

void UiToggleGroup::on_enable() {
  // Toggles that stayed enabled while the group was off come back (the first time, they register
  // themselves as they enable).
  if (enabled_before_) {
    for (UiToggle* t : world().find_all<UiToggle>()) {
      if (t->group_.get() == this && t->is_active_and_enabled()) add(t);
    }
  }
  enabled_before_ = true;
  if (started()) ensure_valid_state();
}

// Drops the back pointers with the list: with registered_ left set, add would take the toggles for
// members and skip them. Their group_ is kept, which is how on_enable finds them again.
void UiToggleGroup::on_disable() {
  for (UiToggle* t : toggles_) t->registered_ = nullptr;
  toggles_.clear();
}

void UiToggleGroup::on_start() { ensure_valid_state(); }

// ---------------------------------------------------------------- UiSlider

void UiSlider::describe(TypeBuilder<UiSlider>& t) {
  t.field("min_value", &UiSlider::min_value_);
  t.field("max_value", &UiSlider::max_value_);
  t.field("whole_numbers", &UiSlider::whole_numbers_);
  t.field("value", &UiSlider::value_);
  t.field("direction", &UiSlider::direction_);
  t.field("fill_rect", &UiSlider::fill_rect_);
  t.field("handle_rect", &UiSlider::handle_rect_);
  ui_action_field(t, "on_value_changed", &UiSlider::on_value_changed);
  t.method("set_value", &UiSlider::set_value);
}

// Accepts the bounds in either order and maps NaN to the lower one. With whole_numbers_ halves
// round away from zero, so 2.5 in a range of 0 to 10 becomes 3.
float UiSlider::clamped(float v) const {
  const float lo = min(min_value_, max_value_), hi = max(min_value_, max_value_);
  if (std::isnan(v)) v = lo;
  v = clamp(v, lo, hi);
  if (whole_numbers_) v = std::round(v);
  return v;
}

// An unchanged value still refreshes the visuals, because its place moves when a bound does: 5 in
// 0 to 10 sits at 0.5, and with the maximum raised to 20 it sits at 0.25.
void UiSlider::set(float v, bool notify) {
  v = clamped(v);
  if (v == value_) {
    show_value();
    return;
  }
  value_ = v;
  show_value();
  if (notify) on_value_changed.invoke(value_);
}

// Passing the stored value through set pulls it into the new range: raising the minimum from 0 to
// 3 with the value at 1 stores 3 and notifies.
void UiSlider::set_min_value(float v) {
  min_value_ = v;
  set(value_, true);
}

void UiSlider::set_max_value(float v) {
  max_value_ = v;
  set(value_, true);
}

void UiSlider::set_whole_numbers(bool on) {
  whole_numbers_ = on;
  set(value_, true);
}

// Equal bounds leave no span to divide by, so the value counts as lying at the start.
float UiSlider::normalized_value() const {
  if (min_value_ == max_value_) return 0.0f;
  return inverse_lerp(min_value_, max_value_, value());
}

void UiSlider::set_normalized_value(float n) { set_value(lerp(min_value_, max_value_, n)); }

void UiSlider::set_direction(UiSliderDirection d) {
  direction_ = d;
  show_value();
}

void UiSlider::set_fill_rect(UiRect* r) {
  fill_rect_ = r;
  show_value();
}

void UiSlider::set_handle_rect(UiRect* r) {
  handle_rect_ = r;
  show_value();
}

// The index into a Vec2: 0 for x, 1 for y.
int UiSlider::axis() const {
  return direction_ == UiSliderDirection::LeftToRight || direction_ == UiSliderDirection::RightToLeft ? 0 : 1;
}

bool UiSlider::reversed() const {
  return direction_ == UiSliderDirection::RightToLeft || direction_ == UiSliderDirection::TopToBottom;
}

// value_ is bound directly in describe and so may hold a number no setter has checked. It is
// clamped here without notifying.
void UiSlider::on_enable() {
  UiSelectable::on_enable();
  value_ = clamped(value_);
  show_value();
}

// Places the rectangles by anchors along the slider's axis and leaves the other axis alone. At
// 0.25 the fill spans 0 to 0.25 and the handle sits at 0.25; reversed, the fill spans 0.75 to 1
// and the handle sits at 0.75.
void UiSlider::show_value() {
  const float n = normalized_value();
  const int a = axis();
  if (UiRect* f = fill_rect_.get()) {
    Vec2 lo = f->anchor_min(), hi = f->anchor_max();
    lo[a] = reversed() ? 1.0f - n : 0.0f;
    hi[a] = reversed() ? 1.0f : n;
    f->set_anchors(lo, hi);
  }
  if (UiRect* h = handle_rect_.get()) {
    Vec2 lo = h->anchor_min(), hi = h->anchor_max();
    lo[a] = hi[a] = reversed() ? 1.0f - n : n;
    h->set_anchors(lo, hi);
  }
}

// Pointer positions are measured against the rectangle that show_value's anchors refer to, so the
// handle lands under the pointer.
UiRect& UiSlider::track() const {
  // The area the value runs along: the handle's parent, else the fill's, else the slider itself.
  if (UiRect* h = handle_rect_.get()) {
    if (UiRect* p = h->parent_rect()) return *p;
  }
  if (UiRect* f = fill_rect_.get()) {
    if (UiRect* p = f->parent_rect()) return *p;
  }
  UiRect* own = node().get_component<UiRect>();
  if (!own) own = node().add_component<UiRect>();
  return *own;
}

// The inverse of follow_pointer, centred across the track. On a track from -100 with length 200,
// value 25 of 0 to 100 lies at local -50, or at 50 when reversed.
Vec2 UiSlider::screen_point_for(float v) const {
  const UiRect& t = track();
  const Rect r = t.rect();
  float n = min_value_ == max_value_ ? 0.0f : inverse_lerp(min_value_, max_value_, clamped(v));
  if (reversed()) n = 1.0f - n;
  Vec2 local = r.center();
  local[axis()] = r.position()[axis()] + r.size()[axis()] * n;
  return t.local_to_screen(local);
}

// Only the position along the axis counts, and a pointer past either end gives that end's value.
// On a track from -100 with length 200, a pointer at local -50 gives 0.25, or 0.75 when reversed.
void UiSlider::follow_pointer(const UiPointerEvent& e) {
  const UiRect& t = track();
  Vec2 local;
  if (!t.screen_to_local(e.position, local)) return;
  const Rect r = t.rect();
  const int a = axis();
  // A track without length would divide by zero below.
  if (r.size()[a] <= 0.0f) return;
  float n = clamp01((local[a] - r.position()[a]) / r.size()[a]);
  if (reversed()) n = 1.0f - n;
  set_value(lerp(min_value_, max_value_, n));
}

// The base handler sees the press whatever the button. A left press moves the value at once,
// before any drag.
void UiSlider::on_pointer_down(UiPointerEvent& e) {
  UiSelectable::on_pointer_down(e);
  if (e.button != UiButtonId::Left || !is_active_and_enabled() || !is_interactable()) return;
  follow_pointer(e);
}

void UiSlider::on_drag(UiPointerEvent& e) {
  if (e.button != UiButtonId::Left || !is_active_and_enabled() || !is_interactable()) return;
  follow_pointer(e);
}

void UiSlider::on_initialize_drag(UiPointerEvent& e) { e.use_drag_threshold = false; }

// ---------------------------------------------------------------- UiInput

void UiInput::describe(TypeBuilder<UiInput>& t) {
  t.field("text", &UiInput::text_);
  t.field("character_limit", &UiInput::character_limit_);
  t.field("content_type", &UiInput::content_type_);
  t.field("read_only", &UiInput::read_only_);
  t.field("text_component", &UiInput::text_component_);
  t.field("placeholder", &UiInput::placeholder_);
  ui_action_field(t, "on_value_changed", &UiInput::on_value_changed);
  ui_action_field(t, "on_end_edit", &UiInput::on_end_edit);
  t.method("set_text", &UiInput::set_text);
}

namespace {

// Counts code points, so a multi-byte character is not split: with limit 2, a one-byte letter
// followed by two-byte ones is cut after 3 bytes. A limit of zero or less keeps everything.
std::string cut_to(std::string_view text, int limit) {
  if (limit <= 0) return std::string(text);
  std::size_t i = 0;
  for (int n = 0; n < limit && i < text.size(); ++n) utf8_next(text, i);
  return std::string(text.substr(0, i));
}

}  // namespace

// `current` is the text in front of the character, so a minus passes only at the start and a
// decimal separator only once: "-1.5,2" filters to "-1.52". Control characters are refused for
// each content type.
bool UiInput::accepts(char32_t cp, const std::string& current) const {
  if (cp < 0x20 || cp == 0x7F) return false;
  switch (content_type_) {
    case UiContentType::Standard:
    case UiContentType::Password:
      return true;
    case UiContentType::IntegerNumber:
      return (cp >= U'0' && cp <= U'9') || (cp == U'-' && current.empty());
    case UiContentType::DecimalNumber:
      return (cp >= U'0' && cp <= U'9') || (cp == U'-' && current.empty()) ||
             ((cp == U'.' || cp == U',') && current.find_first_of(".,") == std::string::npos);
    case UiContentType::Alphanumeric:
      return (cp >= U'0' && cp <= U'9') || (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z');
  }
  return true;
}

// Filters before cutting, so refused characters do not use up the limit: "1a234" as an integer
// with limit 3 becomes "1234", then "123". Standard and Password text skips the filter, so line
// breaks set from code stay.
void UiInput::set(std::string text, bool notify) {
  std::string filtered;
  if (content_type_ == UiContentType::Standard || content_type_ == UiContentType::Password) {
    filtered = std::move(text);
  } else {
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t start = i;
      const char32_t cp = utf8_next(text, i);
      if (accepts(cp, filtered)) filtered.append(text, start, i - start);
    }
  }
  filtered = cut_to(filtered, character_limit_);
  if (filtered == text_) {
    force_label_update();
    return;
  }
  text_ = std::move(filtered);
  force_label_update();
  if (notify) on_value_changed.invoke(text_);
}

// A negative limit becomes 0, which means none. Text that is too long is cut at once, with a
// notification.
void UiInput::set_character_limit(int n) {
  character_limit_ = max(n, 0);
  set(text_, true);
}

void UiInput::set_text_component(UiText* t) {
  text_component_ = t;
  force_label_update();
}

void UiInput::set_placeholder(UiGraphic* g) {
  placeholder_ = g;
  force_label_update();
}

// A password shows one asterisk per code point, not per byte. The placeholder depends on the text
// alone, so it stays visible in a focused but empty field.
void UiInput::force_label_update() {
  if (UiText* t = text_component_.get()) {
    if (content_type_ == UiContentType::Password) {
      t->set_text(std::string(utf8_length(text_), '*'));
    } else {
      t->set_text(text_);
    }
  }
  if (UiGraphic* p = placeholder_.get()) p->set_enabled(text_.empty());
}

void UiInput::on_enable() {
  UiSelectable::on_enable();
  force_label_update();
}

void UiInput::on_disable() {
  deactivate();
  UiSelectable::on_disable();
}

// focused_ is set before select, because on_select calls activate again and that inner call must
// return at the first check.
void UiInput::activate() {
  if (focused_ || !is_active_and_enabled() || !is_interactable()) return;
  focused_ = true;
  if (!is_selected()) select();
}

// focused_ is cleared before the listeners run, so a deselection that follows finds no edit left
// to end.
void UiInput::deactivate() {
  if (!focused_) return;
  focused_ = false;
  on_end_edit.invoke(text_);
}

void UiInput::on_select() {
  UiSelectable::on_select();
  activate();
}

void UiInput::on_deselect() {
  deactivate();
  UiSelectable::on_deselect();
}

// Works through the input one code point at a time and notifies after each edit: "ab" typed into
// an empty field reports "a", then "ab". Focus is checked again each round, since a listener may
// end the edit; the rest is then dropped.
void UiInput::on_text(std::string_view typed) {
  if (!focused_ || read_only_) return;
  for (std::size_t i = 0; i < typed.size() && focused_;) {
    const std::size_t start = i;
    const char32_t cp = utf8_next(typed, i);
    // Backspace and line breaks are handled ahead of accepts, which refuses codes below 0x20.
    if (cp == U'\b') {
      if (text_.empty()) continue;
      // Drop the last code point: back up over continuation bytes.
      std::size_t cut = text_.size() - 1;
      while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
      // For a one-byte letter followed by a two-byte one, cut moves from 2 back to 1 and the first
      // letter remains.
      text_.erase(cut);
      force_label_update();
      on_value_changed.invoke(text_);
      continue;
    }
    if (cp == U'\n' || cp == U'\r') {
      // Submitting ends the edit and gives the selection up.
      deactivate();
      // A listener of on_end_edit may have selected something else by now, and that selection must
      // stay.
      if (auto* ev = world().system<UiEvents>(); ev && ev->selected() == &node()) ev->set_selected(nullptr);
      break;
    }
    if (!accepts(cp, text_)) continue;
    // Skips instead of stopping, so a backspace or line break later in the same input still
    // counts.
    if (character_limit_ > 0 && static_cast<int>(utf8_length(text_)) >= character_limit_) continue;
    text_.append(typed.substr(start, i - start));
    force_label_update();
    on_value_changed.invoke(text_);
  }
}

}  // namespace engine
