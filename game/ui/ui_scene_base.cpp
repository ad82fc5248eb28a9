#include "game/ui/ui_scene_base.hpp"

#include <string>

#include "game/foundation/player_prefs_key.hpp"

namespace GameUI {

void UISceneBase::describe(engine::TypeBuilder<UISceneBase>& t) {
  t.field("GoldText", &UISceneBase::GoldText);
  t.method("SetCoin", &UISceneBase::SetCoin);
  t.method("ShowRate", &UISceneBase::ShowRate);
}

void UISceneBase::on_create() { Active = this; }

void UISceneBase::on_enable() {
  coin_changed_ = PlayerPrefsKey::OnCoinChanged().connect([this] { SetCoin(); });
}

void UISceneBase::on_disable() {
  coin_changed_.disconnect();
  if (Active.get() == this) Active.reset();
}

void UISceneBase::on_destroy() {}

void UISceneBase::SetCoin() {
  if (engine::UiText* text = GoldText.get()) text->set_text(std::to_string(PlayerPrefsKey::GameCoins()));
}

void UISceneBase::ShowRate() {
  // TODO(U1): "RatePanel" when "Game_Rate" is not 0, else the platform's in-app review.
}

}  // namespace GameUI
