// The AI's animation drivers: the animator commands they leave and the vitals they raise.

#include <gtest/gtest.h>

#include <set>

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
