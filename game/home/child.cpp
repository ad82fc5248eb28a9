#include "game/home/child.hpp"

void Child::describe(engine::TypeBuilder<Child>& t) {
  t.field("MaxLevel", &Child::MaxLevel);
  t.field("CurrentLevel", &Child::CurrentLevel);
}

void Child::AddLevelExp(float) {
  // TODO(home): the child's own experience table, its level-ups and its stored experience.
}
