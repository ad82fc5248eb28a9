#include "game/ui/ui_manager.hpp"

namespace GameUI {

void UIManager::describe(engine::TypeBuilder<UIManager>& t) {
  t.field("PlayerRaw", &UIManager::PlayerRaw);
  t.field("UICamera", &UIManager::UICamera);
}

void UIManager::on_create() { Instance = this; }

void UIManager::on_destroy() {
  if (Instance.get() == this) Instance.reset();
}

}  // namespace GameUI
