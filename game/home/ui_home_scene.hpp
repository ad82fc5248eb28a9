#pragma once
// The screen of the home base: the player's bars and level, the coin balance, the drink and eat
// buttons, the panels through the scene-screen protocol, and the build mode with its menu, the piece
// stock, buying more pieces and the buttons that drive the builder. Two camera presets go with the
// two modes: around the player's animal, and a wider view for building in which the animal is hidden.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/kits/building.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/node.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/home/camera_value.hpp"
#include "game/ui/ui_scene_base.hpp"

class Creature;

namespace GameUI {
class XTweenScale;
}

namespace engine {
class OrbitCamera;
}

namespace Home {

struct GroupData;
class ItemSlot;
class ItemPanel;

class UIHomeScene : public GameUI::UISceneBase {
  ZEVO_COMPONENT(UIHomeScene, GameUI::UISceneBase)
  static void describe(engine::TypeBuilder<UIHomeScene>& t);

  // The home scene's screen, from its creation step to its disabling step.
  static inline engine::Handle<UIHomeScene> Instance;

  // A stock of pieces costs this and holds this many.
  static constexpr int kPiecePrice = 100;
  static constexpr int kPiecesBought = 5;
  // The most pieces of a category no group names.
  static constexpr int kDefaultMaxPieces = 20;

  engine::Handle<engine::Node> Panel_Common;
  engine::Handle<engine::Node> Panel_Category;
  engine::Handle<engine::Node> Panel_Item;
  engine::Handle<engine::Node> BuildContent;
  engine::Handle<engine::Node> DestroyContent;
  engine::Handle<engine::Node> BuyPiecePanel;
  std::vector<engine::Handle<engine::Node>> Button_Controls;

  // The partner the family spawner placed in the home scene (none while the partner is wild).
  engine::Handle<Creature> PartnerCreature;
  // The player's animal and its skinned drawers, set by the player set-up.
  engine::Handle<Creature> PlayerCreature;
  std::vector<engine::Handle<engine::SkinnedMeshDrawer>> Rend;

  engine::Handle<engine::Node> WaterButton;
  engine::Handle<engine::Node> FoodButton;
  engine::Handle<engine::UiImage> PlayerHealth;
  engine::Handle<engine::UiImage> PlayerLevelExp;
  engine::Handle<engine::UiImage> PlayerMana;
  engine::Handle<engine::UiText> TextLevel;
  engine::Handle<GameUI::XTweenScale> GoldTween;
  engine::Handle<GameUI::XTweenScale> BagTween;
  engine::AssetRef<CameraValue> FreeCamValue;
  std::vector<engine::AssetRef<GroupData>> Groups;
  engine::Handle<engine::OrbitCamera> cineCamera;

  // The piece being bought or placed: a registry entry and the list slot that shows it.
  engine::Handle<ItemSlot> currentSlot;
  std::optional<engine::PieceKind> currentItem;

  void on_create() override;
  void on_start() override;
  void on_disable() override;

  void InitData();
  // "Level" writes the level text; "Health", "LevelExp" and "Mana" fill their bar to current / maximum
  // (empty for a maximum of 0); other names do nothing.
  void UpdateData(std::string_view dataName, float currentValue, float maxValue);
  // "Coin" and "Item" pop the coin counter or the bag button; other kinds do nothing.
  void UIAnimation(std::string_view kind);
  void SetWaterState(bool state);
  void SetFoodState(bool state);
  void ShowQuest();

  void EnterBuildState();
  void ExitBuildState();
  void SetButtonState(bool state);
  // 1 the build preset, 0 the normal one; other values do nothing.
  void SetCameraState(int state);

  // The build menu.
  void OpenItem(const GroupData& group);
  void StartBuild(const engine::PieceKind* piece, ItemSlot* slot);
  void ShowBuyPieces(ItemSlot* slot);
  void BuyPieces();
  void PlacePiece();
  bool IsOverLimit(const engine::PieceKind* piece) const;
  void OnPieceInstantiated(engine::Piece& piece, engine::Node* socket);
  void RotatePiece();
  void StartDestroy();
  void DestroyPiece();
  void EditPiece();
  void CancelAction();

  engine::PieceBuilder* Builder() const;

  std::string_view ShowPanelTrackId() const override { return "Click:ShowPanel:Home:"; }
  std::string_view RewardedAdsPlacement() const override { return "HomeGetCoins"; }
  std::string_view HidePanelAdsPlacement() const override { return "HideHomePanel"; }

  // After a paid coin video: closes "NoCoinPanel" when it is open.
  void OnRewardGranted() override;

 protected:
  void DelayHide() override;
  // The home screen plays its panel sounds only where an audio manager exists.
  bool RequiresAudioManager() const override { return false; }

 private:
  engine::Connection pieceInstantiated_;
};

}  // namespace Home
