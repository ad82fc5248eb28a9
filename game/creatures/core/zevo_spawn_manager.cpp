/*
 * Reacts to the player entering a trigger by creating one species' pool in the shared spawn
 * manager, then asking for its first animals, and switches its own node off.
 */
#include "game/creatures/core/zevo_spawn_manager.hpp"

#include "engine/scene/layers.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/type.hpp"
#include "game/creatures/core/spawn_manager.hpp"

void ZevoSpawnManager::describe(engine::TypeBuilder<ZevoSpawnManager>& t) {
  t.field("Manager", &ZevoSpawnManager::Manager);
  t.field("SpawnIndex", &ZevoSpawnManager::SpawnIndex);
  t.field("Col", &ZevoSpawnManager::Col);
  t.field("Rig", &ZevoSpawnManager::Rig);
}

void ZevoSpawnManager::on_trigger_enter(engine::Collider& other) {
  if (other.node().layer() != engine::kLayerPlayer) return;
  SpawnManager* spawner = Manager.get();
  if (spawner && SpawnIndex >= 0 && static_cast<std::size_t>(SpawnIndex) < spawner->Dinos.size()) {
    DinosState& d = spawner->Dinos[static_cast<std::size_t>(SpawnIndex)];
    // The flag sits in the manager's entry, so a second volume with the same index creates
    // nothing.
    if (!d.IsPoolCreated) {
      d.IsPoolCreated = true;
      spawner->CreateSpeciesPool(d.ZevoName, d.MinNumber);
      spawner->RespawnEnter(SpawnIndex);
    }
  }
  // Reached even when the manager is missing or the index is out of range.
  node().set_active(false);
}
