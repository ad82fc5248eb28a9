#pragma once
// The Tab key toggles a group of buttons; the first press hides them.

#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

class HideShowButtons : public engine::Component {
  ZEVO_COMPONENT(HideShowButtons, engine::Component)
  static void describe(engine::TypeBuilder<HideShowButtons>& t);

  engine::Handle<engine::Node> buttons;
  bool areVisible = false;

  void on_frame() override;
};
