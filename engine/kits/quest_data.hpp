#pragma once
// Quest content: definitions and the database that lists them in a fixed order. These are records the
// data layer reads from JSON, e.g.
//   {"Quests": [{"Id": "KillRaptors", "Title": "Kill Raptor", "MaxAcceptances": 1,
//                "Counters": [{"Id": 0, "Name": "Kills", "Max": 5,
//                              "Messages": [{"Message": "Kill", "Parameter": "Zevo"}]}],
//                "OfferContents": [{"Kind": "Body", "Text": "Kill {max:0} Raptor"}],
//                "States": [{"State": "Successful",
//                            "Actions": [{"Message": "Reward", "Parameter": "Coin", "Value": "50_60"}]}]}]}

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
  std::string Message;
  std::string Parameter;
  QuestCounterOp Operation = QuestCounterOp::Add;
  int Amount = 1;
};

struct QuestCounterDefinition {
  ZEVO_RECORD(QuestCounterDefinition)
  static void describe(TypeBuilder<QuestCounterDefinition>& t);
  int Id = 0;
  std::string Name;
  int Min = 0;
  int Max = 1;
  int Value = 0;  // the starting value, clamped into Min..Max
  std::vector<QuestCounterMessage> Messages;
};

// A message a quest sends (no target; the holding quest list's node as sender) when it enters a state.
struct QuestMessageAction {
  ZEVO_RECORD(QuestMessageAction)
  static void describe(TypeBuilder<QuestMessageAction>& t);
  std::string Message;
  std::string Parameter;
  std::string Value;  // sent as the message's one value; empty sends no value
};

struct QuestStateInfo {
  ZEVO_RECORD(QuestStateInfo)
  static void describe(TypeBuilder<QuestStateInfo>& t);
  QuestState State = QuestState::Active;
  std::string Text;  // shown for the quest while it is in this state (run-time text)
  std::vector<QuestMessageAction> Actions;
};

// One piece of a quest's offer: a heading, a body text (run-time text) or an icon with a count.
struct QuestContent {
  ZEVO_RECORD(QuestContent)
  static void describe(TypeBuilder<QuestContent>& t);
  QuestContentKind Kind = QuestContentKind::Body;
  std::string Text;
  std::string Icon;
  int Count = 0;
};

struct QuestDefinition {
  ZEVO_RECORD(QuestDefinition)
  static void describe(TypeBuilder<QuestDefinition>& t);

  std::string Id;
  std::string Title;
  std::string Icon;
  std::string Description;
  std::string OfferText;
  std::vector<QuestContent> OfferContents;
  std::vector<QuestCounterDefinition> Counters;
  std::vector<QuestStateInfo> States;
  // Counter ids that must all reach their maximum for the quest to succeed; empty: every counter.
  // A quest without counters never succeeds by itself (code sets its state).
  std::vector<int> SuccessCounters;
  int RewardCoins = 0;
  float RewardExperience = 0.0f;
  // How often one giver hands the quest out; 0: without limit.
  int MaxAcceptances = 1;
  bool ShowInTrack = true;  // the heads-up tracking flag a new instance starts with

  const QuestStateInfo* state_info(QuestState s) const;
};

struct QuestDatabase {
  ZEVO_RECORD(QuestDatabase)
  static void describe(TypeBuilder<QuestDatabase>& t);
  std::string Name;
  std::vector<QuestDefinition> Quests;

  const QuestDefinition* find(std::string_view id) const;
  int index_of(std::string_view id) const;  // -1 when absent
};

}  // namespace engine

ZEVO_ENUM(engine::QuestState, {"Inactive", 0}, {"Active", 1}, {"Successful", 2}, {"Failed", 3}, {"Abandoned", 4})
ZEVO_ENUM(engine::QuestCounterOp, {"Add", 0}, {"Set", 1}, {"Reset", 2})
ZEVO_ENUM(engine::QuestContentKind, {"Heading", 0}, {"Body", 1}, {"Icon", 2})
