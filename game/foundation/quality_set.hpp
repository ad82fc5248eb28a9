#pragma once
// The four graphics quality levels: shadows, frame-rate target, the water's shader level and
// reflection, the camera image effects of the main and the preview camera, and whether animals
// place their feet and turn their heads. The stored level is applied at start; the options screen
// applies a new one.

#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"

namespace engine {
class BloomEffect;
class AntiAliasingEffect;
class ColorCorrectionEffect;
}  // namespace engine
class Manager;
class VoskWater;

class QualitySet : public engine::Component {
  ZEVO_COMPONENT(QualitySet, engine::Component)
  static void describe(engine::TypeBuilder<QualitySet>& t);

  engine::Handle<VoskWater> WaterSet;
  int ReflectLayers = -1;  // bit per layer
  engine::Handle<engine::BloomEffect> BloomSet;
  engine::Handle<engine::AntiAliasingEffect> AntiSet;
  engine::Handle<engine::ColorCorrectionEffect> ColorSet;
  engine::Handle<engine::BloomEffect> BloomSet2;
  engine::Handle<engine::AntiAliasingEffect> AntiSet2;
  engine::Handle<engine::ColorCorrectionEffect> ColorSet2;
  engine::Handle<Manager> mainManager;

  void on_start() override;
  // Applies level 0..3; any other value changes nothing.
  void SetQuality(int value);
};
