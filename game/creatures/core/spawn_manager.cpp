#include "game/creatures/core/spawn_manager.hpp"

void SpawnManager::describe(engine::TypeBuilder<SpawnManager>&) {}

void SpawnManager::on_create() { Instance = this; }

void SpawnManager::on_destroy() {
  if (Instance.get() == this) Instance.reset();
}

void SpawnManager::SpawnUI(std::string_view, std::string_view, std::string_view, std::string_view,
                           std::shared_ptr<const engine::UiSprite>) {
  // TODO(G6)
}

void SpawnManager::SpawnEffect(engine::Vec3, std::string_view) {
  // TODO(G6)
}
