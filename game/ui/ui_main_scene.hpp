#pragma once
// The screen of every game scene: the heads-up display that the simulation feeds.

#include <string_view>

#include "engine/core/handle.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/ui/ui_scene_base.hpp"

class Creature;

class UIMainScene : public GameUI::UISceneBase {
  ZEVO_COMPONENT(UIMainScene, GameUI::UISceneBase)
  static void describe(engine::TypeBuilder<UIMainScene>& t);

  // This game scene's screen, from its creation step to its disabling step.
  static inline engine::Handle<UIMainScene> Instance;

  // The player's animal, stored by the player set-up.
  engine::Handle<Creature> PlayerCreature;
  // The heads-up bars (filled images) and the level text.
  engine::Handle<engine::UiImage> PlayerHealth;
  engine::Handle<engine::UiImage> PlayerLevelExp;
  engine::Handle<engine::UiImage> PlayerMana;
  engine::Handle<engine::UiText> TextLevel;

  void on_create() override;
  void on_disable() override;
  void on_destroy() override;

  // "Level" shows currentValue as the level text; "Health", "LevelExp" and "Mana" fill their bar to
  // currentValue / maxValue; any other name does nothing.
  void UpdateData(std::string_view dataName, float currentValue, float maxValue);
};
