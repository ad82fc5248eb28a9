// The AI's target searches against scripted geometry and creature lists.

#include <gtest/gtest.h>

#include "engine/terrain/terrain.hpp"
#include "tests/game/creatures/core/ai_scene.hpp"

namespace {

using engine::Vec3;
using zevo_test::AiScene;
using zevo_test::TestCreature;

Vec3 V(float x, float y, float z) { return {x, y, z}; }

// Compares the squared length with a small threshold instead of testing for exact zero. The tests
// here read a zero posTGT as "no target point".
bool IsZero(Vec3 v) { return engine::dot(v, v) < engine::kZeroSqrLength; }

TEST(AiSearch, FindPreyTakesTheFirstFittingHerbivoreKeepsForeignCarnivoresAndFallsBackOnlyWhenStarving) {
  // The three kinds differ in what FindPrey weighs: Herb is a small herbivore of another species,
  // SmallForeign a small "Bary" that is not herbivorous, and OwnKind a "Carn" exactly as tall as
  // the hunter.
  enum Kind { Herb, SmallForeign, OwnKind };
  struct Case {
    const char* name;
    std::vector<Kind> list;  // in enabling order
    float food;
    bool found;
    int target;  // index into list, -1 for none
  };
  // The first three rows test list order. A herbivore at index 0 wins over what follows, one at
  // index 1 still beats the foreign carnivore before it, and with no herbivore the later foreign
  // carnivore (index 2) beats the earlier one. The last two rows differ only in food, 0 against
  // 0.5, so the fallback to its own kind needs food to be fully gone.
  const Case cases[] = {
      {"herbivore stops the scan", {Herb, SmallForeign}, 50.0f, true, 0},
      {"a later herbivore replaces a foreign carnivore", {SmallForeign, Herb}, 50.0f, true, 1},
      {"the last foreign carnivore is kept", {SmallForeign, OwnKind, SmallForeign}, 50.0f, true, 2},
      {"starving takes its own kind", {OwnKind}, 0.0f, true, 0},
      {"not quite starving does not", {OwnKind}, 0.5f, false, -1},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    AiScene scene;
    TestCreature* hunter = scene.Animal({0, 0, 0}, "Carn");
    hunter->withersSize = 2.0f;
    hunter->Food = tc.food;
    std::vector<TestCreature*> others;
    // Spawned in list order, so others[i] stays the animal for list[i] and tc.target can index
    // both. They stand at z = 20, 30 and 40, so distance alone would always favour index 0.
    for (std::size_t i = 0; i < tc.list.size(); ++i) {
      const Vec3 at{0.0f, 0.0f, 20.0f + 10.0f * static_cast<float>(i)};
      TestCreature* c = scene.Animal(at, tc.list[i] == SmallForeign ? "Bary" : tc.list[i] == Herb ? "Para" : "Carn");
      c->Herbivorous = tc.list[i] == Herb;
      c->withersSize = tc.list[i] == OwnKind ? 2.0f : 1.0f;
      others.push_back(c);
    }
    EXPECT_EQ(hunter->FindPrey(), tc.found);
    if (tc.target < 0) {
      EXPECT_FALSE(hunter->objTGT);
      EXPECT_TRUE(IsZero(hunter->posTGT));
    } else {
      TestCreature* prey = others[static_cast<std::size_t>(tc.target)];
      EXPECT_EQ(hunter->behavior, "ToHunt");
      EXPECT_EQ(hunter->objTGT, &prey->node());
      // Exact equality works because no frame is stepped between the search and this check, so the
      // prey's body has not moved.
      EXPECT_EQ(hunter->posTGT, prey->body->world_centre_of_mass());
    }
  }
}

// Each of the three is unfit in one way only: distance 201, withers size 6, or being in water. A
// single FindPrey call has to turn down all of them, so wrongly accepting any one makes the test
// fail.
TEST(AiSearch, FindPreyIgnoresPreyOutOfReachTooLargeOrInAnotherMedium) {
  AiScene scene;
  TestCreature* hunter = scene.Animal({0, 0, 0});
  hunter->withersSize = 2.0f;
  TestCreature* far = scene.Animal({0, 0, 201}, "Para");
  TestCreature* big = scene.Animal({0, 0, 30}, "Brachio");
  TestCreature* swimming = scene.Animal({0, 0, 40}, "Para");
  for (TestCreature* c : {far, big, swimming}) {
    c->Herbivorous = true;
    c->withersSize = 1.0f;
  }
  // Has to follow the loop, which gives all three a withers size of 1.
  big->withersSize = 6.0f;  // three times the hunter's
  swimming->IsInWater = true;
  EXPECT_FALSE(hunter->FindPrey());
  EXPECT_FALSE(hunter->objTGT);
}

struct WaterCase {
  const char* name;
  float pondDistance;
  float withers;
  bool shallow;
  bool found;
};

// The pond is 10 wide, so its near edge lies 5 before pondDistance and the land stops 1 short of
// that. At 190 the water spans 185 to 195, inside the range; at 215 it starts at 210, so no part
// of it is within 200.
TEST(AiSearch, FindWaterFindsAShallowPondWithinRangeOnly) {
  const WaterCase cases[] = {
      {"near", 30.0f, 2.0f, true, true},
      {"within 200", 190.0f, 2.0f, true, true},
      {"beyond 200", 215.0f, 2.0f, true, false},
      {"too deep", 30.0f, 2.0f, false, false},
      {"no withers size still ends", 30.0f, 0.0f, true, true},
  };
  for (const WaterCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    AiScene scene;
    // Land around the animal; the pond lies on its own floor, 0.5 or 3 below the surface.
    scene.Box({0, -0.5f, 0}, {2.0f * (tc.pondDistance - 6.0f), 1.0f, 2.0f * (tc.pondDistance - 6.0f)},
              engine::kLayerWalk);
    // The water surface is at 0.5 in every case. A floor top of 0 gives a depth of 0.5, and -2.5
    // gives a depth of 3, which is more than the withers size of 2.
    const float floorTop = tc.shallow ? 0.0f : -2.5f;
    scene.Box({0, floorTop - 0.5f, tc.pondDistance}, {10.0f, 1.0f, 10.0f}, engine::kLayerWalk);
    scene.Box({0, 0.25f, tc.pondDistance}, {10.0f, 0.5f, 10.0f}, engine::kLayerWater, true);
    TestCreature* c = scene.Animal({0, 1, 0});  // a little above the surface, so even no withers sees it
    c->withersSize = tc.withers;
    // A target is set beforehand so that the check after the search proves FindWater clears it, on
    // failure as well as on success.
    c->objTGT = &c->node();

    EXPECT_EQ(c->FindWater(), tc.found);
    EXPECT_FALSE(c->objTGT);
    if (tc.found) {
      EXPECT_EQ(c->behavior, "ToWater");
      EXPECT_NEAR(c->posTGT.y, 0.5f, 1e-3f);
      // The tolerance is the pond's half width, so any point on the water passes.
      EXPECT_NEAR(c->posTGT.z, tc.pondDistance, 5.0f);
    } else {
      EXPECT_TRUE(IsZero(c->posTGT));
    }
  }
}

// With HaveWater off the search leaves both targets as they were, unlike a search that runs and
// fails, which clears them. Both are given non-zero values first so that a reset would show.
TEST(AiSearch, FindWaterDoesNothingInASceneWithoutWater) {
  AiScene scene;
  scene.manager->HaveWater = false;
  TestCreature* c = scene.Animal({0, 0, 0});
  c->objTGT = &c->node();
  c->posTGT = {1, 2, 3};
  EXPECT_FALSE(c->FindWater());
  EXPECT_EQ(c->objTGT, &c->node());
  EXPECT_EQ(c->posTGT, V(1, 2, 3));
}

// The pond reaches 300 in every direction while a path point lies at most 10 half lengths away, so
// every candidate for the walker is over water.
TEST(AiSearch, FindPathBoxedInByWaterFailsWidensAndResetsWhileASwimmerGetsThrough) {
  AiScene scene;
  scene.Ground();
  scene.Pond({0, 0, 0}, 300.0f, 0.5f);
  TestCreature* walker = scene.Animal({0, 0, 0});
  walker->withersSize = 2.0f;
  // Move and posTGT start non-zero so that their later zeros show the search gave up, rather than
  // that they were never set.
  walker->anm->set_int("Move", 2);
  walker->posTGT = {5, 5, 5};

  // Each failure widens the spread by 5 degrees, so 73 failures give 365, past a full turn. By
  // then the target point and Move are cleared, and the 74th call fails too but leaves angleAdd at
  // 0. ASSERT stops at the first wrong step, since each later value builds on it.
  for (int i = 1; i <= 73; ++i) {
    ASSERT_FALSE(walker->FindPath(false));
    ASSERT_EQ(walker->angleAdd, 5.0f * static_cast<float>(i));
  }
  EXPECT_TRUE(IsZero(walker->posTGT));
  EXPECT_EQ(AiScene::Param(*walker, "Move"), 0);
  EXPECT_FALSE(walker->FindPath(false));
  EXPECT_EQ(walker->angleAdd, 0.0f);

  // An escape keeps its last point while it fails.
  walker->posTGT = {5, 5, 5};
  EXPECT_FALSE(walker->FindPath(true));
  EXPECT_EQ(walker->posTGT, V(5, 5, 5));

  TestCreature* wader = scene.Animal({20, 0, 0});
  wader->withersSize = 2.0f;
  wader->CanSwim = true;
  // A spread left over from earlier failures; a successful search must put it back to 0.
  wader->angleAdd = 40.0f;
  ASSERT_TRUE(wader->FindPath(false));
  EXPECT_EQ(wader->angleAdd, 0.0f);
  EXPECT_NEAR(wader->posTGT.y, 0.5f, 0.05f);  // on the water surface
  // Height is left out of both points because the target lies on the water surface while the
  // animal stands at y = 0.
  const float d = engine::distance(V(wader->posTGT.x, 0, wader->posTGT.z), V(20, 0, 0));
  EXPECT_GE(d, 4.0f - 1e-3f);  // 4 to 10 half lengths
  EXPECT_LE(d, 10.0f + 1e-3f);
}

// The half length is 3 here, so the allowed distance of 4 to 10 half lengths becomes 12 to 30.
TEST(AiSearch, FindPathOnOpenGroundPicksAReachablePointAheadAndNotThroughWalls) {
  AiScene scene;
  scene.Ground();
  TestCreature* c = scene.Animal({0, 0, 0}, "Carn", 2.0f, {1.0f, 1.0f, 3.0f});
  c->withersSize = 2.0f;
  // The checks are bounds, not one exact point, so the search is repeated to cover different
  // picks.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(c->FindPath(false));
    const Vec3 p = c->posTGT;
    EXPECT_NEAR(p.y, 0.0f, 0.05f);  // on the ground
    EXPECT_GT(p.z, 0.0f);           // within 45 degrees of the heading
    const float d = engine::distance(p, Vec3());
    EXPECT_GE(d, 12.0f - 1e-3f);
    EXPECT_LE(d, 30.0f + 1e-3f);
  }
  // A wall right ahead, wider than the widest spread, blocks every candidate.
  scene.Box({0, 5, 5}, {200, 10, 1}, engine::kLayerDefault);
  // The wall's near face is at z = 4.5, closer than the shortest path of 12, and it spans 100 to
  // each side. The spread of 5 afterwards shows it had been back at 0 after the successful
  // searches.
  EXPECT_FALSE(c->FindPath(false));
  EXPECT_EQ(c->angleAdd, 5.0f);
}

struct EnemyCase {
  const char* name;
  bool canAttack;
  float health;
  bool hunterTargetsIt;
  float distance;
  const char* behavior;  // expected; "ToFood" means unchanged
};

// Fighting back takes all of CanAttack, enough health and being the hunter's own target; the
// second to fourth rows hold or drop these in turn. The last row moves the hunter from 40 to 55,
// which leaves the herbivore's behavior alone.
TEST(AiSearch, FindEnemyMakesAHerbivoreFleeOrFightBack) {
  const EnemyCase cases[] = {
      {"defenceless flees", false, 100.0f, false, 40.0f, "ToFlee"},
      {"targeted and healthy fights back", true, 100.0f, true, 40.0f, "Battle"},
      {"targeted but hurt flees", true, 20.0f, true, 40.0f, "ToFlee"},
      {"armed but not the hunter's prey flees", true, 100.0f, false, 40.0f, "ToFlee"},
      {"the hunter is too far", false, 100.0f, true, 55.0f, "ToFood"},
  };
  for (const EnemyCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    AiScene scene;
    scene.Ground();
    TestCreature* herb = scene.Animal({0, 0, 0}, "Para");
    herb->Herbivorous = true;
    herb->CanAttack = tc.canAttack;
    herb->Health = tc.health;
    herb->withersSize = 2.0f;
    herb->behavior = "ToFood";
    // A low count, so that the 1000 expected after a reaction can only come from FindEnemy.
    herb->behaviorCount = 10.0f;
    herb->posTGT = {0, 0, -30};
    // Animal() sets loop to 1, which is off the vitals tick; the enemy check needs 0.
    herb->loop = 0;
    TestCreature* hunter = scene.Animal({0, 0, tc.distance}, "Carn");
    hunter->behavior = "ToHunt";
    if (tc.hunterTargetsIt) hunter->objTGT = &herb->node();

    const bool changed = std::string(tc.behavior) != "ToFood";
    EXPECT_EQ(herb->FindEnemy(), changed);
    EXPECT_EQ(herb->behavior, tc.behavior);
    // Nothing below applies when the hunter goes unnoticed.
    if (!changed) continue;
    EXPECT_EQ(herb->behaviorCount, 1000.0f);
    EXPECT_EQ(herb->objTGT, &hunter->node());
    if (std::string(tc.behavior) == "Battle") {
      EXPECT_EQ(herb->posTGT, hunter->body->world_centre_of_mass());
    }
  }
}

TEST(AiSearch, FindEnemyRunsOnlyOnTheVitalsTickAndNotWhileAlreadyEngaged) {
  AiScene scene;
  TestCreature* herb = scene.Animal({0, 0, 0}, "Para");
  herb->Herbivorous = true;
  // At 10 units the hunter is well inside the range that triggers a reaction, so distance is not
  // what makes these calls return false.
  TestCreature* hunter = scene.Animal({0, 0, 10}, "Carn");
  hunter->behavior = "Hunt";
  herb->loop = 5;
  EXPECT_FALSE(herb->FindEnemy());
  herb->loop = 0;
  herb->behavior = "ToFlee";
  EXPECT_FALSE(herb->FindEnemy());
  herb->behavior = "Battle";
  EXPECT_FALSE(herb->FindEnemy());
}

TEST(AiSearch, FindCustomTargetDropsDestroyedEntriesAndActsOnTheNextOne) {
  AiScene scene;
  TestCreature* c = scene.Animal({0, 0, 0});
  c->CanAttack = true;
  engine::Node* gone = scene.world.create_node("Gone");
  engine::Node* enemy = scene.world.create_node("Enemy");
  enemy->transform().set_position({0, 0, 80});
  c->TargetEditor.push_back({gone, Creature::TargetType::Enemy, 0});
  c->TargetEditor.push_back({enemy, Creature::TargetType::Enemy, 0});
  // The frame after destroy lets the removal take effect before the list is searched. The loop
  // value is set after that frame, so stepping cannot change it.
  scene.world.destroy(gone);
  scene.Frames(1);

  c->loop = 7;
  EXPECT_TRUE(c->FindCustomTarget());  // off the vitals tick: nothing, and no threat check either
  EXPECT_EQ(c->TargetEditor.size(), 2u);

  c->loop = 0;
  // One call both removes the dead first entry and acts on the live one behind it, so the list
  // shrinks from 2 to 1 and a target is already set.
  EXPECT_TRUE(c->FindCustomTarget());
  ASSERT_EQ(c->TargetEditor.size(), 1u);
  EXPECT_EQ(c->objTGT, enemy);
  EXPECT_EQ(c->behavior, "ToTarget");  // beyond 50
  EXPECT_EQ(c->posTGT, V(0, 0, 80));

  // From 80 to 30 the enemy comes inside 50, and the same entry now leads to Battle instead of an
  // approach.
  enemy->transform().set_position({0, 0, 30});
  EXPECT_TRUE(c->FindCustomTarget());
  EXPECT_EQ(c->behavior, "Battle");

  c->TargetEditor[0].MaxRange = 20;  // out of its range: ignored
  EXPECT_FALSE(c->FindCustomTarget());
}

TEST(AiSearch, FindFoodGrazesTheCellsBehindTheAnimalAndBrowsesTreesWhenLarge) {
  AiScene scene;
  engine::Node* land = scene.world.create_node("Terrain");
  land->set_active(false);
  auto* terrain = land->add_component<engine::Terrain>();
  terrain->set_resolution(33);
  terrain->set_size({512, 100, 512});
  // 512 detail cells over 512 units make each cell 1 unit wide, so cell (99, 199) has its centre
  // at (99.5, 199.5), the point the grazer must pick.
  terrain->set_detail_resolution(512);
  terrain->set_detail_layer_count(2);
  land->set_active(true);
  const int grass[] = {1};
  ASSERT_TRUE(terrain->set_detail_layer(99, 199, 1, 1, 1, grass));  // layer 1, cell (99, 199)
  scene.manager->T = terrain;

  // Cells 1 and 2 before the animal's own on both axes: (98..99, 198..199) from (100.5, 200.5).
  TestCreature* grazer = scene.Animal({100.5f, 0, 200.5f}, "Para");
  grazer->Herbivorous = true;
  // Exactly 8 still grazes; the browser below uses 8.5 to fall on the other side of the limit.
  grazer->withersSize = 8.0f;
  ASSERT_TRUE(grazer->FindFood());
  EXPECT_EQ(grazer->behavior, "ToFood");
  EXPECT_NEAR(grazer->posTGT.x, 99.5f, 1e-4f);
  EXPECT_NEAR(grazer->posTGT.z, 199.5f, 1e-4f);

  TestCreature* elsewhere = scene.Animal({300.5f, 0, 300.5f}, "Para");
  elsewhere->Herbivorous = true;
  elsewhere->withersSize = 2.0f;
  EXPECT_FALSE(elsewhere->FindFood());
  EXPECT_TRUE(IsZero(elsewhere->posTGT));

  // Above 8 it only browses: the tree at 30 is found, the grass is not looked at.
  TestCreature* browser = scene.Animal({100.5f, 0, 200.5f}, "Brachio");
  browser->Herbivorous = true;
  browser->withersSize = 8.5f;
  // It stands where the grazer found grass, so failing here shows that the grass is skipped. The
  // tree is added only afterwards.
  EXPECT_FALSE(browser->FindFood());
  scene.Box({100.5f, 10, 230.5f}, {2, 20, 2}, engine::kLayerTrees);
  ASSERT_TRUE(browser->FindFood());
  EXPECT_NEAR(browser->posTGT.z, 231.5f, 1e-3f);  // the line runs inward: the tree's far side
  // The target height equals the animal's withers size, not the height of the tree, which reaches
  // 20.
  EXPECT_NEAR(browser->posTGT.y, 8.5f, 1e-3f);
}

}  // namespace
