#pragma once
// Shifts one container down by the banner strip's height in interface units, so banner-adapting
// layouts keep clear of an ad banner (one pixel: no banner is ever shown).

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"

namespace engine {
class UiRect;
}

class UIPositionBanner : public engine::Component {
  ZEVO_COMPONENT(UIPositionBanner, engine::Component)
  static void describe(engine::TypeBuilder<UIPositionBanner>& t);

  engine::Handle<engine::UiRect> ContainerUGUI;
  engine::Vec3 Offset;
  bool IsBannerAdapt = false;
  float UIHeight = 720.0f;
  float BannerHeight = 0.0f;
  engine::Vec2 SetVec;

  void on_start() override;
  void ForceUpdate();
  void UpdateBannerHeight();
  void SetUGUI();
};
