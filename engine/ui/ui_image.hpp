#pragma once
// Images: a sprite (or a plain colour) drawn simple, sliced (borders kept, centre stretched) or
// filled (a part of it, growing horizontally, vertically or around a centre with the fill amount), and
// raw images: a whole texture, for instance a camera's render target.

#include <memory>

#include "engine/scene/asset_ref.hpp"
#include "engine/ui/ui_graphic.hpp"
#include "engine/ui/ui_layout.hpp"
#include "engine/ui/ui_sprite.hpp"

namespace engine {

enum class UiImageType { Simple = 0, Sliced = 1, Filled = 2 };
enum class UiFillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

// Fill origins per method: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial90 (around a
// corner) 0 bottom left, 1 top left, 2 top right, 3 bottom right; Radial180 (around the middle of an
// edge) 0 bottom, 1 left, 2 top, 3 right; Radial360 (around the centre, starting at the side named)
// 0 bottom, 1 right, 2 top, 3 left. Radial fills run clockwise on screen unless told otherwise.
class UiImage : public UiGraphic, public UiLayoutSource {
  ZEVO_COMPONENT(UiImage, UiGraphic)
  static void describe(TypeBuilder<UiImage>& t);

  // The sprite content set (may be empty: a plain rectangle in the colour).
  const UiSprite* sprite() const { return sprite_.get(); }
  std::shared_ptr<const UiSprite> sprite_ptr() const { return sprite_.asset; }
  void set_sprite(std::shared_ptr<const UiSprite> sprite);
  // Drawn instead of the sprite while set.
  const UiSprite* override_sprite() const { return override_sprite_.get(); }
  void set_override_sprite(std::shared_ptr<const UiSprite> sprite);
  // The override sprite when set, else the sprite.
  const UiSprite* active_sprite() const { return override_sprite_ ? override_sprite_.get() : sprite_.get(); }

  UiImageType image_type() const { return type_; }
  void set_image_type(UiImageType t);
  UiFillMethod fill_method() const { return fill_method_; }
  void set_fill_method(UiFillMethod m);
  int fill_origin() const { return fill_origin_; }
  void set_fill_origin(int origin);
  // 0..1; values outside are clamped.
  float fill_amount() const { return clamp01(fill_amount_); }
  void set_fill_amount(float amount);
  bool fill_clockwise() const { return fill_clockwise_; }
  void set_fill_clockwise(bool on);
  bool fill_center() const { return fill_center_; }
  void set_fill_center(bool on);
  bool preserve_aspect() const { return preserve_aspect_; }
  void set_preserve_aspect(bool on);

  // The sprite's size in canvas units (its pixels scaled by the canvas' reference pixels per unit).
  Vec2 native_size() const;
  // Sizes the rectangle to the native size (nothing without a sprite).
  void set_native_size();

  std::shared_ptr<const Texture> main_texture() const override;

  // Layout: the preferred size is the native size (sliced: its borders at least).
  float min_size(UiAxis axis) const override;
  float preferred_size(UiAxis axis) const override;
  float flexible_size(UiAxis) const override { return -1.0f; }

 protected:
  void populate_mesh(UiMesh& mesh) const override;

 private:
  float pixels_per_unit() const;
  void sliced_mesh(UiMesh& mesh, const UiSprite& s, const Rect& r, Rgba8 c) const;
  void filled_mesh(UiMesh& mesh, const Rect& r, const Rect& uv, Rgba8 c) const;

  AssetRef<UiSprite> sprite_;
  std::shared_ptr<const UiSprite> override_sprite_;
  UiImageType type_ = UiImageType::Simple;
  UiFillMethod fill_method_ = UiFillMethod::Radial360;
  int fill_origin_ = 0;
  float fill_amount_ = 1.0f;
  bool fill_clockwise_ = true;
  bool fill_center_ = true;
  bool preserve_aspect_ = false;
};

class UiRawImage : public UiGraphic {
  ZEVO_COMPONENT(UiRawImage, UiGraphic)
  static void describe(TypeBuilder<UiRawImage>& t);

  std::shared_ptr<const Texture> texture() const { return texture_; }
  void set_texture(std::shared_ptr<const Texture> texture);
  // The part of the texture shown, in texture coordinates (x, y, width, height); all of it by default.
  Vec4 uv_rect() const { return uv_rect_; }
  void set_uv_rect(Vec4 r);

  std::shared_ptr<const Texture> main_texture() const override { return texture_; }

 protected:
  void populate_mesh(UiMesh& mesh) const override;

 private:
  std::shared_ptr<const Texture> texture_;
  Vec4 uv_rect_{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace engine

ZEVO_ENUM(engine::UiImageType, {"Simple", 0}, {"Sliced", 1}, {"Filled", 2})
ZEVO_ENUM(engine::UiFillMethod, {"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4})
