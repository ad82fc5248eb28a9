#pragma once
// A vertical vertex-colour gradient over a UI graphic: bottomColor at the mesh's lowest vertex,
// topColor at its highest. A colour tween on the same object drives the top colour and an alpha
// tween the alpha of both ends, so the gradient fades and tints with them. The gradient replaces the
// vertex colours: the graphic's own colour does not show through.

#include "engine/core/math.hpp"
#include "engine/ui/ui_graphic.hpp"

namespace GameUI {

class XGradient : public engine::UiMeshEffect {
  ZEVO_COMPONENT(XGradient, engine::UiMeshEffect)
  static void describe(engine::TypeBuilder<XGradient>& t);

  // Whole 8-bit steps: what a tween writes here is rounded to them.
  engine::Color topColor = engine::Color::white();
  engine::Color bottomColor = engine::Color::black();

  void modify_mesh(engine::UiMesh& mesh) override;
};

}  // namespace GameUI
