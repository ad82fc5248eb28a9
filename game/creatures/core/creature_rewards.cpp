#include "game/creatures/core/creature_rewards.hpp"

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/quest.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/combat.hpp"
#include "game/rpg/player.hpp"
#include "game/services/analytics_manager.hpp"

namespace {

// Experience is whole points: the animal's value truncated, raised by a fifth, truncated again.
int RewardExperience(float value) { return static_cast<int>(static_cast<float>(static_cast<int>(value)) * 1.2f); }

}  // namespace

void PayCreatureReward(Creature& animal, CreatureReward reward) {
  const bool kill = reward == CreatureReward::Kill;
  const int level = RewardExperience(animal.LevelExperience);
  const int skill = RewardExperience(animal.SkillExperience);

  if (Player* player = Player::Instance.get()) {
    player->AddLevelExp(static_cast<float>(level));
    player->AddSkillExp(static_cast<float>(skill));
  } else {
    engine::log_warning_once("Creature:reward-no-player", "Creature: no player; rewards pay no experience");
  }

  PlayerPrefsKey::AddGameCoins(static_cast<int>(static_cast<float>(animal.Coins) * 1.5f));

  SpawnManager* spawner = SpawnManager::Instance.get();
  if (spawner) {
    const engine::Localization& texts = engine::Localization::instance();
    const std::string description =
        fmt::format("{}:{} {}:{}", texts.translate("UIPrompt_LevelExp"), level, texts.translate("UIPrompt_SkillExp"), skill);
    if (kill) {
      spawner->SpawnUI("Kill", texts.translate("UIPrompt_KillNumber"), description, "", "");
    } else {
      spawner->SpawnUI("Close", texts.translate("UIPrompt_Close"), description, "", "");
    }
    spawner->SpawnInventoryItems(animal.MaxHealth);
  } else {
    engine::log_warning_once("Creature:reward-no-spawner", "Creature: no spawner; rewards show no toast, loot or icon flight");
  }

  // The animal's own message: the first for a kill, the second for a close encounter.
  if (engine::QuestSignal* messages = animal.node().get_component<engine::QuestSignal>()) {
    const int index = kill ? 0 : 1;
    if (static_cast<int>(messages->message_count()) > index) messages->send(index);
  }

  if (kill) {
    static const engine::Name kKill("Kill"), kZevo("Zevo");
    engine::quest_system(animal.world()).bus().send(&animal.node(), nullptr, kKill, kZevo);
  }

  engine::KeyValueStore& store = engine::app().store();
  const std::string key = "Game_Kill_" + animal.CreatureName;
  const int kills = store.get_int(key, 0);
  store.set_int(key, kills + 1);
  if (kills == 0 && spawner) spawner->SpawnPickEffect("Zevo", animal.transform().position());

  if (kill) {
    if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
      analytics->TrackEventDesign("Kill:" + animal.CreatureName, -1);
    }
    // The player's combatant is what the kill statistics listen to; the animals' own blows never go
    // through its damage operation, so the paid kill is where it learns of one.
    if (engine::Node* player = Player::player.get()) {
      if (Combat* combat = player->get_component<Combat>()) combat->onKilledEnemy.invoke(&animal.node());
    }
  }
}
