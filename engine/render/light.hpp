#pragma once
// Lights: state the renderer reads (type, colour, intensity, range, spot angle, shadows, the sun's
// cookie; the window renderer's header says how). A light's direction is its node's forward.

#include <memory>

#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"

namespace engine {

class Texture;

enum class LightType { Directional, Point, Spot };
enum class ShadowKind { None, Hard, Soft };

class Light : public Component {
  ZEVO_COMPONENT(Light, Component)
  static void describe(TypeBuilder<Light>& t);

  Vec3 forward() const;

  LightType kind = LightType::Directional;
  Color color = Color::white();
  float intensity = 1.0f;
  float range = 10.0f;       // point and spot
  float spot_angle = 30.0f;   // degrees, full cone
  ShadowKind shadows = ShadowKind::None;
  float shadow_strength = 1.0f;
  int visible_layers = -1;
  // A texture projected by the light (caustics under water); null for none.
  std::shared_ptr<Texture> cookie;
  float cookie_size = 10.0f;  // world size of one cookie tile for directional lights
};

}  // namespace engine

ZEVO_ENUM(engine::LightType, {"Directional", 0}, {"Point", 1}, {"Spot", 2})
ZEVO_ENUM(engine::ShadowKind, {"None", 0}, {"Hard", 1}, {"Soft", 2})
