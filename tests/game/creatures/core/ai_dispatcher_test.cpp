// The AI step: the search schedule, goal time-outs, interrupts and the dispatcher's stage changes.

#include <gtest/gtest.h>

#include "game/rpg/player.hpp"
#include "tests/game/creatures/core/ai_scene.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using engine::Vec3;
using zevo_test::AiScene;
using zevo_test::TestCreature;

// Each test builds a small scene, puts creatures into a known behavior with chosen vitals, runs
// one or more AI steps and checks the behavior, target, count and Move parameter they leave. Step
// runs ExecuteBehavior alone, for the stage changes of a goal set by hand; Think runs AICore, for
// tests where a creature searches, is interrupted or follows the player. A goal lives in posTGT,
// objTGT and behaviorCount together, and a zero posTGT means there is none. Tests therefore clear
// posTGT to force a new search and read it back to see whether a goal was dropped.
Vec3 V(float x, float y, float z) { return {x, y, z}; }

// Compares the squared length with the engine's threshold, so a tiny vector counts as zero too. A
// goal at the world origin would read as no goal, so the goals set by hand lie away from it.
bool IsZero(Vec3 v) { return engine::dot(v, v) < engine::kZeroSqrLength; }

constexpr int kEat = 5, kDrink = 6, kSleep = 7;

// A step that keeps its goal takes one from behaviorCount: 10 reads back as 9, and a count the
// step itself has just renewed also reads one lower.
void Step(Creature& c) { c.ExecuteBehavior(1, 2, 0, 0, kEat, kDrink, kSleep); }
// When it starts without a goal, the count of the new search reads back whole (4000). When it
// interrupts a goal under way, the new count has already lost one (999 of 1000).
void Think(Creature& c) { c.AICore(1, 2, 0, 0, kEat, kDrink, kSleep); }

constexpr float kReach = 2.0f;

struct ReachCase {
  const char* name;
  bool herbivore;
  float distanceInReaches;
  const char* behavior;
  int move;
};

// The limit is R (2 units) for a herbivore and 1.25 R (2.5 units) for a carnivore. The rows
// bracket each one: 1.9 and 2.1 units, then 2.4 and 2.6.
TEST(AiDispatcher, ToFoodBecomesFoodWithinReachOfTheMouth) {
  const ReachCase cases[] = {
      {"herbivore within R", true, 0.95f, "Food", 0},
      {"herbivore beyond R walks on", true, 1.05f, "ToFood", 1},
      {"carnivore within 1.25 R", false, 1.2f, "Food", 0},
      {"carnivore beyond 1.25 R walks on", false, 1.3f, "ToFood", 1},
  };
  for (const ReachCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    AiScene scene;
    TestCreature* eater = scene.Animal({0, 0, 0}, "Carn", kReach);
    eater->Herbivorous = tc.herbivore;
    eater->Food = 50.0f;
    eater->behavior = "ToFood";
    eater->behaviorCount = 10.0f;
    const Vec3 food{0.0f, 0.0f, tc.distanceInReaches * kReach};
    if (tc.herbivore) {
      // A herbivore's food is a bare position with no target object, while a carnivore's is a
      // carcass node.
      eater->posTGT = food;
    } else {
      TestCreature* carcass = scene.Animal(food, "Para");
      carcass->Health = 0.0f;
      eater->objTGT = &carcass->node();
      // A stale point, 100 units off. If the step kept it, distTGT would be near 100 instead of
      // 2.4 or 2.6.
      eater->posTGT = {0, 0, 100};  // the goal follows the carcass
    }
    Step(*eater);
    EXPECT_EQ(eater->behavior, tc.behavior);
    EXPECT_NEAR(eater->distTGT, tc.distanceInReaches * kReach, 1e-4f);
    // Reaching the food starts a new count of 5000, less this step; walking on only takes one from
    // the 10.
    EXPECT_EQ(eater->behaviorCount, std::string(tc.behavior) == "Food" ? 4999.0f : 9.0f);
    EXPECT_EQ(AiScene::Param(*eater, "Move"), tc.move);
    EXPECT_FALSE(IsZero(eater->posTGT));
  }
}

TEST(AiDispatcher, ToFoodGivesUpOnALivingTargetOrWhenFull) {
  for (bool full : {false, true}) {
    AiScene scene;
    TestCreature* eater = scene.Animal({0, 0, 0});
    eater->Food = full ? 100.0f : 50.0f;
    TestCreature* alive = scene.Animal({0, 0, 2}, "Para");
    // Each pass has just one reason to give up: a hungry eater with a living target, then a full
    // eater with a dead one.
    alive->Health = full ? 0.0f : 30.0f;
    // Starts the animal running, so the 0 checked below shows that giving up also stops it.
    eater->anm->set_int("Move", 2);
    eater->behavior = "ToFood";
    eater->behaviorCount = 10.0f;
    eater->objTGT = &alive->node();
    eater->posTGT = {0, 0, 2};
    Step(*eater);
    EXPECT_FALSE(eater->objTGT);
    EXPECT_TRUE(IsZero(eater->posTGT));
    EXPECT_EQ(AiScene::Param(*eater, "Move"), 0);
  }
}

struct HuntCase {
  const char* name;
  const char* from;
  float distanceInReaches;
  const char* preyBehavior;
  float preyHealth;
  const char* behavior;
  int move;  // -99: not checked
};

// The limit between ToHunt and Hunt is 1.5 R, or 3 units, and the limit itself counts as out of
// reach. A prey that hunts back turns either stage into Battle, even at 10 R.
TEST(AiDispatcher, HuntStagesFollowTheDistanceAndThePreysAnswer) {
  const HuntCase cases[] = {
      {"chase closes to within 1.5 R", "ToHunt", 1.4f, "ToFood", 100.0f, "Hunt", -99},
      {"chase runs beyond 1.5 R", "ToHunt", 1.6f, "ToFood", 100.0f, "ToHunt", 2},
      {"prey out of reach again", "Hunt", 1.5f, "ToFood", 100.0f, "ToHunt", -99},
      {"keeps pace with the running prey", "Hunt", 1.4f, "ToFood", 100.0f, "Hunt", 2},
      {"prey that hunts back means battle", "ToHunt", 10.0f, "ToHunt", 100.0f, "Battle", 0},
      {"a biting prey means battle", "Hunt", 1.4f, "Hunt", 100.0f, "Battle", 0},
      {"a dead prey is food", "Hunt", 1.4f, "ToFood", 0.0f, "ToFood", 0},
  };
  for (const HuntCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    AiScene scene;
    TestCreature* hunter = scene.Animal({0, 0, 0}, "Carn", kReach);
    TestCreature* prey = scene.Animal({0, 0, tc.distanceInReaches * kReach}, "Para");
    prey->Herbivorous = true;
    prey->behavior = tc.preyBehavior;
    prey->Health = tc.preyHealth;
    prey->anm->set_int("Move", 2);
    hunter->behavior = tc.from;
    hunter->behaviorCount = 100.0f;
    hunter->objTGT = &prey->node();
    hunter->posTGT = {0, 0, 1};
    // No row expects 7, so a Move the step failed to set would show.
    hunter->anm->set_int("Move", 7);
    Step(*hunter);
    EXPECT_EQ(hunter->behavior, tc.behavior);
    EXPECT_EQ(hunter->objTGT, &prey->node());
    // The goal was set to a stale point, so this proves it is moved to the prey's centre of mass
    // in every row, also when the stage changes or the prey is dead.
    EXPECT_EQ(hunter->posTGT, prey->body->world_centre_of_mass());
    if (tc.move != -99) {
      EXPECT_EQ(AiScene::Param(*hunter, "Move"), tc.move);
    }
  }
}

TEST(AiDispatcher, BattleGivesUpBeyondFiftyAndOnAFleeingOrDeadHerbivoreOpponent) {
  struct Case {
    const char* name;
    float distance;
    bool herbivore;
    const char* opponentBehavior;
    float opponentHealth;
    // Whether the target survives the step. A fighter that gives up keeps the name "Battle", so
    // only the cleared goal and the stopped Move tell it from one that fights on.
    bool kept;
    const char* behavior;
  };
  const Case cases[] = {
      {"within 50 it fights", 49.0f, false, "Battle", 100.0f, true, "Battle"},
      {"beyond 50 it gives up", 51.0f, false, "Battle", 100.0f, false, "Battle"},
      {"a carnivore chases the one that flees", 10.0f, false, "ToFlee", 100.0f, true, "ToHunt"},
      {"a herbivore lets it go", 10.0f, true, "ToFlee", 100.0f, false, "Battle"},
      {"a carnivore eats the fallen", 10.0f, false, "Battle", 0.0f, true, "ToFood"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    AiScene scene;
    TestCreature* fighter = scene.Animal({0, 0, 0}, "Carn", kReach);
    fighter->Herbivorous = tc.herbivore;
    TestCreature* opponent = scene.Animal({0, 0, tc.distance}, "Bary");
    opponent->behavior = tc.opponentBehavior;
    opponent->Health = tc.opponentHealth;
    fighter->behavior = "Battle";
    fighter->behaviorCount = 100.0f;
    fighter->objTGT = &opponent->node();
    fighter->posTGT = {0, 0, 1};
    fighter->anm->set_int("Move", 2);
    Step(*fighter);
    EXPECT_EQ(fighter->behavior, tc.behavior);
    EXPECT_EQ(static_cast<bool>(fighter->objTGT), tc.kept);
    EXPECT_EQ(IsZero(fighter->posTGT), !tc.kept);
    if (!tc.kept) {
      EXPECT_EQ(AiScene::Param(*fighter, "Move"), 0);
    }
  }
}

TEST(AiDispatcher, AGoalWhoseCountRunsOutIsDroppedWhateverItsStage) {
  AiScene scene;
  TestCreature* c = scene.Animal({0, 0, 0});
  c->Food = 10.0f;
  c->Herbivorous = true;
  c->behavior = "Food";
  c->posTGT = {0, 0, 1};
  // The goal outlives the step that brings the count to 0; it is the next step, starting from 0,
  // that drops it.
  c->behaviorCount = 1.0f;
  Step(*c);
  EXPECT_EQ(c->behaviorCount, 0.0f);
  EXPECT_FALSE(IsZero(c->posTGT));
  Step(*c);
  EXPECT_TRUE(IsZero(c->posTGT));
  EXPECT_EQ(c->behavior, "Food");  // only the goal goes; the next step searches again

  // A goal without a position is no goal: nothing is refreshed.
  c->distTGT = 123.0f;
  // The marker 123 survives only if the step does not measure a distance.
  Step(*c);
  EXPECT_EQ(c->distTGT, 123.0f);
}

TEST(AiDispatcher, WithFullVitalsAboutHalfOfTheSearchesLookForTheHerd) {
  AiScene scene;
  TestCreature* c = scene.Animal({0, 0, 0}, "Para");
  TestCreature* mate = scene.Animal({0, 0, 100}, "Para");
  (void)mate;
  int herd = 0;
  int wander = 0;
  for (int i = 0; i < 1000; ++i) {
    // Goal, target and behavior are all cleared, so each pass is a new search that inherits
    // nothing from the last.
    c->posTGT = Vec3();
    c->objTGT.reset();
    c->behavior = "";
    Think(*c);
    ASSERT_EQ(c->behaviorCount, 4000.0f);
    if (c->behavior == "ToHerd") {
      ++herd;
      EXPECT_EQ(c->objTGT, &mate->node());
    } else if (c->behavior == "ToPath") {
      ++wander;
    }
  }
  // The two counts must add up to every pass, so a search that chose anything else fails here.
  EXPECT_EQ(herd + wander, 1000);
  // For 1000 even draws the standard deviation is about 16, so the band of 450 to 550 allows a
  // little over three of them on either side.
  EXPECT_GE(herd, 450);
  EXPECT_LE(herd, 550);
}

TEST(AiDispatcher, SearchesFollowTheVitals) {
  AiScene scene;
  scene.Ground();
  scene.Pond({0, 0, 30}, 5.0f, 0.5f);
  TestCreature* c = scene.Animal({0, 0, 0}, "Para");
  c->withersSize = 2.0f;
  c->Water = 0.0f;  // below every draw
  Think(*c);
  EXPECT_EQ(c->behavior, "ToWater");
  EXPECT_EQ(c->behaviorCount, 4000.0f);

  // Water is refilled so that Stamina is the low vital this time.
  c->Water = 100.0f;
  c->Stamina = 0.0f;
  // Without this the creature would still hold its water goal and would not search.
  c->posTGT = Vec3();
  Think(*c);
  EXPECT_EQ(c->behavior, "ToRepose");
  EXPECT_FALSE(IsZero(c->posTGT));
}

TEST(AiDispatcher, AWaypointOfPriority100IsAlwaysTakenAndPassedWhenReached) {
  AiScene scene;
  TestCreature* c = scene.Animal({0, 0, 0}, "Carn", kReach);
  engine::Node* w0 = scene.world.create_node("W0");
  w0->transform().set_position({0, 0, 40});
  engine::Node* w1 = scene.world.create_node("W1");
  w1->transform().set_position({0, 0, 5});
  c->PathEditor.emplace_back(w0, Creature::PathType::Run, Creature::TargetAction::None, 100);
  c->PathEditor.emplace_back(w1, Creature::PathType::Walk, Creature::TargetAction::None, 100);
  // Starts at the second waypoint, 5 units away and so inside the 3 R (6 units) at which a
  // waypoint counts as reached.
  c->nextPath = 1;

  Think(*c);
  EXPECT_EQ(c->behavior, "ToWaypoint");
  EXPECT_EQ(c->objTGT, w1);
  EXPECT_EQ(c->posTGT, V(0, 0, 5));
  Step(*c);  // within 3 R, nothing to do there: on to the next
  EXPECT_EQ(c->nextPath, 2);
  EXPECT_TRUE(IsZero(c->posTGT));

  // The cursor 2 is past the end of the two entries, so entry 0 is taken. It lies 40 units off,
  // well beyond 6, so the next step runs toward it instead of passing it.
  Think(*c);  // the cursor wraps
  EXPECT_EQ(c->nextPath, 0);
  EXPECT_EQ(c->objTGT, w0);
  Step(*c);
  EXPECT_EQ(AiScene::Param(*c, "Move"), 2);  // a running waypoint
}

TEST(AiDispatcher, OnTheVitalsTickAGrazingHerbivoreFleesAHunterNearby) {
  AiScene scene;
  scene.Ground();
  TestCreature* herb = scene.Animal({0, 0, 0}, "Para");
  herb->Herbivorous = true;
  herb->withersSize = 2.0f;
  herb->Food = 50.0f;
  herb->behavior = "ToFood";
  herb->behaviorCount = 3000.0f;
  herb->posTGT = {0, 0, -20};
  TestCreature* hunter = scene.Animal({0, 0, 30}, "Carn");
  hunter->behavior = "ToHunt";
  hunter->objTGT = &herb->node();

  Think(*herb);  // not the tick: it grazes on
  EXPECT_EQ(herb->behavior, "ToFood");
  // A loop of 0 marks the vitals tick. Nothing else changes between the two calls, so the tick
  // alone accounts for the flight.
  herb->loop = 0;
  Think(*herb);
  EXPECT_EQ(herb->behavior, "ToFlee");
  EXPECT_EQ(herb->behaviorCount, 999.0f);  // 1000, less this step
  EXPECT_EQ(herb->objTGT, &hunter->node());
  EXPECT_EQ(AiScene::Param(*herb, "Move"), 2);
}

TEST(AiDispatcher, HerdMembersDuelUnlessOneIsAlreadyDuelling) {
  AiScene scene;
  scene.Ground();
  TestCreature* a = scene.Animal({0, 0, 0}, "Pachy", kReach);
  TestCreature* b = scene.Animal({0, 0, 5}, "Pachy", kReach);
  TestCreature* late = scene.Animal({5, 0, 5}, "Pachy", kReach);
  for (TestCreature* t : {a, b, late}) {
    t->CanAttack = true;
    t->withersSize = 2.0f;
    t->behavior = "ToHerd";
    t->behaviorCount = 100.0f;
    t->rndMove = 5;
  }
  a->objTGT = &b->node();
  a->posTGT = {0, 0, 5};
  b->posTGT = {0, 0, 9};
  // Only this animal steps, yet its step also puts the other into the duel and makes itself the
  // other's target.
  Step(*a);
  EXPECT_EQ(a->behavior, "Contest");
  EXPECT_EQ(b->behavior, "Contest");
  EXPECT_EQ(b->objTGT, &a->node());
  // Both start at 500; the challenger has already spent one on its own step, while its opponent
  // has not stepped yet.
  EXPECT_EQ(a->behaviorCount, 499.0f);
  EXPECT_EQ(b->behaviorCount, 500.0f);

  // The third animal picks one that is already in a Contest, so it runs off instead of joining.
  late->objTGT = &b->node();
  late->posTGT = {0, 0, 5};
  Step(*late);
  EXPECT_EQ(late->behavior, "ToFlee");
  EXPECT_EQ(AiScene::Param(*late, "Move"), 2);
}

TEST(AiDispatcher, AFollowerInAGameMapStaysWithThePlayerAndJoinsItsHunt) {
  // Declared before the scene, so it is destroyed after it.
  zevo_test::FreshApp app;
  AiScene scene;
  TestCreature* leader = scene.Animal({0, 0, 50}, "Carn", kReach, {1, 1, 1}, [](TestCreature& t) {
    t.IsPlayer = true;
    t.UseAI = false;
    t.node().add_component<Player>();
  });
  leader->withersSize = 2.0f;  // the follower keeps within 12 and runs beyond 24
  TestCreature* child = scene.Animal({0, 0, 80}, "Carn", kReach);
  child->IsFollower = true;

  Think(*child);  // no goal: back to the player
  EXPECT_EQ(child->behavior, "ToFriend");
  EXPECT_EQ(child->objTGT, &leader->node());
  EXPECT_EQ(child->behaviorCount, 4000.0f);
  // The first call only chose the goal; this one acts on it. The player is 30 units away, beyond
  // 24, so the follower runs.
  Think(*child);
  EXPECT_EQ(AiScene::Param(*child, "Move"), 2);

  // Far away on another errand, it stops and drops it; the next step sends it back.
  child->behavior = "ToFood";
  child->anm->set_int("Move", 1);
  Think(*child);
  EXPECT_TRUE(IsZero(child->posTGT));
  EXPECT_EQ(AiScene::Param(*child, "Move"), 0);

  // It does not follow into water it cannot swim in.
  leader->IsInWater = true;
  // The goal is already empty here, and with the player on dry land this call would set it to
  // ToFriend again. That it stays empty shows the water holds the follower back.
  Think(*child);
  EXPECT_TRUE(IsZero(child->posTGT));
  leader->IsInWater = false;

  // Near the player, it joins the player's hunt of a living prey.
  TestCreature* prey = scene.Animal({10, 0, 60}, "Para");
  // Now 5 units from the player, inside the 12 it keeps to, so it has no need to return and can
  // take over the player's target.
  child->transform().set_position({0, 0, 55});
  leader->behavior = "Hunt";
  leader->objTGT = &prey->node();
  leader->posTGT = {10, 0, 60};
  Think(*child);
  EXPECT_EQ(child->behavior, "ToHunt");
  EXPECT_EQ(child->objTGT, &prey->node());
  EXPECT_EQ(child->posTGT, V(10, 0, 60));
}

}  // namespace
