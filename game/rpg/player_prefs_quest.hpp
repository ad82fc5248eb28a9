#pragma once
// The active quests of this app run: which quests are handed out, in the order they were added, with
// the first counter and the tracking flag each had when the player last left a game scene. Nothing
// here reaches the key-value store; the store only keeps each quest's "Game_Quest_" + id state.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/event.hpp"

class ActiveQuestData {
 public:
  int Counter = 0;
  bool ShowInTrack = true;
};

class PlayerPrefsQuest {
 public:
  PlayerPrefsQuest() = delete;

  // Raised after every AddQuest and RemoveQuest.
  static engine::Event<>& OnQuestChanged();
  // The active quests by id.
  static std::unordered_map<std::string, ActiveQuestData>& QuestDict();
  // The active ids in the order they were added (the order every walk of the registry takes).
  static std::vector<std::string>& QuestKeys();

  // Adds the id with a zero counter, tracked. An id that is already active is refused with an error
  // and changes nothing (the event is not raised).
  static void AddQuest(std::string_view questId);
  // Removes the id when present; raises the event in every case.
  static void RemoveQuest(std::string_view questId);
  static bool IsActive(std::string_view questId);
  // The entry of an active id, or null.
  static ActiveQuestData* Find(std::string_view questId);

  // The stored state of a quest: 0 never handed out, 2 completed, 4 skipped.
  static std::string StateKey(std::string_view questId);
  static constexpr int kCompleted = 2;
  static constexpr int kSkipped = 4;

  // Empties the registry: a new app run (tests).
  static void Reset();
};
