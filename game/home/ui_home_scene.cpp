#include "game/home/ui_home_scene.hpp"

#include "game/creatures/core/creature.hpp"

namespace Home {

void UIHomeScene::describe(engine::TypeBuilder<UIHomeScene>& t) {
  t.field("PlayerCreature", &UIHomeScene::PlayerCreature);
  t.field("Rend", &UIHomeScene::Rend);
}

void UIHomeScene::on_create() {
  UISceneBase::on_create();
  Instance = this;
}

void UIHomeScene::on_disable() {
  UISceneBase::on_disable();
  if (Instance.get() == this) Instance.reset();
}

void UIHomeScene::UpdateData(std::string_view, float, float) {
  // TODO(H2): the home screen's level text and bars.
}

}  // namespace Home
