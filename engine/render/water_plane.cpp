#include "engine/render/water_plane.hpp"

namespace engine {

void WaterPlane::describe(TypeBuilder<WaterPlane>& t) {
  t.field("size", &WaterPlane::size).field("water_color", &WaterPlane::water_color);
}

Color WaterPlane::surface_color() const {
  const Material* m = drawn_material(0);
  if (m && m->has_color(Material::main_color_name())) return m->color();
  return water_color;
}

Bounds WaterPlane::local_bounds() const {
  // A little thickness keeps the box from being flat, which some frustum tests treat as empty.
  return {Vec3::zero(), {size.x * 0.5f, 0.05f, size.y * 0.5f}};
}

void register_water_plane_type() { (void)type_of<WaterPlane>(); }

}  // namespace engine
