#pragma once
// A trigger volume that brings a species into the scene the first time the player walks into it:
// its pool is created and its first animals spawn. The volume fires once.

#include "engine/core/handle.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/component.hpp"

class SpawnManager;

class ZevoSpawnManager : public engine::Component {
  ZEVO_COMPONENT(ZevoSpawnManager, engine::Component)
  static void describe(engine::TypeBuilder<ZevoSpawnManager>& t);

  engine::Handle<SpawnManager> Manager;
  int SpawnIndex = 0;  // into SpawnManager::Dinos
  engine::Handle<engine::Collider> Col;
  engine::Handle<engine::Body> Rig;

  void on_trigger_enter(engine::Collider& other) override;
};
