#pragma once
// Sprites: a rectangle of a texture, with the borders that stay unscaled when the sprite is drawn
// sliced. A data asset ({"type": "UiSprite", ...}) or made at run time over a texture.

#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/scene/type.hpp"

namespace engine {

class Texture;

struct UiSprite {
  ZEVO_RECORD(UiSprite)
  static void describe(TypeBuilder<UiSprite>& t);

  std::string name;
  // The texture's asset path and size in pixels; `texture_data` is the loaded texture when there is one.
  std::string texture;
  Vec2 texture_size{1.0f, 1.0f};
  std::shared_ptr<const Texture> texture_data;
  // The sprite's rectangle in the texture in pixels (x, y from the bottom left, width, height); a zero
  // size means the whole texture.
  Vec4 rect;
  // Left, bottom, right, top borders in pixels.
  Vec4 border;
  Vec2 pivot{0.5f, 0.5f};
  float pixels_per_unit = 100.0f;

  // The sprite's size in pixels.
  Vec2 size() const;
  // The rectangle in texture coordinates 0..1.
  Rect uv_rect() const;
  bool has_border() const { return border.x > 0.0f || border.y > 0.0f || border.z > 0.0f || border.w > 0.0f; }

  // A sprite over a whole texture of the given size.
  static std::shared_ptr<UiSprite> over_texture(std::shared_ptr<const Texture> texture, Vec2 texture_size,
                                                std::string name = {});
};

}  // namespace engine
