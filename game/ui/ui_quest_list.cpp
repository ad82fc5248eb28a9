#include "game/ui/ui_quest_list.hpp"

#include "game/rpg/save_quest.hpp"

void UIQuestList::describe(engine::TypeBuilder<UIQuestList>& t) {
  t.field("Panel_Skip", &UIQuestList::Panel_Skip);
  t.field("SaveSet", &UIQuestList::SaveSet);
  t.method("RefreshUI", &UIQuestList::RefreshUI);
}

void UIQuestList::RefreshUI() {
  // TODO(U7): one row per id of PlayerPrefsQuest::QuestKeys, filled by QuestItemUI::AddContents.
}
