#pragma once
// The wild partner's recruiting trigger. It sits on the partner template's "Collider" object, which
// the family spawner switches on only while the partner is wild; the first touch of the player's
// animal makes the partner a follower and friend for good and retires the trigger.

#include "engine/core/handle.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/component.hpp"

class Creature;

namespace Home {

class Follower : public engine::Component {
  ZEVO_COMPONENT(Follower, engine::Component)
  static void describe(engine::TypeBuilder<Follower>& t);

  engine::Handle<Creature> CreatureSet;     // the partner
  engine::Handle<engine::Collider> ColSet;  // the recruiting trigger

  void on_trigger_enter(engine::Collider& other) override;
};

}  // namespace Home
