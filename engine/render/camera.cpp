/*
 * Derives a camera's matrices from its settings and uses them to convert points between world,
 * viewport and screen. Nothing is cached: each call recomputes the pixel rectangle, aspect,
 * projection and view, so a change to a setting or the transform shows at once. Matrices set by
 * hand take precedence, and the conversions follow them too. Going back from the screen inverts
 * the projection and works on the line between the near and far planes.
 */
#include "engine/render/camera.hpp"

#include <cmath>

#include "engine/render/render_system.hpp"
#include "engine/render/screen.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace engine {

void Camera::describe(TypeBuilder<Camera>& t) {
  t.field("fov", &Camera::fov)
      .field("near_clip", &Camera::near_clip_)
      .field("far_clip", &Camera::far_clip_)
      .field("orthographic", &Camera::orthographic_)
      .field("orthographic_size", &Camera::orthographic_size_)
      .field("clear", &Camera::clear)
      .field("background", &Camera::background_)
      .field("visible_layers", &Camera::visible_layers_)
      .field("depth", &Camera::depth_)
      .field("render_on_demand", &Camera::render_on_demand_);
}

Camera* Camera::main() {
  World* w = World::current();
  if (!w) return nullptr;
  RenderSystem* rs = w->system<RenderSystem>();
  return rs ? rs->main_camera() : nullptr;
}

void Camera::on_enable() { RenderSystem::of(world()).add(this); }

// Looks the render system up and does nothing if the world has none.
void Camera::on_disable() {
  if (RenderSystem* rs = world().system<RenderSystem>()) rs->remove(this);
}

Vec2 Camera::target_size() const {
  if (target_) return {static_cast<float>(target_->width()), static_cast<float>(target_->height())};
  return Screen::size();
}

// Clamps the edges, not the size, so the part outside the target is cut off: x from -0.5 to 0.5 on
// an 800 pixel wide target gives 0 to 400.
Rect Camera::pixel_rect() const {
  const Vec2 size = target_size();
  const float x0 = clamp01(viewport_.xmin()), x1 = clamp01(viewport_.xmax());
  const float y0 = clamp01(viewport_.ymin()), y1 = clamp01(viewport_.ymax());
  return Rect::from_min_max(x0 * size.x, y0 * size.y, x1 * size.x, y1 * size.y);
}

int Camera::pixel_width() const { return round_to_int(pixel_rect().width); }
int Camera::pixel_height() const { return round_to_int(pixel_rect().height); }

float Camera::aspect() const {
  if (aspect_ > 0.0f) return aspect_;
  const Rect r = pixel_rect();
  // An empty rectangle gives 1 rather than a division by zero.
  return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Mat4 Camera::projection_matrix() const {
  if (custom_projection_) return projection_;
  if (orthographic_) {
    // Half extents: size 5 at aspect 1.6 gives w = 8, a view 16 wide and 10 high.
    const float h = orthographic_size_, w = orthographic_size_ * aspect();
    return Mat4::ortho(-w, w, -h, h, near_clip_, far_clip_);
  }
  return Mat4::perspective(fov, aspect(), near_clip_, far_clip_);
}

void Camera::set_projection_matrix(const Mat4& m) {
  projection_ = m;
  custom_projection_ = true;
}

Mat4 Camera::calculate_oblique_matrix(Vec4 plane) const {
  // The near plane becomes the clip plane: the third row is rebuilt so that clip z + clip w is the
  // plane's value, which keeps the far corner opposite the plane where it was (best depth use).
  Mat4 p = projection_matrix();
  Mat4 inv;
  if (!try_inverse(p, inv)) return p;
  // The view-space far corner on the side the plane faces; the projection maps it back to clip z =
  // 1, w = 1.
  const Vec4 corner = inv * Vec4{sign(plane.x), sign(plane.y), 1.0f, 1.0f};
  const float d = dot(plane, corner);
  // The plane passes through that corner, so no scale exists and the ordinary projection is
  // returned.
  if (d == 0.0f) return p;
  // Scaled so the corner's plane value is 2: with clip w = 1 its clip z stays 1, on the far plane.
  // Points on the clip plane get z = -w, the near plane.
  const Vec4 c = plane * (2.0f / d);
  const Vec4 row3 = p.row(3);
  p.at(2, 0) = c.x - row3.x;
  p.at(2, 1) = c.y - row3.y;
  p.at(2, 2) = c.z - row3.z;
  p.at(2, 3) = c.w - row3.w;
  return p;
}

Mat4 Camera::world_to_camera_matrix() const {
  if (custom_view_) return view_;
  const Transform& t = transform();
  // The inverse of rotate-then-translate, hence the reversed order. An unrotated camera at (0, 0,
  // -10) sees the world origin at view z = 10.
  return Mat4::rotation(inverse(t.rotation())) * Mat4::translation(-t.position());
}

void Camera::set_world_to_camera_matrix(const Mat4& m) {
  view_ = m;
  custom_view_ = true;
}

void Camera::render() { RenderSystem::of(world()).render_camera(*this); }

// --- conversions ---

Vec3 Camera::world_to_viewport_point(Vec3 p) const {
  const Vec3 view = world_to_camera_matrix().multiply_point3x4(p);
  const Vec4 clip = projection_matrix() * Vec4::point(view);
  // No divide is possible here, so the centre of the view stands in. The returned z is view depth,
  // not clip depth, and is negative behind the camera.
  if (clip.w == 0.0f) return {0.5f, 0.5f, view.z};
  return {(clip.x / clip.w + 1.0f) * 0.5f, (clip.y / clip.w + 1.0f) * 0.5f, view.z};
}

Vec3 Camera::viewport_to_screen_point(Vec3 v) const {
  const Rect r = pixel_rect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vec3 Camera::screen_to_viewport_point(Vec3 s) const {
  const Rect r = pixel_rect();
  // A rectangle with no width or height gives 0 on that axis.
  return {r.width != 0.0f ? (s.x - r.x) / r.width : 0.0f, r.height != 0.0f ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vec3 Camera::world_to_screen_point(Vec3 p) const { return viewport_to_screen_point(world_to_viewport_point(p)); }

namespace {

// The view-space points where the line through a viewport point meets the near and far planes.
bool view_line(const Mat4& projection, Vec2 v, Vec3& near_point, Vec3& far_point) {
  Mat4 inv;
  if (!try_inverse(projection, inv)) return false;
  // Maps 0..1 to the clip range -1..1, so 0.75 becomes 0.5.
  const float x = v.x * 2.0f - 1.0f, y = v.y * 2.0f - 1.0f;
  near_point = inv.multiply_point({x, y, -1.0f});
  far_point = inv.multiply_point({x, y, 1.0f});
  return true;
}

}  // namespace

Vec3 Camera::viewport_to_world_point(Vec3 v) const {
  Vec3 n, f;
  const Mat4 to_world = camera_to_world_matrix();
  // With a projection that cannot be inverted, the camera's own position is returned.
  if (!view_line(projection_matrix(), {v.x, v.y}, n, f)) return to_world.multiply_point3x4(Vec3::zero());
  const float dz = f.z - n.z;
  // Finds where the line reaches view depth v.z. With planes at 0.3 and 1000, depth 10 gives t =
  // 9.7 / 999.7, about 0.0097. The depths come from the inverted matrix, so hand-set projections
  // work too, and t is not clamped, so depths outside the planes extrapolate.
  const float t = dz != 0.0f ? (v.z - n.z) / dz : 0.0f;
  return to_world.multiply_point3x4(lerp_unclamped(n, f, t));
}

Vec3 Camera::screen_to_world_point(Vec3 s) const { return viewport_to_world_point(screen_to_viewport_point(s)); }

Ray Camera::viewport_point_to_ray(Vec2 v) const {
  Vec3 n, f;
  const Mat4 to_world = camera_to_world_matrix();
  if (!view_line(projection_matrix(), v, n, f)) {
    // Falls back to a ray from the camera's position along its forward axis.
    return {to_world.multiply_point3x4(Vec3::zero()), normalize(to_world.multiply_vector(Vec3::forward()))};
  }
  const Vec3 a = to_world.multiply_point3x4(n), b = to_world.multiply_point3x4(f);
  return {a, normalize(b - a)};
}

Ray Camera::screen_point_to_ray(Vec2 s) const {
  // The depth is irrelevant for a ray, so 0 is passed and the resulting z dropped.
  const Vec3 v = screen_to_viewport_point({s.x, s.y, 0.0f});
  return viewport_point_to_ray({v.x, v.y});
}

}  // namespace engine
