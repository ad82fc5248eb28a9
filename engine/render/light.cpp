#include "engine/render/light.hpp"

#include "engine/scene/node.hpp"

namespace engine {

void Light::describe(TypeBuilder<Light>& t) {
  t.field("Type", &Light::Type)
      .field("Color", &Light::LightColor)
      .field("Intensity", &Light::Intensity)
      .field("Range", &Light::Range)
      .field("SpotAngle", &Light::SpotAngle)
      .field("Shadows", &Light::Shadows)
      .field("ShadowStrength", &Light::ShadowStrength)
      .field("CullingMask", &Light::CullingMask)
      .field("CookieSize", &Light::cookie_size);
}

Vec3 Light::forward() const { return transform().forward(); }

}  // namespace engine
