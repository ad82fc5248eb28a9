// Damage between two combatants: area factor, rounding, defence floor, who gets which event, and the
// level-scaled values with and without bonus components.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/template.hpp"
#include "engine/physics/collider.hpp"
#include "game/rpg/combat.hpp"
#include "game/rpg/player.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"

namespace {

using zevo_test::CreatureScene;
using zevo_test::TestCreature;

// A component under the combatant that adds to its values.
class TestBonus : public engine::Component, public ICombatBonus {
  ZEVO_COMPONENT(TestBonus, engine::Component)
 public:
  // Zero by default, so a bonus adds only what the test sets.
  int damageBonus = 0, defenseBonus = 0;
  int GetDamageBonus() const override { return damageBonus; }
  int GetDefenseBonus() const override { return defenseBonus; }
};

struct Duel {
  // Declared first and so destroyed last, after the connections and the list that the listeners
  // write to.
  CreatureScene scene;
  TestCreature* attackerAnimal = nullptr;
  TestCreature* victimAnimal = nullptr;
  Combat* attacker = nullptr;
  Combat* victim = nullptr;
  engine::Node* hitNode = nullptr;
  engine::Collider* hit = nullptr;
  std::vector<std::string> events;
  // The listeners hold a pointer to this Duel, so it must stay where it was made.
  engine::Connection received, killed;

  explicit Duel(int defense, float health = 100.0f) {
    attackerAnimal = scene.Spawn({0, 0, 5}, {}, 1.0f, "Attacker");
    victimAnimal = scene.Spawn({0, 0, 10}, {}, 1.0f, "Victim");
    attacker = attackerAnimal->node().add_component<Combat>();
    victim = victimAnimal->node().add_component<Combat>();
    // The second number is the growth per level. With 0 the defence is the same at any level.
    victim->baseDefense = LevelBasedInt{defense, 0};
    victimAnimal->Health = health;
    // The collider is on a child of the victim, so a damage area belongs to the part that was hit
    // and not to the whole body.
    hitNode = scene.world.create_node("Head", &victimAnimal->node());
    hit = hitNode->add_component<engine::SphereCollider>();
    received = victim->onReceivedDamage.connect([this](engine::Node* from, int d) {
      events.push_back("received " + from->name() + " " + std::to_string(d));
    });
    killed = attacker->onKilledEnemy.connect([this](engine::Node* who) { events.push_back("killed " + who->name()); });
  }
  // The normal points along -z, back to the attacker at z = 5.
  void Hit(int amount, const engine::Collider* on) {
    attacker->DealDamageAt(&victimAnimal->node(), amount, {0, 1, 10}, {0, 0, -1}, on);
  }
};

TEST(Combat, DamageIsScaledByTheAreaRoundedToEvenAndReducedByDefenceToAtLeastOne) {
  struct Case {
    int amount;
    float multiplier;  // 0: the hit collider has no damage area
    int defense;
    int dealt;
  };
  const Case cases[] = {
      {10, 1.5f, 3, 12},  // 15 - 3
      {2, 0.0f, 5, 1},    // the floor
      {5, 0.5f, 0, 2},    // 2.5 goes to the even 2
      {7, 0.5f, 0, 4},    // 3.5 goes to the even 4
      {9, 1.0f, 1, 8},
  };
  // Each case gets a new Duel, so health and events start clean.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.amount << " x " << c.multiplier << " against " << c.defense);
    Duel d(c.defense);
    // Without a damage area the factor is 1, so the second case is 2 - 5 = -3, which is raised to
    // 1.
    if (c.multiplier > 0.0f) d.hitNode->add_component<DamageArea>()->multiplier = c.multiplier;
    d.Hit(c.amount, d.hit);
    EXPECT_FLOAT_EQ(d.victimAnimal->Health, 100.0f - static_cast<float>(c.dealt));
    EXPECT_EQ(d.events, std::vector<std::string>{"received Attacker " + std::to_string(c.dealt)});
  }
  // Without a hit collider the factor is 1.
  Duel d(0);
  d.Hit(6, nullptr);
  EXPECT_FLOAT_EQ(d.victimAnimal->Health, 94.0f);
}

TEST(Combat, AVictimThatCannotBeHurtTakesNothingAndRaisesNothing) {
  for (const char* why : {"dead", "invincible", "no combatant", "no animal", "none"}) {
    SCOPED_TRACE(why);
    Duel d(0, std::string(why) == "dead" ? 0.0f : 50.0f);
    engine::Node* target = &d.victimAnimal->node();
    if (std::string(why) == "invincible") d.victim->invincible = true;
    if (std::string(why) == "no combatant") {
      // Only the combat component goes; the animal stays. The flush makes the removal take effect
      // before the blow, so the target really has no combatant.
      d.scene.world.destroy(d.victim);
      d.scene.world.flush_destroys();
    }
    if (std::string(why) == "no animal") {
      target = d.scene.world.create_node("Rock");
      target->add_component<Combat>();
    }
    if (std::string(why) == "none") target = nullptr;
    d.attacker->DealDamageAt(target, 30, {}, {0, 1, 0}, d.hit);
    // For the rock and the null target this checks that the animal nearby is not hurt in their
    // place.
    EXPECT_FLOAT_EQ(d.victimAnimal->Health, std::string(why) == "dead" ? 0.0f : 50.0f);
    EXPECT_TRUE(d.events.empty());
  }
}

// 13 less a defence of 1 is 12, and 5 - 12 = -7: health is not cut off at zero. The hit is raised
// before the kill.
TEST(Combat, AKillingBlowRaisesTheHitOnTheVictimThenTheKillOnTheAttacker) {
  Duel d(1, 5.0f);
  d.Hit(13, d.hit);
  EXPECT_FLOAT_EQ(d.victimAnimal->Health, -7.0f);
  EXPECT_EQ(d.events, (std::vector<std::string>{"received Attacker 12", "killed Victim"}));
  // A second blow on the body does nothing.
  d.Hit(13, d.hit);
  EXPECT_EQ(d.events.size(), 2u);
}

TEST(Combat, ValuesFollowThePlayersLevelAndAddEveryBonusBelowTheCombatant) {
  CreatureScene scene;
  TestCreature* me = scene.Spawn({0, 0, 5});
  Player* player = me->node().add_component<Player>();
  // Has no bonuses and keeps its default values, which give 1 at each tested level.
  auto* plain = scene.world.create_node("Plain")->add_component<Combat>();
  for (int level : {1, 20, 50}) {
    player->CurrentLevel = level;
    EXPECT_EQ(plain->damage(), 1) << level;
    EXPECT_EQ(plain->defense(), 1) << level;
  }

  // The bonuses are gathered when the combatant is made, from its object and everything under it.
  engine::Node* fighter = scene.world.create_node("Fighter");
  // Inactive while it is put together, so that the bonuses below it already exist when the
  // combatant gathers them on activation.
  fighter->set_active(false);
  auto* own = fighter->add_component<TestBonus>();
  own->damageBonus = 2;
  engine::Node* claw = scene.world.create_node("Claw", fighter);
  auto* clawBonus = claw->add_component<TestBonus>();
  clawBonus->damageBonus = 3;
  clawBonus->defenseBonus = 4;
  auto* combat = fighter->add_component<Combat>();
  combat->baseDamage = LevelBasedInt{10, 2};
  fighter->set_active(true);
  player->CurrentLevel = 3;
  EXPECT_EQ(combat->bonusComponents.size(), 2u);
  // Level 3 adds two steps of 2 to the base, not three: 10 + 4, plus the bonuses 2 and 3, makes
  // 19.
  EXPECT_EQ(combat->damage(), 10 + 2 * 2 + 2 + 3);
  EXPECT_EQ(combat->defense(), 1 + 4);
}

// The effect comes from the victim's own template, placed at the hit point and turned along the
// reversed normal: -z in, +z as its forward.
TEST(Combat, TheHitEffectAppearsAtTheHitFacingAgainstTheNormal) {
  Duel d(0);
  engine::NodeTree tree;
  tree.nodes.push_back(engine::CompiledNode{.name = "Spark"});
  d.victim->onDamageEffect.asset = std::make_shared<engine::Template>("Effects/Spark", tree);
  d.Hit(3, d.hit);
  engine::Node* spark = d.scene.world.find_node("Spark");
  ASSERT_NE(spark, nullptr);
  EXPECT_NEAR(engine::distance(spark->transform().position(), engine::Vec3{0, 1, 10}), 0.0f, 1e-5f);
  const engine::Vec3 forward = spark->transform().forward();
  EXPECT_NEAR(forward.z, 1.0f, 1e-5f) << "a hit on a face looking back along -z points the effect into it";
}

}  // namespace
