#include "game/ui/tween/x_gradient.hpp"

#include <cstdint>

#include "engine/scene/node.hpp"
#include "game/ui/tween/x_tween_kinds.hpp"

namespace GameUI {

namespace {

std::uint8_t Mix(std::uint8_t bottom, std::uint8_t top, float t) {
  const float c = static_cast<float>(bottom) + (static_cast<float>(top) - static_cast<float>(bottom)) * t;
  return static_cast<std::uint8_t>(c);  // truncated
}

}  // namespace

void XGradient::describe(engine::TypeBuilder<XGradient>& t) {
  t.field("topColor", &XGradient::topColor);
  t.field("bottomColor", &XGradient::bottomColor);
}

void XGradient::modify_mesh(engine::UiMesh& mesh) {
  // The tweens' values are taken even while the effect is off, so it shows them once it is on.
  if (const auto* colour = get_component<XTweenColor>()) topColor = engine::to_color(engine::to_color32(colour->value));
  if (const auto* alpha = get_component<XTweenAlpha>()) {
    const float a = static_cast<float>(engine::to_color32({0.0f, 0.0f, 0.0f, alpha->value}).a) / 255.0f;
    topColor.a = a;
    bottomColor.a = a;
  }
  if (!is_active_and_enabled()) return;

  float lowest = 0.0f;
  float highest = 0.0f;
  mesh.y_range(lowest, highest);
  const float height = highest - lowest;
  const engine::Rgba8 top = engine::to_color32(topColor);
  const engine::Rgba8 bottom = engine::to_color32(bottomColor);
  for (engine::UiVertex& v : mesh.vertices) {
    // A flat mesh has no top: it takes the bottom colour throughout.
    const float t = height > 0.0f ? engine::clamp01((v.position.y - lowest) / height) : 0.0f;
    v.color = {Mix(bottom.r, top.r, t), Mix(bottom.g, top.g, t), Mix(bottom.b, top.b, t), Mix(bottom.a, top.a, t)};
  }
}

}  // namespace GameUI
