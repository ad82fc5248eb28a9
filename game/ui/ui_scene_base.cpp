#include "game/ui/ui_scene_base.hpp"

namespace GameUI {

void UISceneBase::on_create() { Active = this; }

void UISceneBase::on_disable() {
  if (Active.get() == this) Active.reset();
}

void UISceneBase::on_destroy() {}

}  // namespace GameUI
