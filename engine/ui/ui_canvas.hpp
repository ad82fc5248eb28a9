#pragma once
// Canvases: the roots of UI trees. A root canvas sizes and places its node so that its children lay
// out in canvas units:
// - ScreenOverlay: the canvas' world space is the screen in pixels (origin bottom left, z 0), scaled
//   by the scale factor.
// - ScreenCamera: the canvas stands `plane_distance` in front of its camera, turned like it, filling
//   its view; without a camera it behaves as an overlay.
// - World: an ordinary rectangle in the world; its camera (when set) turns screen points into rays.
// With ScaleWithScreenSize the scale factor follows the screen against a reference resolution
// (1280 x 720 by default, matched on the height by default), so a canvas is 720 units high whatever
// the device.

#include <cstdint>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine {

class UiRect;
class Camera;

enum class UiRenderMode { ScreenOverlay = 0, ScreenCamera = 1, World = 2 };
enum class UiScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

// How a canvas' world space meets the screen: either the screen itself (overlay) or a camera's
// projection, given as matrices so both directions are exact inverses.
struct UiView {
  bool overlay = true;
  // The camera's pixel rectangle on the screen (the whole screen for an overlay).
  Rect pixel_rect{0.0f, 0.0f, 1280.0f, 720.0f};
  Mat4 world_to_clip = Mat4::identity();
  Mat4 clip_to_world = Mat4::identity();

  static UiView screen(Vec2 screen_size);
  // A view through a projection (GL clip space, see Mat4) onto a pixel rectangle.
  static UiView projection(const Mat4& world_to_clip, Rect pixel_rect);
  static UiView of_camera(const Camera& camera);

  Vec2 world_to_screen(Vec3 world) const;
  // The ray through a screen point: for an overlay it runs along +Z through (x, y, 0).
  void screen_ray(Vec2 screen, Vec3& origin, Vec3& direction) const;
};

// Where the ray through `screen` meets the plane of `plane_point`/`plane_normal`; false when it runs
// parallel to the plane.
bool ui_intersect_plane(const UiView& view, Vec2 screen, Vec3 plane_point, Vec3 plane_normal, Vec3& out);

class UiCanvas : public Component {
  ZEVO_COMPONENT(UiCanvas, Component)
  static void describe(TypeBuilder<UiCanvas>& t);

  UiRenderMode render_mode() const { return render_mode_; }
  void set_render_mode(UiRenderMode mode);
  // The camera of ScreenCamera and World canvases.
  Camera* camera() const;
  void set_camera(Camera* camera);
  float plane_distance() const { return plane_distance_; }
  void set_plane_distance(float d);

  UiScaleMode scale_mode() const { return scale_mode_; }
  void set_scale_mode(UiScaleMode mode);
  Vec2 reference_resolution() const { return reference_resolution_; }
  void set_reference_resolution(Vec2 r);
  // 0 matches the width, 1 the height, values between blend logarithmically.
  float match_width_or_height() const { return match_; }
  void set_match_width_or_height(float m);
  // The scale factor in effect (canvas units to pixels); for ConstantPixelSize the one set here.
  float scale_factor() const;
  void set_scale_factor(float f);
  float reference_pixels_per_unit() const { return reference_pixels_per_unit_; }

  int sort_order() const { return sort_order_; }
  void set_sort_order(int order) { sort_order_ = order; }
  // A nested canvas sorts on its own only with override_sorting.
  bool override_sorting() const { return override_sorting_; }
  void set_override_sorting(bool on) { override_sorting_ = on; }
  // The sort order that decides between canvases: the own one for roots and overriding canvases,
  // the root's otherwise.
  int effective_sort_order() const;

  bool is_root() const;
  UiCanvas* root_canvas();
  const UiCanvas* root_canvas() const;
  // The canvas size in canvas units (screen pixels / scale factor for screen canvases).
  Vec2 size() const;
  // The mapping of the root canvas' world space onto the screen.
  UiView view() const;
  // The camera this canvas is seen through (its own, or the main one for a world canvas without
  // one), or null when it is drawn on the screen itself.
  const Camera* view_camera() const;
  // Screen pixels spanned by the canvas (the screen for screen canvases).
  Vec2 pixel_size() const;

  // Registration order among live canvases; the later one of two equal sorts lies on top.
  std::uint64_t serial() const { return serial_; }

  void on_create() override;
  void on_enable() override;
  void on_disable() override;

 private:
  friend class UiRect;
  friend class UiEvents;
  // Places and sizes a root canvas' node from the screen and the camera. Called by its UiRect.
  void drive(UiRect& rect);
  float computed_scale() const;

  UiRenderMode render_mode_ = UiRenderMode::ScreenOverlay;
  Handle<Camera> camera_;
  float plane_distance_ = 100.0f;
  UiScaleMode scale_mode_ = UiScaleMode::ConstantPixelSize;
  Vec2 reference_resolution_{1280.0f, 720.0f};
  float match_ = 1.0f;
  float scale_factor_ = 1.0f;
  float reference_pixels_per_unit_ = 100.0f;
  int sort_order_ = 0;
  bool override_sorting_ = false;
  std::uint64_t serial_ = 0;
};

}  // namespace engine

ZEVO_ENUM(engine::UiRenderMode, {"ScreenOverlay", 0}, {"ScreenCamera", 1}, {"World", 2})
ZEVO_ENUM(engine::UiScaleMode, {"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1})
