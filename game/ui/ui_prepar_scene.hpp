#pragma once
// The lobby's screen: the player's name, level, coins and gems, the preview of the map the next game
// plays on, the play and home buttons, and the main menu that steps aside while another panel is in
// front. Its start step also loads the stored control settings for the species controllers of the
// scenes that follow, and asks for the notification permission once, on the second lobby visit.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/foundation/data_assets.hpp"
#include "game/ui/ui_scene_base.hpp"

namespace engine {
class Animator;
class UiInput;
class UiRect;
}  // namespace engine
namespace GameUI {
class XTweenScale;
}

class UIPreparScene : public GameUI::UISceneBase {
  ZEVO_COMPONENT(UIPreparScene, GameUI::UISceneBase)
  static void describe(engine::TypeBuilder<UIPreparScene>& t);

  // The lobby's screen while the lobby is loaded.
  static inline engine::Handle<UIPreparScene> Instance;

  static constexpr std::string_view kGameLoadingScene = "LoadingScene";
  static constexpr std::string_view kHomeLoadingScene = "LoadingSceneHome";
  // Narrower screens (width / height below this) move the lower row to the lower right corner.
  static constexpr float kNarrowAspect = 1.4f;

  // The main menu: its animator has a state tagged "Show" and the triggers "Show" and "Hide".
  engine::Handle<engine::Node> CommmonPanel;
  // The lower row of controls, moved on narrow screens.
  engine::Handle<engine::UiRect> DownContanier2;
  engine::Handle<engine::UiText> GemText;
  engine::Handle<GameUI::XTweenScale> GoldTween;
  engine::Handle<engine::UiText> LevelText;
  engine::Handle<engine::UiInput> NameInput;
  engine::Handle<engine::UiImage> MapPreviewImage;
  engine::Handle<engine::UiText> MapPreviewName;
  // Every map of the game, in any order.
  std::vector<engine::AssetRef<MapData>> MapDataList;

  void on_create() override;
  void on_start() override;

  // Time scale, menu, name, level, the narrow-screen layout and the control type.
  void InitData();
  // The play and home buttons: the click sound, then the loading scene in front of the game (which
  // loads the selected map) or of the home base.
  void StartGame();
  void EnterHome();
  // The name field's change and end-of-edit: a non-empty value becomes the player's name.
  void OnNameInput(std::string value);
  void OnCompleteInput(std::string value);
  // The coin icon's bounce.
  void GoldAnimation();

  // The first map of MapDataList with this id (none: null).
  const MapData* GetMapData(int sceneId) const;
  // Shows the map's picture and name in the preview; nothing without the preview image or the map.
  void UpdateMapPreview(int sceneId);
  // The preview at the lobby's start: the stored map, else the default one (then stored), else map 1.
  void InitMapPreview();
  // The first map marked default (null when none).
  const MapData* DefaultMap() const;

  void SetCoin() override;

  std::string_view ShowPanelTrackId() const override { return "Click:ShowPanel:Prepare:"; }
  std::string_view RewardedAdsPlacement() const override { return "PrepareGetCoins"; }
  std::string_view HidePanelAdsPlacement() const override { return "HidePreparPanel"; }

 protected:
  // Closes the remembered panel and brings the menu back, unless the coin video closed over the shop.
  void DelayHide() override;
  void OnRewardGranted() override;
  // Sends the menu away while it shows.
  void OnAfterPanelShown(const std::string& key) override;

 private:
  engine::Animator* MenuAnimator() const;
};
