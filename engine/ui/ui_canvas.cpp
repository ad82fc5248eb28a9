/*
 * Converts between world and screen points, and sizes and places UI canvases to fit the screen or
 * a camera's view. Nested canvases defer to the outermost enabled canvas above them for scale,
 * pixel size and view, so those questions end in root_canvas(). While enabled, a canvas is the
 * driver of the UiRect on its node, and drive() writes that rect together with the transform.
 * Changes that affect the result bump a shared layout generation.
 */
#include "engine/ui/ui_canvas.hpp"

#include <cmath>
#include <utility>

#include "engine/platform/application.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

// ---------------------------------------------------------------- UiView

UiView UiView::screen(Vec2 screen_size) {
  UiView v;
  v.overlay = true;
  v.pixel_rect = {0.0f, 0.0f, screen_size.x, screen_size.y};
  return v;
}

// The inverse is computed once here, because screen_ray() needs it for each point it maps back to
// the world.
UiView UiView::projection(const Mat4& world_to_clip, Rect pixel_rect) {
  UiView v;
  v.overlay = false;
  v.pixel_rect = pixel_rect;
  v.world_to_clip = world_to_clip;
  v.clip_to_world = inverse(world_to_clip);
  return v;
}

UiView UiView::of_camera(const Camera& camera) {
  return projection(camera.world_to_clip_matrix(), camera.pixel_rect());
}

// In an overlay one world unit is one pixel, so x and y pass through. Otherwise -1..1 maps across
// the pixel rect: clip.x / w = 0.5 in a rect at x 0, 800 wide, gives (0.25 + 0.5) * 800 = 600. A
// zero w is replaced by 1 to avoid the division by zero.
Vec2 UiView::world_to_screen(Vec3 world) const {
  if (overlay) return {world.x, world.y};
  const Vec4 clip = world_to_clip * Vec4::point(world);
  const float w = clip.w != 0.0f ? clip.w : 1.0f;
  return {pixel_rect.x + (clip.x / w * 0.5f + 0.5f) * pixel_rect.width,
          pixel_rect.y + (clip.y / w * 0.5f + 0.5f) * pixel_rect.height};
}

void UiView::screen_ray(Vec2 screen, Vec3& origin, Vec3& direction) const {
  if (overlay) {
    origin = {screen.x, screen.y, 0.0f};
    direction = Vec3::forward();
    return;
  }
  // Reverses world_to_screen(): pixel 600 of 800 gives 0.5. An empty rect falls back to its
  // centre, 0, instead of dividing by zero.
  const float nx = pixel_rect.width > 0.0f ? (screen.x - pixel_rect.x) / pixel_rect.width * 2.0f - 1.0f : 0.0f;
  const float ny = pixel_rect.height > 0.0f ? (screen.y - pixel_rect.y) / pixel_rect.height * 2.0f - 1.0f : 0.0f;
  const Vec3 near_point = clip_to_world.multiply_point({nx, ny, -1.0f});
  const Vec3 far_point = clip_to_world.multiply_point({nx, ny, 1.0f});
  origin = near_point;
  direction = normalize(far_point - near_point);
}

// The ray direction has unit length, so t is a distance in world units. A ray almost parallel to
// the plane returns false, and out is written only on success.
bool ui_intersect_plane(const UiView& view, Vec2 screen, Vec3 plane_point, Vec3 plane_normal, Vec3& out) {
  Vec3 origin, dir;
  view.screen_ray(screen, origin, dir);
  const float denom = dot(dir, plane_normal);
  if (std::fabs(denom) < 1e-8f) return false;
  const float t = dot(plane_point - origin, plane_normal) / denom;
  // A screen canvas lies on the screen itself; a camera sees only what is in front of it.
  if (!view.overlay && t < 0.0f) return false;
  out = origin + dir * t;
  return true;
}

// ---------------------------------------------------------------- UiCanvas

namespace {
std::uint64_t g_canvas_serial = 0;

Vec2 screen_size() { return {static_cast<float>(app().screen_width()), static_cast<float>(app().screen_height())}; }
}  // namespace

void UiCanvas::describe(TypeBuilder<UiCanvas>& t) {
  t.field("render_mode", &UiCanvas::render_mode_);
  t.field("camera", &UiCanvas::camera_);
  t.field("plane_distance", &UiCanvas::plane_distance_);
  t.field("scale_mode", &UiCanvas::scale_mode_);
  t.field("reference_resolution", &UiCanvas::reference_resolution_);
  t.field("match_width_or_height", &UiCanvas::match_);
  t.field("scale_factor", &UiCanvas::scale_factor_);
  t.field("reference_pixels_per_unit", &UiCanvas::reference_pixels_per_unit_);
  t.field("sort_order", &UiCanvas::sort_order_);
  t.field("override_sorting", &UiCanvas::override_sorting_);
}

void UiCanvas::on_create() {
  if (!node().get_component<UiRect>()) node().add_component<UiRect>();
}

// The serial grows with each enabling, so a canvas that is switched off and on again ranks as
// newer than those enabled before it.
void UiCanvas::on_enable() {
  serial_ = ++g_canvas_serial;
  if (auto* r = node().get_component<UiRect>()) r->driver_ = this;
  ui_bump_layout_generation();
}

void UiCanvas::on_disable() {
  // Released only if this canvas is still the driver, so that another driver that took over the
  // rect keeps it.
  if (auto* r = node().get_component<UiRect>(); r && r->driver_ == this) r->driver_ = nullptr;
  ui_bump_layout_generation();
}

void UiCanvas::set_render_mode(UiRenderMode mode) {
  render_mode_ = mode;
  ui_bump_layout_generation();
}

void UiCanvas::set_plane_distance(float d) {
  plane_distance_ = d;
  ui_bump_layout_generation();
}

void UiCanvas::set_scale_mode(UiScaleMode mode) {
  scale_mode_ = mode;
  ui_bump_layout_generation();
}

void UiCanvas::set_reference_resolution(Vec2 r) {
  reference_resolution_ = r;
  ui_bump_layout_generation();
}

void UiCanvas::set_match_width_or_height(float m) {
  match_ = clamp01(m);
  ui_bump_layout_generation();
}

void UiCanvas::set_scale_factor(float f) {
  // drive() divides by the scale, so zero and negative factors become 1.
  scale_factor_ = f > 0.0f ? f : 1.0f;
  ui_bump_layout_generation();
}

// Blends the width and height ratios as powers of two, so doubling and halving weigh the same. A
// 1600x600 screen with an 800x600 reference has logs 1 and 0: match 0 gives 2, match 1 gives 1,
// and 0.5 gives about 1.41. Non-positive sizes have no usable logarithm and yield 1.
float UiCanvas::computed_scale() const {
  if (scale_mode_ == UiScaleMode::ConstantPixelSize) return scale_factor_;
  const Vec2 screen = screen_size();
  if (screen.x <= 0.0f || screen.y <= 0.0f || reference_resolution_.x <= 0.0f || reference_resolution_.y <= 0.0f) {
    return 1.0f;
  }
  const float log_w = std::log2(screen.x / reference_resolution_.x);
  const float log_h = std::log2(screen.y / reference_resolution_.y);
  return std::exp2(lerp(log_w, log_h, match_));
}

float UiCanvas::scale_factor() const {
  const UiCanvas* root = root_canvas();
  // Recurses one level at most, since the root has no enabled canvas above it.
  return root == this ? computed_scale() : root->scale_factor();
}

bool UiCanvas::is_root() const {
  for (const Node* n = node().parent_node(); n; n = n->parent_node()) {
    if (auto* c = n->get_component<UiCanvas>(); c && c->is_active_and_enabled()) return false;
  }
  return true;
}

UiCanvas* UiCanvas::root_canvas() { return const_cast<UiCanvas*>(std::as_const(*this).root_canvas()); }

// Walks all the way up and keeps the last match, so the outermost enabled canvas wins over nearer
// ones. With none above, the canvas is its own root, even when disabled itself.
const UiCanvas* UiCanvas::root_canvas() const {
  const UiCanvas* root = this;
  for (const Node* n = node().parent_node(); n; n = n->parent_node()) {
    if (auto* c = n->get_component<UiCanvas>(); c && c->is_active_and_enabled()) root = c;
  }
  return root;
}

int UiCanvas::effective_sort_order() const {
  if (override_sorting_) return sort_order_;
  return root_canvas()->sort_order_;
}

Vec2 UiCanvas::size() const {
  const UiRect* r = node().get_component<UiRect>();
  return r ? r->size() : Vec2::zero();
}

// A world canvas has no screen area of its own, so its pixel size is the rect size times the
// scale; the other modes report the camera's or the screen's pixels.
Vec2 UiCanvas::pixel_size() const {
  const UiCanvas* root = root_canvas();
  if (root != this) return root->pixel_size();
  if (render_mode_ == UiRenderMode::World) return size() * scale_factor();
  if (const Camera* c = view_camera()) return {c->pixel_rect().width, c->pixel_rect().height};
  return screen_size();
}

Camera* UiCanvas::camera() const { return camera_.get(); }

void UiCanvas::set_camera(Camera* camera) {
  camera_ = camera;
  ui_bump_layout_generation();
}

const Camera* UiCanvas::view_camera() const {
  if (render_mode_ == UiRenderMode::ScreenOverlay) return nullptr;
  // A camera on an inactive node counts as absent, which makes a screen canvas fall back to the
  // plain screen in view() and drive().
  if (const Camera* c = camera_.get(); c && c->node().active_in_hierarchy()) return c;
  // World canvases without their own camera see through the main one; screen canvases need theirs.
  return render_mode_ == UiRenderMode::World ? Camera::main() : nullptr;
}

UiView UiCanvas::view() const {
  const UiCanvas* root = root_canvas();
  if (root != this) return root->view();
  if (const Camera* c = view_camera()) return UiView::of_camera(*c);
  return UiView::screen(screen_size());
}

// Sizes the canvas in scaled units and lets the transform scale it back up. Without a camera, a
// 1600x1200 screen at scale 2 gives a size of 800x600, a transform scale of 2 and a position of
// (800, 600), the middle of the screen.
void UiCanvas::drive(UiRect& rect) {
  const float s = computed_scale();
  Transform& tr = transform();
  Vec3 want_pos;
  Quat want_rot;
  Vec3 want_scale{s, s, s};
  Vec2 size;
  if (const Camera* cam = view_camera()) {
    // In front of the camera, turned like it, scaled so the canvas fills its view at that distance.
    const Rect px = cam->pixel_rect();
    size = Vec2{px.width, px.height} / s;
    const float d = plane_distance_;
    // A perspective view is 2 * d * tan(fov / 2) high at distance d: 90 degrees at distance 10
    // gives 20 units, so a canvas 600 high gets k = 20 / 600. An orthographic height does not
    // depend on the distance.
    const float view_height = cam->orthographic() ? 2.0f * cam->orthographic_size()
                                                  : 2.0f * d * std::tan(cam->field_of_view() * 0.5f * kDeg2Rad);
    const float k = size.y > 0.0f ? view_height / size.y : 1.0f;
    const Transform& ct = cam->transform();
    want_pos = ct.position() + ct.forward() * d;
    want_rot = ct.rotation();
    want_scale = {k, k, k};
  } else {
    const Vec2 screen = screen_size();
    size = screen / s;
    want_pos = {screen.x * 0.5f, screen.y * 0.5f, 0.0f};
  }
  // Written only on a difference, so a canvas already in place leaves its transform untouched.
  if (!(tr.position() == want_pos)) tr.set_position(want_pos);
  if (!(tr.rotation() == want_rot)) tr.set_rotation(want_rot);
  if (!(tr.local_scale() == want_scale)) tr.set_local_scale(want_scale);
  // With both anchors at the same point the parent's size adds nothing, so size_delta_ is the full
  // size.
  rect.anchor_min_ = rect.anchor_max_ = Vec2::zero();
  rect.pivot_ = {0.5f, 0.5f};
  rect.size_delta_ = size;
  rect.anchored_position_ = {want_pos.x, want_pos.y};
  rect.driven_size_ = size;
}

}  // namespace engine
