/*
 * Reads and writes the player's saved state as typed values in the key-value store, and holds the
 * run's static state beside it. Positions, colours, item slots and skills are packed into
 * underscore-separated text, and their readers check the number of parts before using them.
 * SaveData gathers position, vitals, skills and quest progress from the live scene, while the Load
 * methods fill components the caller passes in. The setters here do not flush the store.
 * ResetRunState puts the run's statics back to their starting values.
 */
#include "game/foundation/player_prefs_key.hpp"

#include <charconv>
#include <climits>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/data/scenes.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/quest.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_events.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/foundation/text_format.hpp"
#include "game/rpg/item.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_equipment.hpp"
#include "game/rpg/player_inventory.hpp"
#include "game/rpg/player_prefs_quest.hpp"
#include "game/rpg/skills.hpp"
#include "game/ui/ui_position_banner.hpp"

namespace {

constexpr std::string_view kGold = "Game_Gold";
constexpr std::string_view kGem = "Game_Gem";

// Coins and gems saturate at the int range instead of wrapping: a huge reward must never turn into a
// negative balance.
int add_saturated(int a, int b) {
  // Added in a wider type, because an int sum would overflow before it could be compared. A
  // balance of 2147483647 plus 100 ends at INT_MAX.
  const long long sum = static_cast<long long>(a) + b;
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}

// Reads "1.5_0_-3" as (1.5, 0, -3). One bad number rejects the whole text, so a position is never
// half stored and half fallback.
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

// Asks the application on every call instead of keeping a reference, so the application has to
// exist before any stored value is used.
engine::KeyValueStore& PlayerPrefsKey::store() { return engine::app().store(); }

// A player with no stored balance starts with 200 coins.
int PlayerPrefsKey::GameCoins() { return store().get_int(kGold, 200); }

// A negative amount spends. The balance stops at zero, so 200 coins and -300 leave 0; a caller
// that needs the full price has to compare it with GameCoins first.
void PlayerPrefsKey::AddGameCoins(int Coins) {
  const int next = add_saturated(GameCoins(), Coins);
  store().set_int(kGold, next < 0 ? 0 : next);
  if (OnCoinChanged().listener_count() > 0) OnCoinChanged().raise();
}

int PlayerPrefsKey::GameGems() { return store().get_int(kGem, 0); }

// Works like AddGameCoins and raises the same event, so a listener of OnCoinChanged has to refresh
// both balances.
void PlayerPrefsKey::AddGameGems(int Gems) {
  const int next = add_saturated(GameGems(), Gems);
  store().set_int(kGem, next < 0 ? 0 : next);
  if (OnCoinChanged().listener_count() > 0) OnCoinChanged().raise();
}

int PlayerPrefsKey::SceneId() { return store().get_int("Game_SelectMap", -1); }
void PlayerPrefsKey::SetSceneId(int id) { store().set_int("Game_SelectMap", id); }

// The selected map is part of the key, so map 2 uses "PlayerPos_Scene2". Changing SceneId before a
// position is saved files that position under the new map.
std::string PlayerPrefsKey::PlayerPosKey() { return "PlayerPos_Scene" + std::to_string(SceneId()); }
// The default "000" has no separator and splits into one part, so a map without a stored position
// yields kFallbackPosition.
engine::Vec3 PlayerPrefsKey::PlayerPos() { return read_position(store().get_string(PlayerPosKey(), "000")); }
void PlayerPrefsKey::SetPlayerPos(engine::Vec3 pos) { store().set_string(PlayerPosKey(), write_position(pos)); }
engine::Vec3 PlayerPrefsKey::PlayerHomePos() { return read_position(store().get_string("PlayerHomePos", "000")); }
void PlayerPrefsKey::SetPlayerHomePos(engine::Vec3 pos) { store().set_string("PlayerHomePos", write_position(pos)); }

std::string PlayerPrefsKey::PlayerName() { return store().get_string("PlayerName", ""); }
void PlayerPrefsKey::SetPlayerName(std::string_view name) { store().set_string("PlayerName", name); }

// A vital that was never stored reads as -100, which a caller can tell apart from a real 0. The
// other four vitals below use the same default.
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
  // Each further showing needs five more calls: 5 calls at a show count of 1, 10 at a count of 2.
  // The product is formed in long long so a large count cannot overflow.
  return static_cast<long long>(CallRateCount()) >= 5LL * ShowRateCount();
}

bool PlayerPrefsKey::FoundPartner() { return store().get_int("Home_Partner", 0) == 1; }
void PlayerPrefsKey::SetFoundPartner(bool) { store().set_int("Home_Partner", 1); }
bool PlayerPrefsKey::PartnerFollow() { return store().get_int("Follow_Partner", 1) == 1; }
void PlayerPrefsKey::SetPartnerFollow(bool value) { store().set_int("Follow_Partner", value ? 1 : 0); }
bool PlayerPrefsKey::HaveRequestNotifi() { return store().get_int("HaveRequestNotifi", 0) != 0; }
void PlayerPrefsKey::SetHaveRequestNotifi(bool) { store().set_int("HaveRequestNotifi", 1); }
// Stored inverted: 0 means automatic, so a missing key counts as automatic and the setter writes 0
// for true.
bool PlayerPrefsKey::IsAutoWeather() { return store().get_int("IsAutoWeather", 0) == 0; }
void PlayerPrefsKey::SetIsAutoWeather(bool value) { store().set_int("IsAutoWeather", value ? 0 : 1); }
int PlayerPrefsKey::WeatherID() { return store().get_int("WeatherID", 11); }
void PlayerPrefsKey::SetWeatherID(int id) { store().set_int("WeatherID", id); }

// The inverse of ColorText: "1_0_0_1" is opaque red. Anything other than four readable numbers
// gives white.
engine::Color PlayerPrefsKey::GetColor(std::string_view value) {
  const std::vector<std::string_view> parts = split_text(value, '_');
  if (parts.size() != 4) return engine::Color::white();
  float c[4];
  for (int i = 0; i < 4; ++i) {
    if (!parse_float_text(parts[static_cast<std::size_t>(i)], c[i])) return engine::Color::white();
  }
  return {c[0], c[1], c[2], c[3]};
}

std::string PlayerPrefsKey::ColorText(engine::Color c) {
  return float_text(c.r) + "_" + float_text(c.g) + "_" + float_text(c.b) + "_" + float_text(c.a);
}

// ---------------------------------------------------------------- saved records

void PlayerPrefsKey::SaveItemSlots(std::string_view keyPrefix, const std::vector<ItemSlot>& slots) {
  // Without the item table a load fills no slot, so a save after it would overwrite good records
  // with empty ones.
  if (!ScriptableItem::TableReady()) {
    engine::log_error("{}: the item definitions could not be read; the stored slots are kept", keyPrefix);
    return;
  }
  std::string key(keyPrefix);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Cuts the previous index off again. Without this, slot 1 would be written under the prefix
    // followed by "01".
    key.resize(keyPrefix.size());
    key += std::to_string(i);
    const ItemSlot& slot = slots[i];
    if (slot.amount > 0) {
      // Five Meat in slot 3 become "3_Meat_5". The loader accepts exactly three parts, so an item
      // name must not contain an underscore.
      store().set_string(key, std::to_string(i) + "_" + slot.item.name + "_" + std::to_string(slot.amount));
    } else {
      // An emptied slot has to overwrite its old record, or the item would come back on the next
      // load.
      store().set_string(key, "");
    }
  }
}

void PlayerPrefsKey::LoadItemSlots(std::string_view keyPrefix, std::vector<ItemSlot>& slots,
                                   const std::function<void(std::string_view)>& unknownItem) {
  if (!ScriptableItem::TableReady()) {
    engine::log_error("{}: the item definitions could not be read; the stored slots are not loaded", keyPrefix);
    return;
  }
  std::string key(keyPrefix);
  // The caller has to size the vector first, as only that many keys are read. A slot whose record
  // is empty or rejected keeps the content it had before the call.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    key.resize(keyPrefix.size());
    key += std::to_string(i);
    // The parts split off below are views into this string, so it has to live as long as they are
    // used.
    const std::string record = store().get_string(key, "");
    if (record.empty()) continue;  // an empty slot
    const std::vector<std::string_view> parts = split_text(record, '_');
    // The first part repeats the index; the key's own index decides the slot.
    if (parts.size() != 3) {
      engine::log_warning("{}: skipped the record \"{}\": it is not slot_item_amount", key, record);
      continue;
    }
    int amount = 0;
    if (!parse_int_text(parts[2], amount)) {
      engine::log_warning("{}: skipped the record \"{}\": the amount is not a number", key, record);
      continue;
    }
    const ScriptableItem* data = ScriptableItem::Find(parts[1]);
    if (!data) {
      // The callback may be empty. An item without a definition is passed over, and the remaining
      // slots still load.
      if (unknownItem) unknownItem(parts[1]);
      continue;
    }
    slots[i] = ItemSlot(Item(*data), amount);
  }
}

void PlayerPrefsKey::SaveInventory(const PlayerInventory& inventory) { SaveItemSlots("PlayerInventory", inventory.slots); }

void PlayerPrefsKey::LoadInventory(PlayerInventory& inventory) {
  const std::string& owner = inventory.node().name();
  // Capturing the name by reference is enough, because the callback runs only while LoadItemSlots
  // does.
  LoadItemSlots("PlayerInventory", inventory.slots, [&owner](std::string_view itemName) {
    engine::log_warning("LoadInventory: skipped item {} for {} because it doesn't exist anymore.", itemName, owner);
  });
}

void PlayerPrefsKey::SaveEquipment(const PlayerEquipment& equipment) { SaveItemSlots("PlayerEquipment", equipment.slots); }

void PlayerPrefsKey::LoadEquipment(PlayerEquipment& equipment) {
  const std::string& owner = equipment.node().name();
  LoadItemSlots("PlayerEquipment", equipment.slots, [&owner](std::string_view itemName) {
    engine::log_warning("LoadEquipment: skipped item {} for {} because it doesn't exist anymore.", itemName, owner);
  });
}

namespace {

// The index only numbers the records; which skill a record belongs to is decided by the name
// inside it.
std::string SkillKey(std::size_t index) { return "PlayerSkill" + std::to_string(index); }

std::string SkillRecord(const std::string& name, int level, float castEnd, float cooldownEnd) {
  return name + "_" + std::to_string(level) + "_" + float_text(castEnd) + "_" + float_text(cooldownEnd);
}

}  // namespace

void PlayerPrefsKey::SaveSkills(const PlayerSkills& skills) {
  // One clock reading for the whole save, so the end times of all skills share the same base.
  const float now = SkillClock();
  for (std::size_t i = 0; i < skills.skills.size(); ++i) {
    const Skill& s = skills.skills[i];
    // Remaining times are stored as points on the skill clock: at 100 with 5 seconds of cooldown
    // left, 105 is written. A skill below level 1 gets an empty record, which LoadSkills skips.
    store().set_string(SkillKey(i), s.level >= 1 ? SkillRecord(s.name, s.level, now + s.CastTimeRemaining(),
                                                               now + s.CooldownRemaining())
                                                 : std::string());
  }
}

void PlayerPrefsKey::LoadSkills(PlayerSkills& skills) {
  for (std::size_t i = 0; i < skills.skills.size(); ++i) {
    const std::string key = SkillKey(i);
    const std::string record = store().get_string(key, "");
    const std::vector<std::string_view> parts = split_text(record, '_');
    // Also passes over the empty text of an unlearned skill or a missing key, without a warning.
    if (parts.size() != 4) continue;
    // Found by name, so a record still reaches its skill when the order of the skill list changes.
    const int at = skills.GetSkillIndexByName(parts[0]);
    if (at < 0) continue;
    Skill& skill = skills.skills[static_cast<std::size_t>(at)];
    int level = 0;
    float castEnd = 0.0f, cooldownEnd = 0.0f;
    // The first load of a run does not parse the two times, since it replaces them with zero; a
    // record with unreadable times still restores its level then.
    if (!parse_int_text(parts[1], level) ||
        (!IsFirstLoadSkill && (!parse_float_text(parts[2], castEnd) || !parse_float_text(parts[3], cooldownEnd)))) {
      engine::log_warning("LoadSkills: the record '{}' under {} is not name_level_castEnd_cooldownEnd; passed over",
                          record, key);
      continue;
    }
    const int maxLevel = skill.maxLevel();
    if (maxLevel < 1) continue;  // no definition (logged by the lookup)
    // A stored level 7 becomes 5 when the definition now ends at 5.
    skill.level = engine::clamp(level, 1, maxLevel);
    if (IsFirstLoadSkill) {
      skill.castTimeEnd = skill.cooldownEnd = 0.0f;
      // The zeroed times are written back as well, so a later load in this run does not pick up
      // the old end times.
      store().set_string(key, SkillRecord(skill.name, skill.level, 0.0f, 0.0f));
    } else {
      skill.castTimeEnd = castEnd;
      skill.cooldownEnd = cooldownEnd;
    }
  }
  // Cleared only after the loop, so all records of one load are treated alike. Later loads take
  // the stored times and cooldowns carry on across scenes.
  IsFirstLoadSkill = false;
}

// The active scene decides what is stored: the game scene saves position, vitals, skills and
// quests, the home scene only its position, and other scenes nothing. The rotation is not used.
void PlayerPrefsKey::SaveData(engine::Vec3 pos, engine::Quat, bool isDead, bool isPortal) {
  engine::World* world = engine::World::current();
  if (!world) return;
  const std::string& scene = engine::scenes(*world).active_scene_name();
  const engine::Node* playerObject = Player::player.get();
  if (scene == "GameScene") {
    // Through a portal the caller's position is stored in place of the player's current one.
    if (isPortal) {
      SetPlayerPos(pos);
    } else if (playerObject) {
      SetPlayerPos(playerObject->transform().position());
    } else {
      engine::log_warning("SaveData: no player in the game scene; its position is not stored");
    }
    const Player* player = Player::Instance.get();
    const Creature* creature = player ? player->PlayerCreature.get() : nullptr;
    // A death stores full vitals for the next start. Only health needs the creature, for its
    // maximum; the other four are set to 100 even without one.
    if (isDead) {
      if (creature) {
        SetPlayerHealth(creature->MaxHealth);
      } else {
        engine::log_warning("SaveData: no player animal; its health is not stored");
      }
      SetPlayerMana(100.0f);
      SetPlayerWater(100.0f);
      SetPlayerFood(100.0f);
      SetPlayerStamina(100.0f);
    } else if (player && creature) {
      SetPlayerHealth(player->Health);
      SetPlayerMana(player->CurrentMana);
      SetPlayerWater(creature->Water);
      SetPlayerFood(creature->Food);
      SetPlayerStamina(creature->Stamina);
    } else {
      engine::log_warning("SaveData: no player animal; its vitals are not stored");
    }
    if (const PlayerSkills* skills = playerObject ? playerObject->get_component<PlayerSkills>() : nullptr) {
      SaveSkills(*skills);
    } else {
      engine::log_warning("SaveData: no player skill component; the skills are not stored");
    }
    // The quests' progress rides along to the next scene; a death starts every counter again.
    if (!PlayerPrefsQuest::QuestDict().empty()) {
      engine::QuestSystem& quests = engine::quest_system(*world);
      const std::vector<std::string> ids = PlayerPrefsQuest::QuestKeys();
      for (const std::string& id : ids) {
        engine::QuestInstance* q = quests.find_instance(id);
        ActiveQuestData* data = PlayerPrefsQuest::Find(id);
        // Needs both the running quest and its saved entry; an id that lacks either is passed
        // over.
        if (!q || !data) continue;
        if (isDead) {
          data->Counter = 0;
        } else if (const engine::QuestCounter* c = q->counter_by_id(0)) {
          // Only the counter with id 0 is carried over. A quest without it keeps the Counter it
          // already had.
          data->Counter = c->value();
        }
        // Runs after a death too, so the tracking choice survives while the progress is cleared.
        data->ShowInTrack = q->show_in_track();
      }
    }
  } else if (scene == "HomeScene") {
    if (isPortal) {
      SetPlayerHomePos(pos);
    } else if (playerObject) {
      SetPlayerHomePos(playerObject->transform().position());
    } else {
      engine::log_warning("SaveData: no player in the home scene; its position is not stored");
    }
  }
}

engine::Event<>& PlayerPrefsKey::OnSensitivityChanged() {
  // Created on first use, so a listener can connect during static initialisation, whatever the
  // order of the source files.
  static engine::Event<> e;
  return e;
}

engine::Event<>& PlayerPrefsKey::OnCoinChanged() {
  static engine::Event<> e;
  return e;
}

void PlayerPrefsKey::SetSensitivity(int value) {
  // Assigned before the event, because the event carries no value and listeners have to read the
  // field. The store is not written here.
  sensitivity = value;
  OnSensitivityChanged().raise();
}

void PlayerPrefsKey::UpdateBannerHeight(float heightInPixel) {
  // A height of zero changes nothing, so AlreadySetBanner keeps its state.
  if (heightInPixel == 0.0f) return;
  PixelBannerHeight = 1.0f;
  AlreadySetBanner = true;
  engine::World* world = engine::World::current();
  if (!world) return;
  for (UIPositionBanner* banner : world->find_all<UIPositionBanner>()) {
    // Only banners that adapt are updated; the others keep their placement.
    if (banner->IsBannerAdapt) banner->ForceUpdate();
  }
}

bool PlayerPrefsKey::IsMouseOverUGUI() {
  engine::World* world = engine::World::current();
  if (!world) return false;
  auto* input = world->system<engine::InputSystem>();
  // Has to come before touch(0), which needs at least one touch. Without a touch the answer is
  // false, and with several only the first one counts.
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
  // With these flags set again, the next LoadSkills counts as the first of a run and clears cast
  // and cooldown times.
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
  PlayerPrefsQuest::Reset();  // the active quests belong to the run as well
}

int PlayerPrefsKey::StoredControlType() { return store().get_int("Game_ControlType", 0); }
// Reads the store without touching the static sensitivity. The default 50 equals the value
// ResetRunState gives that field.
int PlayerPrefsKey::StoredControlSensitivity() { return store().get_int("Game_ControlSensitivity", 50); }
