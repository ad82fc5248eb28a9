/*
 * Finds the lighting settings of a world and keeps one process-wide set of quality values.
 * Lighting lives in each world's RenderSystem, with a static stand-by while no world is current.
 * Quality levels are templates: choosing one copies its values over the public fields, undoing
 * earlier edits to them.
 */
#include "engine/render/scene_lighting.hpp"

#include "engine/platform/application.hpp"
#include "engine/render/render_system.hpp"
#include "engine/scene/world.hpp"

namespace engine {

SceneLighting& SceneLighting::current() {
  if (World* w = World::current()) return RenderSystem::of(*w).settings();
  // Writes made here stay in this object and are not carried into a world that becomes current
  // later.
  static SceneLighting no_world;
  return no_world;
}

SceneLighting& SceneLighting::of(World& world) { return RenderSystem::of(world).settings(); }

namespace {

std::vector<QualityLevel> default_levels() {
  return {
      {"Very Low", ShadowQuality::Disable, 15.0f, 0, 0, 1, 0.3f},
      {"Low", ShadowQuality::Disable, 20.0f, 0, 0, 0, 0.4f},
      {"Medium", ShadowQuality::HardOnly, 20.0f, 1, 0, 0, 0.7f},
      {"High", ShadowQuality::All, 40.0f, 2, 2, 0, 1.0f},
      {"Very High", ShadowQuality::All, 70.0f, 3, 4, 0, 1.5f},
      {"Ultra", ShadowQuality::All, 150.0f, 4, 4, 0, 2.0f},
  };
}

}  // namespace

GraphicsQuality::GraphicsQuality() { reset(); }

GraphicsQuality& GraphicsQuality::instance() {
  static GraphicsQuality q;
  return q;
}

void GraphicsQuality::set_levels(std::vector<QualityLevel> levels) {
  levels_ = std::move(levels);
  if (levels_.empty()) levels_ = default_levels();
  // Applies the kept index to the new list, clamped: level 5 with two levels becomes level 1.
  set_level(level_);
}

void GraphicsQuality::set_level(int index) {
  // The clamp needs a non-empty list, which set_levels() and reset() ensure before calling.
  level_ = clamp(index, 0, static_cast<int>(levels_.size()) - 1);
  const QualityLevel& l = levels_[static_cast<std::size_t>(level_)];
  shadows = l.shadows;
  shadow_distance = l.shadow_distance;
  pixel_light_count = l.pixel_light_count;
  anti_aliasing = l.anti_aliasing;
  texture_quality = l.texture_quality;
  lod_bias = l.lod_bias;
}

std::vector<std::string> GraphicsQuality::names() const {
  std::vector<std::string> out;
  for (const auto& l : levels_) out.push_back(l.name);
  return out;
}

int GraphicsQuality::target_frame_rate() { return app().target_frame_rate(); }
void GraphicsQuality::set_target_frame_rate(int fps) { app().set_target_frame_rate(fps); }

void GraphicsQuality::reset() {
  levels_ = default_levels();
  // No level holds this value, so it is restored separately.
  vsync_count = 1;
  set_level(3);
}

}  // namespace engine
