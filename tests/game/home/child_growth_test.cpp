// Children that grow with the player: their level-ups by their own table, what is stored, the level-up
// effect, and the player's gains passed on through Player::ChildList, in a home scene whose spawner
// spawned the family from the project's content.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/home/child.hpp"
#include "game/home/family_data.hpp"
#include "tests/game/creatures/core/family_scene.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using Env = Manager::EnvironmentState;
using zevo_test::FamilyScene;

// Marked bought by HomeFamily, in its fresh store.
std::shared_ptr<Home::ChildData> HatchedChild(const std::string& id) {
  auto data = std::make_shared<Home::ChildData>();
  data->ID = id;
  return data;
}

// A home scene whose spawner spawned the given hatched children.
struct HomeFamily {
  zevo_test::FreshApp app;
  std::unique_ptr<FamilyScene> scene;
  std::vector<Child*> children;

  explicit HomeFamily(const std::vector<std::shared_ptr<Home::ChildData>>& data) {
    PlayerPrefsKey::SetFoundPartner(true);
    for (const auto& d : data) d->MarkBought();
    scene = std::make_unique<FamilyScene>(Env::HomeScene);
    scene->Start(data);
    for (engine::Node* n : scene->Roots("Child")) children.push_back(n->get_component<Child>());
  }
  // Level-up effects standing at the point.
  int EffectsAt(engine::Vec3 at) const {
    int n = 0;
    for (engine::Node* e : scene->Roots("LevelUpEffect")) n += (e->transform().position() - at).length() < 1e-3f;
    return n;
  }
};

TEST(ChildGrowth, LevelsUpByItsTableAndStoresEachStep) {
  HomeFamily home({HatchedChild("1")});
  ASSERT_EQ(home.children.size(), 1u);
  Child* child = home.children[0];
  const Home::ChildData& data = *child->Data.get();

  struct Case {
    const char* what;
    int level;
    float exp;
    float gain;
    int endLevel;
    float endExp;
    int effects;
  };
  const Case cases[] = {
      {"one level, the rest kept", 1, 0.0f, 250.0f, 2, 150.0f, 1},
      {"exactly the threshold", 2, 150.0f, 50.0f, 3, 0.0f, 1},
      // At the top the loop keeps taking the top entry, with an effect each time.
      {"into the top level and on", 10, 4900.0f, 5200.0f, 11, 100.0f, 2},
      {"at the top nothing changes", 11, 100.0f, 9000.0f, 11, 100.0f, 0},
      {"a stored level below the table reads its first entry", 0, 0.0f, 150.0f, 1, 50.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data.SetLevel(c.level);
    data.SetExp(c.exp);
    child->Init();
    const int before = home.EffectsAt(child->transform().position());
    child->AddLevelExp(c.gain);
    EXPECT_EQ(child->CurrentLevel, c.endLevel);
    EXPECT_FLOAT_EQ(child->CurrentExp, c.endExp);
    EXPECT_EQ(data.Level(), c.endLevel);
    EXPECT_FLOAT_EQ(data.Exp(), c.endExp);
    EXPECT_EQ(home.EffectsAt(child->transform().position()) - before, c.effects);
    EXPECT_NEAR(child->transform().local_scale().x, 0.1f + 0.01f * static_cast<float>(std::max(c.endLevel, 1) - 1),
                1e-5f);
  }

  // A highest level beyond the table keeps reading the table's last entry.
  child->MaxLevel = 13;
  child->CurrentLevel = 12;
  child->CurrentExp = 0.0f;
  child->AddLevelExp(5000.0f);
  EXPECT_EQ(child->CurrentLevel, 13);
  EXPECT_FLOAT_EQ(child->CurrentExp, 0.0f);
}

TEST(ChildGrowth, WithoutDataItLevelsInMemoryAndStoresNothing) {
  HomeFamily home({HatchedChild("1")});
  ASSERT_EQ(home.children.size(), 1u);
  Child* child = home.children[0];
  auto data = child->Data.asset;
  data->SetLevel(1);
  data->SetExp(0.0f);
  child->Init();
  child->Data = {};
  engine::LogCapture log;
  child->AddLevelExp(250.0f);
  EXPECT_EQ(child->CurrentLevel, 2);
  EXPECT_FLOAT_EQ(child->CurrentExp, 150.0f);
  EXPECT_TRUE(log.contains("Child.Data is null!"));
  EXPECT_EQ(data->Level(), 1);
  EXPECT_FLOAT_EQ(data->Exp(), 0.0f);
}

TEST(ChildGrowth, ThePlayersGainsReachEverySpawnedChild) {
  HomeFamily home({HatchedChild("1"), HatchedChild("2")});
  ASSERT_EQ(home.children.size(), 2u);
  ASSERT_EQ(home.scene->player->ChildList.size(), 2u);
  Child* kept = home.children[1];

  // A child destroyed since the scene start stays in the list; the others still grow.
  home.scene->world.destroy(&home.children[0]->node());
  home.scene->Frames(1);
  ASSERT_FALSE(home.scene->player->ChildList[0]);
  const engine::Vec3 at = kept->transform().position();
  engine::LogCapture log;
  home.scene->player->AddLevelExp(250.0f);
  EXPECT_TRUE(log.contains("AddLevelExp called on destroyed object."));
  EXPECT_EQ(kept->CurrentLevel, 2);
  EXPECT_EQ(kept->Data->Level(), 2);
  EXPECT_FLOAT_EQ(kept->Data->Exp(), 150.0f);
  EXPECT_EQ(home.EffectsAt(at), 1);
}

}  // namespace
