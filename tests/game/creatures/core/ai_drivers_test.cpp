// The AI's animation drivers: the animator commands they leave and the vitals they raise.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/game/creatures/core/ai_scene.hpp"

namespace {

using engine::Vec3;
using zevo_test::AiScene;
using zevo_test::TestCreature;

Vec3 V(float x, float y, float z) { return {x, y, z}; }

TEST(AiDrivers, IdleDiceOnlyPickTheSpeciesIdles) {
  AiScene scene;
  TestCreature* c = scene.Animal({0, 0, 0});
  c->behavior = "Repose";
  c->Stamina = 10.0f;
  std::set<int> idles;
  for (int i = 0; i < 300; ++i) {
    c->loop = 0;
    c->posTGT = {0, 0, 1};
    c->behaviorCount = 10.0f;
    c->ExecuteBehavior(1, 4, 0, 0, 5, 6, 7);  // two idles: dice 0..2
    ASSERT_GE(c->rndIdle, 0);
    ASSERT_LE(c->rndIdle, 2);
    c->AnmIdles(c->rndIdle, 1, 4, 0, 0);
    idles.insert(AiScene::Param(*c, "Idle"));
    EXPECT_EQ(AiScene::Param(*c, "Move"), 0);
  }
  EXPECT_EQ(idles, (std::set<int>{0, 1, 4}));
  c->anm->set_int("Idle", 9);
  c->AnmIdles(7, 1, 4, 0, 0);  // no such die: unchanged
  EXPECT_EQ(AiScene::Param(*c, "Idle"), 9);
}

TEST(AiDrivers, EatingFeedsOnlyFromTheSecondStepAndNotWhileTurning) {
  AiScene scene;
  TestCreature* c = scene.Animal({0, 0, 0});
  c->CanAttack = true;
  c->anm->set_bool("Attack", true);
  c->Food = 50.0f;
  c->Water = 10.0f;
  c->distTGT = 1.0f;
  c->actionDist = 2.0f;
  c->AnmEat(80, 5, 0, 1, 2, 0, 0);
  EXPECT_EQ(c->Food, 50.0f);
  EXPECT_EQ(AiScene::Param(*c, "Idle"), 5);
  EXPECT_FALSE(AiScene::ParamB(*c, "Attack"));
  c->AnmEat(80, 5, 0, 1, 2, 0, 0);
  EXPECT_FLOAT_EQ(c->Food, 50.05f);
  EXPECT_FLOAT_EQ(c->Water, 10.1f);  // a thirsty eater drinks a little with its food

  c->delta = -50.0f;  // the food lies 50 degrees to the right
  c->distTGT = 3.0f;
  c->AnmEat(80, 5, 0, 1, 2, 0, 0);
  EXPECT_FLOAT_EQ(c->Food, 50.05f);
  EXPECT_EQ(AiScene::Param(*c, "Idle"), 0);
  EXPECT_EQ(AiScene::Param(*c, "Move"), -10);  // it turns on the spot
}

TEST(AiDrivers, TurningOnTheSpotStopsWhenTheTargetIsBehindOrTooClose) {
  struct Case {
    float delta;
    float distanceInReaches;
    int move;
  };
  const Case cases[] = {
      {60.0f, 1.0f, 10},  {-60.0f, 1.0f, -10}, {30.0f, 1.0f, 3},
      {140.0f, 1.0f, -1}, {-140.0f, 1.0f, -1}, {60.0f, 0.3f, -1},
  };
  AiScene scene;
  TestCreature* c = scene.Animal({0, 0, 0});
  c->angTGT = engine::Quat::euler(0.0f, 200.0f, 0.0f);
  c->actionDist = 2.0f;
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << tc.delta << " at " << tc.distanceInReaches << " R");
    c->anm->set_int("Move", 3);
    c->delta = tc.delta;
    c->distTGT = tc.distanceInReaches * c->actionDist;
    c->AnmTurn(Creature::Vect::zero);
    EXPECT_EQ(AiScene::Param(*c, "Move"), tc.move);
    EXPECT_NEAR(AiScene::ParamF(*c, "Turn"), 200.0f, 1e-3f);
  }
  c->avoidAdd = 15.0f;
  c->AnmTurn(Creature::Vect::forward);
  EXPECT_NEAR(AiScene::ParamF(*c, "Turn"), 215.0f, 1e-3f);
  c->delta = 10.0f;
  c->AnmTurn(Creature::Vect::strafe);
  EXPECT_NEAR(AiScene::ParamF(*c, "Turn"), 290.0f, 1e-3f);
}

TEST(AiDrivers, ASwimmerPitchesTowardItsTarget) {
  struct Case {
    Vec3 target;
    float pitch;
  };
  const Case cases[] = {{{0, -10, 0}, 1.0f}, {{0, 0, 10}, 0.0f}, {{0, 10, 0}, -1.0f}, {{0, 0, 0}, 1.0f}};
  AiScene scene;
  TestCreature* fish = scene.Animal({0, 0, 0});
  fish->CanWalk = false;
  fish->CanSwim = true;
  for (const Case& tc : cases) {
    fish->posTGT = tc.target;
    fish->anmWalk(0, 0, 0, 0, 0, 0);
    EXPECT_NEAR(AiScene::ParamF(*fish, "Pitch"), tc.pitch, 1e-4f);
    EXPECT_EQ(AiScene::Param(*fish, "Move"), 1);
  }
}

TEST(AiDrivers, AHuntingFlyerSticksToItsPreyAndPullsItsMouthToIt) {
  AiScene scene;
  TestCreature* flyer = scene.Animal({0, 10, 0}, "Ptera");
  flyer->CanFly = true;
  flyer->CanWalk = false;
  TestCreature* prey = scene.Animal({0, 0, 20}, "Para");
  prey->body->set_velocity({3, 0, 4});
  flyer->posTGT = prey->body->world_centre_of_mass();
  flyer->distTGT = 20.0f;
  flyer->rndMove = 10;

  flyer->AnmHunt(flyer->rndMove, prey);
  EXPECT_EQ(flyer->body->velocity(), V(3, 0, 4));
  EXPECT_FALSE(flyer->IsOnGround);
  EXPECT_FALSE(AiScene::ParamB(*flyer, "OnGround"));
  EXPECT_TRUE(AiScene::ParamB(*flyer, "Attack"));
  EXPECT_EQ(AiScene::Param(*flyer, "Move"), 1);

  // A tenth of the way to where the jaw (first child of the head) would touch the prey, one unit higher.
  scene.world.step_frame(0.02);
  const Vec3 jawOffset{0.0f, 2.0f, 2.0f};
  const Vec3 start{0, 10, 0};
  const Vec3 goal = prey->transform().position() - jawOffset + V(0, 1, 0);
  const Vec3 expected = start + (goal - start) * 0.1f;
  EXPECT_NEAR(flyer->transform().position().x, expected.x, 0.2f);
  EXPECT_NEAR(flyer->transform().position().z, expected.z, 0.2f);
}

// The medium a driver sees: a walker on land, a swimmer that cannot walk, and an animal that does both,
// on land (it fights and hunts as a walker) and in water (as a swimmer).
enum class Medium { Walker, Swimmer, AmphibianOnLand, AmphibianInWater };

void set_medium(TestCreature& c, Medium m) {
  c.CanWalk = m != Medium::Swimmer;
  c.CanSwim = m != Medium::Walker;
  c.IsInWater = m == Medium::AmphibianInWater || m == Medium::Swimmer;
}

const char* medium_name(Medium m) {
  switch (m) {
    case Medium::Walker: return "walker";
    case Medium::Swimmer: return "swimmer";
    case Medium::AmphibianOnLand: return "amphibian on land";
    case Medium::AmphibianInWater: return "amphibian in water";
  }
  return "";
}

constexpr float kUnset = -999.0f;
constexpr int kLeftAlone = -1;

// One driver call: the animal (reach R = 2, its target turned to yaw 200) at `reachesAway` x R from an
// opponent whose dice and gait are given, with the target `delta` degrees to its left.
struct DriverCase {
  Medium medium;
  float reachesAway;
  float delta;
  int dice;
  int otherDice;
  int otherMove;
  bool touching;
  int move;       // the Move parameter left
  int attack;     // the Attack parameter left: 1, 0, or kLeftAlone
  float turn;     // the Turn parameter left, or kUnset when the driver leaves it alone
};

struct DriverScene {
  AiScene scene;
  TestCreature* c = scene.Animal({0, 0, 0});
  TestCreature* other = scene.Animal({0, 0, 30}, "Para");

  void Prepare(const DriverCase& tc) {
    set_medium(*c, tc.medium);
    c->actionDist = 2.0f;
    c->distTGT = tc.reachesAway * c->actionDist;
    c->delta = tc.delta;
    c->angTGT = engine::Quat::euler(0.0f, 200.0f, 0.0f);
    c->avoidAdd = 0.0f;
    c->rndIdle = 2;
    c->objTGT = engine::Handle<engine::Node>(&other->node());
    c->objCOL = tc.touching ? c->objTGT : engine::Handle<engine::Node>();
    c->posTGT = other->transform().position();
    other->rndMove = tc.otherDice;
    other->anm->set_int("Move", tc.otherMove);
    // Values no branch leaves, so a parameter a branch does not set shows.
    c->anm->set_int("Move", 7);
    c->anm->set_bool("Attack", tc.attack != 1);
    c->anm->set_float("Turn", kUnset);
  }
  void Check(const DriverCase& tc) const {
    EXPECT_EQ(AiScene::Param(*c, "Move"), tc.move);
    EXPECT_EQ(AiScene::ParamB(*c, "Attack"), tc.attack != 0);
    EXPECT_NEAR(AiScene::ParamF(*c, "Turn"), tc.turn, 1e-3f);
  }
};

std::string trace(const DriverCase& tc) {
  return std::string(medium_name(tc.medium)) + " at " + std::to_string(tc.reachesAway) + " R, delta " +
         std::to_string(tc.delta) + ", dice " + std::to_string(tc.dice) + " vs " + std::to_string(tc.otherDice) +
         (tc.touching ? ", touching" : "");
}

TEST(AiDrivers, BattleClosesInBacksOffOrCirclesByMediumDistanceAndDice) {
  using M = Medium;
  constexpr float fwd = 200.0f, right = 290.0f, left = 110.0f;
  const DriverCase cases[] = {
      // A walker: inside its reach it backs off; close (within 2 R, its dice or the opponent's calm)
      // it bites, walking, standing or running in by its dice.
      {M::Walker, 0.75f, 0, 10, 80, 0, false, -1, 0, fwd},
      {M::Walker, 1.1f, 0, 30, 80, 0, false, 1, 1, fwd},
      {M::Walker, 1.1f, 0, 10, 80, 0, false, 0, 1, fwd},
      {M::Walker, 1.5f, 0, 30, 80, 0, false, 2, 1, fwd},
      {M::Walker, 1.5f, 0, 10, 80, 0, false, 1, 1, fwd},
      {M::Walker, 1.5f, 0, 60, 30, 0, false, 2, 1, fwd},  // the calm opponent lets it close in
      // Not close: far off it runs at the opponent; near, a bold one backs away.
      {M::Walker, 5.0f, 0, 60, 30, 0, false, 2, 0, fwd},
      {M::Walker, 1.5f, 0, 60, 60, 0, false, -1, 0, fwd},
      // Beyond 2 R: runs in at a calm opponent, circles a bold one (strafing to the side of the
      // target), else stands in its idles.
      {M::Walker, 3.0f, 0, 40, 30, 0, false, 2, 0, fwd},
      {M::Walker, 3.0f, 10, 40, 60, 0, false, 1, 0, right},
      {M::Walker, 3.0f, -10, 60, 60, 0, false, 1, 0, left},
      {M::Walker, 3.0f, 0, 80, 60, 0, false, 0, 0, fwd},
      // On land an amphibian fights as a walker but never circles.
      {M::AmphibianOnLand, 3.0f, 0, 60, 60, 0, false, 0, 0, fwd},
      {M::AmphibianOnLand, 0.75f, 0, 10, 80, 0, false, -1, 0, fwd},
      // A swimmer facing the opponent (within 25 degrees) bites within 3 R and runs at it beyond.
      {M::Swimmer, 1.5f, 0, 60, 80, 0, false, 1, 1, fwd},
      {M::Swimmer, 1.5f, 20, 40, 80, 0, false, 0, 1, fwd},
      {M::Swimmer, 2.5f, -20, 40, 80, 0, false, 2, 1, fwd},
      {M::Swimmer, 4.0f, 0, 40, 80, 0, false, 2, 0, fwd},
      // Turned away: strafes round, runs round, or turns on the spot.
      {M::Swimmer, 4.0f, 60, 20, 80, 0, false, 1, kLeftAlone, right},
      {M::Swimmer, 4.0f, 60, 50, 80, 0, false, 2, kLeftAlone, fwd},
      {M::Swimmer, 4.0f, 60, 80, 80, 0, false, 10, kLeftAlone, fwd},
      {M::Swimmer, 4.0f, -60, 80, 80, 0, false, -10, kLeftAlone, fwd},
      // In water an amphibian fights as a swimmer.
      {M::AmphibianInWater, 1.5f, 0, 60, 80, 0, false, 1, 1, fwd},
      {M::AmphibianInWater, 4.0f, 60, 20, 80, 0, false, 1, kLeftAlone, right},
  };
  DriverScene s;
  for (const DriverCase& tc : cases) {
    SCOPED_TRACE(trace(tc));
    s.Prepare(tc);
    s.c->AnmBattle(tc.dice, 11, 12, 13, 14, s.other);
    s.Check(tc);
    // Standing in its idles, the walker plays the idle its idle dice picked.
    if (tc.move == 0 && tc.attack == 0 && tc.medium != M::Swimmer && tc.medium != M::AmphibianInWater) {
      EXPECT_EQ(AiScene::Param(*s.c, "Idle"), 12);
    }
  }
}

TEST(AiDrivers, HuntBitesAtReachAndKeepsPaceWithRunningPreyOnLandAndInWater) {
  using M = Medium;
  constexpr float fwd = 200.0f;
  const DriverCase cases[] = {
      // A walker that touches its prey bites where it stands (its gait left as it was).
      {M::Walker, 3.0f, 0, 60, 0, 2, true, 7, 1, fwd},
      // Within its reach it stops; right on top of the prey it steps back.
      {M::Walker, 0.75f, 0, 60, 0, 2, false, 0, 0, fwd},
      {M::Walker, 0.3f, 0, 60, 0, 2, false, -1, 0, fwd},
      // Just beyond it bites, running or walking in by its dice.
      {M::Walker, 1.1f, 0, 60, 0, 2, false, 2, 1, fwd},
      {M::Walker, 1.1f, 0, 30, 0, 2, false, 1, 1, fwd},
      // Further off it runs after a running prey ahead, and lets the controller slow it otherwise.
      {M::Walker, 3.0f, 10, 30, 0, 2, false, 2, 0, fwd},
      {M::Walker, 3.0f, 10, 30, 0, 1, false, 0, 0, fwd},
      {M::Walker, 3.0f, 40, 30, 0, 2, false, 0, 0, fwd},
      // A swimmer touching its prey still closes in by its dice, biting.
      {M::Swimmer, 3.0f, 0, 60, 0, 2, true, 2, 1, fwd},
      {M::Swimmer, 3.0f, 0, 30, 0, 2, true, 1, 1, fwd},
      // Within its reach it backs off sooner than a walker (below 0.9 R).
      {M::Swimmer, 0.75f, 0, 60, 0, 2, false, -1, 0, fwd},
      {M::Swimmer, 3.0f, 0, 30, 0, 2, false, 2, 0, fwd},
      {M::Swimmer, 3.0f, 0, 30, 0, 0, false, 0, 0, fwd},
      {M::AmphibianInWater, 3.0f, 0, 60, 0, 2, true, 2, 1, fwd},
      {M::AmphibianOnLand, 3.0f, 0, 60, 0, 2, true, 7, 1, fwd},
  };
  DriverScene s;
  for (const DriverCase& tc : cases) {
    SCOPED_TRACE(trace(tc));
    s.Prepare(tc);
    s.c->anm->set_int("Idle", 5);
    s.c->AnmHunt(tc.dice, s.other);
    s.Check(tc);
    // A swimmer drops its idle and pitches toward the prey, level with it here.
    const bool swims = tc.medium == M::Swimmer || tc.medium == M::AmphibianInWater;
    EXPECT_EQ(AiScene::Param(*s.c, "Idle"), swims ? 0 : 5);
  }
}

TEST(AiDrivers, RestAndDrinkRaiseTheirVitalsOnTheGroundOnly) {
  AiScene scene;
  TestCreature* c = scene.Animal({0, 0, 0}, "Para");
  c->Herbivorous = true;
  c->Stamina = 99.995f;
  c->Water = 50.0f;
  c->AnmSleep(7);
  EXPECT_EQ(c->Stamina, 100.0f);
  EXPECT_EQ(AiScene::Param(*c, "Idle"), 7);
  c->AnmDrink(6);
  EXPECT_FLOAT_EQ(c->Water, 50.025f);
  EXPECT_EQ(AiScene::Param(*c, "Idle"), 6);

  // Sitting already, a herbivore mostly just sits.
  c->anm->play("Para|SitIdle");
  c->OnAnm = c->anm->current_state();
  c->rndMove = 93;
  c->AnmSleep(7);
  EXPECT_EQ(AiScene::Param(*c, "Idle"), 1);

  // In the air a flyer first comes down.
  c->CanFly = true;
  c->IsOnGround = false;
  c->Stamina = 10.0f;
  c->AnmSleep(7);
  EXPECT_EQ(c->Stamina, 10.0f);
  EXPECT_FLOAT_EQ(AiScene::ParamF(*c, "Pitch"), 0.25f);
}

}  // namespace
