#pragma once
// Quest content: definitions and the database that lists them in a fixed order. These are records the
// data layer reads from JSON, e.g.
//   {"quests": [{"id": "KillRaptors", "title": "Kill Raptor", "max_acceptances": 1,
//                "counters": [{"id": 0, "name": "Kills", "max": 5,
//                              "messages": [{"message": "Kill", "parameter": "Zevo"}]}],
//                "offer_contents": [{"kind": "Body", "text": "Kill {max:0} Raptor"}],
//                "states": [{"state": "Successful",
//                            "actions": [{"message": "Reward", "parameter": "Coin", "Value": "50_60"}]}]}]}

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/type.hpp"

namespace engine {

enum class QuestState { Inactive = 0, Active = 1, Successful = 2, Failed = 3, Abandoned = 4 };
const char* to_string(QuestState s);

// What a counter message does to the counter: add `Amount` (negative counts down), set it to
// `Amount`, or put it back to the counter's minimum.
enum class QuestCounterOp { Add = 0, Set = 1, Reset = 2 };

enum class QuestContentKind { Heading = 0, Body = 1, Icon = 2 };

// A bus message that moves a counter while its quest is active. An empty parameter hears every
// parameter of the message.
struct QuestCounterMessage {
  ZEVO_RECORD(QuestCounterMessage)
  static void describe(TypeBuilder<QuestCounterMessage>& t);
  std::string message;
  std::string parameter;
  QuestCounterOp operation = QuestCounterOp::Add;
  int amount = 1;
};

struct QuestCounterDefinition {
  ZEVO_RECORD(QuestCounterDefinition)
  static void describe(TypeBuilder<QuestCounterDefinition>& t);
  int id = 0;
  std::string name;
  int min = 0;
  int max = 1;
  int value = 0;  // the starting value, clamped into min..max
  std::vector<QuestCounterMessage> messages;
};

// A message a quest sends (no target; the holding quest list's node as sender) when it enters a state.
struct QuestMessageAction {
  ZEVO_RECORD(QuestMessageAction)
  static void describe(TypeBuilder<QuestMessageAction>& t);
  std::string message;
  std::string parameter;
  std::string value_;  // sent as the message's one value; empty sends no value
};

struct QuestStateInfo {
  ZEVO_RECORD(QuestStateInfo)
  static void describe(TypeBuilder<QuestStateInfo>& t);
  QuestState state_ = QuestState::Active;
  std::string text;  // shown for the quest while it is in this state (run-time text)
  std::vector<QuestMessageAction> actions;
};

// One piece of a quest's offer: a heading, a body text (run-time text) or an icon with a count.
struct QuestContent {
  ZEVO_RECORD(QuestContent)
  static void describe(TypeBuilder<QuestContent>& t);
  QuestContentKind kind = QuestContentKind::Body;
  std::string text;
  std::string icon;
  int count = 0;
};

struct QuestDefinition {
  ZEVO_RECORD(QuestDefinition)
  static void describe(TypeBuilder<QuestDefinition>& t);

  std::string id;
  std::string title;
  std::string icon;
  std::string description;
  std::string offer_text;
  std::vector<QuestContent> offer_contents;
  std::vector<QuestCounterDefinition> counters;
  std::vector<QuestStateInfo> states;
  // Counter ids that must all reach their maximum for the quest to succeed; empty: every counter.
  // A quest without counters never succeeds by itself (code sets its state).
  std::vector<int> success_counters;
  int reward_coins = 0;
  float reward_experience = 0.0f;
  // How often one giver hands the quest out; 0: without limit.
  int max_acceptances = 1;
  bool show_in_track = true;  // the heads-up tracking flag a new instance starts with

  const QuestStateInfo* state_info(QuestState s) const;
};

struct QuestDatabase {
  ZEVO_RECORD(QuestDatabase)
  static void describe(TypeBuilder<QuestDatabase>& t);
  std::string name;
  std::vector<QuestDefinition> quests;

  const QuestDefinition* find(std::string_view id) const;
  int index_of(std::string_view id) const;  // -1 when absent
};

}  // namespace engine

ZEVO_ENUM(engine::QuestState, {"Inactive", 0}, {"Active", 1}, {"Successful", 2}, {"Failed", 3}, {"Abandoned", 4})
ZEVO_ENUM(engine::QuestCounterOp, {"Add", 0}, {"Set", 1}, {"Reset", 2})
ZEVO_ENUM(engine::QuestContentKind, {"Heading", 0}, {"Body", 1}, {"Icon", 2})
