#pragma once
// The base of the three scene screens (lobby, game scene, home base): the reference to the scene
// screen that is active now and the coin balance every screen shows.

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"
#include "engine/ui/ui_text.hpp"

namespace GameUI {

class UISceneBase : public engine::Component {
  ZEVO_COMPONENT(UISceneBase, engine::Component)
  static void describe(engine::TypeBuilder<UISceneBase>& t);

  // The scene screen of the current scene; empty while none exists (splash, start, loading scenes).
  static inline engine::Handle<UISceneBase> Active;

  // Shows the coin balance; follows every change while the screen is enabled.
  engine::Handle<engine::UiText> GoldText;

  void on_create() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

  // Writes the coin balance into GoldText (nothing without one).
  virtual void SetCoin();
  // The rating prompt: the game's own panel once the player has rated, else the platform's review.
  void ShowRate();

 private:
  engine::Connection coin_changed_;
};

}  // namespace GameUI
