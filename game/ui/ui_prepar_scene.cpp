/*
 * Drives the lobby from stored player data: the start step fills the widgets and the shared
 * control settings, and the play and home buttons hand over to a loading scene. Panels are shown
 * and hidden by the base class, which calls back into this class so that the menu's animator
 * follows whichever panel is in front. The map preview turns the stored scene id into an entry of
 * MapDataList and falls back when nothing is stored.
 */
#include "game/ui/ui_prepar_scene.hpp"

#include <string>

#include "engine/animation/animator.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/kits/localization.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/key_value_store.hpp"
#include "engine/platform/standins.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_controls.hpp"
#include "engine/ui/ui_rect.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/services/mobile_notifi_manager.hpp"
#include "game/ui/tween/x_tween_kinds.hpp"
#include "game/ui/ui_manager.hpp"

namespace {

void TrackDesign(const std::string& id) {
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) analytics->TrackEventDesign(id, -1);
}

void PlayClick() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound("ClickButton");
}

}  // namespace

void UIPreparScene::describe(engine::TypeBuilder<UIPreparScene>& t) {
  t.field("CommmonPanel", &UIPreparScene::CommmonPanel);
  t.field("DownContanier2", &UIPreparScene::DownContanier2);
  t.field("GemText", &UIPreparScene::GemText);
  t.field("GoldTween", &UIPreparScene::GoldTween);
  t.field("LevelText", &UIPreparScene::LevelText);
  t.field("NameInput", &UIPreparScene::NameInput);
  t.field("MapPreviewImage", &UIPreparScene::MapPreviewImage);
  t.field("MapPreviewName", &UIPreparScene::MapPreviewName);
  t.field("MapDataList", &UIPreparScene::MapDataList);
  t.method("StartGame", &UIPreparScene::StartGame);
  t.method("EnterHome", &UIPreparScene::EnterHome);
  t.method("OnNameInput", &UIPreparScene::OnNameInput);
  t.method("OnCompleteInput", &UIPreparScene::OnCompleteInput);
  t.method("GoldAnimation", &UIPreparScene::GoldAnimation);
}

void UIPreparScene::on_create() {
  // The base puts this screen into Active, through which the rating and coin panels reach it.
  // Without this call their buttons would find no screen to act on.
  UISceneBase::on_create();
  Instance = this;
}

void UIPreparScene::on_start() {
  engine::app().set_sleep_timeout(engine::Application::kNeverSleep);
  // The increment comes before the read, so a counter standing at 1 gives visit 2, both in the
  // event name and in the permission test below.
  const int visit = ++PlayerPrefsKey::EnterPrepareCount;
  TrackDesign("EnterScene:Prepare:Count" + std::to_string(visit));
  // Once per installation, on the second visit of a run: the player has seen the game by then. The
  // key is stored before the ask, so a refused or unanswered dialog is not shown again.
  MobileNotifiManager* notifications = MobileNotifiManager::Instance.get();
  // The key is written inside this branch alone, so a second visit that finds NotificationsEnabled
  // false leaves the question open for a later run.
  if (notifications && visit == 2 && !PlayerPrefsKey::HaveRequestNotifi() &&
      MobileNotifiManager::NotificationsEnabled()) {
    PlayerPrefsKey::SetHaveRequestNotifi(true);
    notifications->RequestPermission("Prepare");
  }
  // Writes the balances once at the start instead of waiting for the first coin change to trigger
  // it.
  SetCoin();
  InitData();
  // The species controllers of the following scenes read these, not the store.
  PlayerPrefsKey::MoveControlType = PlayerPrefsKey::StoredControlType();
  PlayerPrefsKey::SetSensitivity(PlayerPrefsKey::StoredControlSensitivity());
  // Until this assignment the pointer is null, and ReviewRequestFlow answers a null service with
  // the game's own rating panel.
  _reviewClient = engine::platform_services().review;
  InitMapPreview();
}

void UIPreparScene::InitData() {
  world().time().time_scale = 1.0;
  if (engine::Node* menu = CommmonPanel.get(); menu && !menu->active_self()) menu->set_active(true);
  if (engine::UiInput* field = NameInput.get()) {
    // Filling the field without notifying keeps its change event from running OnNameInput and
    // storing the name that was just read.
    field->set_text_without_notify(PlayerPrefsKey::PlayerName());
    field->force_label_update();
  }
  if (engine::UiText* level = LevelText.get()) {
    level->set_text(std::to_string(engine::app().store().get_int("PlayerLevel", 1)));
  }
  const engine::Application& a = engine::app();
  // 1024 x 768 gives 1.33 and moves the row, while 1920 x 1080 gives 1.78 and leaves it alone. An
  // unknown height gives 0, which counts as narrow.
  const float aspect = a.screen_height() > 0 ? static_cast<float>(a.screen_width()) / static_cast<float>(a.screen_height())
                                             : 0.0f;
  engine::UiRect* row = DownContanier2.get();
  if (row && aspect < kNarrowAspect) {
    // Size and position below are chosen for these corner anchors, so the three calls have to
    // change together.
    row->set_anchors({1.0f, 0.0f}, {1.0f, 0.0f});
    row->set_size_delta({371.2f, 54.5f});
    row->set_anchored_position({-115.3f, 89.5f});
  }
  PlayerPrefsKey::MoveControlType = PlayerPrefsKey::StoredControlType();
}

void UIPreparScene::StartGame() {
  // The click plays before the loading check, so a tap that starts nothing is still heard.
  PlayClick();
  engine::Scenes& scenes = engine::scenes(world());
  // A second tap while the loading scene loads asks for nothing more.
  if (scenes.is_loading()) return;
  scenes.load_async(kGameLoadingScene, true);
}

void UIPreparScene::EnterHome() {
  PlayClick();
  engine::Scenes& scenes = engine::scenes(world());
  if (scenes.is_loading()) return;
  scenes.load_async(kHomeLoadingScene, true);
}

// Empty text is dropped, so clearing the field keeps the last stored name instead of erasing it.
void UIPreparScene::OnNameInput(std::string value) {
  if (!value.empty()) PlayerPrefsKey::SetPlayerName(value);
}

void UIPreparScene::OnCompleteInput(std::string value) { OnNameInput(std::move(value)); }

void UIPreparScene::GoldAnimation() {
  if (GameUI::XTweenScale* tween = GoldTween.get()) tween->set_enabled(true);
}

// The base's coin signal calls this override, so the gem text is rewritten along with the coins on
// every coin change.
void UIPreparScene::SetCoin() {
  UISceneBase::SetCoin();
  if (engine::UiText* gems = GemText.get()) gems->set_text(std::to_string(PlayerPrefsKey::GameGems()));
}

// Null when the menu is gone or carries no animator; both callers then skip the slide and do the
// rest of their work.
engine::Animator* UIPreparScene::MenuAnimator() const {
  engine::Node* menu = CommmonPanel.get();
  return menu ? menu->get_component<engine::Animator>() : nullptr;
}

void UIPreparScene::OnAfterPanelShown(const std::string& key) {
  static const engine::Name kShow("Show");
  static const engine::Name kHide("Hide");
  // A key the lobby does not hold opened nothing (the registry logged it): sending the menu away
  // would leave an empty screen with nothing to close.
  GameUI::UIManager* registry = GameUI::UIManager::Instance.get();
  if (!registry || !registry->Get(key)) return;
  engine::Animator* menu = MenuAnimator();
  // Already hidden or on its way out: a second trigger would play the slide again later.
  if (menu && menu->current_state().has_tag(kShow)) menu->set_trigger(kHide);
}

void UIPreparScene::DelayHide() {
  GameUI::UIManager* registry = GameUI::UIManager::Instance.get();
  if (!registry) return;  // HidePanel has already logged it
  // The coin video's panel closes back onto the item shop, which keeps the screen.
  const bool backToShop = HidePanelName == "NoCoinPanel" && registry->IsOpen("ShopPanel");
  registry->Close(HidePanelName);
  if (backToShop) return;
  static const engine::Name kShow("Show");
  if (engine::Animator* menu = MenuAnimator()) menu->set_trigger(kShow);
}

// RewardAdsCall has already paid the coins when this runs. The close then takes the normal path
// through HidePanel and DelayHide, so the return to the shop applies here too.
void UIPreparScene::OnRewardGranted() { HidePanel("NoCoinPanel"); }

const MapData* UIPreparScene::GetMapData(int sceneId) const {
  for (const engine::AssetRef<MapData>& map : MapDataList) {
    // Entries without an asset test false and are skipped, so a gap in the list does not stop the
    // search.
    if (map && map->SceneId == sceneId) return map.get();
  }
  return nullptr;
}

const MapData* UIPreparScene::DefaultMap() const {
  for (const engine::AssetRef<MapData>& map : MapDataList) {
    if (map && map->IsDefault) return map.get();
  }
  return nullptr;
}

void UIPreparScene::UpdateMapPreview(int sceneId) {
  engine::UiImage* image = MapPreviewImage.get();
  const MapData* map = GetMapData(sceneId);
  // Leaves before touching any widget, so an unknown id keeps the old picture and name together.
  if (!image || !map) return;
  if (!map->MapSprite.empty()) {
    // A sprite that fails to load keeps the previous picture, while the name below still changes.
    if (auto sprite = engine::assets().load<engine::UiSprite>(map->MapSprite)) image->set_sprite(sprite);
  }
  if (engine::UiText* name = MapPreviewName.get()) {
    name->set_text(engine::Localization::instance().translate(map->NameTerm));
  }
}

void UIPreparScene::InitMapPreview() {
  if (MapDataList.empty()) return;
  const int stored = PlayerPrefsKey::SceneId();
  // Ids of 0 or less count as no choice made. A positive id goes straight to the preview, without
  // trying the default map.
  if (stored > 0) {
    UpdateMapPreview(stored);
    return;
  }
  if (const MapData* map = DefaultMap()) {
    // The default is stored as well as shown, so the next game loads the map the player sees here.
    PlayerPrefsKey::SetSceneId(map->SceneId);
    UpdateMapPreview(map->SceneId);
    return;
  }
  // Without a default map, id 1 is previewed but not stored.
  UpdateMapPreview(1);
}
