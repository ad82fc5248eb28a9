/*
 * Sets a light's intensity each frame from its distance to the main camera. The light is looked up
 * once at creation, and a frame without light or camera changes nothing.
 */
#include "game/foundation/fade_in_pixel_lights.hpp"

#include "engine/render/camera.hpp"
#include "engine/scene/node.hpp"

void FadeInPixelLights::describe(engine::TypeBuilder<FadeInPixelLights>& t) {
  t.field("MaxDistance", &FadeInPixelLights::MaxDistance);
  t.field("Fadelength", &FadeInPixelLights::Fadelength);
  t.field("Intensity", &FadeInPixelLights::Intensity);
}

void FadeInPixelLights::on_create() { light_ = node().get_component<engine::Light>(); }

void FadeInPixelLights::on_frame() {
  engine::Light* light = light_.get();
  const engine::Camera* camera = engine::Camera::main();
  if (!light || !camera) return;
  distance = engine::distance(light->transform().position(), camera->transform().position());
  // A zero fade length is a hard cut at MaxDistance.
  factor = Fadelength > 0.0f ? engine::clamp01((MaxDistance - distance) / Fadelength)
                             : (distance < MaxDistance ? 1.0f : 0.0f);
  light->intensity = factor * Intensity;
}
