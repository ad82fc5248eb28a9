/*
 * Carries the behaviour shared by the scene screens: panel traffic, coin display, coin video and
 * rating prompt. Showing or hiding a panel runs fixed steps here and then calls a virtual hook in
 * which the scene reacts. A finished video pays coins, and the coin signal leads back to SetCoin,
 * so the text follows without a direct call. The rating prompt runs as two routines in sequence
 * that pass the review information through a member.
 */
#include "game/ui/ui_scene_base.hpp"

#include <fmt/format.h>

#include <memory>
#include <string>

#include "engine/core/log.hpp"
#include "engine/kits/localization.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/key_value_store.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/ui/ui_manager.hpp"

namespace GameUI {

namespace {

void TrackDesign(const std::string& id) {
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) analytics->TrackEventDesign(id, -1);
}

void PlayInterfaceSound(std::string_view clip) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound(clip);
}

}  // namespace

void UISceneBase::describe(engine::TypeBuilder<UISceneBase>& t) {
  t.field("GoldText", &UISceneBase::GoldText);
  t.method("SetCoin", &UISceneBase::SetCoin);
  t.method("ShowRate", &UISceneBase::ShowRate);
  t.method("ShowPanel", &UISceneBase::ShowPanel);
  t.method("HidePanel", &UISceneBase::HidePanel);
  t.method("WatchAds", &UISceneBase::WatchAds);
}

void UISceneBase::on_create() { Active = this; }

void UISceneBase::on_enable() {
  // The lambda captures this screen and the signal outlives it, so on_disable has to drop the
  // connection. SetCoin is virtual, so a subclass can refresh more than the coins.
  coin_changed_ = PlayerPrefsKey::OnCoinChanged().connect([this] { SetCoin(); });
}

void UISceneBase::on_disable() {
  coin_changed_.disconnect();
  // The next screen may already have entered itself in Active; a late disable of the old one must
  // not wipe that entry.
  if (Active.get() == this) Active.reset();
}

// The video's callback captures this screen and must not run once the screen is gone.
void UISceneBase::on_destroy() { coinVideo_.Cancel(); }

bool UISceneBase::HasRegistryAndSounds(std::string_view operation) const {
  // The registry is tested first, so a scene lacking both parts still logs a single error.
  if (!UIManager::Instance) {
    engine::log_error("[UISceneBase] {} on '{}': the scene has no UIManager", operation, node().name());
    return false;
  }
  if (!RequiresAudioManager() || AudioManager::Instance) return true;
  engine::log_error("[UISceneBase] {} on '{}': the scene has no AudioManager", operation, node().name());
  return false;
}

void UISceneBase::ShowPanel(const std::string& key) {
  if (!HasRegistryAndSounds("ShowPanel")) return;
  // The lobby's prefix with key "ShopPanel" gives "Click:ShowPanel:Prepare:ShopPanel".
  TrackDesign(std::string(ShowPanelTrackId()) + key);
  PlayShowSound();
  // The sound or an analytics listener may have ended the scene's registry.
  if (UIManager* registry = UIManager::Instance.get()) registry->Open(key);
  // Runs even when the registry vanished above, so an override has to look it up again before
  // relying on it.
  OnAfterPanelShown(key);
}

void UISceneBase::HidePanel(const std::string& key) {
  // Every scene's reaction closes the panel through its registry.
  if (!HasRegistryAndSounds("HidePanel")) return;
  PlayInterfaceSound("PanelHide");
  // DelayHide takes no argument and reads the key from this member, so it must be set before the
  // call.
  HidePanelName = key;
  DelayHide();
}

// The base closes nothing. A subclass has to close HidePanelName through the registry, or the
// panel stays open after its hide sound.
void UISceneBase::DelayHide() {}

void UISceneBase::OnAfterPanelShown(const std::string&) {}

void UISceneBase::PlayShowSound() { PlayInterfaceSound("PanelShow"); }

void UISceneBase::WatchAds() {
  if (!RewardedVideo::IsReady()) {
    ShowNoAdsPrompt();
    return;
  }
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
    analytics->TrackEventAds(AdEventAction::Show, AdEventKind::RewardedVideo, "Admob", RewardedAdsPlacement());
  }
  coinVideo_.Show([this] { RewardAdsCall(); });
}

void UISceneBase::RewardAdsCall() {
  // The video is cancelled before paying, so code run by the payment or by OnRewardGranted no
  // longer finds it waiting.
  coinVideo_.Cancel();
  PlayerPrefsKey::AddGameCoins(ApplyRewardMultiplier(PlayerPrefsKey::VideoCoins));
  OnRewardGranted();
}

int UISceneBase::ApplyRewardMultiplier(int baseCoins) {
  // 100 coins pay 120; 7 coins give 8.4 and pay 8, as the cast drops the fraction.
  return static_cast<int>(static_cast<float>(baseCoins) * kRewardMultiplier);
}

void UISceneBase::OnRewardGranted() {}

void UISceneBase::ShowNoAdsPrompt() {
  SpawnManager* spawner = SpawnManager::Instance.get();
  // The toast is created by the spawner; in a scene without one the tap ends silently.
  if (!spawner) return;
  const engine::Localization& texts = engine::Localization::instance();
  spawner->SpawnUI("NoAds", texts.translate("UIPrompt_NoAds"), texts.translate("UIPrompt_NoAdsDes"), "", "");
}

void UISceneBase::UpdateStatus(std::string_view dataName, float currentValue, float maxValue, engine::UiText* level,
                               engine::UiImage* health, engine::UiImage* levelExp, engine::UiImage* mana) {
  if (dataName == "Level") {
    if (level) level->set_text(fmt::format("{}", currentValue));
    return;
  }
  engine::UiImage* bar = dataName == "Health"     ? health
                         : dataName == "LevelExp" ? levelExp
                         : dataName == "Mana"     ? mana
                                                  : nullptr;
  if (!bar) return;
  // Health 30 of 120 fills a quarter. The ratio is passed on unclamped, so 150 of 100 arrives as
  // 1.5.
  bar->set_fill_amount(maxValue > 0.0f ? currentValue / maxValue : 0.0f);
}

void UISceneBase::SetCoin() {
  if (engine::UiText* text = GoldText.get()) text->set_text(std::to_string(PlayerPrefsKey::GameCoins()));
}

void UISceneBase::ShowRate() {
  // ReviewLaunchFlow stores 1 here after a successful launch, which sends later prompts to the own
  // panel.
  if (engine::app().store().get_int("Game_Rate", 0) != 0) {
    ShowPanel("RatePanel");
    return;
  }
  start_routine(ReviewAllInOneFlow());
}

engine::Routine UISceneBase::ReviewAllInOneFlow() {
  // The request must finish before the launch starts, because the launch reads the _playReviewInfo
  // it leaves behind.
  co_await ReviewRequestFlow();
  co_await ReviewLaunchFlow();
}

namespace {

// One answer of the review flow, filled by its callback on the main thread.
struct ReviewAnswer {
  // Kept apart from the result, because an answer without info is also an answer: it ends the wait
  // and means failure.
  bool arrived = false;
  bool ok = false;
  std::optional<engine::ReviewInfo> info;
  std::string error;
};

}  // namespace

engine::Routine UISceneBase::ReviewRequestFlow() {
  if (!_reviewClient) {
    ShowPanel("RatePanel");
    co_return;
  }
  // Shared between routine and callback, so a callback arriving after the routine has ended still
  // writes into live memory.
  auto answer = std::make_shared<ReviewAnswer>();
  _reviewClient->request_info([answer](std::optional<engine::ReviewInfo> info, const std::string& error) {
    answer->arrived = true;
    answer->info = info;
    answer->error = error;
  });
  auto arrived = [answer] { return answer->arrived; };
  co_await engine::wait_until(arrived);
  if (!answer->info) {
    ShowPanel("RatePanel");
    co_return;
  }
  _playReviewInfo = answer->info;
}

engine::Routine UISceneBase::ReviewLaunchFlow() {
  co_await engine::wait_seconds(0.1);
  if (!_playReviewInfo || !_reviewClient) {
    ShowPanel("RatePanel");
    co_return;
  }
  auto answer = std::make_shared<ReviewAnswer>();
  _reviewClient->launch(*_playReviewInfo, [answer](bool ok, const std::string& error) {
    answer->arrived = true;
    answer->ok = ok;
    answer->error = error;
  });
  auto arrived = [answer] { return answer->arrived; };
  co_await engine::wait_until(arrived);
  // The information serves one launch; the next prompt requests a fresh one.
  _playReviewInfo.reset();
  if (!answer->ok) {
    ShowPanel("RatePanel");
    co_return;
  }
  engine::log_info("In-app review launch is done!");
  // Stored on success alone, so after a failed launch the next prompt tries the platform's review
  // again.
  engine::app().store().set_int("Game_Rate", 1);
  TrackDesign("Click:RateInApp");
}

}  // namespace GameUI
