#pragma once
// Pays quest rewards and carries out the quest actions the quests send on the bus: ("Reward",
// "Coin") in every scene; ("Reset", "MaxTime"), ("Spawn", "Dinos") and ("Spawn", "Items") only in the
// game scene.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/kits/quest.hpp"
#include "engine/scene/routine.hpp"

class SaveQuest;

class QuestInventory : public engine::QuestSaver {
  ZEVO_COMPONENT(QuestInventory, engine::QuestSaver)
  static void describe(engine::TypeBuilder<QuestInventory>& t);

  // Coins pay 1.2 times what the quest says; the experience is always this much.
  static constexpr float kCoinFactor = 1.2f;
  static constexpr float kRewardExperience = 90.0f;

  engine::Handle<SaveQuest> SaveSet;

  std::string record_data() override { return "null"; }
  void apply_data(std::string_view) override {}
  void on_enable() override;
  void on_disable() override;

  void OnMessage(const engine::BusMessage& message);

 private:
  void Reward(std::string_view value);
  void ResetMaxTime(std::string_view questId);
  void SpawnDinos(std::string_view value);
  void SpawnItems(std::string_view value);
  engine::Routine FinishAtFrameEnd(std::string questId);
  std::vector<engine::Connection> listening_;
};
