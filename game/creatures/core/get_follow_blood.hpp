#pragma once
// The floating health bar of one animal.

#include "engine/scene/component.hpp"

class GetFollowBlood : public engine::Component {
  ZEVO_COMPONENT(GetFollowBlood, engine::Component)
  static void describe(engine::TypeBuilder<GetFollowBlood>& t);

  // Shows the bar and restarts its delayed hiding.
  void Show();
  void Hide();
};
