#include "game/rpg/buff_manager.hpp"

#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/rpg/player.hpp"

void BuffManager::describe(engine::TypeBuilder<BuffManager>&) {}

BuffManager* BuffManager::Instance() {
  if (BuffManager* m = instance.get()) return m;
  engine::World* w = engine::World::current();
  if (!w) return nullptr;
  engine::Node* n = w->create_node("BuffManager");
  n->add_component<BuffManager>();
  return instance.get();
}

void BuffManager::on_create() {
  if (instance && instance.get() != this) {
    world().destroy(&node());
    return;
  }
  instance = this;
  world().keep_across_loads(&node());
  // TODO(rpg): the buff timers (UpdateBuffsState every 0.5 s).
}

void BuffManager::on_destroy() {
  if (instance.get() == this) instance.reset();
}

float BuffManager::GetAttackMultiplier() const {
  const Player* p = Player::Instance.get();
  // TODO(rpg): times the value of the active attack buff.
  return p ? p->GetBaseAttack() : 1.0f;
}
