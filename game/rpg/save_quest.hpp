#pragma once
// Keeps the player's quests across scenes: at the end of a scene's first frame it gives back the
// quests that were active and hands out new ones until three are active; later, one new quest for
// each quest completed or skipped.

#include <string_view>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/kits/quest.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/routine.hpp"

class SaveQuest : public engine::Component {
  ZEVO_COMPONENT(SaveQuest, engine::Component)
  static void describe(engine::TypeBuilder<SaveQuest>& t);

  static constexpr int kActiveQuests = 3;

  engine::Handle<engine::QuestList> playerQuestListContainer;
  engine::AssetRef<engine::QuestDatabase> database;
  engine::Handle<engine::QuestSource> GiverSet;
  // The database's definitions in its order, taken in the creation step.
  std::vector<const engine::QuestDefinition*> quests;

  void on_create() override;
  void on_start() override;

  // Hands out the first definition not yet completed, skipped or active; nothing when that one has no
  // quest instance. At most one per call.
  void AddNewQuest();
  // The partner quest completes at once when the partner was found before it was handed out.
  void CheckQuestState(std::string_view questId);

 private:
  engine::Routine RestoreAtFrameEnd();
  // Not handed out before (stored 0) and not active now.
  static bool Qualifies(const engine::QuestDefinition& quest);
  void Give(const std::string& questId);
};
