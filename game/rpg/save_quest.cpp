/*
 * Chooses quests by walking the definitions in database order and testing the stored state and the
 * PlayerPrefsQuest registry. on_create fills the list that the other steps walk, and on_start
 * brings old state keys over before it starts the routine that reads them. A new quest goes
 * through Give, AddQuest and CheckQuestState in that order, so it is given and registered before a
 * message can complete it.
 */
#include "game/rpg/save_quest.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player_prefs_quest.hpp"

namespace {

engine::KeyValueStore& store() { return engine::app().store(); }

}  // namespace

void SaveQuest::describe(engine::TypeBuilder<SaveQuest>& t) {
  t.field("playerQuestListContainer", &SaveQuest::playerQuestListContainer);
  t.field("database", &SaveQuest::database);
  t.field("GiverSet", &SaveQuest::GiverSet);
  t.method("AddNewQuest", &SaveQuest::AddNewQuest);
}

void SaveQuest::on_create() {
  quests.clear();
  if (const engine::QuestDatabase* db = database.get()) {
    // These point into the database's own list, which must stay in place while they are used.
    for (const engine::QuestDefinition& d : db->quests) quests.push_back(&d);
  }
}

void SaveQuest::on_start() {
  // Older saves kept a quest's state under its place in the database; the id key takes it over once.
  for (std::size_t i = 0; i < quests.size(); ++i) {
    const std::string legacy = PlayerPrefsQuest::StateKey(std::to_string(i));
    const std::string key = PlayerPrefsQuest::StateKey(quests[i]->id);
    // A state already stored under the id wins, so an old entry cannot overwrite newer progress.
    if (store().has_key(legacy) && !store().has_key(key)) store().set_int(key, store().get_int(legacy, 0));
  }
  start_routine(RestoreAtFrameEnd());
}

engine::Routine SaveQuest::RestoreAtFrameEnd() {
  co_await engine::end_of_frame();
  engine::QuestSystem& system = engine::quest_system(world());
  // A copy: a partner quest that completes at once changes the registry in the middle of the walk.
  const std::vector<std::string> active = PlayerPrefsQuest::QuestKeys();
  for (const std::string& id : active) {
    if (system.find_instance(id)) Give(id);
    // Looked up again after Give, so the saved counter and tracking flag go to the instance the
    // system holds now.
    if (engine::QuestInstance* q = system.find_instance(id)) {
      if (const ActiveQuestData* data = PlayerPrefsQuest::Find(id)) {
        if (engine::QuestCounter* c = q->counter(0)) c->set_value(data->Counter);
        q->set_show_in_track(data->ShowInTrack);
      }
    }
    CheckQuestState(id);
  }
  // Two saved quests leave one to hand out. The count comes from the copy, so a quest that
  // completes during the walk above does not raise it.
  int wanted = kActiveQuests - static_cast<int>(active.size());
  for (const engine::QuestDefinition* d : quests) {
    if (wanted <= 0) break;
    // A definition without an instance is passed over here, while AddNewQuest stops at it.
    if (!Qualifies(*d) || !system.find_instance(d->id)) continue;
    Give(d->id);
    PlayerPrefsQuest::AddQuest(d->id);
    CheckQuestState(d->id);
    --wanted;
  }
}

bool SaveQuest::Qualifies(const engine::QuestDefinition& quest) {
  return store().get_int(PlayerPrefsQuest::StateKey(quest.id), 0) == 0 && !PlayerPrefsQuest::IsActive(quest.id);
}

void SaveQuest::Give(const std::string& questId) {
  engine::QuestList* list = playerQuestListContainer.get();
  if (!list) {
    engine::log_error("Cannot add new quest: playerQuestListContainer is null. Please assign it in the Inspector.");
    return;
  }
  engine::QuestSource* giver = GiverSet.get();
  if (!giver) {
    engine::log_error("SaveQuest on '{}': no quest giver (GiverSet); quest '{}' is not given", node().name(), questId);
    return;
  }
  giver->give(questId, *list);
}

void SaveQuest::AddNewQuest() {
  engine::QuestSystem& system = engine::quest_system(world());
  for (const engine::QuestDefinition* d : quests) {
    if (!Qualifies(*d)) continue;
    if (!system.find_instance(d->id)) return;
    Give(d->id);
    PlayerPrefsQuest::AddQuest(d->id);
    CheckQuestState(d->id);
    return;
  }
}

void SaveQuest::CheckQuestState(std::string_view questId) {
  if (questId != "Survival_Reproduction" || !PlayerPrefsKey::FoundPartner()) return;
  static const engine::Name kFind("Find"), kMate("Mate");
  // Sent once the quest has been given, since a message sent earlier would find no active quest to
  // complete.
  engine::quest_system(world()).bus().send(this, nullptr, kFind, kMate);
}
