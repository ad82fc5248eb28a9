/*
 * Runs the animal spawner in a simulated world and checks how many animals of each species are
 * out, where they appear and when they leave. Templates built in code feed the pool, a test lists
 * species in the spawner's Dinos, and animals then come in through timed refills, quest calls or a
 * trigger volume. Each arrival takes about half a second, so the tests advance the clock in fixed
 * 0.02 s frames and look just before or after a due moment. Despawning parks an animal in the pool
 * and lowers its species' CurrentNumber, which a later refill makes up again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "game/creatures/core/zevo_spawn_manager.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"

namespace {

using engine::Vec3;
using zevo_test::SpawnerScene;
using zevo_test::TestCreature;

// Mass at scale 1, kept away from 1 so that a product with the spawn size differs from the size
// itself: 1.5 x 3 = 4.5.
constexpr float kBaseMass = 3.0f;

// Species templates for the pool, made in code like a species template (see creature_scene.hpp).
struct DinoTemplates {
  DinoTemplates() {
    engine::Pool::set_template_factory([](std::string_view path) -> engine::NodeFactory {
      // Keeps what follows the first slash, so "A/Rex" gives "Rex". Without a slash, find returns
      // npos and npos + 1 wraps to 0, which keeps the whole path. The copy into a string is needed
      // because the returned factory outlives the path view.
      const std::string name(path.substr(path.find('/') + 1));
      return [name](Vec3 p, engine::Quat r, engine::Node* parent) {
        engine::World& w = *engine::World::current();
        engine::Node* root = w.create_node(name, parent);
        root->set_tag("Creature");
        root->transform().set_position_and_rotation(p, r);
        engine::Node* model = w.create_node(name, root);
        // The hip height of this node is what the withers measurement comes to at scale 1;
        // FirstSpawnTakesTheSpawnSize relies on it.
        w.create_node("Root", model)->transform().set_local_position({0.0f, zevo_test::kHipHeight, 0.0f});
        // Starts hidden, so the refill test can tell that spawning switched it on.
        w.create_node("HUD Element Pivot", root)->set_active(false);
        auto* body = root->add_component<engine::Body>();
        body->set_use_gravity(false);
        auto* voice = root->add_component<engine::AudioSource>();
        auto* steps = root->add_component<engine::AudioSource>();
        auto* c = root->add_component<TestCreature>();
        c->body = body;
        c->anm = root->add_component<engine::Animator>();
        c->source = {voice, steps};
        c->rend = {model->add_component<engine::SkinnedMeshDrawer>()};
        c->BaseMass = kBaseMass;
        return root;
      };
    });
  }
  // The factory is static and outlives the scene, so an empty one is put back to keep these
  // templates from reaching later tests.
  ~DinoTemplates() { engine::Pool::set_template_factory({}); }
};

// The order of the bases matters: DinoTemplates is built first and destroyed last, so the factory
// is in place for the whole life of the world that SpawnerScene sets up.
struct PopulationScene : DinoTemplates, SpawnerScene {
  explicit PopulationScene(Vec3 cameraAt = {1000.0f, 10.0f, 1000.0f}) {
    cameraNode->transform().set_position(cameraAt);
    engine::Node* ground = world.create_node("Ground");
    ground->set_layer(engine::kLayerWalk);
    ground->transform().set_position({1000.0f, -0.5f, 1000.0f});
    // The box is 1 high around y = -0.5, which puts the ground at y = 0. It spans -200 to 2200 in
    // x and z, well past the 100 to 1945 that spawns must keep to.
    ground->add_component<engine::BoxCollider>()->set_size({2400.0f, 1.0f, 2400.0f});
  }

  // Finish setting fields through the returned reference before adding another species, since
  // push_back may move the entries. Tests with several species go through Dinos[i] afterwards.
  DinosState& Species(const std::string& name, int minNumber, MoveType medium = MoveType::Walk) {
    DinosState d;
    d.ZevoName = name;
    d.MinNumber = minNumber;
    d.ZevoMoveType = medium;
    spawner->Dinos.push_back(d);
    return spawner->Dinos.back();
  }

  // Animals of a species out in the scene.
  std::vector<TestCreature*> Out(const char* name) const {
    // Counts active root nodes with exactly this name; parked animals are inactive and drop out,
    // and the model child of the same name is not a root.
    std::vector<TestCreature*> out;
    for (engine::Node* root : world.roots()) {
      if (root->name() != name || !root->active_self()) continue;
      if (auto* c = root->get_component<TestCreature>()) out.push_back(c);
    }
    return out;
  }

  void Seconds(double s) { world.run_for(s, 0.02); }
};

TEST(Population, RefillSpawnsTheTargetHalfASecondApartAroundTheCamera) {
  PopulationScene s;
  DinosState& rex = s.Species("Rex", 3);
  // Refills pass over a species without this flag, so a test that relies on them sets it and makes
  // the pool by hand.
  rex.IsPoolCreated = true;
  s.spawner->CreateSpeciesPool("Rex", 3);
  DinosState& swimmer = s.Species("Fish", 2, MoveType::Swim);
  swimmer.IsPoolCreated = true;
  s.spawner->CreateSpeciesPool("Fish", 2);

  // The first refill at 1 s starts 5 routines (no water: the swimmers never find a point).
  const double marks[] = {1.45, 1.55, 2.05, 2.55};
  // Arrivals are due at 1.5, 2.0 and 2.5 s. Each mark lies 0.05 s to one side of such a moment,
  // which leaves room for the 0.02 s frames.
  const std::size_t expected[] = {0, 1, 2, 3};
  double now = 0.0;
  for (int i = 0; i < 4; ++i) {
    s.Seconds(marks[i] - now);
    now = marks[i];
    EXPECT_EQ(s.Out("Rex").size(), expected[i]) << "at " << now;
  }
  s.Seconds(2.0);
  EXPECT_EQ(s.Out("Rex").size(), 3u);
  EXPECT_EQ(s.spawner->Dinos[0].CurrentNumber, 3);
  EXPECT_EQ(s.spawner->Dinos[1].CurrentNumber, 0);
  // Counts the routines still running; the swimmers' routines must end too, although they brought
  // nothing in.
  EXPECT_EQ(s.spawner->SpawnerNumber, 0);

  const engine::Transform& cam = s.cameraNode->transform();
  for (TestCreature* c : s.Out("Rex")) {
    EXPECT_TRUE(c->IsSpawned && c->UseAI);
    EXPECT_TRUE(s.manager->HasCreature(&c->node()));
    EXPECT_TRUE(c->node().find("HUD Element Pivot")->active_self());
    EXPECT_NEAR(c->transform().position().y, 0.1f, 0.01f);  // on the ground, raised by 0.1
  }
  // Positions over many spawns: 50..300 away, never closer than 100 inside the view.
  s.spawner->QuestSpawner("Hunt the Rex", 60);
  // The 60 is a total, not an addition: 3 are already out, and the other 57 at half a second each
  // need 28.5 s.
  s.Seconds(30.0);
  const std::vector<TestCreature*> all = s.Out("Rex");
  ASSERT_EQ(all.size(), 60u);
  for (TestCreature* c : all) {
    const Vec3 d = c->transform().position() - cam.position();
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    EXPECT_GE(flat, 50.0f - 1e-3f);
    EXPECT_LE(flat, 300.0f + 1e-3f);
    // Between 50 and 100 units a spawn is allowed only outside the view angle; from 100 on it may
    // stand in plain sight.
    if (flat < 100.0f) {
      EXPECT_GE(engine::angle(cam.forward(), Vec3{d.x, 0.0f, d.z}), s.spawner->cameraAngle - 0.01f);
    }
  }
}

TEST(Population, SpawnsStayInsideTheMap) {
  // Close to a corner of the allowed square, 10 from the low x edge and 5 from the high z edge, so
  // most of the 50 to 300 ring around the camera falls outside the map.
  PopulationScene s({110.0f, 10.0f, 1940.0f});
  DinosState& rex = s.Species("Rex", 1);
  // Pushes the first timed refill far beyond the end of the test, so that only the explicit calls
  // bring animals in. It is set before the first frame runs.
  s.spawner->StartSpawnTime = 1000.0f;
  s.Seconds(0.1);
  rex.IsPoolCreated = true;
  s.spawner->CreateSpeciesPool("Rex", 1);
  s.spawner->QuestSpawner("Rex", 40);
  s.Seconds(21.0);
  ASSERT_EQ(s.Out("Rex").size(), 40u);
  for (TestCreature* c : s.Out("Rex")) {
    const Vec3 p = c->transform().position();
    EXPECT_TRUE(p.x >= 100.0f && p.x <= 1945.0f && p.z >= 100.0f && p.z <= 1945.0f) << p.x << " " << p.z;
  }
}

TEST(Population, MediumRuleFollowsThePlayer) {
  PopulationScene s;
  s.spawner->StartSpawnTime = 1000.0f;
  s.AddPlayer(s.cameraNode->transform().position());
  s.Seconds(0.1);
  for (auto [name, medium] : {std::pair{"Walker", MoveType::Walk}, std::pair{"Fish", MoveType::Swim},
                              std::pair{"Croc", MoveType::Both}}) {
    // Only the flag is set, with no pool behind it. That is enough here, as no time passes after
    // the refill and its routines never get to spawn.
    s.Species(name, 1, medium).IsPoolCreated = true;
  }
  struct Case {
    bool inWater, onGround;
    bool walker, fish, croc;
  };
  // On the ground swimmers are held back, in water walkers are, and in neither state nobody is.
  // The species for both media passes in all three cases.
  for (const Case& c : {Case{false, true, true, false, true}, Case{true, false, false, true, true},
                        Case{false, false, true, true, true}}) {
    s.playerAnimal->IsInWater = c.inWater;
    s.playerAnimal->IsOnGround = c.onGround;
    EXPECT_EQ(s.spawner->CanSpawnZevo(s.spawner->Dinos[0]), c.walker);
    EXPECT_EQ(s.spawner->CanSpawnZevo(s.spawner->Dinos[1]), c.fish);
    EXPECT_EQ(s.spawner->CanSpawnZevo(s.spawner->Dinos[2]), c.croc);
  }
  // On ground a refill starts routines for the walkers only.
  s.playerAnimal->IsInWater = false;
  s.playerAnimal->IsOnGround = true;
  s.spawner->Dinos[2].IsPoolCreated = false;  // no pool yet: never refilled
  s.spawner->RespawnRange();
  // One routine for the walker's MinNumber of 1: the fish is barred by the medium and the third
  // species by its missing pool.
  EXPECT_EQ(s.spawner->SpawnerNumber, 1);
}

TEST(Population, KilledAnimalIsReplacedAtTheRefillAfterItsBodyIsGone) {
  PopulationScene s;
  s.spawner->SpawnTime = 15.0f;
  DinosState& rex = s.Species("Rex", 2);
  rex.IsPoolCreated = true;
  s.spawner->CreateSpeciesPool("Rex", 2);
  s.Seconds(3.0);
  ASSERT_EQ(s.Out("Rex").size(), 2u);

  TestCreature* victim = s.Out("Rex")[0];
  // Death alone leaves CurrentNumber at 2; the place is freed only by DespawnCall, so no
  // replacement comes while the body lies there.
  victim->IsDead = true;
  s.Seconds(1.0);  // the body lies on
  EXPECT_EQ(s.spawner->Dinos[0].CurrentNumber, 2);
  s.spawner->DespawnCall(&victim->transform());  // its body removed
  EXPECT_EQ(s.spawner->Dinos[0].CurrentNumber, 1);
  EXPECT_FALSE(victim->node().active_self());
  s.Seconds(11.0);  // the next refill comes at 16 s
  EXPECT_EQ(s.Out("Rex").size(), 1u);
  // From 15 s to 16.6 s: the refill at 16 s starts a routine, and the animal appears about 16.5 s.
  s.Seconds(1.6);
  EXPECT_EQ(s.Out("Rex").size(), 2u);
  EXPECT_EQ(s.spawner->Dinos[0].CurrentNumber, 2);
}

TEST(Population, CountsDownByTheAnimalsOwnSpecies) {
  PopulationScene s;
  s.spawner->StartSpawnTime = 1000.0f;
  s.Species("Raptor", 1);  // a substring of the other species' name
  s.Species("BigRaptor", 1);
  s.Seconds(0.1);
  s.spawner->RespawnEnter(1);
  s.Seconds(1.0);
  ASSERT_EQ(s.Out("BigRaptor").size(), 1u);
  // No Raptor was ever spawned. The count is set by hand so that a despawn matched by substring
  // would show up as a drop to 0 here.
  s.spawner->Dinos[0].CurrentNumber = 1;
  s.spawner->DespawnCall(&s.Out("BigRaptor")[0]->transform());
  EXPECT_EQ(s.spawner->Dinos[0].CurrentNumber, 1);
  EXPECT_EQ(s.spawner->Dinos[1].CurrentNumber, 0);

  // By name, the first species in list order whose name occurs counts down; no match, no change.
  s.spawner->ResetDinosNumber("BigRaptor(Clone)");
  EXPECT_EQ(s.spawner->Dinos[0].CurrentNumber, 0);
  s.spawner->ResetDinosNumber("BigRaptor");  // already 0: not below
  EXPECT_EQ(s.spawner->Dinos[0].CurrentNumber, 0);
  s.spawner->ResetDinosNumber("Stego");
  EXPECT_EQ(s.spawner->Dinos[1].CurrentNumber, 0);
}

TEST(Population, FirstSpawnTakesTheSpawnSize) {
  PopulationScene s;
  s.spawner->StartSpawnTime = 1000.0f;
  DinosState& big = s.Species("Big", 1);
  // This is the species' scale, not the spawner's field of the same name, which sets the spread
  // around a spawn point.
  big.SpawnSize = 1.5f;
  s.Seconds(0.1);
  s.spawner->QuestSpawner("Big", 1);
  s.Seconds(1.0);
  ASSERT_EQ(s.Out("Big").size(), 1u);
  TestCreature* c = s.Out("Big")[0];
  EXPECT_FLOAT_EQ(c->transform().local_scale().x, 1.5f);
  EXPECT_FLOAT_EQ(c->size, 1.5f);
  // Mass grows in proportion to the scale, not with its cube.
  EXPECT_FLOAT_EQ(c->body->mass(), 1.5f * kBaseMass);
  EXPECT_NEAR(c->withersSize, 1.5f * zevo_test::kHipHeight, 1e-4f);
}

TEST(Population, AutoHiddenSpawnFarAwayIsRemovedAfter20Seconds) {
  PopulationScene s;
  s.spawner->StartSpawnTime = 1000.0f;
  DinosState& rex = s.Species("Rex", 1);
  rex.IsAutoHide = true;
  s.Seconds(0.1);
  s.spawner->QuestSpawner("Rex", 1);
  s.Seconds(0.55);
  ASSERT_EQ(s.Out("Rex").size(), 1u);
  TestCreature* c = s.Out("Rex")[0];
  const float spawnedAt = c->AutoHideTime;
  EXPECT_TRUE(c->IsAutoHide);
  c->transform().set_position(s.cameraNode->transform().position() + Vec3{0.0f, 0.0f, -250.0f});
  // Runs to 19.9 s after the time stored in AutoHideTime, whatever has already passed since the
  // spawn; the next 0.3 s then crosses the 20 s limit.
  s.Seconds(19.9 - (s.world.time().time - spawnedAt));
  EXPECT_EQ(s.Out("Rex").size(), 1u);
  s.Seconds(0.3);
  EXPECT_EQ(s.Out("Rex").size(), 0u);
  EXPECT_EQ(s.spawner->Dinos[0].CurrentNumber, 0);
}

TEST(Population, SurplusParkedAnimalsAreCulledTwoPer30Seconds) {
  PopulationScene s;
  s.spawner->StartSpawnTime = 1000.0f;
  s.Species("Rex", 1);
  s.Seconds(0.1);
  s.spawner->QuestSpawner("Rex", 5);
  s.Seconds(3.0);
  ASSERT_EQ(s.Out("Rex").size(), 5u);
  // Parks all five while the species asks for one. total_count still includes parked animals, so
  // it stays at 5 until the first cull.
  for (TestCreature* c : s.Out("Rex")) s.spawner->DespawnCall(&c->transform());
  const engine::SubPool* sub = s.pool->sub_pool("Rex");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->total_count(), 5);
  s.Seconds(29.5);
  EXPECT_EQ(sub->total_count(), 5);
  s.Seconds(1.0);
  EXPECT_EQ(sub->total_count(), 3);
  s.Seconds(30.0);
  EXPECT_EQ(sub->total_count(), 1);
  s.Seconds(60.0);
  // Two more cull periods pass and the last animal stays: the count goes 5, 3, 1 and then holds.
  EXPECT_EQ(sub->total_count(), 1);
}

TEST(Population, TriggerVolumeBringsInItsSpeciesOnce) {
  PopulationScene s;
  s.spawner->StartSpawnTime = 1000.0f;
  s.Species("Rex", 2);
  s.Seconds(0.1);
  engine::Node* volumeNode = s.world.create_node("Volume");
  auto* volume = volumeNode->add_component<ZevoSpawnManager>();
  volume->Manager = s.spawner;
  volume->SpawnIndex = 0;

  engine::Node* stranger = s.world.create_node("Stranger");
  auto* strangerCol = stranger->add_component<engine::SphereCollider>();
  // The handler is called directly, so no physics contact is needed and only its layer check
  // decides.
  volume->on_trigger_enter(*strangerCol);  // not on the player layer: ignored
  EXPECT_TRUE(volumeNode->active_self());
  EXPECT_FALSE(s.spawner->Dinos[0].IsPoolCreated);

  engine::Node* hero = s.world.create_node("Hero");
  hero->set_layer(engine::kLayerPlayer);
  auto* heroCol = hero->add_component<engine::SphereCollider>();
  volume->on_trigger_enter(*heroCol);
  // Switching its own node off is what keeps the volume from firing a second time.
  EXPECT_FALSE(volumeNode->active_self());
  EXPECT_TRUE(s.spawner->Dinos[0].IsPoolCreated);
  ASSERT_NE(s.pool->sub_pool("Rex"), nullptr);
  // Two animals at half a second each are out after 1 s. The volume made the pool itself, unlike
  // the refill tests.
  s.Seconds(1.2);
  EXPECT_EQ(s.Out("Rex").size(), 2u);
}

TEST(Population, SwimmersAppearBetweenSurfaceAndFloor) {
  for (const float surface : {50.0f, 20.0f}) {
    PopulationScene s;
    s.spawner->StartSpawnTime = 1000.0f;
    engine::Node* water = s.world.create_node("Water");
    water->set_layer(engine::kLayerWater);
    // The box is 1 high, so its top lies exactly at the surface height. With the ground at 0, that
    // height is also the depth.
    water->transform().set_position({1000.0f, surface - 0.5f, 1000.0f});
    water->add_component<engine::BoxCollider>()->set_size({2400.0f, 1.0f, 2400.0f});
    s.Species("Fish", 1, MoveType::Swim);
    s.Seconds(0.1);
    s.spawner->QuestSpawner("Fish", 10);
    s.Seconds(6.0);
    // A swimmer needs 20 above the floor plus 5 below the surface. Depth 50 leaves heights 20 to
    // 45, while depth 20 leaves none.
    if (surface == 20.0f) {
      EXPECT_TRUE(s.Out("Fish").empty()) << "water shallower than 25 fails every try";
      continue;
    }
    ASSERT_EQ(s.Out("Fish").size(), 10u);
    for (TestCreature* c : s.Out("Fish")) {
      EXPECT_GE(c->transform().position().y, 20.0f - 0.05f);  // 20 above the floor
      EXPECT_LE(c->transform().position().y, 45.0f + 0.05f);  // 5 below the surface
    }
  }
}

TEST(Population, SpawnerPointAheadOfTheCameraIsMovedOutOfView) {
  PopulationScene s;
  s.spawner->StartSpawnTime = 1000.0f;
  s.spawner->SpawnSize = 0.0f;  // exactly at the point
  engine::Node* point = s.world.create_node("Point");
  // 40 units is under the minimum distance of 50 and in view, so the point cannot be used as it
  // stands.
  point->transform().set_position(s.cameraNode->transform().position() + Vec3{0.0f, 0.0f, 40.0f});
  DinosState& rex = s.Species("Rex", 1);
  rex.IsRandomPoint = false;
  rex.SpawnerPoints = {point};
  s.Seconds(0.1);
  s.spawner->QuestSpawner("Rex", 10);
  s.Seconds(6.0);
  ASSERT_EQ(s.Out("Rex").size(), 10u);
  const engine::Transform& cam = s.cameraNode->transform();
  for (TestCreature* c : s.Out("Rex")) {
    const Vec3 d = c->transform().position() - cam.position();
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    EXPECT_GE(flat, 50.0f - 1e-3f);
    EXPECT_LE(flat, 300.0f + 1e-3f);
    // Stricter than for random spawns: a moved point must lie outside the view angle at any
    // distance, not just below 100.
    EXPECT_GE(engine::angle(cam.forward(), Vec3{d.x, 0.0f, d.z}), s.spawner->cameraAngle - 0.01f);
  }

  // A point far enough away is used as it is.
  point->transform().set_position(cam.position() + Vec3{0.0f, 0.0f, 150.0f});
  // Ten are already out, so a total of 11 adds one animal, the only one that can stand at the new
  // point.
  s.spawner->QuestSpawner("Rex", 11);
  s.Seconds(1.0);
  ASSERT_EQ(s.Out("Rex").size(), 11u);
  int atPoint = 0;
  for (TestCreature* c : s.Out("Rex")) {
    const Vec3 d = c->transform().position() - point->transform().position();
    // Height is left out, because the point hangs at the camera's height of 10 while walkers are
    // placed on the ground.
    if (std::abs(d.x) < 1e-3f && std::abs(d.z) < 1e-3f) ++atPoint;
  }
  EXPECT_EQ(atPoint, 1);
}

}  // namespace
