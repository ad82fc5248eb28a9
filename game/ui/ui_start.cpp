/*
 * Takes the player from application start to the lobby in three steps. The splash sets up
 * process-wide values and loads the start screen after a delay. The start screen picks a first
 * graphics quality, then loads the lobby, but not before a player name is stored. The name entry
 * stores that name and calls back into the start screen, which makes the same check again and
 * passes it.
 */
#include "game/ui/ui_start.hpp"

#include "engine/core/log.hpp"
#include "engine/data/scenes.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/key_value_store.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/services/analytics_manager.hpp"

// ---------------------------------------------------------------- splash

void UISplash::describe(engine::TypeBuilder<UISplash>& t) {
  t.field("AdsManager", &UISplash::AdsManager);
  t.field("_sceneLoading", &UISplash::_sceneLoading);
  t.method("LoadNextScene", &UISplash::LoadNextScene);
  t.method("DelayLoad", &UISplash::DelayLoad);
}

void UISplash::on_create() {
  // Set in on_create, ahead of the scene load that on_start schedules, so later screens find these
  // values in place.
  PlayerPrefsKey::SafeArea = engine::app().safe_area();
  // The banner strip is one pixel: no banner is ever shown, and the adapted containers keep clear of it.
  PlayerPrefsKey::UpdateBannerHeight(1.0f);
}

void UISplash::on_start() {
  engine::app().set_target_frame_rate(60);
  engine::app().set_sleep_timeout(engine::Application::kNeverSleep);
  if (engine::Node* ads = AdsManager.get()) {
    ads->set_active(true);
  } else {
    engine::log_warning("UISplash: no AdsManager object; the run has no ads or analytics");
  }
  LoadNextScene();
}

void UISplash::LoadNextScene() {
  // The flag is not cleared again here, so a repeated call cannot schedule a second load.
  if (_sceneLoading) return;
  _sceneLoading = true;
  // The method is named by the string registered in describe; renaming one requires renaming the
  // other.
  call_later("DelayLoad", kDelaySeconds);
}

void UISplash::DelayLoad() { engine::scenes(world()).load(kNextScene); }

// ---------------------------------------------------------------- start screen

void UIStart::describe(engine::TypeBuilder<UIStart>& t) {
  t.field("LoginPanel", &UIStart::LoginPanel);
  t.field("CirclePanel", &UIStart::CirclePanel);
  t.field("StartButton", &UIStart::StartButton);
  t.method("StartGame", &UIStart::StartGame);
}

void UIStart::on_start() {
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
    analytics->TrackEventDesign("EnterScene:StartScene", -1);
  }
  ChooseFirstQuality();
}

bool UIStart::IsStrongDevice(int systemMemoryMb, int shaderLevel, int graphicsMemoryMb) {
  // The limits on memory are exclusive and the shader limit is inclusive. 4096 MB, level 30 and
  // 2048 MB pass; exactly 3072 MB of system memory or 1024 MB of graphics memory does not.
  return systemMemoryMb > 3072 && shaderLevel >= 30 && graphicsMemoryMb > 1024;
}

void UIStart::ChooseFirstQuality() {
  // A quality already in the store wins over the device check.
  if (engine::app().store().has_key("Game_Quality")) return;
  const engine::Application& a = engine::app();
  // Nothing is written for a strong device, so this method leaves the default in force and tests
  // again at the next start.
  if (IsStrongDevice(a.system_memory_mb(), a.shader_level(), a.graphics_memory_mb())) return;
  PlayerPrefsKey::SetGameQuality(0);
}

void UIStart::StartGame() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound("ClickButton");
  // Without a name the start button stays visible and the login panel opens; UILogin calls this
  // method again once it has stored one.
  if (PlayerPrefsKey::PlayerName().empty()) {
    if (engine::Node* login = LoginPanel.get()) login->set_active(true);
    return;
  }
  if (engine::Node* button = StartButton.get()) button->set_active(false);
  if (engine::Node* login = LoginPanel.get()) login->set_active(false);
  if (engine::Node* circle = CirclePanel.get()) circle->set_active(true);
  engine::Scenes& scenes = engine::scenes(world());
  // A second tap while the lobby loads asks for nothing more.
  if (scenes.is_loading()) return;
  scenes.load_async(kNextScene, true);
}

// ---------------------------------------------------------------- name entry

void UILogin::describe(engine::TypeBuilder<UILogin>& t) {
  t.method("OnNameInput", &UILogin::OnNameInput);
  t.method("OnCompleteInput", &UILogin::OnCompleteInput);
  t.method("Skip", &UILogin::Skip);
  t.method("StartGame", &UILogin::StartGame);
}

void UILogin::OnNameInput(std::string value) {
  // Stores while the player types but does not start the game; that waits for the end of the edit.
  if (!value.empty()) PlayerPrefsKey::SetPlayerName(value);
}

void UILogin::OnCompleteInput(std::string value) {
  if (value.empty()) return;
  // The name has to be stored before StartGame, or UIStart would find it empty and open the login
  // panel again.
  PlayerPrefsKey::SetPlayerName(value);
  StartGame();
}

void UILogin::Skip() {
  // A name already stored, perhaps typed just before skipping, is kept; the default fills an empty
  // one so the start can go on.
  if (PlayerPrefsKey::PlayerName().empty()) PlayerPrefsKey::SetPlayerName(kDefaultName);
  StartGame();
}

void UILogin::StartGame() {
  // The work is left to UIStart, which hides this panel, shows the loading circle and loads the
  // lobby.
  if (UIStart* start = world().find_first<UIStart>(true)) {
    start->StartGame();
  } else {
    engine::log_warning("UILogin: no UIStart in the scene; the start cannot go on");
  }
}
