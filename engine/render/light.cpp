/*
 * Registers a light's fields under the names used for its described data and takes its direction
 * from the node's transform; of the cookie, only the size is registered, not the texture.
 */
#include "engine/render/light.hpp"

#include "engine/scene/node.hpp"

namespace engine {

void Light::describe(TypeBuilder<Light>& t) {
  t.field("kind", &Light::kind)
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("range", &Light::range)
      .field("spot_angle", &Light::spot_angle)
      .field("shadows", &Light::shadows)
      .field("shadow_strength", &Light::shadow_strength)
      .field("visible_layers", &Light::visible_layers)
      .field("cookie_size", &Light::cookie_size);
}

Vec3 Light::forward() const { return transform().forward(); }

}  // namespace engine
