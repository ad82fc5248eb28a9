#pragma once
// The base of the three scene screens (lobby, game scene, home base): the reference to the scene
// screen that is active now.

#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"

namespace GameUI {

class UISceneBase : public engine::Component {
  ZEVO_COMPONENT(UISceneBase, engine::Component)

  // The scene screen of the current scene; empty while none exists (splash, start, loading scenes).
  static inline engine::Handle<UISceneBase> Active;

  void on_create() override;
  void on_disable() override;
  void on_destroy() override;
};

}  // namespace GameUI
