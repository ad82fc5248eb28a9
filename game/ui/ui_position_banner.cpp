/*
 * Places one UI container, offset from its authored position by the banner height converted from
 * screen pixels to interface units. The height is computed first and the position second, because
 * the position reads the stored result.
 */
#include "game/ui/ui_position_banner.hpp"

#include "engine/platform/application.hpp"
#include "engine/ui/ui_rect.hpp"
#include "game/foundation/player_prefs_key.hpp"

void UIPositionBanner::describe(engine::TypeBuilder<UIPositionBanner>& t) {
  t.field("ContainerUGUI", &UIPositionBanner::ContainerUGUI);
  t.field("Offset", &UIPositionBanner::Offset);
  t.field("IsBannerAdapt", &UIPositionBanner::IsBannerAdapt);
  t.field("UIHeight", &UIPositionBanner::UIHeight);
}

void UIPositionBanner::on_start() { ForceUpdate(); }

void UIPositionBanner::ForceUpdate() {
  UpdateBannerHeight();
  SetUGUI();
}

void UIPositionBanner::UpdateBannerHeight() {
  const int screen_height = engine::app().screen_height();
  // A 100-pixel banner on a 1440-pixel-high screen with UIHeight 720 gives 50 units. A height of 0
  // would divide by zero, so it yields no shift.
  BannerHeight = screen_height > 0 ? PlayerPrefsKey::PixelBannerHeight * UIHeight / static_cast<float>(screen_height)
                                   : 0.0f;
}

void UIPositionBanner::SetUGUI() {
  engine::UiRect* container = ContainerUGUI.get();
  if (!container) return;
  SetVec = {Offset.x, IsBannerAdapt ? Offset.y - BannerHeight : Offset.y};
  container->set_anchored_position(SetVec);
}
