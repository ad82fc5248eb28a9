#pragma once
// The preview model shown inside a raw-image element: a press over that element (or over no element)
// lets drags turn the model about its own z axis; a press over any other element stops it.

#include <vector>

#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_events.hpp"

class RotateUIPlayer : public engine::Component {
  ZEVO_COMPONENT(RotateUIPlayer, engine::Component)
  static void describe(engine::TypeBuilder<RotateUIPlayer>& t);

  engine::Handle<engine::Node> PlayerTrans;
  bool CanRotate = true;
  // The angle the preview starts at each time this component is enabled.
  float RotateValue = 125.0f;

  void on_enable() override;
  void on_frame() override;

  // The model's world rotation becomes (-90, -180, angle) degrees.
  void SetRotate(float angle);

 private:
  std::vector<engine::UiHit> hits_;  // reused by every press
};
