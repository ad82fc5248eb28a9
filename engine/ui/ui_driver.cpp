/*
 * Operates a UI by path the way a user would: it looks up the node, checks that its point can be
 * hit, pushes mouse or touch events and steps the world so each gesture stage is handled before
 * the next. Calls that take a path report a failed check as a result with a text and push nothing,
 * while tap_at and drag_points act on raw points unchecked. Queries that measure rectangles update
 * the layout first.
 */
#include "engine/ui/ui_driver.hpp"

#include <ostream>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_controls.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/ui/ui_graphic.hpp"
#include "engine/ui/ui_group.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_mask.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_text.hpp"

namespace engine {

std::ostream& operator<<(std::ostream& os, const UiDriverResult& r) { return os << (r.ok ? "ok" : r.error); }

UiDriver::UiDriver(World& world, double frame_dt) : world_(world), frame_dt_(frame_dt) {}

// The first part of the path names a root. Roots may share a name, so the search goes on to the
// next one when the rest is not found below the first.
Node* UiDriver::find(std::string_view path) const {
  const std::size_t slash = path.find('/');
  const std::string_view root = path.substr(0, slash);
  for (Node* r : world_.roots()) {
    if (r->name() != root) continue;
    if (slash == std::string_view::npos) return r;
    if (Node* n = r->find(path.substr(slash + 1))) return n;
  }
  return nullptr;
}

// Joins the names root first, in the form find takes. With repeated names find may return a
// different node.
std::string UiDriver::path_of(const Node& node) {
  std::vector<const Node*> chain;
  for (const Node* n = &node; n; n = n->parent_node()) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->name();
  }
  return out;
}

void UiDriver::step(int frames) {
  for (int i = 0; i < frames; ++i) world_.step_frame(frame_dt_);
}

// The right and top edges are outside: on a screen 1280 wide, x 1279.5 passes and 1280 fails. A
// topmost hit below the target, such as a button's label, counts as the target.
UiDriverResult UiDriver::check_point(const Node& target, Vec2 point) const {
  const Vec2 screen{static_cast<float>(app().screen_width()), static_cast<float>(app().screen_height())};
  if (point.x < 0.0f || point.y < 0.0f || point.x >= screen.x || point.y >= screen.y) {
    return UiDriverResult::fail(path_of(target) + " is off screen");
  }
  Node* top = UiEvents::of(world_).raycast_top(point);
  if (!top) return UiDriverResult::fail("nothing to tap at " + path_of(target) + "'s centre");
  if (!top->transform().is_child_of(target.transform())) return UiDriverResult::fail("covered by " + path_of(*top));
  return {};
}

// The layout is updated first because the tested centre comes from it. The first failing check
// names the cause. A node without a UiSelectable passes as long as its groups allow interaction.
UiDriverResult UiDriver::can_tap(std::string_view path) const {
  UiEvents::of(world_).update_layout();
  Node* n = find(path);
  if (!n) return UiDriverResult::fail("not found: " + std::string(path));
  if (!n->active_in_hierarchy()) return UiDriverResult::fail(std::string(path) + " is inactive");
  const UiSelectable* sel = n->get_component<UiSelectable>();
  if ((sel && (!sel->is_active_and_enabled() || !sel->is_interactable())) || !ui_group_interactable(*n)) {
    return UiDriverResult::fail(std::string(path) + " is not interactable");
  }
  const UiRect* r = n->get_component<UiRect>();
  if (!r) return UiDriverResult::fail(std::string(path) + " is no UI element");
  return check_point(*n, r->screen_rect().center());
}

// The mouse is moved to the point before its button goes down, while a touch brings its own
// position. The closing step lets the UI handle the press before anything else is pushed.
void UiDriver::press(Vec2 p) {
  InputSystem& in = InputSystem::of(world_);
  if (use_mouse_) {
    in.push(InputEvent::mouse_presence(true));
    in.push(InputEvent::mouse_move(p));
    in.push(InputEvent::mouse_down(0, p));
  } else {
    in.push(InputEvent::touch_down(finger_, p));
  }
  step();
}

void UiDriver::move(Vec2 p) {
  InputSystem& in = InputSystem::of(world_);
  in.push(use_mouse_ ? InputEvent::mouse_move(p) : InputEvent::touch_move(finger_, p));
  step();
}

void UiDriver::release(Vec2 p) {
  InputSystem& in = InputSystem::of(world_);
  if (use_mouse_) {
    in.push(InputEvent::mouse_move(p));
    in.push(InputEvent::mouse_up(0, p));
  } else {
    in.push(InputEvent::touch_up(finger_, p));
  }
  step();
}

void UiDriver::tap_at(Vec2 screen) {
  press(screen);
  release(screen);
}

UiDriverResult UiDriver::tap(std::string_view path) {
  UiDriverResult r = can_tap(path);
  if (!r) return r;
  // The lookups need no null checks: can_tap has just found the node and its UiRect, and no frame
  // has run since.
  tap_at(find(path)->get_component<UiRect>()->screen_rect().center());
  return r;
}

// Makes at least one move, and the last one lands on `to`. From x 0 to 100 in 4 steps the moves go
// to 25, 50, 75 and 100; with press and release that takes six frames.
void UiDriver::drag_points(Vec2 from, Vec2 to, int steps) {
  press(from);
  steps = max(steps, 1);
  for (int i = 1; i <= steps; ++i) move(lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
  release(to);
}

// Only the start is checked; the end may be covered or off screen.
UiDriverResult UiDriver::drag_to(std::string_view from, Vec2 to, int steps) {
  UiDriverResult r = can_tap(from);
  if (!r) return r;
  drag_points(find(from)->get_component<UiRect>()->screen_rect().center(), to, steps);
  return r;
}

// The end point is taken before the drag begins, so a target that moves meanwhile is not followed.
UiDriverResult UiDriver::drag(std::string_view from, std::string_view to, int steps) {
  UiEvents::of(world_).update_layout();
  Node* target = find(to);
  if (!target) return UiDriverResult::fail("not found: " + std::string(to));
  const UiRect* r = target->get_component<UiRect>();
  if (!r) return UiDriverResult::fail(std::string(to) + " is no UI element");
  return drag_to(from, r->screen_rect().center(), steps);
}

// A missing field gets past the first check so that tap can report it. Tapping only focuses the
// field, so the text is added after what it already holds. The submitting line break gets a frame
// of its own.
UiDriverResult UiDriver::type(std::string_view field, std::string_view text, bool submit) {
  Node* n = find(field);
  UiInput* input = n ? n->get_component<UiInput>() : nullptr;
  if (n && !input) return UiDriverResult::fail(std::string(field) + " is no input field");
  UiDriverResult r = tap(field);
  if (!r) return r;
  if (!input->is_focused()) return UiDriverResult::fail(std::string(field) + " did not take the focus");
  UiEvents& ev = UiEvents::of(world_);
  ev.type_text(text);
  step();
  if (submit) {
    ev.type_text("\n");
    step();
  }
  return r;
}

// can_tap tests the slider's centre, so the point of the value needs its own check. Values outside
// the range tap the nearer end. Success means the tap was made; the value reached is not compared.
UiDriverResult UiDriver::set_slider(std::string_view slider, float value) {
  UiDriverResult r = can_tap(slider);
  if (!r) return r;
  Node* n = find(slider);
  UiSlider* s = n->get_component<UiSlider>();
  if (!s) return UiDriverResult::fail(std::string(slider) + " is no slider");
  const Vec2 p = s->screen_point_for(value);
  r = check_point(*n, p);
  if (!r) return r;
  tap_at(p);
  return r;
}

// Falls back to a text below the node, so a button's path gives its label. An empty string can
// also mean that nothing was found.
std::string UiDriver::text(std::string_view path) const {
  Node* n = find(path);
  if (!n) return {};
  const UiText* t = n->get_component<UiText>();
  if (!t) t = n->get_component_in_children<UiText>();
  return t ? t->text() : std::string();
}

namespace {

// Touching the screen edge is not enough: a rectangle that ends at x 0 is not visible. Being
// covered by another graphic is not considered.
bool graphic_visible(const UiGraphic& g) {
  if (!g.is_active_and_enabled() || g.visible_alpha() <= 0.0f) return false;
  const Rect s = g.rect().screen_rect();
  const Rect screen{0.0f, 0.0f, static_cast<float>(app().screen_width()), static_cast<float>(app().screen_height())};
  if (!(s.xmax() > screen.xmin() && s.xmin() < screen.xmax() && s.ymax() > screen.ymin() && s.ymin() < screen.ymax())) {
    return false;
  }
  Rect clip;
  if (ui_clip_rect(g.node(), clip)) return s.overlaps(clip);
  return true;
}

}  // namespace

// A graphic on the node itself decides alone; its children are asked only when it has none.
bool UiDriver::visible(std::string_view path) const {
  UiEvents::of(world_).update_layout();
  Node* n = find(path);
  if (!n || !n->active_in_hierarchy()) return false;
  if (const UiGraphic* g = n->get_component<UiGraphic>()) return graphic_visible(*g);
  for (const UiGraphic* g : n->get_components_in_children<UiGraphic>()) {
    if (graphic_visible(*g)) return true;
  }
  return false;
}

// Returns -1 for a missing node or image, which keeps it apart from an empty fill of 0.
float UiDriver::fill(std::string_view path) const {
  Node* n = find(path);
  const UiImage* img = n ? n->get_component<UiImage>() : nullptr;
  return img ? img->fill_amount() : -1.0f;
}

Rect UiDriver::screen_rect(std::string_view path) const {
  UiEvents::of(world_).update_layout();
  Node* n = find(path);
  const UiRect* r = n ? n->get_component<UiRect>() : nullptr;
  return r ? r->screen_rect() : Rect{};
}

}  // namespace engine
