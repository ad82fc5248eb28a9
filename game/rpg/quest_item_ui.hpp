#pragma once
// One row of the quest list: the quest's localised title, description, rewards and progress, its
// tracking toggle, and the skip that a rewarded video pays for. QuestTranslation is the older form of
// the row's two text rules, which nothing calls any more.

#include <string>
#include <string_view>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/kits/quest.hpp"
#include "engine/scene/component.hpp"
#include "engine/ui/ui_controls.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/ui/rewarded_video.hpp"

class UIQuestList;

class QuestItemUI : public engine::Component {
  ZEVO_COMPONENT(QuestItemUI, engine::Component)
  static void describe(engine::TypeBuilder<QuestItemUI>& t);

  engine::Handle<engine::UiText> TextTittle;
  engine::Handle<engine::UiText> TextDescription;
  engine::Handle<engine::UiText> TextReward_1;
  engine::Handle<engine::UiText> TextReward_2;
  engine::Handle<engine::UiText> TextProgress;
  engine::Handle<engine::UiImage> ImageIcon;
  engine::Handle<engine::UiImage> ImageReward_1;
  engine::Handle<engine::UiImage> ImageReward_2;
  engine::Handle<engine::UiImage> ImageProgress;
  engine::Handle<engine::UiToggle> ToggleTrack;
  int iconIndex = 0;
  int bodyIndex = 0;
  std::string currentQuestId;
  bool isDestroyed = false;

  void on_destroy() override;

  void AddContents(const engine::QuestInstance& quest);
  void ToggleChanged(bool value);
  void ShowSkipPanel();
  void SkipWithAds();
  void RewardAdsCall();
  void SkipQuest();

  // A quest's title and body text in the current language.
  static std::string GetTranslationHeading(std::string_view heading);
  static std::string GetTranslationBody(std::string_view body);

 private:
  UIQuestList* List() const;
  engine::Connection skip_click_;
  // The skip's video; dropped with the row, so a row that goes is never paid.
  GameUI::RewardedVideo skipVideo_;
};

class QuestTranslation : public engine::Component {
  ZEVO_COMPONENT(QuestTranslation, engine::Component)
  static void describe(engine::TypeBuilder<QuestTranslation>& t);

  // The row's rules without the whole text as a term, the "Close" case and the short-text cases.
  static std::string GetTranslationHeading(std::string_view heading);
  static std::string GetTranslationBody(std::string_view body);
};
