/*
 * Grows a child: experience enters through AddLevelExp and is spent level by level against the
 * table in Data, and each level-up writes the level, asks for the effect and rescales the body.
 * Init has to come first, because CurrentLevel and CurrentExp are working copies, and a gain taken
 * before it would overwrite the stored progress with their defaults. Without Data the child still
 * grows, but nothing is stored.
 */
#include "game/home/child.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/type.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/spawn_manager.hpp"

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
  // With the default values level 1 gives 0.1 and level 11 gives 0.1 + 0.01 * 10 = 0.2. The inner
  // max is needed because std::clamp requires an upper bound that is not below the lower one.
  const float size =
      std::clamp(StartSize + SizePerLevel * static_cast<float>(CurrentLevel - 1), StartSize, std::max(StartSize, MaxSize));
  transform().set_local_scale(engine::Vec3::one() * size);
  if (Creature* creature = node().get_component<Creature>()) {
    creature->ResetSize();
  } else {
    engine::log_error("Child '{}' has no Creature component", node().name());
  }
}

float Child::LevelThreshold() const {
  static const Home::ChildData kDefaultTable;
  const Home::ChildData* data = Data.get();
  return static_cast<float>((data ? *data : kDefaultTable).LevelExpOf(CurrentLevel));
}

void Child::AddLevelExp(float value) {
  if (CurrentLevel >= MaxLevel) return;
  // With the default table, 50 collected at level 1 and a gain of 300 make 350: 100 pays for level
  // 1, 200 for level 2, and 50 stay at level 3, which needs 400.
  CurrentExp += value;
  // At MaxLevel the loop keeps taking the top entry, each time with the level-up effect, until less
  // is left. A threshold of 0 or less (a table made in code; content is refused at load) would
  // never end the loop.
  for (float need = LevelThreshold(); need > 0.0f && CurrentExp >= need; need = LevelThreshold()) {
    CurrentExp -= need;
    AddLevel();
  }
  if (const Home::ChildData* data = Data.get()) {
    data->SetExp(CurrentExp);
  } else {
    engine::log_warning("Child.Data is null!");
  }
}

void Child::AddLevel() {
  CurrentLevel = std::min(CurrentLevel + 1, MaxLevel);
  if (const Home::ChildData* data = Data.get()) {
    data->SetLevel(CurrentLevel);
  } else {
    engine::log_warning("Child.Data is null!");
  }
  if (SpawnManager* spawner = SpawnManager::Instance.get()) {
    spawner->SpawnEffect(transform().position(), "Effect/LevelUpEffect");
  }
  SetBodySize();
}
