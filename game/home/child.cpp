#include "game/home/child.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/type.hpp"
#include "game/creatures/core/creature.hpp"

void Child::describe(engine::TypeBuilder<Child>& t) {
  t.field("Data", &Child::Data);
  t.field("StartSize", &Child::StartSize);
  t.field("MaxSize", &Child::MaxSize);
  t.field("SizePerLevel", &Child::SizePerLevel);
  t.field("MaxLevel", &Child::MaxLevel);
  t.field("CurrentLevel", &Child::CurrentLevel);
  t.field("CurrentExp", &Child::CurrentExp);
}

void Child::Init() {
  if (const Home::ChildData* data = Data.get()) {
    CurrentLevel = data->Level();
    CurrentExp = data->Exp();
  } else {
    engine::log_warning("Child.Data is null!");
  }
  SetBodySize();
}

void Child::SetBodySize() {
  const float size =
      std::clamp(StartSize + SizePerLevel * static_cast<float>(CurrentLevel - 1), StartSize, std::max(StartSize, MaxSize));
  transform().set_local_scale(engine::Vec3::one() * size);
  if (Creature* creature = node().get_component<Creature>()) {
    creature->ResetSize();
  } else {
    engine::log_error("Child '{}' has no Creature component", node().name());
  }
}

void Child::AddLevelExp(float) {
  // TODO(home): the child's own experience table, its level-ups and its stored experience.
}
