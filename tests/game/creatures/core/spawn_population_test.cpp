// Counting the population by each animal's own record, and refills by the player's medium with both
// a walking and a swimming species in the scene.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/kits/quest.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "game/rpg/player_prefs_quest.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"

namespace {

using engine::Vec3;
using zevo_test::SpawnerScene;
using zevo_test::TestCreature;

struct RecordScene : SpawnerScene {
  RecordScene() {
    cameraNode->transform().set_position({1000.0f, 10.0f, 1000.0f});
    engine::Node* ground = world.create_node("Ground");
    ground->set_layer(engine::kLayerWalk);
    ground->transform().set_position({1000.0f, -0.5f, 1000.0f});
    ground->add_component<engine::BoxCollider>()->set_size({2400.0f, 1.0f, 2400.0f});
    spawner->StartSpawnTime = 1000.0f;  // refills only when a test asks
  }

  // A species entry whose sub-pool makes plain animals named after it (entries may share a pool).
  DinosState& Species(const std::string& name, int minNumber, MoveType medium = MoveType::Walk) {
    if (!pool->sub_pool(name)) {
      AddSubPool(name, [name](engine::World& w, engine::Node* parent) {
        engine::Node* root = w.create_node(name, parent);
        root->set_active(false);
        root->set_tag("Creature");
        engine::Node* model = w.create_node(name, root);
        w.create_node("Root", model)->transform().set_local_position({0.0f, zevo_test::kHipHeight, 0.0f});
        auto* body = root->add_component<engine::Body>();
        body->set_use_gravity(false);
        auto* c = root->add_component<TestCreature>();
        c->body = body;
        c->anm = root->add_component<engine::Animator>();
        c->source = {root->add_component<engine::AudioSource>(), root->add_component<engine::AudioSource>()};
        c->rend = {model->add_component<engine::SkinnedMeshDrawer>()};
        root->set_active(true);
        return root;
      });
    }
    DinosState d;
    d.ZevoName = name;
    d.MinNumber = minNumber;
    d.ZevoMoveType = medium;
    d.IsPoolCreated = true;
    spawner->Dinos.push_back(d);
    return spawner->Dinos.back();
  }

  std::vector<TestCreature*> Out(const char* name) const {
    std::vector<TestCreature*> out;
    for (engine::Node* root : world.roots()) {
      if (root->name() != name || !root->active_self()) continue;
      if (auto* c = root->get_component<TestCreature>()) out.push_back(c);
    }
    return out;
  }
  int Count(std::size_t i) const { return spawner->Dinos[i].CurrentNumber; }
  void Seconds(double s) { world.run_for(s, 0.02); }
};

TEST(SpawnPopulation, EachAnimalCountsDownInItsOwnRecordOncePerSpawn) {
  RecordScene s;
  s.Species("Rex", 1);      // 0: a substring of the next species' name
  s.Species("RexKing", 1);  // 1
  s.Species("Rex", 1);      // 2: the same template as entry 0, counted apart
  s.Seconds(0.1);
  s.spawner->RespawnEnter(1);
  s.spawner->RespawnEnter(2);
  s.Seconds(1.5);
  ASSERT_EQ(s.Out("RexKing").size(), 1u);
  ASSERT_EQ(s.Out("Rex").size(), 1u);
  s.spawner->Dinos[0].CurrentNumber = 1;  // as if one of entry 0 were out as well

  s.spawner->DespawnCall(&s.Out("RexKing")[0]->transform());
  EXPECT_EQ(s.Count(0), 1);
  EXPECT_EQ(s.Count(1), 0);

  TestCreature* rex = s.Out("Rex")[0];
  s.spawner->DespawnCall(&rex->transform());
  EXPECT_EQ(s.Count(0), 1);
  EXPECT_EQ(s.Count(2), 0);
  // A second return of the same body counts nothing and leaves it parked for the next spawn.
  s.spawner->DespawnCall(&rex->transform());
  EXPECT_EQ(s.Count(0), 1);
  EXPECT_EQ(s.Count(2), 0);
  s.Seconds(0.1);
  EXPECT_EQ(s.pool->sub_pool("Rex")->despawned_count(), 1);

  // Reused for entry 0, the parked body now counts there.
  s.spawner->Dinos[0].CurrentNumber = 0;
  s.spawner->RespawnEnter(0);
  s.Seconds(1.0);
  ASSERT_EQ(s.Out("Rex").size(), 1u);
  EXPECT_EQ(s.Out("Rex")[0], rex);
  EXPECT_EQ(s.Count(0), 1);
  s.spawner->DespawnCall(&rex->transform());
  EXPECT_EQ(s.Count(0), 0);
  EXPECT_EQ(s.Count(2), 0);

  // An animal the population never spawned counts nothing down, whatever its name.
  s.spawner->Dinos[0].CurrentNumber = 1;
  TestCreature* stray = s.Spawn({1000.0f, 0.0f, 1100.0f}, {}, 1.0f, "Rex");
  engine::LogCapture log;
  s.spawner->DespawnCall(&stray->transform());
  EXPECT_EQ(s.Count(0), 1);
  EXPECT_TRUE(log.contains("did not come from the pool"));
}

TEST(SpawnPopulation, OnGroundOnlyTheWalkersAreRefilledThenTheSwimmersInWater) {
  RecordScene s;
  // A lake 40 deep: swimmers find places in it, walkers on its surface or the shore.
  engine::Node* water = s.world.create_node("Water");
  water->set_layer(engine::kLayerWater);
  water->transform().set_position({1000.0f, 39.5f, 1000.0f});
  water->add_component<engine::BoxCollider>()->set_size({2400.0f, 1.0f, 2400.0f});
  s.Species("Rex", 2, MoveType::Walk);
  s.Species("Fish", 2, MoveType::Swim);
  TestCreature* hero = s.AddPlayer(s.cameraNode->transform().position());

  hero->IsInWater = false;
  hero->IsOnGround = true;
  s.spawner->RespawnRange();
  s.Seconds(0.45);
  EXPECT_EQ(s.Out("Rex").size(), 0u);
  s.Seconds(0.1);
  EXPECT_EQ(s.Out("Rex").size(), 1u);  // 0.5 s
  s.Seconds(0.5);
  EXPECT_EQ(s.Out("Rex").size(), 2u);  // 1.0 s
  s.Seconds(1.0);
  EXPECT_EQ(s.Out("Fish").size(), 0u);

  hero->IsInWater = true;
  hero->IsOnGround = false;
  s.spawner->RespawnRange();
  s.Seconds(1.1);
  EXPECT_EQ(s.Out("Fish").size(), 2u);
  EXPECT_EQ(s.Out("Rex").size(), 2u);
  EXPECT_EQ(s.Count(0), 2);
  EXPECT_EQ(s.Count(1), 2);
}

}  // namespace

namespace {

// A flyer whose species an active quest names comes for the player; other spawns do not.
TEST(SpawnPopulation, AFlyerNamedInAnActiveQuestTitleTargetsThePlayer) {
  struct Case {
    const char* species;
    bool flyer;
    const char* title;
    bool targets;
  };
  const Case cases[] = {{"Ptera", true, "Kill Ptera", true},
                        {"Ptera", true, "Kill Raptor", false},
                        {"Raptor", false, "Kill Raptor", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.species) + " / " + c.title);
    PlayerPrefsQuest::Reset();
    RecordScene s;
    s.AddPlayer({1000.0f, 0.0f, 1000.0f});
    s.Species(c.species, 1);
    auto quest = std::make_shared<engine::QuestDefinition>();
    quest->id = "Q";
    quest->title = c.title;
    s.world.create_node("Quests")->add_component<engine::QuestLog>()->add(quest);
    PlayerPrefsQuest::AddQuest("Q");
    s.Seconds(0.1);
    // The template makes walkers; this species flies.
    s.pool->sub_pool(c.species)->preload(1);
    for (TestCreature* animal : s.world.find_all<TestCreature>(true)) {
      if (!animal->IsPlayer) animal->CanFly = c.flyer;
    }
    s.spawner->RespawnEnter(0);
    s.Seconds(1.5);
    const std::vector<TestCreature*> out = s.Out(c.species);
    ASSERT_EQ(out.size(), 1u);
    const bool targets = !out[0]->TargetEditor.empty() && out[0]->TargetEditor[0]._TargetObject.get() == Player::player.get();
    EXPECT_EQ(targets, c.targets);
  }
  PlayerPrefsQuest::Reset();
}

}  // namespace
