#pragma once
// The panel registry of a scene's screen.

#include "engine/core/handle.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

namespace GameUI {

class UIManager : public engine::Component {
  ZEVO_COMPONENT(UIManager, engine::Component)
  static void describe(engine::TypeBuilder<UIManager>& t);

  // The registry of the current scene's screen.
  static inline engine::Handle<UIManager> Instance;

  // The player preview model that panels show or hide.
  engine::Handle<engine::Node> PlayerRaw;
  // The camera of the user interface.
  engine::Handle<engine::Camera> UICamera;

  void on_create() override;
  void on_destroy() override;
  // TODO(ui): the panels, opened and closed by key.
};

}  // namespace GameUI
