/*
 * Keeps the player's level, experience, mana and equipment bonuses, and shows them on whichever
 * screen is present, the main one before the home one. on_create publishes the static handles and
 * puts the player back where it was stored; on_start then reads progress and vitals from the store
 * and starts the mana tick. Health is restored apart from the other vitals, in the first
 * RefreshEquip, because its maximum depends on the equipment bonus. PlayerEquipment triggers that
 * call through Player::Instance once its slots are loaded, and again after each drag.
 */
#include "game/rpg/player.hpp"

#include <cmath>
#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/data/scenes.hpp"
#include "engine/kits/localization.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/home/child.hpp"
#include "game/home/ui_home_scene.hpp"
#include "game/rpg/buff_manager.hpp"
#include "game/rpg/player_equipment.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/ui/ui_main_scene.hpp"

namespace {

// Saved progress is found under these strings, so changing one makes an existing save read as the
// defaults given in on_start: level 1 and no experience.
constexpr const char* kLevelKey = "PlayerLevel";
constexpr const char* kLevelExpKey = "PlayerLevelExp";
constexpr const char* kSkillExpKey = "PlayerSkillExp";
constexpr float kFullMana = 100.0f;
constexpr float kFullVital = 100.0f;

engine::KeyValueStore& store() { return engine::app().store(); }

// A vital the store never held reads as -100: taken as it stands it would start the player dead or
// empty, so it counts as full instead.
float stored_vital(float stored, float full) { return stored < 0.0f ? full : stored; }

}  // namespace

// The names given here are what by-name calls go through, such as the "Recover" tick started in
// on_start, so a renamed method must change in both places. PlayerCreature, ChildList, isFirstInit
// and the two level tables are not registered.
void Player::describe(engine::TypeBuilder<Player>& t) {
  t.field("className", &Player::className);
  t.field("Health", &Player::Health);
  t.field("MoveSpeed", &Player::MoveSpeed);
  t.field("recoveryPerTick", &Player::recoveryPerTick);
  t.field("ShieldSize", &Player::ShieldSize);
  t.field("ShieldPos", &Player::ShieldPos);
  t.field("SpawnForwardLength", &Player::SpawnForwardLength);
  t.field("DamageBouns", &Player::DamageBouns);
  t.field("DefenseBonus", &Player::DefenseBonus);
  t.field("HealthBonus", &Player::HealthBonus);
  t.field("CooldownBonus", &Player::CooldownBonus);
  t.field("SpeedBonus", &Player::SpeedBonus);
  t.field("MaxLevel", &Player::MaxLevel);
  t.field("CurrentLevel", &Player::CurrentLevel);
  t.field("CurrentExp", &Player::CurrentExp);
  t.field("CurrentMana", &Player::CurrentMana);
  t.field("skillExperience", &Player::skillExperience);
  t.method("Recover", &Player::Recover);
  t.method("AddLevel", &Player::AddLevel);
  t.method("RefreshEquip", &Player::RefreshEquip);
  t.method("AddLevelExp", &Player::AddLevelExp);
  t.method("AddSkillExp", &Player::AddSkillExp);
  t.method("AddMana", &Player::AddMana);
  t.method("AddBlood", &Player::AddBlood);
}

// ---------------------------------------------------------------- lifecycle

void Player::on_create() {
  player = &node();
  Instance = this;
  PlayerCreature = node().get_component<Creature>();

  const std::string& sceneName = engine::scenes(world()).active_scene_name();
  // Each scene has its own stored position. Without a stored key the node stays where the scene
  // placed it.
  if (sceneName == "GameScene" && store().has_key(PlayerPrefsKey::PlayerPosKey())) {
    transform().set_position(PlayerPrefsKey::PlayerPos());
  } else if (sceneName == "HomeScene" && store().has_key("PlayerHomePos")) {
    transform().set_position(PlayerPrefsKey::PlayerHomePos());
  }
}

void Player::on_start() {
  CurrentLevel = store().get_int(kLevelKey, 1);
  // At least 1, so the range 1..highest is never empty even if MaxLevel is set to 0 or below. With
  // MaxLevel 50 a stored level of 73 becomes 50, and a stored 0 becomes 1. The corrected level is
  // not written back here; AddLevel stores the next one.
  const int highest = engine::max(1, MaxLevel);
  if (CurrentLevel < 1 || CurrentLevel > highest) {
    const int clamped = engine::clamp(CurrentLevel, 1, highest);
    engine::log_warning("Player: the stored level {} lies outside 1..{}; level {} is used", CurrentLevel, highest,
                        clamped);
    CurrentLevel = clamped;
  }
  CurrentExp = store().get_float(kLevelExpKey, 0.0f);
  skillExperience = store().get_float(kSkillExpKey, 0.0f);

  // The first load fills the mana and stores it at once. Later loads take the stored value, and a
  // negative one counts as full.
  if (PlayerPrefsKey::IsFirstLoadMana) {
    PlayerPrefsKey::IsFirstLoadMana = false;
    CurrentMana = kFullMana;
    PlayerPrefsKey::SetPlayerMana(kFullMana);
  } else {
    CurrentMana = stored_vital(PlayerPrefsKey::PlayerMana(), kFullMana);
  }

  Creature* creature = PlayerCreature.get();
  // Same scheme as the mana. On the first load the store is filled even when there is no Creature,
  // while later loads have nothing to do without one. Health is left out on purpose: RefreshEquip
  // sets it once the maximum is known.
  if (PlayerPrefsKey::IsFirstLoadSurvival) {
    PlayerPrefsKey::IsFirstLoadSurvival = false;
    if (creature) creature->Stamina = creature->Water = creature->Food = kFullVital;
    PlayerPrefsKey::SetPlayerWater(kFullVital);
    PlayerPrefsKey::SetPlayerFood(kFullVital);
    PlayerPrefsKey::SetPlayerStamina(kFullVital);
  } else if (creature) {
    creature->Water = stored_vital(PlayerPrefsKey::PlayerWater(), kFullVital);
    creature->Food = stored_vital(PlayerPrefsKey::PlayerFood(), kFullVital);
    creature->Stamina = stored_vital(PlayerPrefsKey::PlayerStamina(), kFullVital);
  }

  PushDisplay();
  call_every("Recover", 1.0, 1.0);
}

void Player::on_destroy() {
  // The statics are cleared only while they still point here. If another Player has already
  // registered itself, resetting them would cut off the live one.
  if (Instance.get() == this) Instance.reset();
  if (player.get() == &node()) player.reset();
}

void Player::PushDisplay() {
  // Without a Creature the mirror field and a maximum of 100 are shown instead.
  const Creature* creature = PlayerCreature.get();
  const float health = creature ? creature->Health : Health;
  const float maxHealth = creature ? creature->MaxHealth : 100.0f;
  const auto level = static_cast<float>(CurrentLevel), maxLevel = static_cast<float>(MaxLevel);
  if (UIMainScene* ui = UIMainScene::Instance.get()) {
    ui->UpdateData("Level", level, maxLevel);
    ui->UpdateData("LevelExp", CurrentExp, LevelExpNeeded());
    ui->UpdateData("Health", health, maxHealth);
    ui->UpdateData("Mana", CurrentMana, kFullMana);
    ui->UpdateScripts("UISkillList");
  } else if (Home::UIHomeScene* home = Home::UIHomeScene::Instance.get()) {
    home->UpdateData("Level", level, maxLevel);
    home->UpdateData("LevelExp", CurrentExp, LevelExpNeeded());
    home->UpdateData("Health", health, maxHealth);
    home->UpdateData("Mana", CurrentMana, kFullMana);
  }
}

// ---------------------------------------------------------------- progression

std::size_t Player::LevelIndex() const {
  // Level 1 gives index 0 and level 50 gives 49. MaxLevel can be set above kLevelCount, so levels
  // past 50 share the last row instead of reading beyond the tables.
  return static_cast<std::size_t>(engine::clamp(CurrentLevel, 1, kLevelCount) - 1);
}

// At level 3 this is entry 2, 40 points; from level 11 on the cost rises by 100 a level, starting
// at 1100.
float Player::LevelExpNeeded() const { return static_cast<float>(PlayerLevelExp[LevelIndex()]); }

// Level 1 gives 1.2 and each level adds 0.2, so level 3 gives 1.6.
float Player::GetBaseAttack() const { return PlayerLevelDamage[LevelIndex()]; }

float Player::PlayerAttack() const {
  if (const BuffManager* buffs = BuffManager::Instance()) return buffs->GetAttackMultiplier();
  return GetBaseAttack();
}

void Player::AddLevelExp(float value) {
  // An endless or undefined gain would never leave the level-up loop.
  if (!std::isfinite(value)) {
    engine::log_warning("Player: AddLevelExp ignores the gain {}", value);
    return;
  }
  // The children are fed before the level cap is tested, so a player at MaxLevel still passes
  // experience on. A stale handle is logged and stays in the list.
  for (const engine::Handle<Child>& h : ChildList) {
    if (Child* child = h.get()) {
      child->AddLevelExp(value);
    } else {
      engine::log_warning("AddLevelExp called on destroyed object.");
    }
  }
  if (CurrentLevel >= MaxLevel) return;

  CurrentExp += value;
  // The cost is subtracted before AddLevel, because LevelExpNeeded reads CurrentLevel and would
  // otherwise charge the next level's price. From level 1 with 0 points a gain of 30 pays 5 and
  // then 20, which leaves 5 points at level 3, short of the 40 needed next.
  while (CurrentExp >= LevelExpNeeded()) {
    CurrentExp -= LevelExpNeeded();
    AddLevel();
  }
  // The remainder is stored once after the loop, while AddLevel stores the level on each pass.
  store().set_float(kLevelExpKey, CurrentExp);

  if (UIMainScene* ui = UIMainScene::Instance.get()) {
    ui->UpdateData("LevelExp", CurrentExp, LevelExpNeeded());
  } else if (Home::UIHomeScene* home = Home::UIHomeScene::Instance.get()) {
    home->UpdateData("LevelExp", CurrentExp, LevelExpNeeded());
  }
}

void Player::AddLevel() {
  CurrentLevel = engine::clamp(CurrentLevel + 1, 1, engine::max(1, MaxLevel));
  store().set_int(kLevelKey, CurrentLevel);

  CurrentMana = kFullMana;
  Creature* creature = PlayerCreature.get();
  if (creature) {
    creature->Health = creature->MaxHealth;
    // The mirror is set together with the animal's health, because the display below and the test
    // in Recover read the mirror.
    Health = creature->MaxHealth;
  }

  const auto level = static_cast<float>(CurrentLevel), maxLevel = static_cast<float>(MaxLevel);
  if (UIMainScene* ui = UIMainScene::Instance.get()) {
    ui->UpdateData("Mana", CurrentMana, kFullMana);
    ui->UpdateData("Health", Health, creature ? creature->MaxHealth : Health);
    ui->UpdateData("Level", level, maxLevel);
    ui->UpdateScripts("UISkillList");
  } else if (Home::UIHomeScene* home = Home::UIHomeScene::Instance.get()) {
    home->UpdateData("Level", level, maxLevel);
    home->UpdateData("LevelExp", CurrentExp, LevelExpNeeded());
    if (creature) home->UpdateData("Health", creature->Health, creature->MaxHealth);
    home->UpdateData("Mana", CurrentMana, kFullMana);
  }

  if (SpawnManager* spawner = SpawnManager::Instance.get()) {
    spawner->SpawnEffect(transform().position(), "Effect/LevelUpEffect");
    const engine::Localization& texts = engine::Localization::instance();
    spawner->SpawnUI("LevelUp", texts.translate("UIPrompt_LevelUp"), texts.translate("UIPrompt_LevelUpDes"),
                     "LevelUp");
  }

  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
    analytics->TrackEventProgression(ProgressionStatus::Complete, "Player",
                                     fmt::format("Level_{}", CurrentLevel), "LevelProgress", 0);
  }
}

void Player::AddSkillExp(float value) {
  skillExperience += value;
  store().set_float(kSkillExpKey, skillExperience);
  if (UIMainScene* ui = UIMainScene::Instance.get()) ui->UpdateScripts("UISkillList");
}

void Player::AddMana(float value) {
  // With 99 mana a gain of 5 ends at 100. The new value is shown on the main screen but not stored
  // here.
  CurrentMana = engine::min(CurrentMana + value, kFullMana);
  if (UIMainScene* ui = UIMainScene::Instance.get()) ui->UpdateData("Mana", CurrentMana, kFullMana);
}

void Player::Recover() {
  // The tick keeps running but does nothing while the component is disabled, the mirrored health
  // is 0 or less, or the mana is full.
  if (enabled() && Health > 0.0f && CurrentMana < kFullMana) AddMana(static_cast<float>(recoveryPerTick));
}

// ---------------------------------------------------------------- equipment and health

void Player::RefreshEquip() {
  const PlayerEquipment* equipment = node().get_component<PlayerEquipment>();
  // Bonuses are assigned afresh and not added up, so repeated calls do not pile up. Without a
  // PlayerEquipment on this node they fall to 0.
  DamageBouns = equipment ? equipment->GetDamageBonus() : 0;
  DefenseBonus = equipment ? equipment->GetDefenseBonus() : 0;
  HealthBonus = equipment ? equipment->GetHealthBonus() : 0;

  Creature* creature = PlayerCreature.get();
  // A bonus of 25 gives a maximum of 125. This must come before the block below, which fills or
  // restores the health against the maximum.
  if (creature) creature->MaxHealth = 100.0f + static_cast<float>(HealthBonus);

  // Stored health is applied on the first call only. Doing it on later calls would put the animal
  // back to the stored value whenever an item is changed.
  if (isFirstInit) {
    isFirstInit = false;
    if (PlayerPrefsKey::IsFirstLoadHealth) {
      PlayerPrefsKey::IsFirstLoadHealth = false;
      if (creature) {
        creature->Health = creature->MaxHealth;
        PlayerPrefsKey::SetPlayerHealth(creature->MaxHealth);
      }
    } else if (creature) {
      creature->Health = stored_vital(PlayerPrefsKey::PlayerHealth(), creature->MaxHealth);
    }
  }

  CooldownBonus = equipment ? equipment->GetCooldownBonus() : 0;
  // Speed() adds this to MoveSpeed, so a change takes effect the next time the speed is read.
  SpeedBonus = equipment ? equipment->GetSpeedBonus() : 0;
}

void Player::AddBlood(float usage) {
  if (Creature* creature = PlayerCreature.get()) {
    // At 110 of 120 a gain of 25 ends at 120. The mirror field Health is not touched here.
    creature->Health = engine::min(creature->Health + usage, creature->MaxHealth);
  }
}
