#include "game/ui/ui_main_scene.hpp"

#include <fmt/format.h>

#include "game/creatures/core/creature.hpp"

void UIMainScene::describe(engine::TypeBuilder<UIMainScene>& t) {
  t.field("PlayerCreature", &UIMainScene::PlayerCreature);
  t.field("PlayerHealth", &UIMainScene::PlayerHealth);
  t.field("PlayerLevelExp", &UIMainScene::PlayerLevelExp);
  t.field("PlayerMana", &UIMainScene::PlayerMana);
  t.field("TextLevel", &UIMainScene::TextLevel);
}

void UIMainScene::on_create() {
  UISceneBase::on_create();
  Instance = this;
}

void UIMainScene::on_disable() {
  UISceneBase::on_disable();
  if (Instance.get() == this) Instance.reset();
}

void UIMainScene::on_destroy() {
  UISceneBase::on_destroy();
  // The creature caches hold objects of the scene that ends with this screen.
  Creature::ClearComponentCache();
}

void UIMainScene::UpdateData(std::string_view dataName, float currentValue, float maxValue) {
  engine::UiImage* bar = nullptr;
  if (dataName == "Level") {
    if (engine::UiText* text = TextLevel.get()) text->set_text(fmt::format("{}", currentValue));
    return;
  }
  if (dataName == "Health") {
    bar = PlayerHealth.get();
  } else if (dataName == "LevelExp") {
    bar = PlayerLevelExp.get();
  } else if (dataName == "Mana") {
    bar = PlayerMana.get();
  }
  if (bar) bar->set_fill_amount(currentValue / maxValue);
}
