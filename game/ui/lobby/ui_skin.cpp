/*
 * Lets the player choose, unlock and recolour skins. UISkin builds rows from the skin list; a
 * tapped row selects its skin, pays gems for it or opens the unlock popup, and a successful choice
 * is stored and then handed to UISkin::SelectNewSkin, which rebuilds the player and loads that
 * skin's material and colours. For colours, SelectSkin opens the picker on one channel, and the
 * picker calls back SelectColor, which paints and stores. The stored "SelectedSkin" value links
 * one opening to the next, while currentIndex decides which channel a colour goes to.
 */
#include "game/ui/lobby/ui_skin.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/core/name.hpp"
#include "engine/data/assets.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/quest.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/key_value_store.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_rect.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/init_player.hpp"
#include "game/rpg/player_skin.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/ui/lobby/color_pick.hpp"
#include "game/ui/ui_manager.hpp"
#include "game/ui/ui_scene_base.hpp"

namespace GameUI {

namespace {

engine::KeyValueStore& store() { return engine::app().store(); }

void track(const std::string& id) {
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) analytics->TrackEventDesign(id, -1);
}

void sound(std::string_view clip) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound(clip);
}

// An empty handle is passed over, so a scene may leave out any of the optional elements switched
// through here.
void set_active(const engine::Handle<engine::Node>& n, bool on) {
  if (engine::Node* node = n.get()) node->set_active(on);
}

// Too few gems: the lobby's coin shop.
void open_coin_shop() {
  if (UISceneBase* screen = UISceneBase::Active.get()) screen->ShowPanel("CoinShopPanel");
}

// Pays the gems and stores the skin unlocked.
void unlock_for_gems(const SkinData& data) {
  // The price is taken without a look at the balance; both callers compare it with GameGems first.
  // The lock is cleared before they refresh the rows, which read it.
  PlayerPrefsKey::AddGameGems(-data.Price);
  StoreSelectedSkin(data);
  data.SetIsLocked(false);
}

// The panel a row belongs to takes the newly selected skin.
void select_on_panel(const ItemSkin* row, const std::shared_ptr<const SkinData>& data) {
  // Does nothing when the row is gone or has no panel. The choice is already stored by then, so
  // the next InitSkin still finds it.
  UISkin* panel = row ? row->SkinSet.get() : nullptr;
  if (!panel) return;
  panel->RefreshSkinList();
  panel->SelectNewSkin(data);
}

std::shared_ptr<engine::Material> skin_material(const SkinData& data) {
  // The skin's templates draw with this same shared material, so painting it shows on the model.
  auto mate = std::const_pointer_cast<engine::Material>(engine::assets().load<engine::Material>(data.SkinMaterialPath));
  // A failed load is returned as null; SelectColor then skips the painting but still stores the
  // colour.
  if (!mate) engine::log_warning("UISkin: the material '{}' of skin '{}' does not load", data.SkinMaterialPath, data.SkinName);
  return mate;
}

}  // namespace

// Writes the save name that InitSkin looks up at the next opening. The model and the panel are not
// touched; SelectNewSkin does that part.
void StoreSelectedSkin(const SkinData& data) { store().set_string("SelectedSkin", data.SkinSaveName); }

// ---------------------------------------------------------------- UISkin

void UISkin::describe(engine::TypeBuilder<UISkin>& t) {
  t.field("SkinStartColor", &UISkin::SkinStartColor);
  t.field("ColorsPanel", &UISkin::ColorsPanel);
  t.field("ColorsPickPanel", &UISkin::ColorsPickPanel);
  t.field("ColorsImage", &UISkin::ColorsImage);
  t.field("SkinDatas", &UISkin::SkinDatas);
  t.field("TemplateSkinSmall", &UISkin::TemplateSkinSmall);
  t.field("ItemSmallParent", &UISkin::ItemSmallParent);
  t.field("Panel_AllSkin", &UISkin::Panel_AllSkin);
  t.field("TemplateSkinBig", &UISkin::TemplateSkinBig);
  t.field("ItemBigParent", &UISkin::ItemBigParent);
  t.field("TextGem", &UISkin::TextGem);
  t.field("TextGem2", &UISkin::TextGem2);
  t.field("Background", &UISkin::Background);
  t.method("SelectSkin", &UISkin::SelectSkin);
  t.method("ShowAllSkin", &UISkin::ShowAllSkin);
  t.method("HideAllSkin", &UISkin::HideAllSkin);
  t.method("HideSkinPanel", &UISkin::HideSkinPanel);
  t.method("Close", &UISkin::Close);
}

// A channel outside the table gives an empty name instead of reading past its end.
engine::Name UISkin::ChannelProperty(int channel) {
  if (channel < 0 || channel >= kChannels) return {};
  return body_color_channels()[static_cast<std::size_t>(channel)].property;
}

// Builds the store key of a channel's colour. With prefix "P", a family with ID "7" gives "P7",
// the skin "Fox" without a family gives "P_Fox", and the default skin gives plain "P", because
// ShowSkin leaves its save name empty. Changing this form would orphan colours already stored.
std::string UISkin::ColorKey(int channel) const {
  if (channel < 0 || channel >= kChannels) return {};
  std::string key = *body_color_channels()[static_cast<std::size_t>(channel)].prefix;
  if (familyData) return key + familyData->ID;
  if (!currentSkinSaveName.empty()) key.append("_").append(currentSkinSaveName);
  return key;
}

void UISkin::on_enable() {
  UIManager::ApplyPanelBackground(Background.get());
  PlayerControl = world().find_first<InitPlayer>(true);
  // Filled once by hand, as the connection below reports later changes and not the present amount.
  UpdateGem();
  coin_changed_ = PlayerPrefsKey::OnCoinChanged().connect([this] { UpdateGem(); });
  // The picker is hidden while the registry closes the panel: once the panel's own disabling step
  // runs, its children can no longer be switched off.
  if (UIManager* registry = UIManager::Instance.get()) {
    panel_closed_ = registry->OnPanelClosed.connect([this](const std::string& key, const UIPanelEntry*) {
      if (key == kPanelKey) SelectSkin(kClosedIndex);
    });
  }
  // InitSkin comes before InitImageColor, which needs the selected skin to know whether colours
  // can be edited and which keys hold them.
  InitSkin();
  InitSkinList();
  InitImageColor();
}

void UISkin::on_disable() {
  // on_enable builds a new set of small rows at each opening, so the old ones have to go here or
  // the list would grow.
  DestroyRows(ItemSmallParent.get());
  familyData.reset();
  currentIndex = kClosedIndex;
  // Both connected lambdas hold this panel; they are cut while it is disabled and made again by
  // on_enable.
  coin_changed_.disconnect();
  panel_closed_.disconnect();
}

void UISkin::UpdateGem() {
  const std::string gems = std::to_string(PlayerPrefsKey::GameGems());
  if (engine::UiText* t = TextGem.get()) t->set_text(gems);
  if (engine::UiText* t = TextGem2.get()) t->set_text(gems);
}

// Chooses in one pass, in this order of preference: the stored name, the first skin marked
// default, the first entry with an asset. For a list A, B (default), C, a stored "C" takes C,
// while "X" takes B with a warning and an empty value takes B silently. With no usable entry
// nothing is selected.
void UISkin::InitSkin() {
  const SkinDataBase* skins = SkinDatas.get();
  if (!skins) return;
  const std::string stored = store().get_string("SelectedSkin", "");
  std::shared_ptr<const SkinData> named, byDefault, first;
  for (const engine::AssetRef<SkinData>& ref : skins->SkinList) {
    if (!ref.asset) continue;
    if (!first) first = ref.asset;
    if (!byDefault && ref.asset->IsDefault) byDefault = ref.asset;
    if (!named && !stored.empty() && ref.asset->SkinSaveName == stored) named = ref.asset;
  }
  std::shared_ptr<const SkinData> taken = named ? named : (byDefault ? byDefault : first);
  if (!taken) return;
  if (!named && !stored.empty()) {
    engine::log_warning("UISkin: the selected skin '{}' is not in the skin list; '{}' is shown", stored, taken->SkinSaveName);
  }
  ShowSkin(std::move(taken));
  // Read through selectedData because taken was moved into ShowSkin.
  set_active(ColorsPanel, selectedData->CanEditColor);
}

// The data must not be null; both callers check it. An unset currentSkinSaveName is how ColorKey
// recognises the default skin.
void UISkin::ShowSkin(std::shared_ptr<const SkinData> data) {
  selectedData = std::move(data);
  PlayerMate = skin_material(*selectedData);
  currentSkinSaveName = selectedData->IsDefault ? std::string() : selectedData->SkinSaveName;
}

// Adds rows in list order and does not clear what is already there; DestroyRows is its
// counterpart. Each ItemSkin gets this panel so that its tap can report back.
void UISkin::BuildRows(const engine::AssetRef<engine::Template>& row, engine::Node* parent) {
  const SkinDataBase* skins = SkinDatas.get();
  const engine::Template* templ = row.get();
  if (!skins || !templ || !parent) return;
  for (const engine::AssetRef<SkinData>& ref : skins->SkinList) {
    if (!ref.asset) continue;
    engine::Node* n = engine::instantiate(world(), *templ, parent);
    if (ItemSkin* item = n ? n->get_component<ItemSkin>() : nullptr) item->InitWithData(ref.asset, this);
  }
}

void UISkin::DestroyRows(engine::Node* parent) {
  if (!parent) return;
  engine::Transform& t = parent->transform();
  // Counting down keeps the remaining indices valid whatever happens to the child just handled.
  for (int i = t.child_count() - 1; i >= 0; --i) {
    engine::Node& row = t.child(i)->node();
    // Destruction waits for the frame's end; refreshes pass a dying row by.
    row.world().destroy(&row);
  }
}

// Runs InitUIState again on the live rows, so that lock and price marks follow a skin unlocked
// since they were built.
void UISkin::RefreshRows(engine::Node* parent) {
  if (!parent) return;
  engine::Transform& t = parent->transform();
  for (int i = 0; i < t.child_count(); ++i) {
    engine::Node& row = t.child(i)->node();
    if (!row.active_self() || row.pending_destroy()) continue;
    if (ItemSkin* item = row.get_component<ItemSkin>()) item->InitUIState();
  }
}

void UISkin::InitSkinList() {
  if (!SkinDatas.get()) return;
  BuildRows(TemplateSkinSmall, ItemSmallParent.get());
}

void UISkin::InitImageColor() {
  // Leaves the swatches alone for a skin with fixed colours. With no skin selected the loop still
  // runs and uses the unsuffixed keys or the defaults.
  if (selectedData && !selectedData->CanEditColor) return;
  const BodyColorData* defaults = SkinStartColor.get();
  for (int i = 0; i < kChannels && i < static_cast<int>(ColorsImage.size()); ++i) {
    engine::UiImage* swatch = ColorsImage[static_cast<std::size_t>(i)].get();
    if (!swatch) continue;
    const std::string key = ColorKey(i);
    if (store().has_key(key)) {
      swatch->set_color(PlayerPrefsKey::GetColor(store().get_string(key, "")));
    } else if (defaults) {
      // The table holds a pointer to a member of BodyColorData, so one loop reads a different
      // default field for each channel. With neither a stored colour nor defaults the swatch keeps
      // what it shows.
      swatch->set_color(defaults->*body_color_channels()[static_cast<std::size_t>(i)].fallback);
    }
  }
}

// The index is a colour channel, not a skin. A negative one closes the picker, and one past the
// channels or the swatches is ignored.
void UISkin::SelectSkin(int index) {
  engine::Node* pickPanel = ColorsPickPanel.get();
  if (index < 0) {
    currentIndex = index;
    if (pickPanel) pickPanel->set_active(false);
    return;
  }
  if (index >= kChannels || index >= static_cast<int>(ColorsImage.size())) return;
  sound("PanelShow");
  // Must be set before the picker's Init, which already calls SelectColor once on its SkinSet; a
  // stale index would send this channel's colour to another one.
  currentIndex = index;
  engine::UiImage* swatch = ColorsImage[static_cast<std::size_t>(index)].get();
  ColorPick* picker = pickPanel ? pickPanel->get_component<ColorPick>() : nullptr;
  if (pickPanel) pickPanel->set_active(true);
  if (picker) {
    // Init reads its opening colour from this swatch, so the assignment has to come first.
    picker->Image_ColorInit = swatch;
    picker->Init();
  }
  // Beside the swatch's holder: above it for the upper channels, below it for the others.
  engine::Node* swatchParent = swatch ? swatch->node().parent_node() : nullptr;
  // The holder is two levels above the swatch; if either level is missing, the picker stays where
  // it was.
  engine::Node* holder = swatchParent ? swatchParent->parent_node() : nullptr;
  engine::UiRect* holderRect = holder ? holder->get_component<engine::UiRect>() : nullptr;
  engine::UiRect* panelRect = pickPanel ? pickPanel->get_component<engine::UiRect>() : nullptr;
  if (holderRect && panelRect) {
    const engine::Vec2 at = holderRect->anchored_position();
    const engine::Vec2 size = panelRect->size();
    // With a holder at (100, 50) and a panel of 300 by 400, channel 1 puts the panel at (400, 250)
    // and channel 0 at (400, -150).
    const float dy = (index == 1 || index == 2) ? size.y * 0.5f : -size.y * 0.5f;
    panelRect->set_anchored_position({at.x + size.x, at.y + dy});
  }
  track("Click:SelectSkinColor:" + std::to_string(index));
}

void UISkin::ShowAllSkin() {
  sound("PanelShow");
  track("Click:ShowAllSkin");
  set_active(Panel_AllSkin, true);
  // The big rows are built on each showing and destroyed by HideAllSkin, so calls to the two
  // should alternate.
  BuildRows(TemplateSkinBig, ItemBigParent.get());
}

void UISkin::HideAllSkin() {
  sound("PanelHide");
  set_active(Panel_AllSkin, false);
  DestroyRows(ItemBigParent.get());
}

void UISkin::RefreshSkinList() {
  RefreshRows(ItemSmallParent.get());
  const engine::Node* all = Panel_AllSkin.get();
  // Hidden big rows can be skipped, since ShowAllSkin builds fresh ones.
  if (all && all->active_self()) RefreshRows(ItemBigParent.get());
}

// Shows a skin that is already chosen; storing the choice is left to the callers. ShowSkin has to
// run before InitImageColor, whose keys depend on the new save name, and after ClonePlayer,
// because it moves the data away.
void UISkin::SelectNewSkin(std::shared_ptr<const SkinData> data) {
  if (!data) return;
  if (InitPlayer* setup = PlayerControl.get()) setup->ClonePlayer(data, true);
  ShowSkin(std::move(data));
  if (selectedData->CanEditColor) {
    set_active(ColorsPanel, true);
    InitImageColor();
  } else {
    set_active(ColorsPanel, false);
  }
  // The picker was opened on a colour of the former skin, so it is closed with the change.
  set_active(ColorsPickPanel, false);
}

// Called by the picker for each change, so a drag paints, stores and sends the quest event many
// times. Without an open channel the colour is dropped.
void UISkin::SelectColor(engine::Color colour) {
  if (currentIndex < 0 || currentIndex >= kChannels) return;
  if (PlayerMate) PlayerMate->set_color(ChannelProperty(currentIndex), colour);
  store().set_string(ColorKey(currentIndex), PlayerPrefsKey::ColorText(colour));
  static const engine::Name kModify("Modify"), kSkinColor("SkinColor");
  engine::quest_system(world()).bus().send(this, nullptr, kModify, kSkinColor);
}

// Does not hide the panel, which is the work of Close; it passes the family's ID to the PlayerSkin
// components in the world. It has to run before on_disable, which clears familyData.
void UISkin::HideSkinPanel() {
  if (!familyData) return;
  const std::string id = familyData->ID;
  for (PlayerSkin* skin : world().find_all<PlayerSkin>(true)) skin->UpdateColor(id);
}

void UISkin::Close() {
  if (UISceneBase* screen = UISceneBase::Active.get()) screen->HidePanel(std::string(kPanelKey));
}

// ---------------------------------------------------------------- ItemSkin

void ItemSkin::describe(engine::TypeBuilder<ItemSkin>& t) {
  t.field("TextName", &ItemSkin::TextName);
  t.field("ImageIcon", &ItemSkin::ImageIcon);
  t.field("PriceObj", &ItemSkin::PriceObj);
  t.field("TextPrice", &ItemSkin::TextPrice);
  t.field("LockObj", &ItemSkin::LockObj);
  t.field("AdTrialObj", &ItemSkin::AdTrialObj);
  t.method("Select", &ItemSkin::Select);
}

// The data is kept before InitUIState, which draws from it and returns early on null.
void ItemSkin::InitWithData(std::shared_ptr<const SkinData> data, UISkin* skin) {
  skinData = std::move(data);
  SkinSet = skin;
  InitUIState();
}

void ItemSkin::InitUIState() {
  if (!skinData) return;
  if (engine::UiText* name = TextName.get()) name->set_text(engine::Localization::instance().translate(skinData->SkinNameTerm));
  if (engine::UiImage* icon = ImageIcon.get()) {
    icon->set_sprite(skinData->SkinIconPath.empty() ? nullptr
                                                    : engine::assets().load<engine::UiSprite>(skinData->SkinIconPath));
  }
  // A price of 0 makes a skin free even when it is marked locked. A locked skin at 500 shows the
  // lock with either the price or the ad mark, depending on CanTrialByAd. Select repeats this
  // test, so the two must stay in step.
  const bool priced = skinData->Price != 0 && skinData->IsLocked();
  set_active(LockObj, priced);
  set_active(PriceObj, priced && !skinData->CanTrialByAd);
  set_active(AdTrialObj, priced && skinData->CanTrialByAd);
  if (priced) {
    if (engine::UiText* price = TextPrice.get()) price->set_text(std::to_string(skinData->Price));
  }
}

// A locked, priced skin goes to the popup when ads can unlock it, otherwise to payment in gems, or
// to the coin shop with nothing spent when they fall short. Free and unlocked skins are stored and
// shown at once.
void ItemSkin::Select() {
  sound("ClickButton");
  if (!skinData) return;
  const SkinData& data = *skinData;
  const bool priced = data.Price != 0 && data.IsLocked();
  if (priced && data.CanTrialByAd) {
    ShowUnlockPanel();
    return;
  }
  if (priced) {
    if (PlayerPrefsKey::GameGems() < data.Price) {
      open_coin_shop();
      return;
    }
    track("Click:UnlockSkin:" + data.SkinName);
    track("Click:SelectSkin:" + data.SkinName);
    unlock_for_gems(data);
    select_on_panel(this, skinData);
    // Covers a row without a panel, which the refresh in select_on_panel does not reach.
    set_active(PriceObj, false);
    return;
  }
  track("Click:SelectSkin:" + data.SkinName);
  StoreSelectedSkin(data);
  // No refresh of the rows is needed on this path, since no lock has changed.
  if (UISkin* panel = SkinSet.get()) panel->SelectNewSkin(skinData);
}

void ItemSkin::ShowUnlockPanel() {
  sound("PanelShow");
  UIManager* registry = UIManager::Instance.get();
  if (!registry) return;
  UISkin* panel = SkinSet.get();
  // The popup goes beside the skin panel under the same parent, or under the row itself when it
  // has no panel.
  engine::Node* parent = panel ? panel->node().parent_node() : &node();
  engine::Handle<ItemSkin> self = this;
  std::shared_ptr<const SkinData> data = skinData;
  // The callback holds a handle and its own share of the data instead of this, so a row destroyed
  // before the popup arrives simply yields null.
  registry->Spawn("GetSkinPanel", parent, [self, data](engine::Node* popup) {
    if (UISkinUnclok* unlock = popup ? popup->get_component<UISkinUnclok>() : nullptr) unlock->InitWithData(data, self.get());
  });
}

// ---------------------------------------------------------------- UISkinUnclok

void UISkinUnclok::describe(engine::TypeBuilder<UISkinUnclok>& t) {
  t.field("TextWatch", &UISkinUnclok::TextWatch);
  t.field("TextPrice", &UISkinUnclok::TextPrice);
  t.method("OnClickWatchAd", &UISkinUnclok::OnClickWatchAd);
  t.method("OnClickGemUnlock", &UISkinUnclok::OnClickGemUnlock);
  t.method("Close", &UISkinUnclok::Close);
}

// The reward callback holds this popup, so a pending video is cancelled before the popup goes.
void UISkinUnclok::on_destroy() { video_.Cancel(); }

void UISkinUnclok::InitWithData(std::shared_ptr<const SkinData> data, ItemSkin* item) {
  skinData = std::move(data);
  itemSkin = item;
  RefreshUI();
}

void UISkinUnclok::RefreshUI() {
  if (!skinData) return;
  if (engine::UiText* watch = TextWatch.get()) {
    std::string text = engine::Localization::instance().translate("Button_WatchAd");
    const std::string count = " x" + std::to_string(skinData->RemainingAdCount());
    static constexpr std::string_view kCount = "{[COUNT]}";
    // The search resumes after the inserted text, so the replacement is not scanned again. With 3
    // ads left, "Watch{[COUNT]}" becomes "Watch x3".
    for (std::size_t at = text.find(kCount); at != std::string::npos; at = text.find(kCount, at + count.size())) {
      text.replace(at, kCount.size(), count);
    }
    watch->set_text(text);
  }
  if (engine::UiText* price = TextPrice.get()) price->set_text(std::to_string(skinData->Price));
}

void UISkinUnclok::OnClickWatchAd() {
  if (!skinData) return;
  sound("ClickButton");
  // A video that is ready may still refuse to show; that case falls through to the same notice as
  // no video.
  if (RewardedVideo::IsReady() && video_.Show([this] { OnAdRewarded(); })) return;
  if (SpawnManager* spawner = SpawnManager::Instance.get()) {
    const engine::Localization& texts = engine::Localization::instance();
    spawner->SpawnUI("NoAds", texts.translate("UIPrompt_NoAds"), texts.translate("UIPrompt_NoAdsDes"), "");
  }
}

// Counts the ad first, because both the unlock test and the remaining count depend on it. For a
// skin that needs 3 ads, the first two redraw the popup and the third stores the skin and
// finishes.
void UISkinUnclok::OnAdRewarded() {
  if (!skinData) return;
  skinData->AddWatchedAd();
  track("Click:AdUnlockSkin:" + skinData->SkinName);
  if (!skinData->IsAdUnlocked()) {
    RefreshUI();
    return;
  }
  StoreSelectedSkin(*skinData);
  FinishUnlock();
}

void UISkinUnclok::OnClickGemUnlock() {
  if (!skinData) return;
  sound("ClickButton");
  // Too few gems leave the popup open behind the shop request, and nothing is paid or stored.
  if (PlayerPrefsKey::GameGems() < skinData->Price) {
    open_coin_shop();
    return;
  }
  track("Click:UnlockSkin:" + skinData->SkinName);
  unlock_for_gems(*skinData);
  FinishUnlock();
}

// The panel is updated before Close, which releases this popup's own node.
void UISkinUnclok::FinishUnlock() {
  select_on_panel(itemSkin.get(), skinData);
  Close();
}

void UISkinUnclok::Close() {
  sound("PanelHide");
  // Cancelled before the release, so a late reward does not come back to a closed popup.
  video_.Cancel();
  UIManager::Release(&node());
}

}  // namespace GameUI
