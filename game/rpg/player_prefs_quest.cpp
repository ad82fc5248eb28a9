/*
 * Keeps a map from id to entry and a list of ids in step, so lookups go through the map and
 * ordered walks through the list. Both containers and the event are function-local statics, built
 * on first call and shared by every caller. Code that changes one container directly must change
 * the other too.
 */
#include "game/rpg/player_prefs_quest.hpp"

#include <algorithm>

#include "engine/core/log.hpp"

engine::Event<>& PlayerPrefsQuest::OnQuestChanged() {
  static engine::Event<> e;
  return e;
}

std::unordered_map<std::string, ActiveQuestData>& PlayerPrefsQuest::QuestDict() {
  static std::unordered_map<std::string, ActiveQuestData> dict;
  return dict;
}

std::vector<std::string>& PlayerPrefsQuest::QuestKeys() {
  static std::vector<std::string> keys;
  return keys;
}

void PlayerPrefsQuest::AddQuest(std::string_view questId) {
  const std::string id(questId);
  if (!QuestDict().emplace(id, ActiveQuestData{}).second) {
    // Adding it twice would leave two keys for one entry; the registry stays as it was.
    engine::log_error("PlayerPrefsQuest::AddQuest: quest '{}' is already active", id);
    return;
  }
  QuestKeys().push_back(id);
  OnQuestChanged().raise();
}

void PlayerPrefsQuest::RemoveQuest(std::string_view questId) {
  auto& dict = QuestDict();
  if (auto it = dict.find(std::string(questId)); it != dict.end()) {
    dict.erase(it);
    auto& keys = QuestKeys();
    keys.erase(std::remove(keys.begin(), keys.end(), questId), keys.end());
  }
  OnQuestChanged().raise();
}

bool PlayerPrefsQuest::IsActive(std::string_view questId) { return Find(questId) != nullptr; }

// The pointer leads into the map itself: adding other quests leaves it valid, but removing this
// quest or calling Reset ends it.
ActiveQuestData* PlayerPrefsQuest::Find(std::string_view questId) {
  auto& dict = QuestDict();
  auto it = dict.find(std::string(questId));
  return it == dict.end() ? nullptr : &it->second;
}

std::string PlayerPrefsQuest::StateKey(std::string_view questId) { return "Game_Quest_" + std::string(questId); }

// OnQuestChanged is not raised here.
void PlayerPrefsQuest::Reset() {
  QuestDict().clear();
  QuestKeys().clear();
}
