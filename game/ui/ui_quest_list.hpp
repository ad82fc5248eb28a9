#pragma once
// The quest list panel ("QuestPanel"): one row per active quest, the skip confirmation panel the rows
// open, and the scene's quest keeper that hands out the next quest after a skip.

#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

class SaveQuest;

class UIQuestList : public engine::Component {
  ZEVO_COMPONENT(UIQuestList, engine::Component)
  static void describe(engine::TypeBuilder<UIQuestList>& t);

  // The skip confirmation; its confirm button is at "Contanier/btn_ok" below it.
  engine::Handle<engine::Node> Panel_Skip;
  engine::Handle<SaveQuest> SaveSet;

  // Rebuilds the rows from the active quests.
  void RefreshUI();
};
