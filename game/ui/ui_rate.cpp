/*
 * Reacts to the buttons of the rating and coin panels. Opening and closing the rating panel
 * toggles the pause of the scene's animals, and its rate button builds the store address from a
 * settings asset and the application's identifier. Both panels close through the active scene
 * screen, so sound and menu handling stay in one place.
 */
#include "game/ui/ui_rate.hpp"

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/node.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/ui/ui_scene_base.hpp"

namespace GameUI {

namespace {

void TrackDesign(const char* id) {
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) analytics->TrackEventDesign(id, -1);
}

// The scene's animals stand still while the rating panel is open.
void SetScenePause(bool pause) {
  // The animals' manager is looked up on the main camera; in a scene without a camera or without
  // that component, the pause does nothing.
  engine::Camera* cam = engine::Camera::main();
  if (Manager* manager = cam ? cam->get_component<Manager>() : nullptr) manager->IsPause = pause;
}

}  // namespace

void StoreSettings::describe(engine::TypeBuilder<StoreSettings>& t) {
  t.field("StoreHost", &StoreSettings::StoreHost);
}

std::string StoreSettings::AppPage(std::string_view host, std::string_view identifier) {
  return fmt::format("{}/store/apps/details?id={}", host, identifier);
}

void UIRate::describe(engine::TypeBuilder<UIRate>& t) {
  t.method("Rate", &UIRate::Rate);
  t.method("Close", &UIRate::Close);
}

void UIRate::on_enable() {
  TrackDesign("Click:ShowRatePanel");
  PlayerPrefsKey::SetShowRateCount(PlayerPrefsKey::ShowRateCount() + 1);
  SetScenePause(true);
}

// The release hangs on disabling, not on Close, so the animals move again whichever way the panel
// goes away.
void UIRate::on_disable() { SetScenePause(false); }

void UIRate::Rate() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound("ClickButton");
  const std::shared_ptr<const StoreSettings> settings = engine::assets().load<StoreSettings>(StoreSettings::kPath);
  // A missing asset and an empty host end in the same warning, and no address is opened.
  if (!settings || settings->StoreHost.empty()) {
    engine::log_warning("Open Url Failed : no store host in {}", StoreSettings::kPath);
  } else {
    const std::string url = StoreSettings::AppPage(settings->StoreHost, engine::app().identifier());
    if (!engine::app().open_url(url)) engine::log_warning("Open Url Failed : {} could not be opened", url);
  }
  // Counts the tap, so it is sent even when the page could not be opened.
  TrackDesign("Click:Rate");
}

void UIRate::Close() {
  if (UISceneBase* screen = UISceneBase::Active.get()) screen->HidePanel("RatePanel");
}

void UIVideo::describe(engine::TypeBuilder<UIVideo>& t) {
  t.field("CoinText", &UIVideo::CoinText);
  t.method("WatchAds", &UIVideo::WatchAds);
  t.method("Close", &UIVideo::Close);
}

void UIVideo::on_start() {
  if (engine::UiText* text = CoinText.get()) text->set_text(std::to_string(PlayerPrefsKey::VideoCoins));
}

void UIVideo::WatchAds() {
  if (UISceneBase* screen = UISceneBase::Active.get()) screen->WatchAds();
}

void UIVideo::Close() {
  if (UISceneBase* screen = UISceneBase::Active.get()) screen->HidePanel("NoCoinPanel");
}

}  // namespace GameUI
