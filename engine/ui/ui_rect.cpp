/*
 * Turns anchors, pivot, anchored position and size delta into a rectangle and a local position, on
 * demand. refresh() brings the ancestors up to date first, then calls compute() if the shared
 * generation counter, the parent or the transform's position differs from what the last
 * computation saw, or if a canvas drives the rectangle. A setter that changes a value bumps the
 * counter, so the other rectangles recompute at their next refresh too. The screen conversions use
 * the view of the root canvas or of a given camera.
 */
#include "engine/ui/ui_rect.hpp"

#include "engine/platform/application.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_canvas.hpp"

namespace engine {

namespace {
// Starts at 1 while a rectangle's stamp_ starts at 0, so a new rectangle computes at its first
// refresh and a zero stamp means it was never laid out.
std::uint64_t g_layout_generation = 1;
}  // namespace

std::uint64_t ui_layout_generation() { return g_layout_generation; }
void ui_bump_layout_generation() { ++g_layout_generation; }

void UiPadding::describe(TypeBuilder<UiPadding>& t) {
  t.field("left", &UiPadding::left);
  t.field("right", &UiPadding::right);
  t.field("top", &UiPadding::top);
  t.field("bottom", &UiPadding::bottom);
}

void UiRect::describe(TypeBuilder<UiRect>& t) {
  t.field("anchor_min", &UiRect::anchor_min_);
  t.field("anchor_max", &UiRect::anchor_max_);
  t.field("pivot", &UiRect::pivot_);
  t.field("anchored_position", &UiRect::anchored_position_);
  t.field("size_delta", &UiRect::size_delta_);
}

void UiRect::on_create() { changed(); }

void UiRect::changed() { ui_bump_layout_generation(); }

Vec2 UiRect::anchored_position() const {
  refresh();
  return anchored_position_;
}

void UiRect::set_anchor_min(Vec2 v) {
  // Refreshing before the write takes a pending transform move into the anchored position under
  // the old anchors; afterwards the same move would be measured from the new ones. The other
  // setters refresh first for the same reason.
  refresh();
  if (v == anchor_min_) return;
  anchor_min_ = v;
  changed();
}

void UiRect::set_anchor_max(Vec2 v) {
  refresh();
  if (v == anchor_max_) return;
  anchor_max_ = v;
  changed();
}

void UiRect::set_anchors(Vec2 min_corner, Vec2 max_corner) {
  set_anchor_min(min_corner);
  set_anchor_max(max_corner);
}

void UiRect::set_pivot(Vec2 v) {
  refresh();
  if (v == pivot_) return;
  pivot_ = v;
  changed();
}

void UiRect::set_anchored_position(Vec2 v) {
  refresh();
  if (v == anchored_position_) return;
  anchored_position_ = v;
  changed();
}

void UiRect::set_size_delta(Vec2 v) {
  refresh();
  if (v == size_delta_) return;
  size_delta_ = v;
  changed();
}

Vec2 UiRect::offset_min() const {
  refresh();
  // With position 10, size delta 100 and pivot 0.5 this gives 10 - 50 = -40, and offset_max()
  // gives 10 + 50 = 60.
  return anchored_position_ - scale(size_delta_, pivot_);
}

Vec2 UiRect::offset_max() const {
  refresh();
  return anchored_position_ + scale(size_delta_, Vec2::one() - pivot_);
}

void UiRect::set_offset_min(Vec2 v) {
  // Moves one corner and keeps the opposite one. With pivot 0.5, position 0 and size delta 100,
  // raising offset_min from -50 to -30 is a change of 20: the delta becomes 80 and the position
  // 10, so offset_max stays 10 + 40 = 50.
  const Vec2 change = v - offset_min();
  set_size_delta(size_delta_ - change);
  set_anchored_position(anchored_position_ + scale(change, Vec2::one() - pivot_));
}

void UiRect::set_offset_max(Vec2 v) {
  const Vec2 change = v - offset_max();
  set_size_delta(size_delta_ + change);
  set_anchored_position(anchored_position_ + scale(change, pivot_));
}

void UiRect::set_size_with_current_anchors(UiAxis axis, float size) {
  const int a = static_cast<int>(axis);
  const UiRect* parent = parent_rect();
  const float parent_size = parent ? parent->size()[a] : 0.0f;
  Vec2 d = size_delta_;
  // The anchored span already supplies part of the size and the delta is the rest: in a parent 400
  // wide, anchors 0.25 and 0.75 span 200, so a size of 300 needs a delta of 100. Without a parent
  // rectangle the delta is the whole size.
  d[a] = size - parent_size * (anchor_max_[a] - anchor_min_[a]);
  set_size_delta(d);
}

void UiRect::set_size(Vec2 size) {
  set_size_with_current_anchors(UiAxis::Horizontal, size.x);
  set_size_with_current_anchors(UiAxis::Vertical, size.y);
}

void UiRect::set_inset_and_size_from_parent_edge(UiEdge edge, float inset, float size) {
  refresh();
  const int axis = (edge == UiEdge::Top || edge == UiEdge::Bottom) ? 1 : 0;
  const bool end = edge == UiEdge::Top || edge == UiEdge::Right;
  const float anchor = end ? 1.0f : 0.0f;
  Vec2 amin = anchor_min_, amax = anchor_max_, delta = size_delta_, pos = anchored_position_;
  amin[axis] = anchor;
  amax[axis] = anchor;
  delta[axis] = size;
  // Both anchors sit on the edge, so the delta is the full size and the position is the pivot's
  // signed distance from that edge. For the right edge with inset 10, size 100 and pivot 0.5 it is
  // -10 - 50 = -60.
  pos[axis] = end ? -inset - size * (1.0f - pivot_[axis]) : inset + size * pivot_[axis];
  // The four values are compared and written together, so repeating a call does nothing and a real
  // change bumps the generation once.
  if (amin == anchor_min_ && amax == anchor_max_ && delta == size_delta_ && pos == anchored_position_) return;
  anchor_min_ = amin;
  anchor_max_ = amax;
  size_delta_ = delta;
  anchored_position_ = pos;
  changed();
}

// Looks at the direct parent node only. A plain node in between ends the chain, and the rectangle
// is then laid out against a zero-sized parent at the origin.
UiRect* UiRect::parent_rect() const {
  const Transform* p = transform().parent();
  return p ? p->node().get_component<UiRect>() : nullptr;
}

UiCanvas* UiRect::canvas() const { return node().get_component_in_parent<UiCanvas>(true); }

UiCanvas* UiRect::root_canvas() const {
  UiCanvas* c = canvas();
  return c ? c->root_canvas() : nullptr;
}

void UiRect::refresh() const {
  // A call that comes back while compute() is running stops here instead of recursing.
  if (computing_) return;
  const UiRect* parent = parent_rect();
  if (parent) parent->refresh();
  // A rectangle with a driver recomputes at every refresh. Comparing the parent's version as well
  // as its pointer carries a driven parent's new size down to its children even when no setter
  // bumped the generation.
  bool need = driver_ != nullptr || stamp_ != g_layout_generation || parent != parent_seen_ ||
              (parent && parent->layout_version_ != parent_version_seen_);
  // A local position other than the one compute() last wrote means that something else moved the
  // node. z is left out because layout does not own it.
  if (!need && has_written_) {
    const Vec3 lp = transform().local_position();
    need = lp.x != written_local_.x || lp.y != written_local_.y;
  }
  if (need) compute();
}

void UiRect::compute() const {
  computing_ = true;
  const UiRect* parent = parent_rect();
  Transform& tr = transform();
  Vec2 size;
  if (driver_ && driver_->is_root() && driver_->render_mode() != UiRenderMode::World) {
    driver_->drive(const_cast<UiRect&>(*this));
    size = driven_size_;
    // Forgets the last layout position, so that the place the canvas gave the node is not taken
    // for an outside move once it stops driving.
    has_written_ = false;
  } else {
    const Vec2 psize = parent ? parent->rect_.size() : Vec2::zero();
    const Vec2 pmin = parent ? parent->rect_.position() : Vec2::zero();
    size = scale(psize, anchor_max_ - anchor_min_) + size_delta_;
    // The parent's rectangle starts at minus its pivot offset, so a parent 400 wide with pivot 0.5
    // has pmin -200. Anchors both at 1 put the reference at -200 + 400 = 200, and an anchored
    // position of -60 then gives a local x of 140.
    const Vec2 anchor_ref = pmin + scale(psize, anchor_min_ + scale(anchor_max_ - anchor_min_, pivot_));
    Vec3 lp = tr.local_position();
    // Someone moved the node (a tween, a drag, a re-parent): its place wins over the old anchored
    // position. So does a place given before the first layout (a pooled instance spawned at a
    // point, a template instantiated at one); a node never placed takes its anchored position.
    const bool moved = has_written_ && (lp.x != written_local_.x || lp.y != written_local_.y || parent != parent_seen_);
    // A place of exactly 0, 0 cannot be told from one never set, so it gives way to the anchored
    // position.
    const bool placed_before_layout = !has_written_ && stamp_ == 0 && (lp.x != 0.0f || lp.y != 0.0f);
    if (moved || placed_before_layout) {
      anchored_position_ = Vec2{lp.x, lp.y} - anchor_ref;
    }
    const Vec2 want = anchor_ref + anchored_position_;
    if (lp.x != want.x || lp.y != want.y) tr.set_local_position({want.x, want.y, lp.z});
    written_local_ = want;
    has_written_ = true;
  }
  // The pivot is the origin of the node's own space: a width of 100 with pivot 0.25 spans -25 to
  // 75.
  const Rect r{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
  if (!(r == rect_)) {
    rect_ = r;
    ++layout_version_;
  }
  stamp_ = g_layout_generation;
  parent_seen_ = parent;
  parent_version_seen_ = parent ? parent->layout_version_ : 0;
  computing_ = false;
}

Rect UiRect::rect() const {
  refresh();
  return rect_;
}

std::array<Vec3, 4> UiRect::world_corners() const {
  const Rect r = rect();
  const Transform& tr = transform();
  return {tr.transform_point({r.xmin(), r.ymin(), 0.0f}), tr.transform_point({r.xmin(), r.ymax(), 0.0f}),
          tr.transform_point({r.xmax(), r.ymax(), 0.0f}), tr.transform_point({r.xmax(), r.ymin(), 0.0f})};
}

namespace {
// Without a canvas the node's coordinates are viewed as an overlay the size of the screen.
UiView view_of(const UiRect& r) {
  if (const UiCanvas* c = r.root_canvas()) return c->view();
  return UiView::screen({static_cast<float>(app().screen_width()), static_cast<float>(app().screen_height())});
}
}  // namespace

Rect UiRect::screen_rect() const {
  const UiView v = view_of(*this);
  const auto corners = world_corners();
  Vec2 lo{kInfinity, kInfinity}, hi{-kInfinity, -kInfinity};
  // A turned rectangle or a perspective camera can make any corner the extreme one, so all four
  // are projected and the result is their upright bounding box.
  for (const Vec3& c : corners) {
    const Vec2 s = v.world_to_screen(c);
    lo = min(lo, s);
    hi = max(hi, s);
  }
  return Rect::from_min_max(lo, hi);
}

bool UiRect::screen_to_world(Vec2 screen, Vec3& world) const {
  refresh();
  const Transform& tr = transform();
  // The plane passes through the node's position with its forward axis as normal, so the hit may
  // lie outside the rectangle.
  return ui_intersect_plane(view_of(*this), screen, tr.position(), tr.forward(), world);
}

bool UiRect::screen_to_local(Vec2 screen, Vec2& local) const {
  Vec3 w;
  if (!screen_to_world(screen, w)) return false;
  const Vec3 l = transform().inverse_transform_point(w);
  local = {l.x, l.y};
  return true;
}

Vec2 UiRect::local_to_screen(Vec2 local) const {
  refresh();
  return view_of(*this).world_to_screen(transform().transform_point(to_vec3(local)));
}

namespace {
// A null camera means the screen itself, even for a rectangle whose canvas has a camera.
UiView view_through(const Camera* camera) {
  if (camera) return UiView::of_camera(*camera);
  return UiView::screen({static_cast<float>(app().screen_width()), static_cast<float>(app().screen_height())});
}
}  // namespace

bool UiRect::screen_to_world(Vec2 screen, const Camera* camera, Vec3& world) const {
  refresh();
  const Transform& tr = transform();
  return ui_intersect_plane(view_through(camera), screen, tr.position(), tr.forward(), world);
}

bool UiRect::screen_to_local(Vec2 screen, const Camera* camera, Vec2& local) const {
  Vec3 w;
  if (!screen_to_world(screen, camera, w)) return false;
  const Vec3 l = transform().inverse_transform_point(w);
  local = {l.x, l.y};
  return true;
}

Vec2 UiRect::local_to_screen(Vec2 local, const Camera* camera) const {
  refresh();
  return view_through(camera).world_to_screen(transform().transform_point(to_vec3(local)));
}

bool UiRect::contains_screen_point(Vec2 screen) const {
  Vec2 local;
  // Testing in the node's own space keeps the edges upright under rotation; the bounding box of
  // screen_rect() would also accept points beside a turned rectangle.
  if (!screen_to_local(screen, local)) return false;
  const Rect r = rect();
  // Inclusive on every edge: a tap exactly on the border of a button counts.
  return local.x >= r.xmin() && local.x <= r.xmax() && local.y >= r.ymin() && local.y <= r.ymax();
}

}  // namespace engine
