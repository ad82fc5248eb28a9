#pragma once
// Cameras: a view and a projection, the conversions between world, viewport and screen points, and
// rendering (every enabled camera each frame by depth, or by hand for cameras rendered on demand).
//
// Conventions: view space is left-handed with the camera looking along +Z (see core/math.hpp).
// Screen points are pixels from the bottom-left corner of the camera's pixel rectangle's target (the
// screen, or the target texture); viewport points run 0..1 over the camera's rectangle. The z of a
// screen or viewport point is the depth along the view direction in world units.

#include <cstdint>
#include <memory>

#include "engine/core/math.hpp"
#include "engine/render/geometry.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/component.hpp"

namespace engine {

enum class ClearKind { Skybox, SolidColor, DepthOnly, Nothing };

class Camera : public Component {
  ZEVO_COMPONENT(Camera, Component)
  static void describe(TypeBuilder<Camera>& t);

  // The first enabled camera tagged "MainCamera" in the running world, or null.
  static Camera* main();
  static constexpr const char* kMainCameraTag = "MainCamera";

  // --- projection ---
  float field_of_view() const { return fov; }  // vertical, degrees
  void set_field_of_view(float deg) { fov = deg; }
  // Width over height of the pixel rectangle unless set; reset_aspect() goes back to following it.
  float aspect() const;
  void set_aspect(float aspect) { aspect_ = aspect; }
  void reset_aspect() { aspect_ = 0.0f; }
  float near_clip() const { return near_clip_; }
  float far_clip() const { return far_clip_; }
  void set_near_clip(float d) { near_clip_ = d; }
  void set_far_clip(float d) { far_clip_ = d; }
  bool orthographic() const { return orthographic_; }
  void set_orthographic(bool on) { orthographic_ = on; }
  float orthographic_size() const { return orthographic_size_; }  // half the view height
  void set_orthographic_size(float s) { orthographic_size_ = s; }

  // The projection from the settings above, or the matrix set by hand.
  Mat4 projection_matrix() const;
  void set_projection_matrix(const Mat4& m);
  void reset_projection_matrix() { custom_projection_ = false; }
  bool has_custom_projection() const { return custom_projection_; }
  // The projection with its near plane replaced by `clip_plane` (camera space; points p with
  // dot(plane.xyz, p) + plane.w >= 0 are kept). Reflection cameras clip at the mirror this way.
  Mat4 calculate_oblique_matrix(Vec4 clip_plane) const;

  // --- view ---
  // World to camera space from the transform (scale ignored), or the matrix set by hand.
  Mat4 world_to_camera_matrix() const;
  void set_world_to_camera_matrix(const Mat4& m);
  void reset_world_to_camera_matrix() { custom_view_ = false; }
  bool has_custom_view() const { return custom_view_; }
  Mat4 camera_to_world_matrix() const { return inverse(world_to_camera_matrix()); }
  Mat4 world_to_clip_matrix() const { return projection_matrix() * world_to_camera_matrix(); }
  Frustum frustum() const { return Frustum::from_matrix(world_to_clip_matrix()); }
  // Flips the front-face winding (mirror views built with a reflection matrix need it).
  bool invert_culling = false;

  // --- target ---
  ClearKind clear_kind() const { return clear; }
  void set_clear_flags(ClearKind f) { clear = f; }
  Color background() const { return background_; }
  void set_background(Color c) { background_ = c; }
  int visible_layers() const { return visible_layers_; }  // bit per layer
  void set_culling_mask(int mask) { visible_layers_ = mask; }
  bool sees_layer(int layer) const { return layer >= 0 && layer < 32 && ((static_cast<unsigned>(visible_layers_) >> layer) & 1u); }
  float depth() const { return depth_; }  // lower renders first
  void set_depth(float d) { depth_ = d; }
  enum DepthTextureBits : int { kDepthTextureNone = 0, kDepthTexture = 1, kDepthNormals = 2, kMotionVectors = 4 };
  int depth_texture_mode = kDepthTextureNone;
  const std::shared_ptr<RenderTarget>& target_texture() const { return target_; }
  void set_target_texture(std::shared_ptr<RenderTarget> t) { target_ = std::move(t); }
  // Normalised rectangle of the target this camera draws to.
  Rect viewport_rect() const { return viewport_; }
  void set_viewport_rect(Rect r) { viewport_ = r; }
  Rect pixel_rect() const;
  int pixel_width() const;
  int pixel_height() const;
  // Size of what the camera draws to: the target texture, else the screen.
  Vec2 target_size() const;

  // Cameras rendered on demand are skipped by the frame's render pass; render() draws them.
  bool render_on_demand() const { return render_on_demand_; }
  void set_render_on_demand(bool on) { render_on_demand_ = on; }
  // Renders now (also when disabled): culls the renderers, marks what it sees visible and draws into
  // the target texture (or the screen).
  void render();
  // The last render of this camera (-1 frame when it never rendered).
  const RenderRecord& last_render() const { return last_render_; }

  // --- conversions ---
  Vec3 world_to_viewport_point(Vec3 p) const;
  Vec3 world_to_screen_point(Vec3 p) const;
  Vec3 viewport_to_world_point(Vec3 v) const;
  Vec3 screen_to_world_point(Vec3 s) const;
  Vec3 screen_to_viewport_point(Vec3 s) const;
  Vec3 viewport_to_screen_point(Vec3 v) const;
  // From the near plane through the point; the direction is unit length.
  Ray viewport_point_to_ray(Vec2 v) const;
  Ray screen_point_to_ray(Vec2 s) const;

  void on_enable() override;
  void on_disable() override;

  // Content fields.
  float fov = 60.0f;
  float near_clip_ = 0.3f;
  float far_clip_ = 1000.0f;
  bool orthographic_ = false;
  float orthographic_size_ = 5.0f;
  ClearKind clear = ClearKind::Skybox;
  Color background_{0.19f, 0.3f, 0.47f, 0.0f};
  int visible_layers_ = -1;
  float depth_ = 0.0f;
  bool render_on_demand_ = false;

 private:
  friend class RenderSystem;
  float aspect_ = 0.0f;  // 0: follow the pixel rectangle
  bool custom_projection_ = false;
  bool custom_view_ = false;
  Mat4 projection_;
  Mat4 view_;
  Rect viewport_{0.0f, 0.0f, 1.0f, 1.0f};
  std::shared_ptr<RenderTarget> target_;
  RenderRecord last_render_;
  int registry_index_ = -1;
};

// The lens-flare pass of a camera: flares draw while it is enabled.
class LensFlarePass : public Component {
  ZEVO_COMPONENT(LensFlarePass, Component)
};

}  // namespace engine

ZEVO_ENUM(engine::ClearKind, {"Skybox", 0}, {"SolidColor", 1}, {"DepthOnly", 2}, {"Nothing", 3})
