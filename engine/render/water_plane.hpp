#pragma once
// Water surfaces: a translucent horizontal rectangle placed by content, centred on its node and lying
// in the node's local XZ plane (so the node's height is the water level). The window renderer draws
// it after the opaque geometry; headless runs only use its bounds for visibility.
//
// Content: {"type": "WaterPlane", "Size": [400, 400], "water_color": [0.1, 0.35, 0.45, 0.6]}. A
// material in slot 0 takes over the colour through its "_Color" (alpha included).

#include "engine/core/math.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

class WaterPlane : public Renderer {
  ZEVO_COMPONENT(WaterPlane, Renderer)
  static void describe(TypeBuilder<WaterPlane>& t);

  // The colour drawn: the material's main colour when a material is set, else water_color.
  Color surface_color() const;
  Bounds local_bounds() const override;

  Vec2 size{100.0f, 100.0f};  // extent along local x and z
  Color water_color{0.12f, 0.36f, 0.46f, 0.62f};
};

void register_water_plane_type();

}  // namespace engine
