#include "game/ui/ui_main_scene.hpp"

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/standins.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/ui/ui_manager.hpp"

void UIMainScene::describe(engine::TypeBuilder<UIMainScene>& t) {
  t.field("PlayerCreature", &UIMainScene::PlayerCreature);
  t.field("PlayerHealth", &UIMainScene::PlayerHealth);
  t.field("PlayerLevelExp", &UIMainScene::PlayerLevelExp);
  t.field("PlayerMana", &UIMainScene::PlayerMana);
  t.field("TextLevel", &UIMainScene::TextLevel);
  t.field("WaterButton", &UIMainScene::WaterButton);
  t.field("FoodButton", &UIMainScene::FoodButton);
  t.field("GlideImage", &UIMainScene::GlideImage);
  t.field("GlideSprites", &UIMainScene::GlideSprites);
  t.method("ChangeGlideState", &UIMainScene::ChangeGlideState);
}

void UIMainScene::SetGlideState(bool gliding) {
  isGliding = gliding;
  engine::UiImage* image = GlideImage.get();
  const std::size_t pick = gliding ? 1 : 0;
  if (!image || pick >= GlideSprites.size()) return;
  const std::shared_ptr<const engine::UiSprite>& sprite = GlideSprites[pick].asset;
  image->set_sprite(sprite);
  image->set_override_sprite(sprite);
}

void UIMainScene::on_create() {
  UISceneBase::on_create();
  Instance = this;
}

void UIMainScene::on_start() {
  SetCoin();
  _reviewClient = engine::platform_services().review;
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
  UpdateStatus(dataName, currentValue, maxValue, TextLevel.get(), PlayerHealth.get(), PlayerLevelExp.get(), PlayerMana.get());
}

void UIMainScene::UpdateScripts(std::string_view valueName) {
  if (valueName != "UISkillList") return;
  // TODO(U4): rebuild the skill button list once the screen holds one.
}

namespace {

// The button and its action change together, and only on a change, so a call per physics step
// touches neither while they agree. A screen without the button still switches the action.
void set_button_state(engine::World& world, engine::Node* button, int action, bool state) {
  engine::ControllerLayer& controls = engine::InputSystem::of(world).controller();
  const bool shown = button ? button->active_self() : controls.action_enabled(action);
  if (state == shown) return;
  controls.set_action_enabled(action, state);
  if (button) button->set_active(state);
}

}  // namespace

void UIMainScene::SetWaterState(bool state) { set_button_state(world(), WaterButton.get(), 2, state); }

void UIMainScene::SetFoodState(bool state) { set_button_state(world(), FoodButton.get(), 3, state); }

void UIMainScene::UIAnimation(std::string_view type) {
  if (type != "Zevo" && type != "Coin" && type != "Item") return;
  // TODO(U5): the arrival animation of the creature icon, the coin counter or the bag button.
}

void UIMainScene::SetQuestPoint(bool) {}

void UIMainScene::HidePanel(std::string_view panelName, bool) { HidePanel(std::string(panelName)); }

void UIMainScene::DelayHide() {
  GameUI::UIManager* registry = GameUI::UIManager::Instance.get();
  if (!registry) {
    engine::log_error("[UIMainScene] DelayHide on '{}': the scene has no UIManager", node().name());
    return;
  }
  registry->Close(HidePanelName);
  OnPanelHide.raise(HidePanelName);
}

int UIMainScene::ApplyRewardMultiplier(int baseCoins) {
  return static_cast<int>(static_cast<float>(baseCoins) * kGameRewardMultiplier);
}

void UIMainScene::OnRewardGranted() {
  GameUI::UIManager* registry = GameUI::UIManager::Instance.get();
  if (!registry) return;
  if (registry->IsOpen("NoCoinPanel")) {
    registry->Close("NoCoinPanel");
  } else if (registry->IsOpen("CoinShopPanel")) {
    registry->Close("CoinShopPanel");
  }
}
