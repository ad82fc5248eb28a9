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
  return "?";
}

void QuestCounterMessage::describe(TypeBuilder<QuestCounterMessage>& t) {
  t.field("Message", &QuestCounterMessage::Message)
      .field("Parameter", &QuestCounterMessage::Parameter)
      .field("Operation", &QuestCounterMessage::Operation)
      .field("Amount", &QuestCounterMessage::Amount);
}

void QuestCounterDefinition::describe(TypeBuilder<QuestCounterDefinition>& t) {
  t.field("Id", &QuestCounterDefinition::Id)
      .field("Name", &QuestCounterDefinition::Name)
      .field("Min", &QuestCounterDefinition::Min)
      .field("Max", &QuestCounterDefinition::Max)
      .field("Value", &QuestCounterDefinition::Value)
      .field("Messages", &QuestCounterDefinition::Messages);
}

void QuestMessageAction::describe(TypeBuilder<QuestMessageAction>& t) {
  t.field("Message", &QuestMessageAction::Message)
      .field("Parameter", &QuestMessageAction::Parameter)
      .field("Value", &QuestMessageAction::Value);
}

void QuestStateInfo::describe(TypeBuilder<QuestStateInfo>& t) {
  t.field("State", &QuestStateInfo::State).field("Text", &QuestStateInfo::Text).field("Actions", &QuestStateInfo::Actions);
}

void QuestContent::describe(TypeBuilder<QuestContent>& t) {
  t.field("Kind", &QuestContent::Kind)
      .field("Text", &QuestContent::Text)
      .field("Icon", &QuestContent::Icon)
      .field("Count", &QuestContent::Count);
}

void QuestDefinition::describe(TypeBuilder<QuestDefinition>& t) {
  t.field("Id", &QuestDefinition::Id)
      .field("Title", &QuestDefinition::Title)
      .field("Icon", &QuestDefinition::Icon)
      .field("Description", &QuestDefinition::Description)
      .field("OfferText", &QuestDefinition::OfferText)
      .field("OfferContents", &QuestDefinition::OfferContents)
      .field("Counters", &QuestDefinition::Counters)
      .field("States", &QuestDefinition::States)
      .field("SuccessCounters", &QuestDefinition::SuccessCounters)
      .field("RewardCoins", &QuestDefinition::RewardCoins)
      .field("RewardExperience", &QuestDefinition::RewardExperience)
      .field("MaxAcceptances", &QuestDefinition::MaxAcceptances)
      .field("ShowInTrack", &QuestDefinition::ShowInTrack);
}

const QuestStateInfo* QuestDefinition::state_info(QuestState s) const {
  for (const QuestStateInfo& i : States) {
    if (i.State == s) return &i;
  }
  return nullptr;
}

void QuestDatabase::describe(TypeBuilder<QuestDatabase>& t) {
  t.field("Name", &QuestDatabase::Name).field("Quests", &QuestDatabase::Quests);
}

const QuestDefinition* QuestDatabase::find(std::string_view id) const {
  const int i = index_of(id);
  return i < 0 ? nullptr : &Quests[static_cast<std::size_t>(i)];
}

int QuestDatabase::index_of(std::string_view id) const {
  for (std::size_t i = 0; i < Quests.size(); ++i) {
    if (Quests[i].Id == id) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace engine
