/*
 * Runs the combat director in small built scenes and checks when it counts the player as peaceful,
 * which carnivores it sets on the player and what activity they get. CombatScene supplies the
 * player, the director and the carnivores, and Seconds moves time in steps of 0.1 s. The
 * director's choice is read back from each animal's TargetEditor: an entry aimed at Player::player
 * marks it as chosen. Tests that trigger the director directly run one step first, since that is
 * when it finds the scene's lists.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/creatures/core/combat_state_manager.hpp"
#include "game/rpg/player.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"

namespace {

using zevo_test::CreatureScene;
using zevo_test::TestCreature;

struct CombatScene : CreatureScene {
  TestCreature* hero = nullptr;
  CombatStateManager* director = nullptr;

  explicit CombatScene(bool canAttack = true, Manager::EnvironmentState env = Manager::EnvironmentState::GameScene) {
    manager->environmentState = env;
    manager->RealtimeGame = true;  // every animal simulated, so carnivores count as active
    // Spawn runs this step while the hero's object is still inactive, so the Player component and
    // the attack flag are in place before the hero is enabled.
    hero = Spawn({0, 0, 0}, [&](TestCreature& c) {
      c.IsPlayer = true;
      c.UseAI = false;
      c.CanAttack = canAttack;
      c.node().add_component<Player>();
    });
    director = world.create_node("Director")->add_component<CombatStateManager>();
  }

  TestCreature* Carnivore(engine::Vec3 at) {
    TestCreature* c = Spawn(at, [](TestCreature& t) {
      t.UseAI = true;
      t.Herbivorous = false;
    });
    // Set by hand, so the animal is a candidate at once, even in tests that trigger the director
    // before another step works out activity.
    c->IsActive = true;
    return c;
  }

  // Compares by identity, so there must be a live player: an entry without a target would match an
  // empty Player::player. An empty list gives false.
  static bool HoldsPlayer(const Creature& c) {
    return std::any_of(c.TargetEditor.begin(), c.TargetEditor.end(),
                       [](const Creature::_TargetEditor& e) { return e._TargetObject.get() == Player::player.get(); });
  }

  void Seconds(double s) { world.run_for(s, 0.1); }
};

TEST(CombatDirector, PeaceDependsOnTheLastAttack) {
  CombatScene s;
  s.Seconds(40.0);
  EXPECT_TRUE(s.director->IsPlayerPeaceful());

  s.director->RecordPlayerAttack();
  s.Seconds(29.0);
  EXPECT_FALSE(s.director->IsPlayerPeaceful());  // an attack 29 s ago blocks the check
  s.Seconds(2.0);
  EXPECT_TRUE(s.director->IsPlayerPeaceful());  // 31 s ago does not
  EXPECT_NEAR(s.director->GetTimeSinceLastCombat(), 31.0f, 0.2f);

  // A cooldown longer than the peace threshold decides by itself.
  s.director->attackCooldown = 40.0f;
  // The attack is 31 s old, past the 30 s threshold but still short of the 40 s cooldown.
  EXPECT_FALSE(s.director->IsPlayerPeaceful());
  s.director->ResetCombatState();
  EXPECT_TRUE(s.director->IsPlayerPeaceful());

  s.hero->IsDead = true;
  EXPECT_FALSE(s.director->IsPlayerPeaceful());
}

TEST(CombatDirector, QuietSceneSetsNearbyCarnivoresOnThePlayer) {
  CombatScene s;
  TestCreature* near1 = s.Carnivore({0, 0, 30});
  TestCreature* near2 = s.Carnivore({0, 0, -150});
  // Together with the animal at 150, this places the limit of the director's reach between 150 and
  // 250.
  TestCreature* far = s.Carnivore({0, 0, 250});
  TestCreature* grazer = s.Carnivore({0, 0, 20});
  grazer->Herbivorous = true;

  s.Seconds(29.0);
  EXPECT_FALSE(CombatScene::HoldsPlayer(*near1) || CombatScene::HoldsPlayer(*near2));

  s.Seconds(3.5);  // the first check after 30 quiet seconds
  const int chosen = int(CombatScene::HoldsPlayer(*near1)) + int(CombatScene::HoldsPlayer(*near2));
  // The director decides how many to send, so the test bounds the number instead of naming the
  // animals.
  EXPECT_GE(chosen, 1);
  EXPECT_LE(chosen, 2);
  EXPECT_FALSE(CombatScene::HoldsPlayer(*far));
  EXPECT_FALSE(CombatScene::HoldsPlayer(*grazer));
}

TEST(CombatDirector, NoCheckWhenThePlayerCannotFightOrOutsideTheGameScene) {
  struct Case {
    bool canAttack;
    Manager::EnvironmentState env;
  };
  // Each case breaks one condition, and 40 s is long enough for a check to have set the carnivore
  // on the player otherwise.
  for (const Case& c : {Case{false, Manager::EnvironmentState::GameScene},
                        Case{true, Manager::EnvironmentState::HomeScene},
                        Case{true, Manager::EnvironmentState::PrepareScenes}}) {
    CombatScene s(c.canAttack, c.env);
    TestCreature* carn = s.Carnivore({0, 0, 30});
    s.Seconds(40.0);
    EXPECT_FALSE(CombatScene::HoldsPlayer(*carn)) << c.canAttack << " " << static_cast<int>(c.env);
  }
}

TEST(CombatDirector, TriggerChoosesActivityByDistanceAndKeepsGoals) {
  CombatScene s;
  s.Seconds(0.1);  // start step: the director finds the scene's lists
  // 50 and 50.1 straddle the limit: exactly 50 still means battle, anything beyond it means
  // hunting.
  TestCreature* close = s.Carnivore({0, 0, 50.0f});
  TestCreature* beyond = s.Carnivore({0, 0, -50.1f});
  TestCreature* eater = s.Carnivore({0, 0, 120.0f});
  engine::Node* carcass = s.world.create_node("Carcass");
  eater->objTGT = carcass;
  eater->posTGT = {0, 0, 125.0f};
  eater->behavior = "Food";
  // Equal limits take chance out of the count, so all three candidates must be chosen.
  s.director->minDinosaursToTrigger = 3;
  s.director->maxDinosaursToTrigger = 3;

  s.director->TriggerAggressiveBehavior();
  EXPECT_EQ(close->behavior, "Battle");
  EXPECT_EQ(beyond->behavior, "ToHunt");
  EXPECT_EQ(eater->behavior, "ToHunt");
  EXPECT_EQ(close->objTGT.get(), Player::player.get());
  EXPECT_EQ(eater->objTGT.get(), carcass);  // a creature with a goal keeps it
  EXPECT_FLOAT_EQ(close->behaviorCount, 2000.0f);
  for (const TestCreature* c : {close, beyond, eater}) EXPECT_TRUE(CombatScene::HoldsPlayer(*c));

  // Already holding the player: never chosen again.
  close->behavior = "Repose";
  beyond->behavior = "Repose";
  s.director->TriggerAggressiveBehavior();
  EXPECT_EQ(close->behavior, "Repose");
  EXPECT_EQ(beyond->behavior, "Repose");
}

TEST(CombatDirector, CountStaysWithinTheCandidates) {
  CombatScene s;
  s.Seconds(0.1);
  // The number chosen may differ between calls, so one round would prove little.
  for (int round = 0; round < 20; ++round) {
    TestCreature* a = s.Carnivore({0, 0, 10.0f});
    TestCreature* b = s.Carnivore({0, 0, 20.0f});
    s.director->TriggerAggressiveBehavior();
    const int chosen = int(CombatScene::HoldsPlayer(*a)) + int(CombatScene::HoldsPlayer(*b));
    EXPECT_GE(chosen, 1);
    EXPECT_LE(chosen, 2);
    // Out of the next round's candidates.
    a->IsActive = false;
    b->IsActive = false;
    a->TargetEditor.clear();
    b->TargetEditor.clear();
    // No step runs between rounds, so nothing recomputes these flags before the next trigger.
    a->Herbivorous = b->Herbivorous = true;
  }
}

}  // namespace
