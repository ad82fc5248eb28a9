#pragma once
// The screen of the home base.

#include <string_view>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/render/renderer.hpp"
#include "game/ui/ui_scene_base.hpp"

class Creature;

namespace Home {

class UIHomeScene : public GameUI::UISceneBase {
  ZEVO_COMPONENT(UIHomeScene, GameUI::UISceneBase)
  static void describe(engine::TypeBuilder<UIHomeScene>& t);

  // The home scene's screen, from its creation step to its disabling step.
  static inline engine::Handle<UIHomeScene> Instance;

  // The partner the family spawner placed in the home scene (none while the partner is wild).
  engine::Handle<Creature> PartnerCreature;
  // The player's animal and its skinned drawers, set by the player set-up.
  engine::Handle<Creature> PlayerCreature;
  std::vector<engine::Handle<engine::SkinnedMeshDrawer>> Rend;

  void on_create() override;
  void on_disable() override;

  // The home screen's level text and bars ("Level", "Health", "LevelExp", "Mana").
  void UpdateData(std::string_view dataName, float currentValue, float maxValue);

  std::string_view ShowPanelTrackId() const override { return "Click:ShowPanel:Home:"; }
  std::string_view RewardedAdsPlacement() const override { return "HomeGetCoins"; }
  std::string_view HidePanelAdsPlacement() const override { return "HideHomePanel"; }
};

}  // namespace Home
