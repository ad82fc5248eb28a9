/*
 * Binds the quest records to the keys the data layer reads and answers lookups on the loaded data.
 * Each describe pairs a key with a member pointer, so the stored form depends on these strings and
 * not on the member names. The lookups scan their vectors from the front and hand out pointers
 * into them, so a pointer holds only while that vector is left unchanged.
 */
#include "engine/kits/quest_data.hpp"

namespace engine {

const char* to_string(QuestState s) {
  switch (s) {
    case QuestState::Inactive: return "Inactive";
    case QuestState::Active: return "Active";
    case QuestState::Successful: return "Successful";
    case QuestState::Failed: return "Failed";
    case QuestState::Abandoned: return "Abandoned";
  }
  // Reached only for a value outside the enumerators, such as 7 cast to QuestState. The switch has
  // no default, so compilers that check enum switches can report a state added without a name.
  return "?";
}

void QuestCounterMessage::describe(TypeBuilder<QuestCounterMessage>& t) {
  t.field("message", &QuestCounterMessage::message)
      .field("parameter", &QuestCounterMessage::parameter)
      .field("operation", &QuestCounterMessage::operation)
      .field("amount", &QuestCounterMessage::amount);
}

void QuestCounterDefinition::describe(TypeBuilder<QuestCounterDefinition>& t) {
  t.field("id", &QuestCounterDefinition::id)
      .field("name", &QuestCounterDefinition::name)
      .field("min", &QuestCounterDefinition::min)
      .field("max", &QuestCounterDefinition::max)
      .field("value", &QuestCounterDefinition::value)
      .field("messages", &QuestCounterDefinition::messages);
}

void QuestMessageAction::describe(TypeBuilder<QuestMessageAction>& t) {
  t.field("message", &QuestMessageAction::message)
      .field("parameter", &QuestMessageAction::parameter)
      .field("value", &QuestMessageAction::value_);
}

void QuestStateInfo::describe(TypeBuilder<QuestStateInfo>& t) {
  t.field("state", &QuestStateInfo::state_).field("text", &QuestStateInfo::text).field("actions", &QuestStateInfo::actions);
}

void QuestContent::describe(TypeBuilder<QuestContent>& t) {
  t.field("kind", &QuestContent::kind)
      .field("text", &QuestContent::text)
      .field("icon", &QuestContent::icon)
      .field("count", &QuestContent::count);
}

void QuestDefinition::describe(TypeBuilder<QuestDefinition>& t) {
  t.field("id", &QuestDefinition::id)
      .field("title", &QuestDefinition::title)
      .field("icon", &QuestDefinition::icon)
      .field("description", &QuestDefinition::description)
      .field("offer_text", &QuestDefinition::offer_text)
      .field("offer_contents", &QuestDefinition::offer_contents)
      .field("counters", &QuestDefinition::counters)
      .field("states", &QuestDefinition::states)
      .field("success_counters", &QuestDefinition::success_counters)
      .field("reward_coins", &QuestDefinition::reward_coins)
      .field("reward_experience", &QuestDefinition::reward_experience)
      .field("max_acceptances", &QuestDefinition::max_acceptances)
      .field("show_in_track", &QuestDefinition::show_in_track);
}

// The first entry for the state wins and a second one is ignored; null means the quest lists none,
// so callers must check.
const QuestStateInfo* QuestDefinition::state_info(QuestState s) const {
  for (const QuestStateInfo& i : states) {
    if (i.state_ == s) return &i;
  }
  return nullptr;
}

void QuestDatabase::describe(TypeBuilder<QuestDatabase>& t) {
  t.field("name", &QuestDatabase::name).field("quests", &QuestDatabase::quests);
}

const QuestDefinition* QuestDatabase::find(std::string_view id) const {
  const int i = index_of(id);
  // The sign is tested before the cast, since -1 as a size_t would index far past the end.
  return i < 0 ? nullptr : &quests[static_cast<std::size_t>(i)];
}

// Of two quests with the same id the first wins, and find inherits that by calling this. Case
// matters.
int QuestDatabase::index_of(std::string_view id) const {
  for (std::size_t i = 0; i < quests.size(); ++i) {
    if (quests[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace engine
