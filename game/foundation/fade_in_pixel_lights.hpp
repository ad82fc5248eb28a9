#pragma once
// A light that fades out with its distance to the main camera: full up to MaxDistance - Fadelength,
// dark from MaxDistance on.

#include "engine/core/handle.hpp"
#include "engine/render/light.hpp"
#include "engine/scene/component.hpp"

class FadeInPixelLights : public engine::Component {
  ZEVO_COMPONENT(FadeInPixelLights, engine::Component)
  static void describe(engine::TypeBuilder<FadeInPixelLights>& t);

  float MaxDistance = 70.0f;
  float Fadelength = 10.0f;
  float Intensity = 1.0f;
  float distance = 0.0f;
  float factor = 1.0f;

  void on_create() override;
  void on_frame() override;

 private:
  engine::Handle<engine::Light> light_;
};
