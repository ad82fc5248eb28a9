/*
 * Turns the frame's pointers and typed text into calls on node handlers, and sorts the registered
 * graphics for hit testing and drawing. At frame begin the layout runs first, then process() reads
 * the source and sends each pointer through handle(), which hit-tests it and passes it on to
 * update_enter(), press(), move() or release(). Between frames a PointerState remembers what was
 * hit, pressed, dragged and hovered as handles, and fill() copies these into the event before
 * handlers are called. Hit testing and drawing rank graphics by the same keys in opposite
 * directions, so the two orders have to be changed together.
 */
#include "engine/ui/ui_events.hpp"

#include <algorithm>

#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_graphic.hpp"
#include "engine/ui/ui_group.hpp"
#include "engine/ui/ui_layout.hpp"
#include "engine/ui/ui_mask.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_selectable.hpp"
#include "engine/ui/ui_stick.hpp"
#include "engine/ui/ui_text.hpp"

namespace engine {

// ---------------------------------------------------------------- UiInputSystemSource

namespace {

UiPointerPhase phase_of(TouchStage p) {
  switch (p) {
    case TouchStage::Began:
      return UiPointerPhase::Began;
    case TouchStage::Moved:
      return UiPointerPhase::Moved;
    case TouchStage::Stationary:
      return UiPointerPhase::Stationary;
    case TouchStage::Ended:
      return UiPointerPhase::Ended;
    case TouchStage::Cancelled:
      return UiPointerPhase::Canceled;
  }
  // Reached only for a value outside the listed stages; such a touch counts as held and still, so
  // it neither starts nor ends a press.
  return UiPointerPhase::Stationary;
}

}  // namespace

void UiInputSystemSource::read_pointers(World& world, std::vector<UiPointerInput>& out) {
  const InputSystem& in = InputSystem::of(world);
  for (const Touch& t : in.touches()) out.push_back({t.finger_id, phase_of(t.phase), t.position});
  // Touches are already in the list at this point, so a missing mouse drops only the mouse
  // pointers.
  if (!in.mouse_present()) return;
  const Vec2 p = in.mouse_position();
  const int ids[3] = {kUiMouseLeft, kUiMouseRight, kUiMouseMiddle};
  for (int b = 0; b < 3; ++b) {
    const bool pressed = in.mouse_pressed(b), released = in.mouse_released(b), held = in.mouse_held(b);
    // A click that goes down and up within one frame yields two entries, Began and then Ended. The
    // order matters because handle() releases only a pointer that is already held.
    if (pressed) out.push_back({ids[b], UiPointerPhase::Began, p});
    if (released) {
      out.push_back({ids[b], UiPointerPhase::Ended, p});
    } else if (held && !pressed) {
      out.push_back({ids[b], in.mouse_delta() != Vec2::zero() ? UiPointerPhase::Moved : UiPointerPhase::Stationary, p});
    } else if (b == 0 && !held && !pressed) {
      // Only button 0 reports while nothing is pressed, so a resting mouse is one hovering pointer
      // and not three.
      out.push_back({ids[b], UiPointerPhase::Hover, p});
    }
  }
}

void UiInputSystemSource::read_text(World& world, std::string& out) {
  const InputSystem& in = InputSystem::of(world);
  if (in.key_pressed(Key::Backspace)) out += '\b';
  if (in.key_pressed(Key::Return) || in.key_pressed(Key::PadEnter)) out += '\n';
}

// ---------------------------------------------------------------- UiEvents

UiEvents::~UiEvents() = default;

UiEvents& UiEvents::of(World& world) { return world.ensure_system<UiEvents>(); }

// Layout has to come first: process() hit-tests against the rectangles, and stale ones would send
// a press to where an element was in the last frame.
void UiEvents::frame_begin(World& world, double) {
  update_layout();
  process(world);
}

void UiEvents::update_layout() { ui_run_layout(layouts_); }

namespace {

UiButtonId button_of(int id) {
  if (id == kUiMouseRight) return UiButtonId::Right;
  if (id == kUiMouseMiddle) return UiButtonId::Middle;
  return UiButtonId::Left;
}

// The walk starts at the node itself, so a mask also cuts its own graphic. Every enabled mask up
// the chain must contain the point; a mask on a node without a UiRect cuts nothing.
bool masked_out(const Node& node, Vec2 screen) {
  for (const Node* n = &node; n; n = n->parent_node()) {
    const UiMask* m = n->get_component<UiMask>();
    if (!m || !m->is_active_and_enabled()) continue;
    const UiRect* r = n->get_component<UiRect>();
    if (r && !r->contains_screen_point(screen)) return true;
  }
  return false;
}

int depth_of(const Node* n) {
  int d = 0;
  for (; n; n = n->parent_node()) ++d;
  return d;
}

}  // namespace

// Lifts the deeper node until both are at equal depth, then climbs both until they share a parent,
// where the sibling index decides. For A/B/C against A/D, C is lifted to B, and B is then compared
// with D under A. Two separate roots both have a null parent, so the root order decides. A node is
// never before itself, as std::sort requires.
bool UiEvents::drawn_before(const Node& a, const Node& b) {
  if (&a == &b) return false;
  const Node* pa = &a;
  const Node* pb = &b;
  int da = depth_of(pa), db = depth_of(pb);
  while (da > db) {
    pa = pa->parent_node();
    --da;
  }
  while (db > da) {
    pb = pb->parent_node();
    --db;
  }
  // One is an ancestor of the other: the ancestor is drawn first.
  if (pa == pb) return depth_of(&a) < depth_of(&b);
  while (pa->parent_node() != pb->parent_node()) {
    pa = pa->parent_node();
    pb = pb->parent_node();
  }
  return pa->transform().sibling_index() < pb->transform().sibling_index();
}

// Filters the registered graphics, then sorts the survivors topmost first. The cheap flag tests
// run before the geometric hit, and the walk up the parents for masks comes last.
void UiEvents::raycast_all(Vec2 screen, std::vector<UiHit>& out) const {
  out.clear();
  for (UiGraphic* g : graphics_) {
    if (!g->raycast_target() || !g->is_active_and_enabled()) continue;
    UiCanvas* c = g->canvas();
    if (!c || !c->is_active_and_enabled()) continue;
    if (!g->hit(screen)) continue;
    if (!ui_group_blocks_raycasts(g->node())) continue;
    if (masked_out(g->node(), screen)) continue;
    UiCanvas* root = c->root_canvas();
    const Camera* cam = root->view_camera();
    // The canvas stored is the root, while the sort order comes from the graphic's own canvas, so
    // a nested canvas can be ranked apart from its root. An overlay gets camera depth 0, which
    // leaves that key equal among overlays.
    out.push_back({&g->node(), g, root, cam == nullptr, cam ? cam->depth() : 0.0f, c->effective_sort_order()});
  }
  std::sort(out.begin(), out.end(), [](const UiHit& a, const UiHit& b) {
    if (a.overlay != b.overlay) return a.overlay;
    if (a.camera_depth != b.camera_depth) return a.camera_depth > b.camera_depth;
    if (a.sort_order != b.sort_order) return a.sort_order > b.sort_order;
    if (a.canvas != b.canvas) return a.canvas->serial() > b.canvas->serial();
    return drawn_before(*b.node, *a.node);
  });
}

// Builds its sorted list in hits_, the scratch vector raycast_top() also uses, so neither may rely
// on its contents across a call to the other. The items point at the graphics and their meshes
// without owning them, so a list must not outlive the graphics in it.
void UiEvents::draw_list(std::vector<UiDrawItem>& out) const {
  out.clear();
  hits_.clear();
  for (UiGraphic* g : graphics_) {
    if (!g->is_active_and_enabled() || g->visible_alpha() <= 0.0f) continue;
    UiCanvas* c = g->canvas();
    if (!c || !c->is_active_and_enabled()) continue;
    // A mask that hides its graphic is left out of drawing only; raycast_all() makes no such test,
    // so its area can still take hits.
    if (const UiMask* m = g->node().get_component<UiMask>();
        m && m->is_active_and_enabled() && !m->show_mask_graphic()) {
      continue;
    }
    UiCanvas* root = c->root_canvas();
    const Camera* cam = root->view_camera();
    hits_.push_back({&g->node(), g, root, cam == nullptr, cam ? cam->depth() : 0.0f, c->effective_sort_order()});
  }
  // Back to front: the hit order reversed.
  std::sort(hits_.begin(), hits_.end(), [](const UiHit& a, const UiHit& b) {
    if (a.overlay != b.overlay) return !a.overlay;
    if (a.camera_depth != b.camera_depth) return a.camera_depth < b.camera_depth;
    if (a.sort_order != b.sort_order) return a.sort_order < b.sort_order;
    if (a.canvas != b.canvas) return a.canvas->serial() < b.canvas->serial();
    return drawn_before(*a.node, *b.node);
  });
  for (const UiHit& h : hits_) {
    const UiMesh& mesh = h.graphic->mesh();
    if (mesh.indices.empty()) continue;
    UiDrawItem item;
    item.graphic = h.graphic;
    item.mesh = &mesh;
    item.to_world = h.node->transform().local_to_world();
    item.color = h.graphic->draw_color();
    item.texture = h.graphic->main_texture();
    item.glyph_atlas = dynamic_cast<const UiText*>(h.graphic) != nullptr;
    item.canvas = h.canvas;
    item.clipped = ui_clip_rect(*h.node, item.clip);
    out.push_back(std::move(item));
  }
}

std::vector<UiHit> UiEvents::raycast_all(Vec2 screen) const {
  std::vector<UiHit> out;
  raycast_all(screen, out);
  return out;
}

Node* UiEvents::raycast_top(Vec2 screen) const {
  raycast_all(screen, hits_);
  return hits_.empty() ? nullptr : hits_.front().node;
}

bool UiEvents::is_pointer_over_ui(int pointer_id) const {
  for (const PointerState& s : pointers_) {
    if (s.id == pointer_id) return s.over_ui;
  }
  return false;
}

const UiPointerEvent* UiEvents::pointer(int pointer_id) const {
  for (const PointerState& s : pointers_) {
    if (s.id == pointer_id) return &s.event;
  }
  return nullptr;
}

// The new selection is stored before any handler runs, so on_deselect already sees it through
// selected(). If that handler moves the selection again, the second check fails and the node
// passed here gets no on_select.
void UiEvents::set_selected(Node* node) {
  Node* old = selected_.get();
  if (old == node) return;
  selected_ = node;
  if (old) ui_execute<UiSelectHandler>(old, [](UiSelectHandler& h) { h.on_deselect(); });
  if (node && selected_.get() == node) ui_execute<UiSelectHandler>(node, [](UiSelectHandler& h) { h.on_select(); });
}

// Finds the pointer's state or adds one. The reference points into pointers_, so it holds only
// until that vector grows or is pruned; process() prunes after the last handle() call.
UiEvents::PointerState& UiEvents::state_for(int id) {
  for (PointerState& s : pointers_) {
    if (s.id == id) return s;
  }
  pointers_.emplace_back();
  PointerState& s = pointers_.back();
  s.id = id;
  s.event.pointer_id = id;
  s.event.button = button_of(id);
  return s;
}

void UiEvents::process(World& world) {
  inputs_.clear();
  source_->read_pointers(world, inputs_);
  for (PointerState& s : pointers_) s.seen = false;
  for (const UiPointerInput& in : inputs_) handle(in);
  // A pointer that ended in an earlier frame and was not seen again is forgotten.
  std::erase_if(pointers_, [](const PointerState& s) { return !s.seen && !s.held && s.id != kUiMouseLeft; });
  text_.clear();
  // The swap leaves pending_text_ empty, so text a handler queues during delivery waits for the
  // next processing. Queued text comes before what the source adds, and delivery follows the
  // pointers, so a press that selects a field and text of the same frame reach the same field.
  text_.swap(pending_text_);
  source_->read_text(world, text_);
  deliver_text();
  for (UiSelectable* s : selectables_) s->update_visual();
}

// Refreshes the event's raw pointers from the handles. It is called again before later handlers
// because an earlier one may have changed or destroyed a node. It also clears `used`, so each
// dispatch starts unused.
void UiEvents::fill(PointerState& s) {
  UiPointerEvent& e = s.event;
  e.current_hit = s.hit.get();
  e.press = s.press.get();
  e.raw_press = s.raw_press.get();
  e.drag = s.drag.get();
  e.enter = s.enter.get();
  e.used = false;
}

void UiEvents::handle(const UiPointerInput& in) {
  PointerState& s = state_for(in.id);
  s.seen = true;
  UiPointerEvent& e = s.event;
  // The stored position is a usable start for a delta only while the pointer is followed from
  // frame to frame. A new press, or an unheld finger, gets zero instead of a jump from an old
  // position.
  const bool tracking = s.held || in.id == kUiMouseLeft;
  e.delta = tracking && in.phase != UiPointerPhase::Began ? in.position - e.position : Vec2::zero();
  e.position = in.position;

  if (UiTouchStick* stick = s.stick) {
    // The on-screen stick owns this pointer until it lifts; the UI never sees it.
    if (in.phase == UiPointerPhase::Moved || in.phase == UiPointerPhase::Stationary ||
        in.phase == UiPointerPhase::Hover) {
      stick->move_pointer(in.id, in.position);
      return;
    }
    stick->release_pointer(in.id);
    s.stick = nullptr;
    s.held = false;
    // A Began while the stick still owns the pointer means the lift was never reported. The stick
    // has been freed above, and the pointer goes on as a fresh press.
    if (in.phase != UiPointerPhase::Began) return;
  }

  Node* top = raycast_top(in.position);
  s.hit = top;
  s.over_ui = top != nullptr;
  // Fingers and the left mouse drive enter and exit. The other mouse buttons share the cursor's
  // position and would otherwise send the same events again.
  const bool hovers = in.id >= 0 || in.id == kUiMouseLeft;

  switch (in.phase) {
    case UiPointerPhase::Began: {
      // A second Began without an end cancels the first press: its node gets its up, but no click
      // or drop.
      if (s.held) release(s, true);
      // Sticks are asked before the UI gets the press, in the order they were added, and the first
      // to accept takes the pointer. It then counts as not over UI, whatever was hit.
      for (UiTouchStick* stick : sticks_) {
        if (stick->try_capture(in.id, in.position, top)) {
          s.stick = stick;
          s.held = true;
          s.over_ui = false;
          return;
        }
      }
      if (hovers) update_enter(s, top);
      s.held = true;
      press(s);
      break;
    }
    case UiPointerPhase::Moved:
    case UiPointerPhase::Stationary:
      // A pointer whose press this system never saw (it went down before the UI existed) only
      // hovers: a press it did not make must not end in a click.
      if (hovers) update_enter(s, top);
      if (!s.held) break;
      // The delta test covers a source that reports Stationary although the position changed.
      if (in.phase == UiPointerPhase::Moved || e.delta.sqr_length() > 0.0f) move(s);
      break;
    case UiPointerPhase::Ended:
    case UiPointerPhase::Canceled: {
      if (hovers) update_enter(s, top);
      if (s.held) {
        // Brings the drag to the final position before releasing. With a threshold of 10, a finger
        // last seen at its press point and lifted 12 pixels away gets begin drag, drag and end
        // drag in this one frame.
        if (e.delta.sqr_length() > 0.0f) move(s);
        release(s, in.phase == UiPointerPhase::Canceled);
        s.held = false;
      }
      // A lifted finger is over nothing any more.
      if (in.id >= 0) update_enter(s, nullptr);
      break;
    }
    case UiPointerPhase::Hover:
      if (s.held) {
        // The button went up without a report: end the press where the pointer is.
        release(s, false);
        s.held = false;
      }
      if (hovers) update_enter(s, top);
      break;
  }
}

// Compares the chain of nodes above the pointer with the chain hovered so far and notifies only
// the difference. Going from Panel/A to Panel/B, A gets an exit and B an enter, while Panel, being
// above both, gets neither.
void UiEvents::update_enter(PointerState& s, Node* now) {
  Node* old = s.enter.get();
  // A null `old` may also mean that the entered node was destroyed. Its ancestors can still be in
  // `hovered`, so a null `now` returns early only when that list is empty.
  if (old == now && (now != nullptr || s.hovered.empty())) return;
  // The nodes of the old chain that are not above `now` get their exit, innermost first.
  auto is_above_now = [&](Node* n) {
    for (Node* m = now; m; m = m->parent_node()) {
      if (m == n) return true;
    }
    return false;
  };
  fill(s);
  for (std::size_t i = 0; i < s.hovered.size();) {
    Node* n = s.hovered[i].get();
    if (n && is_above_now(n)) {
      ++i;
      continue;
    }
    // Removed before the call, so the node no longer counts as hovered while its exit handler
    // runs. The index stays put because the next entry has moved into this slot; handles of
    // destroyed nodes are dropped without an event.
    s.hovered.erase(s.hovered.begin() + static_cast<std::ptrdiff_t>(i));
    if (n) ui_execute<UiPointerExitHandler>(n, [&](UiPointerExitHandler& h) { h.on_pointer_exit(s.event); });
  }
  s.enter = now;
  s.event.enter = now;
  // Then every node from `now` up that is not hovered yet gets its enter, innermost first.
  for (Node* n = now; n; n = n->parent_node()) {
    const bool known =
        std::any_of(s.hovered.begin(), s.hovered.end(), [&](const Handle<Node>& h) { return h.get() == n; });
    if (known) continue;
    s.hovered.emplace_back(n);
    ui_execute<UiPointerEnterHandler>(n, [&](UiPointerEnterHandler& h) { h.on_pointer_enter(s.event); });
  }
}

// Starts a press on the current hit and fixes the press and drag targets for its whole length;
// move() and release() work from these and do not search for a new drag target.
void UiEvents::press(PointerState& s) {
  UiPointerEvent& e = s.event;
  e.press_position = e.position;
  e.delta = Vec2::zero();
  e.dragging = false;
  // Set before on_initialize_drag so that a handler there can switch it off and let the drag begin
  // with the first move.
  e.use_drag_threshold = true;
  e.eligible_for_click = true;
  e.click_count = 1;
  Node* hit = s.hit.get();

  // A press elsewhere drops the selection; a selectable pressed selects itself.
  Node* select_target = ui_find_handler<UiSelectHandler>(hit);
  if (select_target != selected_.get()) set_selected(nullptr);

  s.press = nullptr;
  s.raw_press = hit;
  s.drag = nullptr;
  fill(s);
  Node* pressed =
      ui_execute_hierarchy<UiPointerDownHandler>(hit, [&](UiPointerDownHandler& h) { h.on_pointer_down(e); });
  // Without a down handler the click handler counts as pressed, so a click still arrives.
  if (!pressed) pressed = ui_find_handler<UiPointerClickHandler>(hit);
  s.press = pressed;

  Node* drag = ui_find_handler<UiDragHandler>(hit);
  s.drag = drag;
  if (drag) {
    fill(s);
    ui_execute<UiInitializeDragHandler>(drag, [&](UiInitializeDragHandler& h) { h.on_initialize_drag(e); });
  }
}

// Does nothing unless a drag handler was found at the press. The frame that begins the drag also
// delivers its first on_drag.
void UiEvents::move(PointerState& s) {
  UiPointerEvent& e = s.event;
  Node* drag = s.drag.get();
  if (!drag) return;
  // Reaching the threshold exactly is enough: with 10, a press at (100, 100) starts to drag at
  // (106, 108), since the distance is sqrt(36 + 64) = 10.
  if (!e.dragging && (!e.use_drag_threshold || (e.position - e.press_position).length() >= drag_threshold_)) {
    fill(s);
    ui_execute<UiBeginDragHandler>(drag, [&](UiBeginDragHandler& h) { h.on_begin_drag(e); });
    e.dragging = true;
  }
  if (!e.dragging) return;
  // Dragging something other than what was pressed releases the press: no click follows.
  if (Node* pressed = s.press.get(); pressed && pressed != drag) {
    fill(s);
    ui_execute<UiPointerUpHandler>(pressed, [&](UiPointerUpHandler& h) { h.on_pointer_up(e); });
    e.eligible_for_click = false;
    s.press = nullptr;
    s.raw_press = nullptr;
  }
  // Read from the handle again, since the handlers above may have destroyed the dragged node.
  if (Node* d = s.drag.get()) {
    fill(s);
    ui_execute<UiDragHandler>(d, [&](UiDragHandler& h) { h.on_drag(e); });
  }
}

// Sends up, then either click or drop, then end drag, and clears the press. It leaves `held`
// alone, so the callers must set it.
void UiEvents::release(PointerState& s, bool canceled) {
  UiPointerEvent& e = s.event;
  Node* hit = s.hit.get();
  Node* pressed = s.press.get();
  fill(s);
  if (pressed) ui_execute<UiPointerUpHandler>(pressed, [&](UiPointerUpHandler& h) { h.on_pointer_up(e); });
  Node* click_target = ui_find_handler<UiPointerClickHandler>(hit);
  // A click needs the pressed node to be the nearest click handler under the release point, so
  // sliding off a button before lifting gives no click. A drop is tried only when no click was
  // sent.
  if (!canceled && pressed && pressed == click_target && e.eligible_for_click) {
    fill(s);
    ui_execute<UiPointerClickHandler>(pressed, [&](UiPointerClickHandler& h) { h.on_pointer_click(e); });
  } else if (!canceled && s.drag.get() && e.dragging) {
    fill(s);
    ui_execute_hierarchy<UiDropHandler>(hit, [&](UiDropHandler& h) { h.on_drop(e); });
  }
  // Sent after a cancel too, so a handler that got on_begin_drag can always undo its drag state
  // while its node lives.
  if (Node* d = s.drag.get(); d && e.dragging) {
    fill(s);
    ui_execute<UiEndDragHandler>(d, [&](UiEndDragHandler& h) { h.on_end_drag(e); });
  }
  e.eligible_for_click = false;
  e.dragging = false;
  s.press = nullptr;
  s.raw_press = nullptr;
  s.drag = nullptr;
  // Clears the press and drag pointers in the event as well, because pointer() hands that event
  // out between frames.
  fill(s);
}

void UiEvents::deliver_text() {
  // Text that arrives with nothing selected is not kept: process() clears text_ the next time it
  // runs.
  if (text_.empty()) return;
  if (Node* n = selected_.get()) ui_execute<UiTextHandler>(n, [&](UiTextHandler& h) { h.on_text(text_); });
}

// ---------------------------------------------------------------- registration

namespace {
template <class T>
void remove_from(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}
}  // namespace

// The graphic remembers its slot, so removal needs no search.
void UiEvents::add_graphic(UiGraphic* g) {
  g->registry_index_ = static_cast<int>(graphics_.size());
  graphics_.push_back(g);
}

// Moves the last graphic into the freed slot: removing A from [A, B, C] leaves [C, B], with C's
// index now 0. The changed order does no harm because hit testing and drawing sort. A graphic that
// is not registered here fails the guard.
void UiEvents::remove_graphic(UiGraphic* g) {
  const int i = g->registry_index_;
  if (i < 0 || i >= static_cast<int>(graphics_.size()) || graphics_[static_cast<std::size_t>(i)] != g) return;
  graphics_[static_cast<std::size_t>(i)] = graphics_.back();
  graphics_[static_cast<std::size_t>(i)]->registry_index_ = i;
  graphics_.pop_back();
  // Must come after the moved entry's index is set: when `g` is itself the last entry, that line
  // has just written `i` into it.
  g->registry_index_ = -1;
}

void UiEvents::add_selectable(UiSelectable* s) { selectables_.push_back(s); }
// Unlike the graphics, this list keeps its order on removal, since selectables() promises the
// order of enabling.
void UiEvents::remove_selectable(UiSelectable* s) { remove_from(selectables_, s); }
void UiEvents::add_layout(UiLayoutController* c) { layouts_.push_back(c); }
void UiEvents::remove_layout(UiLayoutController* c) { remove_from(layouts_, c); }
void UiEvents::add_stick(UiTouchStick* s) { sticks_.push_back(s); }

void UiEvents::remove_stick(UiTouchStick* s) {
  remove_from(sticks_, s);
  // Pointers the stick held must let go of it, or handle() would call a stick that is gone. With
  // `held` cleared, a finger still down only hovers until its next press.
  for (PointerState& p : pointers_) {
    if (p.stick == s) {
      p.stick = nullptr;
      p.held = false;
    }
  }
}

}  // namespace engine
