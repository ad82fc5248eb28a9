#pragma once
// The floating health bar of one animal: made hidden at the start step by the scene's bar factory,
// shown when the animal's health changes and hidden again 15 s after it was last shown.

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "game/creatures/core/blood_bar_follow.hpp"

class GetFollowBlood : public engine::Component {
  ZEVO_COMPONENT(GetFollowBlood, engine::Component)
  static void describe(engine::TypeBuilder<GetFollowBlood>& t);

  static constexpr double kHideDelay = 15.0;

  engine::Handle<engine::Node> Parent;  // what the bar follows
  // From Parent, in world units; a y of 0 becomes the height of the renderer on this object.
  engine::Vec3 Offset;
  engine::Vec3 Size = engine::Vec3::one();  // the bar's local scale
  engine::Handle<BloodBarFollow> BloodFollow;
  // Offset and Size already fit the spawn size of this animal.
  bool HaveSetSize = false;

  void on_start() override;
  void on_destroy() override;

  // Shows the bar and restarts its delayed hiding. Every operation does nothing without a bar.
  void Show();
  void Hide();
  void SetBloodProgress(float Percent);
  void Dead();
};
