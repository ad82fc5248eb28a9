// Contact damage: the damage rule and zones, hit pacing under a pressing jaw, fight start, the home
// base, the close encounter, skill hits and damage boosts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "engine/kits/quest.hpp"
#include "engine/physics/collider.hpp"
#include "engine/platform/application.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using engine::Vec3;
using zevo_test::SpawnerScene;
using zevo_test::TestCreature;

// Gives an animal a collider on a named child bone, as species templates carry "jaw", "head" or
// "root" colliders.
engine::SphereCollider* AddPart(engine::World& world, Creature& c, const char* name, Vec3 local = {}) {
  engine::Node* part = world.create_node(name, &c.node());
  part->transform().set_local_position(local);
  // The node's name is what selects the damage zone in the tests below: the same kind of sphere
  // costs health as "jaw" or "tail" and nothing as "root".
  auto* sphere = part->add_component<engine::SphereCollider>();
  sphere->set_radius(0.5f);
  return sphere;
}

// The touch of `part` (on `attacker`) as `victim`'s contact step sees it.
engine::Contact Touch(Creature& victim, Creature& attacker, engine::Collider& part) {
  engine::Contact c;
  // The collider is looked up on the victim's own node, not its children, which is why the tests
  // give that node a box collider.
  c.collider = victim.node().get_component<engine::Collider>();
  c.other_collider = &part;
  c.body = victim.body.get();
  c.other_body = attacker.body.get();
  c.point = victim.transform().position();
  c.normal = Vec3{1.0f, 0.0f, 0.0f};
  return c;
}

// Delivers one contact by a direct call, without stepping physics, so a test decides exactly how
// many contacts arrive and in what state the victim meets them.
void Hit(Creature& victim, const engine::Contact& c) {
  victim.ManageCollision(c, 0.0f, 0.0f, victim.source, nullptr, nullptr, nullptr, nullptr);
}

// Shared setup for the tests that call the contact code by hand. Members are destroyed in reverse
// order, so the scene goes before the application it runs in. The run state is reset before the
// scene is built and again at the end, so no test inherits coins or experience from another.
struct DamageScene : ::testing::Test {
  zevo_test::FreshApp app;
  std::unique_ptr<SpawnerScene> s;

  DamageScene() {
    PlayerPrefsKey::ResetRunState();
    s = std::make_unique<SpawnerScene>();
    s->AddPlayer({0.0f, 0.0f, 5.0f});
    // Level 20 keeps a reward's experience below the next level; the attack is made 10.
    s->player->CurrentLevel = 20;
    // Levels count from 1 and the array from 0, so level 20 reads index 19.
    s->player->PlayerLevelDamage[19] = 10.0f;
    s->player->DamageBouns = 2;
  }
  ~DamageScene() override { PlayerPrefsKey::ResetRunState(); }

  TestCreature* Animal(Vec3 at, float damage, float armour, bool herbivore = false, const char* specie = "Carn") {
    TestCreature* c = s->Spawn(at, [&](TestCreature& t) {
      t.UseAI = true;
      t.DamageMultiplier = damage;
      t.ArmorMultiplier = armour;
      t.Herbivorous = herbivore;
      t.CanAttack = true;
    }, 1.0f, specie);
    // Touch() needs a collider on the root. The player's animal does not come through here and
    // gets its box in the test that needs it.
    c->node().add_component<engine::BoxCollider>();
    return c;
  }
};

TEST_F(DamageScene, TheDamageRuleByAttackerVictimAndZone) {
  struct Case {
    const char* name;
    bool playerBites;   // the attacker is the player's animal (multiplier 4)
    bool playerVictim;  // the victim is the player's animal
    float damage, armour;
    bool herbivore;
    const char* zone;
    float loss;
    bool playerAttack;
  };
  // Loss is damage divided by armour, then limited. For AI attackers 1 / 10 = 0.1 is raised to 5,
  // and 400 / 1 is cut to 100. A head blow on a herbivore takes 30 / 3 = 10.
  const Case cases[] = {
      {"player bite: (4 + 2) / 2 + 10", true, false, 4, 2, false, "jaw1", 13.0f, true},
      {"AI bite raised to the floor of 5", false, false, 1, 10, false, "jaw", 5.0f, false},
      {"head blow on a herbivore: a third", false, false, 30, 1, true, "head", 10.0f, false},
      {"bite on a herbivore: all of it", false, false, 30, 1, true, "jaw", 30.0f, false},
      {"tail blow on a carnivore", false, false, 30, 1, false, "tail", 30.0f, false},
      {"AI blow capped at 100", false, false, 400, 1, false, "tail", 100.0f, false},
      {"player victim: 40 / (1 + 3)", false, true, 40, 1, false, "jaw", 10.0f, false},
      {"the attacker's body does no harm", false, false, 30, 1, false, "root", 0.0f, false},
  };
  // Set for every row but expected to count only when the player's animal is the victim: the first
  // row still divides by its armour of 2, not by 2 + 3.
  s->player->DefenseBonus = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestCreature* attacker = c.playerBites ? s->playerAnimal : Animal({3, 0, 20}, c.damage, 1.0f);
    if (c.playerBites) attacker->DamageMultiplier = c.damage;
    TestCreature* victim = c.playerVictim ? s->playerAnimal : Animal({0, 0, 20}, 1.0f, c.armour, c.herbivore);
    if (c.playerVictim) {
      victim->ArmorMultiplier = c.armour;
      victim->node().add_component<engine::BoxCollider>();
    }
    s->Frames(2);  // seen, so active
    engine::SphereCollider* part = AddPart(s->world, *attacker, c.zone);
    // Set after the frames above, so nothing that runs in them alters the starting value. 200
    // leaves room for the largest loss, 100, without reaching 0.
    victim->Health = victim->MaxHealth = 200.0f;
    victim->lastHit = 0.0f;
    victim->IsPlayerAttack = c.playerVictim;  // the player's victim keeps its flag
    // Emptied so that the size check below counts only the entry made by this hit.
    victim->TargetEditor.clear();
    attacker->OnAttack = true;
    Hit(*victim, Touch(*victim, *attacker, *part));
    EXPECT_NEAR(victim->Health, 200.0f - c.loss, 1e-4f);
    EXPECT_EQ(victim->IsPlayerAttack, c.playerVictim || c.playerAttack);
    // A hit that lands starts the pause at 50, while a harmless touch must leave it at 0, or it
    // would shield the victim from the next real bite.
    EXPECT_EQ(victim->lastHit, c.loss > 0.0f ? 50.0f : 0.0f);
    if (c.playerBites) {
      ASSERT_EQ(victim->TargetEditor.size(), 1u) << "a victim of the player hunts it";
      EXPECT_EQ(victim->TargetEditor[0]._TargetObject.get(), &s->playerAnimal->node());
      EXPECT_EQ(victim->TargetEditor[0].MaxRange, victim->AttackRange);
      EXPECT_EQ(s->Spawned("BloodDecreased"), 1) << "the player's hit shows its damage number";
    }
    // While lastHit runs, or when the attacker is not attacking, nothing more lands.
    Hit(*victim, Touch(*victim, *attacker, *part));
    EXPECT_NEAR(victim->Health, 200.0f - c.loss, 1e-4f);
    // The player's animal outlives its row, so its part is switched off here; spawned animals are
    // destroyed together with their parts.
    part->node().set_active(false);
    if (!c.playerBites) s->world.destroy(&attacker->node());
    if (!c.playerVictim) s->world.destroy(&victim->node());
    s->Frames(1);
  }
}

// A victim whose hit reaction wears off one step at a time, as head turning does in the species.
class PressedVictim : public TestCreature {
  ZEVO_COMPONENT(PressedVictim, TestCreature)
  int hits = 0;
  // Counts lastHit down by 1 a step, so the 50 set by a hit lasts 50 steps.
  void on_fixed_step() override {
    TestCreature::on_fixed_step();
    if (lastHit > 0.0f) lastHit -= 1.0f;
    body->wake_up();  // a species' forces keep its body awake
  }
  void on_contact_stay(const engine::Contact& c) override {
    // Health is compared just around the call, so healing between contacts cannot hide a hit or be
    // mistaken for one.
    const float before = Health;
    ManageCollision(c, 0.0f, 0.0f, source, nullptr, nullptr, nullptr, nullptr);
    if (Health < before) ++hits;
  }
};

// An attacker that never pauses. OnAttack is set after the base step, so whatever that step leaves
// there, the flag is true at its end and only the victim's lastHit spaces the hits.
class Biter : public TestCreature {
  ZEVO_COMPONENT(Biter, TestCreature)
  void on_fixed_step() override {
    TestCreature::on_fixed_step();
    OnAttack = true;  // an attack state every step
    body->wake_up();
  }
};

// Runs the hit pacing on real physics contacts. With 50 steps between hits, a first hit at step 2
// is followed by others at 52, 102 and 152; the next would fall at 202, past the end.
TEST(ContactDamage, AVictimPressedByAnAttackingJawFor200StepsTakesFourHits) {
  zevo_test::CreatureScene scene;
  // The tag argument is a null pointer used only for its type, which tells the lambda which
  // creature class to add.
  auto make = [&](auto* tag, Vec3 at, const char* name) {
    using T = std::remove_pointer_t<decltype(tag)>;
    engine::Node* root = scene.world.create_node(name);
    // Kept inactive while it is assembled; the caller activates it once the body, renderer,
    // animator and colliders are in place.
    root->set_active(false);
    root->set_tag("Creature");
    root->transform().set_position(at);
    engine::Node* model = scene.world.create_node(name, root);
    auto* body = root->add_component<engine::Body>();
    // No gravity, frozen axes and no push-out speed keep the two overlapping bodies where they
    // are, so the contact lasts through the whole run.
    body->set_use_gravity(false);
    body->set_constraints(engine::kFreezeAll);
    body->set_max_depenetration_velocity(0.0f);
    auto* renderer = model->add_component<engine::SkinnedMeshDrawer>();
    auto* c = root->add_component<T>();
    c->UseAI = true;
    c->body = body;
    c->rend = {renderer};
    c->anm = root->add_component<engine::Animator>();
    return c;
  };
  PressedVictim* victim = make(static_cast<PressedVictim*>(nullptr), {0, 0, 20}, "Victim");
  victim->node().add_component<engine::BoxCollider>();
  victim->MaxHealth = victim->Health = 200.0f;
  victim->node().set_active(true);
  Biter* biter = make(static_cast<Biter*>(nullptr), {-1.2f, 0, 20}, "Biter");
  biter->DamageMultiplier = 5.0f;
  engine::Node* jaw = scene.world.create_node("jaw", &biter->node());
  // In world space the jaw is at x = -1.2 + 0.8 = -0.4, and its radius of 0.3 reaches from -0.7 to
  // -0.1.
  jaw->transform().set_local_position({0.8f, 0, 0});  // inside the victim's box
  jaw->add_component<engine::SphereCollider>()->set_radius(0.3f);
  biter->node().set_active(true);

  scene.Frames(200);
  EXPECT_EQ(victim->hits, 4);
  // The tolerance of 0.25 leaves room for two heals of 0.1.
  EXPECT_NEAR(victim->Health, 180.0f, 0.25f);  // 4 x 5, and the vitals ticks heal 0.1 each
  EXPECT_FALSE(victim->IsPlayerAttack);
}

// The player's animal is the one receiving the contact here, while it attacks. The same species
// gives a contest on both sides, another species a battle, and an animal that cannot attack flees
// while the player's side still enters battle.
TEST_F(DamageScene, ThePlayersAttackStartsContestsBattlesAndFlight) {
  struct Case {
    const char* specie;
    bool canAttack;
    const char* self;
    const char* other;
  };
  for (Case c : {Case{"Test", true, "Contest", "Contest"}, Case{"Carn", true, "Battle", "Battle"},
                 Case{"Carn", false, "Battle", "ToFlee"}}) {
    SCOPED_TRACE(std::string(c.specie) + (c.canAttack ? " fighter" : " prey"));
    TestCreature* other = Animal({0, 0, 20}, 1.0f, 1.0f, false, c.specie);
    other->CanAttack = c.canAttack;
    s->Frames(1);
    TestCreature* me = s->playerAnimal;
    me->specie = "Test";
    me->OnAttack = true;
    // Put back for each case, since the previous one left a contest or battle behind.
    me->behavior = "Player";
    // A "root" part does no damage, yet touching it is enough to start the fight.
    engine::SphereCollider* part = AddPart(s->world, *other, "root");
    Hit(*me, Touch(*me, *other, *part));
    EXPECT_EQ(me->behavior, c.self);
    EXPECT_EQ(other->behavior, c.other);
    EXPECT_EQ(me->behaviorCount, 500.0f);
    EXPECT_EQ(other->behaviorCount, 500.0f);
    EXPECT_EQ(me->objTGT.get(), &other->node());
    EXPECT_EQ(other->objTGT.get(), &me->node());
    s->world.destroy(&other->node());
    s->Frames(1);
  }
}

// Damage 30 against armour 1 would cost 30 health elsewhere; here both the contact overload and
// the collider overload must leave health and lastHit untouched.
TEST_F(DamageScene, NobodyIsHurtInTheHomeBase) {
  s->manager->environmentState = Manager::EnvironmentState::HomeScene;
  TestCreature* attacker = Animal({3, 0, 20}, 30.0f, 1.0f);
  TestCreature* victim = Animal({0, 0, 20}, 1.0f, 1.0f);
  s->Frames(1);
  engine::SphereCollider* jaw = AddPart(s->world, *attacker, "jaw");
  attacker->OnAttack = true;
  Hit(*victim, Touch(*victim, *attacker, *jaw));
  victim->ManageCollision(*jaw, 0.0f, 0.0f, victim->source, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(victim->Health, 100.0f);
  EXPECT_EQ(victim->lastHit, 0.0f);
}

TEST_F(DamageScene, APlayerThatCannotAttackCollectsEachAnimalOnce) {
  engine::KeyValueStore& store = engine::app().store();
  s->playerAnimal->CanAttack = false;
  TestCreature* animal = Animal({0, 0, 20}, 1.0f, 1.0f);
  animal->CreatureName = "Para";
  // Two messages show which one is sent: collecting must raise the second and leave the first
  // silent.
  auto* messages = animal->node().add_component<engine::QuestSignal>();
  messages->messages.resize(2);
  messages->messages[0].message = "First";
  messages->messages[1].message = "Second";
  int firsts = 0, seconds = 0;
  engine::MessageBus& bus = engine::quest_system(s->world).bus();
  engine::Connection first = bus.listen("First", "", [&](const engine::BusMessage&) { ++firsts; });
  engine::Connection second = bus.listen("Second", "", [&](const engine::BusMessage&) { ++seconds; });
  s->Frames(1);

  engine::SphereCollider* body = AddPart(s->world, *s->playerAnimal, "root");
  // The second touch finds IsClosed already set and must add nothing, so the totals below are
  // those of a single collection.
  for (int i = 0; i < 2; ++i) animal->ManageCollision(*body, 0.0f, 0.0f, animal->source, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(animal->IsClosed);
  EXPECT_FLOAT_EQ(s->player->skillExperience, 120.0f);
  EXPECT_EQ(PlayerPrefsKey::GameCoins(), 207);
  // The collected animal is counted under its CreatureName in the kill counter, although it stays
  // alive.
  EXPECT_EQ(store.get_int("Game_Kill_Para"), 1);
  EXPECT_EQ(s->Spawned("Pickeffect2"), 1);
  EXPECT_EQ(firsts, 0);
  EXPECT_EQ(seconds, 1);
  engine::Node* toast = s->NewestToast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(SpawnerScene::Line(toast, "Header")->text(), "Close Zevo");
  EXPECT_GT(animal->Health, 0.0f) << "the animal lives on";
}

TEST_F(DamageScene, SkillHitsAndDamageBoosts) {
  TestCreature* a = Animal({0, 0, 20}, 4.0f, 1.0f);
  s->Frames(1);
  struct Case {
    int damage;
    float start, after;
  };
  // A skill of 0 still takes 0.1, 250 is cut to 100, and 30 against 20 health stops at 0.
  for (Case c : {Case{0, 50, 49.9f}, Case{250, 150, 50}, Case{30, 20, 0}}) {
    SCOPED_TRACE(c.damage);
    a->Health = c.start;
    // Cleared each time so that every hit has to set the flag itself.
    a->IsPlayerAttack = false;
    a->OnParticleHit(c.damage);
    EXPECT_NEAR(a->Health, c.after, 1e-4f) << "never below 0";
    EXPECT_TRUE(a->IsPlayerAttack) << "a skill hit is the player's: the kill it makes is paid";
  }
  // One damage number for each of the three hits, the one with damage 0 included.
  EXPECT_EQ(s->Spawned("BloodDecreased"), 3);

  // Boosts multiply: 4 x 2 x 3 = 24. A single RestoreDamage() then undoes both and returns to 4.
  a->BoostDamage(2.0f);
  a->BoostDamage(3.0f);
  EXPECT_TRUE(a->IsDamageBoosted());
  EXPECT_FLOAT_EQ(a->DamageMultiplier, 24.0f);
  a->BoostDamage(0.0f);
  EXPECT_FLOAT_EQ(a->DamageMultiplier, 24.0f) << "a zero factor could never be undone";
  a->RestoreDamage();
  EXPECT_FALSE(a->IsDamageBoosted());
  EXPECT_FLOAT_EQ(a->DamageMultiplier, 4.0f);
}

}  // namespace
