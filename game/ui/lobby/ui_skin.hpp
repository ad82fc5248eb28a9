#pragma once
// The skin panel ("SkinPanel"): the skins as rows, the preview of the chosen skin on the lobby's
// model, the four body colour swatches and the colour picker for one channel; and the unlock popup
// of one skin ("GetSkinPanel"), where rewarded videos or gems unlock it.
//
// The panel also opens as a colour-only panel for one family member of the home base: then it has
// no skin list, PlayerMate is the member's material and the colours go under keys ending in the
// member's ID.
//
// A channel's colour key: for a family member the channel's prefix followed directly by the ID; for
// the player the prefix, then "_" and the skin's save name unless the default skin is shown. Values
// are PlayerPrefsKey colour texts.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/name.hpp"
#include "engine/data/template.hpp"
#include "engine/render/material.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/foundation/data_assets.hpp"
#include "game/home/family_data.hpp"
#include "game/ui/rewarded_video.hpp"

class InitPlayer;

namespace GameUI {

class ItemSkin;

class UISkin : public engine::Component {
  ZEVO_COMPONENT(UISkin, engine::Component)
  static void describe(engine::TypeBuilder<UISkin>& t);

  static constexpr std::string_view kPanelKey = "SkinPanel";
  static constexpr int kChannels = 4;
  // After the panel closes the picker stays closed at this channel index.
  static constexpr int kClosedIndex = -2;

  // Set at every enabling: the scene's player set-up.
  engine::Handle<InitPlayer> PlayerControl;
  // The material whose colours are edited: the shown skin's, or a family member's.
  std::shared_ptr<engine::Material> PlayerMate;
  engine::AssetRef<BodyColorData> SkinStartColor;
  engine::Handle<engine::Node> ColorsPanel;
  engine::Handle<engine::Node> ColorsPickPanel;
  // Index = channel: belly, body 1, body 2, detail.
  std::vector<engine::Handle<engine::UiImage>> ColorsImage;
  // The family member being coloured; none while the player's skin is edited.
  std::shared_ptr<const Home::FamilyData> familyData;
  // None in a colour-only panel.
  engine::AssetRef<SkinDataBase> SkinDatas;
  engine::AssetRef<engine::Template> TemplateSkinSmall;
  engine::Handle<engine::Node> ItemSmallParent;
  engine::Handle<engine::Node> Panel_AllSkin;
  engine::AssetRef<engine::Template> TemplateSkinBig;
  engine::Handle<engine::Node> ItemBigParent;
  engine::Handle<engine::UiText> TextGem;
  engine::Handle<engine::UiText> TextGem2;
  engine::Handle<engine::UiImage> Background;

  std::shared_ptr<const SkinData> selectedData;
  int currentIndex = 0;
  std::string currentSkinSaveName;

  void on_enable() override;
  void on_disable() override;

  void UpdateGem();
  // The shown skin at opening: the one "SelectedSkin" names; else (empty, or naming no listed skin)
  // the default skin; else the first of the list.
  void InitSkin();
  void InitSkinList();
  // Fills the swatches from the stored colours, else the default colours; the material is left alone.
  void InitImageColor();
  // 0..3 opens the picker for that channel; a negative index closes it.
  void SelectSkin(int index);
  void ShowAllSkin();
  void HideAllSkin();
  void RefreshSkinList();
  void SelectNewSkin(std::shared_ptr<const SkinData> data);
  // Paints the channel being edited and stores the colour; sends the quest message of a colour change.
  void SelectColor(engine::Color colour);
  // The family member in the world takes the colours just chosen. Runs before the panel is disabled.
  void HideSkinPanel();
  void Close();

  // The colour key of `channel` for the member or skin shown now.
  std::string ColorKey(int channel) const;
  // The material property a channel paints ("_Color1".."_Color4").
  static engine::Name ChannelProperty(int channel);

 private:
  // One row per listed skin from `row` under `parent`.
  void BuildRows(const engine::AssetRef<engine::Template>& row, engine::Node* parent);
  static void DestroyRows(engine::Node* parent);
  static void RefreshRows(engine::Node* parent);
  void ShowSkin(std::shared_ptr<const SkinData> data);

  engine::Connection coin_changed_;
  engine::Connection panel_closed_;
};

class ItemSkin : public engine::Component {
  ZEVO_COMPONENT(ItemSkin, engine::Component)
  static void describe(engine::TypeBuilder<ItemSkin>& t);

  engine::Handle<engine::UiText> TextName;
  engine::Handle<engine::UiImage> ImageIcon;
  engine::Handle<engine::Node> PriceObj;
  engine::Handle<engine::UiText> TextPrice;
  engine::Handle<engine::Node> LockObj;
  engine::Handle<engine::Node> AdTrialObj;
  engine::Handle<UISkin> SkinSet;
  std::shared_ptr<const SkinData> skinData;

  void InitWithData(std::shared_ptr<const SkinData> data, UISkin* skin);
  void InitUIState();
  // The row's button: select, unlock for gems, or open the unlock popup.
  void Select();
  void ShowUnlockPanel();
};

// The unlock popup of one skin; a transient panel its row spawns.
class UISkinUnclok : public engine::Component {
  ZEVO_COMPONENT(UISkinUnclok, engine::Component)
  static void describe(engine::TypeBuilder<UISkinUnclok>& t);

  engine::Handle<engine::UiText> TextWatch;
  engine::Handle<engine::UiText> TextPrice;
  std::shared_ptr<const SkinData> skinData;
  engine::Handle<ItemSkin> itemSkin;

  void on_destroy() override;

  void InitWithData(std::shared_ptr<const SkinData> data, ItemSkin* item);
  void RefreshUI();
  void OnClickWatchAd();
  // The video has closed, watched or not.
  void OnAdRewarded();
  void OnClickGemUnlock();
  void Close();

  // The video waiting for its close (for inspection).
  const RewardedVideo& Video() const { return video_; }

 private:
  // Selected and stored, then the owning panel's rows and preview follow, then the popup goes.
  void FinishUnlock();
  // The video belongs to the popup: once the popup is gone a closing video pays nothing.
  RewardedVideo video_;
};

// Stores the skin as the selected one ("SelectedSkin" = its save name).
void StoreSelectedSkin(const SkinData& data);

}  // namespace GameUI
