/*
 * Gathers the enabled effects of a camera's node and runs them as a chain that alternates between
 * two images, so a chain of any length needs no third.
 */
#include "engine/render/image_effect.hpp"

#include "engine/render/camera.hpp"
#include "engine/scene/node.hpp"

namespace engine {

void ImageEffect::render_image(ImageEffectPass& pass, EffectImage source, EffectImage destination) {
  pass.copy(source, destination);
}

void image_effects(const Camera& camera, std::vector<ImageEffect*>& out) {
  out.clear();
  if (!camera.node().active_in_hierarchy()) return;
  for (const auto& c : camera.node().components()) {
    if (auto* e = dynamic_cast<ImageEffect*>(c.get()); e && e->enabled()) out.push_back(e);
  }
}

std::vector<ImageEffect*> image_effects(const Camera& camera) {
  std::vector<ImageEffect*> out;
  image_effects(camera, out);
  return out;
}

EffectImage run_image_effects(std::span<ImageEffect* const> effects, ImageEffectPass& pass) {
  EffectImage source = 0;
  for (ImageEffect* e : effects) {
    // Three effects write 1, 0, 1 and the result is 1; with no effects the input, image 0, is
    // returned.
    const EffectImage destination = source == 0 ? 1 : 0;
    e->render_image(pass, source, destination);
    source = destination;
  }
  return source;
}

}  // namespace engine
