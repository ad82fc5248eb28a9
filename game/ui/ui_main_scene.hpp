#pragma once
// The screen of every game scene: the heads-up display that the simulation feeds.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_sprite.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/ui/ui_scene_base.hpp"

class Creature;

class UIMainScene : public GameUI::UISceneBase {
  ZEVO_COMPONENT(UIMainScene, GameUI::UISceneBase)
  static void describe(engine::TypeBuilder<UIMainScene>& t);

  // This game scene's screen, from its creation step to its disabling step.
  static inline engine::Handle<UIMainScene> Instance;

  // The game scene's video coins scale by this.
  static constexpr float kGameRewardMultiplier = 1.5f;

  // The key of each panel that DelayHide has just closed.
  engine::Event<const std::string&> OnPanelHide;

  // The player's animal, stored by the player set-up.
  engine::Handle<Creature> PlayerCreature;
  // The heads-up bars (filled images) and the level text.
  engine::Handle<engine::UiImage> PlayerHealth;
  engine::Handle<engine::UiImage> PlayerLevelExp;
  engine::Handle<engine::UiImage> PlayerMana;
  engine::Handle<engine::UiText> TextLevel;
  // The drink and eat buttons, shown while the player's animal can drink or eat.
  engine::Handle<engine::Node> WaterButton;
  engine::Handle<engine::Node> FoodButton;
  // The player's flying animal glides.
  bool isGliding = false;
  // The glide button's image and its two sprites: [0] not gliding, [1] gliding.
  engine::Handle<engine::UiImage> GlideImage;
  std::vector<engine::AssetRef<engine::UiSprite>> GlideSprites;

  void on_create() override;
  void on_start() override;
  void on_disable() override;
  void on_destroy() override;

  // "Level" shows currentValue as the level text; "Health", "LevelExp" and "Mana" fill their bar to
  // currentValue / maxValue; any other name does nothing.
  void UpdateData(std::string_view dataName, float currentValue, float maxValue);
  // "UISkillList" rebuilds the skill buttons; other names do nothing.
  void UpdateScripts(std::string_view valueName);
  // Show or hide the drink (eat) button and enable or disable its controller action (2, 3) to
  // match; nothing when the button already agrees.
  void SetWaterState(bool state);
  void SetFoodState(bool state);
  // "Zevo", "Coin" and "Item" start the arrival animation of the creature icon, the coin counter and
  // the bag button; other names do nothing.
  void UIAnimation(std::string_view type);
  // The glide flag, false at scene start. Setting it stores the value and shows the glide button's
  // sprite for it (as the image's sprite and override sprite); the button's handler toggles it.
  bool IsGliding() const { return isGliding; }
  void SetGlideState(bool gliding);
  void ChangeGlideState() { SetGlideState(!isGliding); }
  // The quest marker: the screen keeps no marker, so this does nothing.
  void SetQuestPoint(bool state);
  // Closes the named panel at once with the hide sound "PanelHide" and the scene's reaction; both
  // values of showAds do the same (no advertisement follows a hide).
  using UISceneBase::HidePanel;
  void HidePanel(std::string_view panelName, bool showAds);

  std::string_view ShowPanelTrackId() const override { return "Click:ShowPanel:Main:"; }
  std::string_view RewardedAdsPlacement() const override { return "MainGetCoins"; }
  std::string_view HidePanelAdsPlacement() const override { return "HideMainPanel"; }

 protected:
  // Closes the remembered panel, then tells OnPanelHide.
  void DelayHide() override;
  int ApplyRewardMultiplier(int baseCoins) override;
  // Closes "NoCoinPanel" when it is open, else "CoinShopPanel" when that is open.
  void OnRewardGranted() override;
};
