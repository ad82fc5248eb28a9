#pragma once
// Hides an image (the controls hint) when the scene starts.

#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

class HideImage : public engine::Component {
  ZEVO_COMPONENT(HideImage, engine::Component)
  static void describe(engine::TypeBuilder<HideImage>& t);

  engine::Handle<engine::Node> controlsImage;

  void on_start() override;
};
