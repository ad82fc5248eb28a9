#pragma once
// The keys of general use in the persistent key-value store, each with its typed accessor and
// default, and the run-time state several subsystems share for one app run. Every accessor reads or
// writes the store at once; nothing is cached.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/math.hpp"

namespace engine {
class KeyValueStore;
}
class PlayerInventory;
class PlayerEquipment;
class PlayerSkills;
struct ItemSlot;

class PlayerPrefsKey {
 public:
  PlayerPrefsKey() = delete;

  // ---- persistent keys ----
  static int GameCoins();
  static void AddGameCoins(int Coins);
  static int GameGems();
  static void AddGameGems(int Gems);

  static int SceneId();
  static void SetSceneId(int id);

  // Positions per map ("PlayerPos_Scene" + SceneId) and in the home base, stored as x_y_z.
  static engine::Vec3 PlayerPos();
  static void SetPlayerPos(engine::Vec3 pos);
  static std::string PlayerPosKey();  // the key of the currently selected map
  static engine::Vec3 PlayerHomePos();
  static void SetPlayerHomePos(engine::Vec3 pos);
  // What a position reads as when it was never stored (or is malformed).
  static constexpr engine::Vec3 kFallbackPosition{902.5703f, 105.8839f, 1245.922f};

  static std::string PlayerName();
  static void SetPlayerName(std::string_view name);

  static float PlayerHealth();
  static void SetPlayerHealth(float v);
  static float PlayerMana();
  static void SetPlayerMana(float v);
  static float PlayerWater();
  static void SetPlayerWater(float v);
  static float PlayerFood();
  static void SetPlayerFood(float v);
  static float PlayerStamina();
  static void SetPlayerStamina(float v);

  static int InventoryPurchaseCount();
  static void SetInventoryPurchaseCount(int v);
  static float GameMusicValue();
  static void SetGameMusicValue(float db);
  static float GameSoundValue();
  static void SetGameSoundValue(float db);
  static int GameQuality();
  static void SetGameQuality(int level);
  static int CallRateCount();
  static void SetCallRateCount(int v);
  static int ShowRateCount();
  static void SetShowRateCount(int v);
  static bool CanShowRate();

  static bool FoundPartner();
  static void SetFoundPartner(bool value);  // stores 1 whatever is given: never cleared
  static bool PartnerFollow();
  static void SetPartnerFollow(bool value);
  static bool HaveRequestNotifi();
  static void SetHaveRequestNotifi(bool value);  // stores 1 whatever is given
  static bool IsAutoWeather();                    // stored inverted: 0 means automatic
  static void SetIsAutoWeather(bool value);
  static int WeatherID();
  static void SetWeatherID(int id);

  // A colour stored as r_g_b_a; anything malformed reads as opaque white.
  static engine::Color GetColor(std::string_view value);
  // The stored form GetColor reads back to the same four floats, written the same whatever the
  // user's locale.
  static std::string ColorText(engine::Color c);

  // ---- saved records ----
  // The bag, one record per slot under "PlayerInventory" + index: index_itemName_amount, or the empty
  // text for an empty slot. Loading fills only the slots the bag has; a record naming an item that
  // no longer exists leaves its slot as it was, with a warning.
  static void SaveInventory(const PlayerInventory& inventory);
  static void LoadInventory(PlayerInventory& inventory);
  // The equipment's slots the same way under "PlayerEquipment" + index.
  static void SaveEquipment(const PlayerEquipment& equipment);
  static void LoadEquipment(PlayerEquipment& equipment);
  // The slot-record codec the bag and the equipment share, under `keyPrefix` + index. Records that
  // are not index_item_amount or whose amount is not a number are passed over with a warning;
  // `unknownItem` hears each item name the definition table does not have. While the table cannot
  // be built (duplicated names) the records are neither read nor overwritten: nothing could have
  // been loaded into the slots, and writing them would erase the stored ones.
  static void SaveItemSlots(std::string_view keyPrefix, const std::vector<ItemSlot>& slots);
  static void LoadItemSlots(std::string_view keyPrefix, std::vector<ItemSlot>& slots,
                            const std::function<void(std::string_view itemName)>& unknownItem);
  // The skills, one record per skill under "PlayerSkill" + index: name_level_castEnd_cooldownEnd
  // (absolute game-clock times), or the empty text for a skill not learned. Loading finds each
  // record's skill by name, clamps its level into 1..maxLevel and, on the first load of the app run
  // (whose clock starts again at 0), zeroes the timers and rewrites the record.
  static void SaveSkills(const PlayerSkills& skills);
  static void LoadSkills(PlayerSkills& skills);
  // The save-now operation when the player leaves a scene: in "GameScene" the position (`pos` for a
  // portal, else the player's), the vitals (full when `isDead`) and the skills; in "HomeScene" only the home
  // position; nothing elsewhere. `rot` is not stored. Nothing is flushed.
  static void SaveData(engine::Vec3 pos, engine::Quat rot, bool isDead, bool isPortal);

  // ---- run-time state (reset when the app starts, never stored) ----
  static inline int RevivalGolds = 100;
  static inline int VideoCoins = 100;
  static inline bool HaveUseRevival = false;
  static inline bool IsFirstLoadHealth = true;
  static inline bool IsFirstLoadMana = true;
  static inline bool IsFirstLoadSurvival = true;
  static inline bool IsFirstLoadSkill = true;
  static inline engine::Rect SafeArea{0.0f, 0.0f, 1280.0f, 720.0f};
  static inline bool HaveEditTerrain = false;
  static inline int MoveControlType = 0;  // 0 body-relative, anything else camera-relative
  static inline int sensitivity = 50;
  static inline float PixelBannerHeight = 160.0f;
  static inline bool AlreadySetBanner = false;
  static inline std::string PlayerSkin_Belly = "PlayerSkin_Belly";
  static inline std::string PlayerSkin_Body1 = "PlayerSkin_Body1";
  static inline std::string PlayerSkin_Body2 = "PlayerSkin_Body2";
  static inline std::string PlayerSkin_Detail = "PlayerSkin_Detail";
  static inline int EnterHomeCount = 0;
  static inline int EnterMainCount = 0;
  static inline int EnterPrepareCount = 0;

  static engine::Event<>& OnSensitivityChanged();
  static engine::Event<>& OnCoinChanged();

  static int Sensitivity() { return sensitivity; }
  static void SetSensitivity(int value);

  // Banner layouts keep a one-pixel margin: no banner is ever shown.
  static void UpdateBannerHeight(float heightInPixel);

  // True while a finger touches the screen and the first touch is over the user interface.
  static bool IsMouseOverUGUI();

  // Restores the run-time state to its app-start values (a new app run; tests).
  static void ResetRunState();

  // The stored control settings ("Game_ControlType", default 0; "Game_ControlSensitivity", default
  // 50). The lobby loads them into MoveControlType and Sensitivity at each of its starts.
  static int StoredControlType();
  static int StoredControlSensitivity();

 private:
  static engine::KeyValueStore& store();
};
