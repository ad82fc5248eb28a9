#include "game/foundation/player_prefs_key.hpp"

#include <charconv>
#include <climits>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_events.hpp"
#include "game/foundation/text_format.hpp"
#include "game/ui/ui_position_banner.hpp"

namespace {

constexpr std::string_view kGold = "Game_Gold";
constexpr std::string_view kGem = "Game_Gem";

// Coins and gems saturate at the int range instead of wrapping: a huge reward must never turn into a
// negative balance.
int add_saturated(int a, int b) {
  const long long sum = static_cast<long long>(a) + b;
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}

engine::Vec3 read_position(const std::string& text) {
  const std::vector<std::string_view> parts = split_text(text, '_');
  float v[3];
  if (parts.size() != 3) return PlayerPrefsKey::kFallbackPosition;
  for (int i = 0; i < 3; ++i) {
    if (!parse_float_text(parts[static_cast<std::size_t>(i)], v[i])) return PlayerPrefsKey::kFallbackPosition;
  }
  return {v[0], v[1], v[2]};
}

std::string write_position(engine::Vec3 p) {
  return float_text(p.x) + "_" + float_text(p.y) + "_" + float_text(p.z);
}

}  // namespace

engine::KeyValueStore& PlayerPrefsKey::store() { return engine::app().store(); }

int PlayerPrefsKey::GameCoins() { return store().get_int(kGold, 200); }

void PlayerPrefsKey::AddGameCoins(int Coins) {
  const int next = add_saturated(GameCoins(), Coins);
  store().set_int(kGold, next < 0 ? 0 : next);
  if (OnCoinChanged().listener_count() > 0) OnCoinChanged().raise();
}

int PlayerPrefsKey::GameGems() { return store().get_int(kGem, 0); }

void PlayerPrefsKey::AddGameGems(int Gems) {
  const int next = add_saturated(GameGems(), Gems);
  store().set_int(kGem, next < 0 ? 0 : next);
  if (OnCoinChanged().listener_count() > 0) OnCoinChanged().raise();
}

int PlayerPrefsKey::SceneId() { return store().get_int("Game_SelectMap", -1); }
void PlayerPrefsKey::SetSceneId(int id) { store().set_int("Game_SelectMap", id); }

std::string PlayerPrefsKey::PlayerPosKey() { return "PlayerPos_Scene" + std::to_string(SceneId()); }
engine::Vec3 PlayerPrefsKey::PlayerPos() { return read_position(store().get_string(PlayerPosKey(), "000")); }
void PlayerPrefsKey::SetPlayerPos(engine::Vec3 pos) { store().set_string(PlayerPosKey(), write_position(pos)); }
engine::Vec3 PlayerPrefsKey::PlayerHomePos() { return read_position(store().get_string("PlayerHomePos", "000")); }
void PlayerPrefsKey::SetPlayerHomePos(engine::Vec3 pos) { store().set_string("PlayerHomePos", write_position(pos)); }

std::string PlayerPrefsKey::PlayerName() { return store().get_string("PlayerName", ""); }
void PlayerPrefsKey::SetPlayerName(std::string_view name) { store().set_string("PlayerName", name); }

float PlayerPrefsKey::PlayerHealth() { return store().get_float("PlayerHealth", -100.0f); }
void PlayerPrefsKey::SetPlayerHealth(float v) { store().set_float("PlayerHealth", v); }
float PlayerPrefsKey::PlayerMana() { return store().get_float("PlayerMana", -100.0f); }
void PlayerPrefsKey::SetPlayerMana(float v) { store().set_float("PlayerMana", v); }
float PlayerPrefsKey::PlayerWater() { return store().get_float("PlayerWater", -100.0f); }
void PlayerPrefsKey::SetPlayerWater(float v) { store().set_float("PlayerWater", v); }
float PlayerPrefsKey::PlayerFood() { return store().get_float("PlayerFood", -100.0f); }
void PlayerPrefsKey::SetPlayerFood(float v) { store().set_float("PlayerFood", v); }
float PlayerPrefsKey::PlayerStamina() { return store().get_float("PlayerStamina", -100.0f); }
void PlayerPrefsKey::SetPlayerStamina(float v) { store().set_float("PlayerStamina", v); }

int PlayerPrefsKey::InventoryPurchaseCount() { return store().get_int("PlayerInventory_PurchaseCount", 0); }
void PlayerPrefsKey::SetInventoryPurchaseCount(int v) { store().set_int("PlayerInventory_PurchaseCount", v); }
float PlayerPrefsKey::GameMusicValue() { return store().get_float("Game_Music", 0.0f); }
void PlayerPrefsKey::SetGameMusicValue(float db) { store().set_float("Game_Music", db); }
float PlayerPrefsKey::GameSoundValue() { return store().get_float("Game_Sound", 0.0f); }
void PlayerPrefsKey::SetGameSoundValue(float db) { store().set_float("Game_Sound", db); }
int PlayerPrefsKey::GameQuality() { return store().get_int("Game_Quality", 1); }
void PlayerPrefsKey::SetGameQuality(int level) { store().set_int("Game_Quality", level); }
int PlayerPrefsKey::CallRateCount() { return store().get_int("Game_Rate_Call", 0); }
void PlayerPrefsKey::SetCallRateCount(int v) { store().set_int("Game_Rate_Call", v); }
int PlayerPrefsKey::ShowRateCount() { return store().get_int("Game_Rate_Show", 1); }
void PlayerPrefsKey::SetShowRateCount(int v) { store().set_int("Game_Rate_Show", v); }

bool PlayerPrefsKey::CanShowRate() {
  if (store().get_int("Game_Rate", 0) != 0) return false;
  return static_cast<long long>(CallRateCount()) >= 5LL * ShowRateCount();
}

bool PlayerPrefsKey::FoundPartner() { return store().get_int("Home_Partner", 0) == 1; }
void PlayerPrefsKey::SetFoundPartner(bool) { store().set_int("Home_Partner", 1); }
bool PlayerPrefsKey::PartnerFollow() { return store().get_int("Follow_Partner", 1) == 1; }
void PlayerPrefsKey::SetPartnerFollow(bool value) { store().set_int("Follow_Partner", value ? 1 : 0); }
bool PlayerPrefsKey::HaveRequestNotifi() { return store().get_int("HaveRequestNotifi", 0) != 0; }
void PlayerPrefsKey::SetHaveRequestNotifi(bool) { store().set_int("HaveRequestNotifi", 1); }
bool PlayerPrefsKey::IsAutoWeather() { return store().get_int("IsAutoWeather", 0) == 0; }
void PlayerPrefsKey::SetIsAutoWeather(bool value) { store().set_int("IsAutoWeather", value ? 0 : 1); }
int PlayerPrefsKey::WeatherID() { return store().get_int("WeatherID", 11); }
void PlayerPrefsKey::SetWeatherID(int id) { store().set_int("WeatherID", id); }

engine::Color PlayerPrefsKey::GetColor(std::string_view value) {
  const std::vector<std::string_view> parts = split_text(value, '_');
  if (parts.size() != 4) return engine::Color::white();
  float c[4];
  for (int i = 0; i < 4; ++i) {
    if (!parse_float_text(parts[static_cast<std::size_t>(i)], c[i])) return engine::Color::white();
  }
  return {c[0], c[1], c[2], c[3]};
}

engine::Event<>& PlayerPrefsKey::OnSensitivityChanged() {
  static engine::Event<> e;
  return e;
}

engine::Event<>& PlayerPrefsKey::OnCoinChanged() {
  static engine::Event<> e;
  return e;
}

void PlayerPrefsKey::SetSensitivity(int value) {
  sensitivity = value;
  OnSensitivityChanged().raise();
}

void PlayerPrefsKey::UpdateBannerHeight(float heightInPixel) {
  if (heightInPixel == 0.0f) return;
  PixelBannerHeight = 1.0f;
  AlreadySetBanner = true;
  engine::World* world = engine::World::current();
  if (!world) return;
  for (UIPositionBanner* banner : world->find_all<UIPositionBanner>()) {
    if (banner->IsBannerAdapt) banner->ForceUpdate();
  }
}

bool PlayerPrefsKey::IsMouseOverUGUI() {
  engine::World* world = engine::World::current();
  if (!world) return false;
  auto* input = world->system<engine::InputSystem>();
  if (!input || input->touch_count() == 0) return false;
  auto* events = world->system<engine::UiEvents>();
  if (!events) {
    engine::log_warning_once("IsMouseOverUGUI.no-events", "IsMouseOverUGUI: the scene has no UI event system");
    return false;
  }
  return events->is_pointer_over_ui(input->touch(0).finger_id);
}

void PlayerPrefsKey::ResetRunState() {
  RevivalGolds = 100;
  VideoCoins = 100;
  HaveUseRevival = false;
  IsFirstLoadHealth = IsFirstLoadMana = IsFirstLoadSurvival = IsFirstLoadSkill = true;
  SafeArea = {0.0f, 0.0f, 1280.0f, 720.0f};
  HaveEditTerrain = false;
  MoveControlType = 0;
  sensitivity = 50;
  PixelBannerHeight = 160.0f;
  AlreadySetBanner = false;
  PlayerSkin_Belly = "PlayerSkin_Belly";
  PlayerSkin_Body1 = "PlayerSkin_Body1";
  PlayerSkin_Body2 = "PlayerSkin_Body2";
  PlayerSkin_Detail = "PlayerSkin_Detail";
  EnterHomeCount = EnterMainCount = EnterPrepareCount = 0;
}
