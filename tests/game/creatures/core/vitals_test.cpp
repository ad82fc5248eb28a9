// Vitals ticks, death with its rewards, the corpse countdown, frost, revival and the health display.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/quest.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/standins.hpp"
#include "game/creatures/core/blood_bar_follow.hpp"
#include "game/creatures/core/creature_rewards.hpp"
#include "game/rpg/combat.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/services/analytics_manager.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"
#include "tests/support/animation_rig.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using zevo_test::CreatureScene;
using zevo_test::SpawnerScene;
using zevo_test::TestCreature;

engine::KeyValueStore& store() { return engine::app().store(); }

// The defaults describe an AI land carnivore that stands still on dry ground, so each case names
// only what differs from that.
struct Kind {
  bool player = false, follower = false, swimmer = false, walker = true, herbivore = false;
  bool inWater = false, onWater = false, moving = false;
};

// Applies only the traits that hold from birth; inWater, onWater and moving are set by the test
// after the first frame.
void Configure(TestCreature& c, const Kind& k) {
  c.UseAI = !k.player;
  c.IsPlayer = k.player;
  c.IsFollower = k.follower;
  c.CanSwim = k.swimmer;
  c.CanWalk = k.walker;
  c.Herbivorous = k.herbivore;
  c.anm->set_controller(zevo_test::test_biped_controller());
}

TEST(CreatureVitals, OneTickChargesByMediumBodyPlanAndActivity) {
  struct Case {
    const char* name;
    Kind kind;
    bool haveWater;
    float start;  // every vital and the health start here
    // The expected values are changes and not totals; the checks add them to start and stop at 0.
    float stamina, water, food, health;  // changes after one tick
  };
  Kind playerCarnivore{.player = true};
  Kind herbivoreWalking{.player = true, .herbivore = true, .moving = true};
  Kind strandedFish{.swimmer = true, .walker = false};
  Kind submergedLand{.inWater = true, .moving = true};
  Kind follower{.follower = true, .moving = true};
  Kind swimmerInWater{.player = true, .swimmer = true, .onWater = true};
  // A sum such as -1.0f + 0.1f keeps the loss apart from the regain: a stranded fish goes from 50
  // to 49.1. Starting at 1 it reaches 0 and stays there, because the 0.1 is not given back to an
  // animal without health. The walking herbivore goes from 50 to 48.2 food in the same single
  // tick.
  const Case cases[] = {
      {"player carnivore still", playerCarnivore, true, 50, -0.1f, -0.1f, -0.1f, +0.1f},
      {"herbivore player walking", herbivoreWalking, true, 50, -0.3f, -0.3f, -1.8f, +0.1f},
      {"stranded fish", strandedFish, true, 50, -1.0f, -1.0f, 0.0f, -1.0f + 0.1f},
      {"stranded fish running dry", strandedFish, true, 1, -1.0f, -1.0f, 0.0f, -1.0f},  // 0 health: no more
      {"submerged land animal", submergedLand, true, 50, -1.01f, -0.01f, -0.01f, -1.0f + 0.1f},
      {"follower", follower, true, 50, 0.0f, 0.0f, 0.0f, +0.1f},
      {"land animal without scene water", playerCarnivore, false, 50, -0.1f, 0.0f, -0.1f, +0.1f},
      {"swimmer on water, scene without water", swimmerInWater, false, 50, +1.0f, +1.0f, -0.1f, +0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreatureScene scene;
    scene.manager->HaveWater = c.haveWater;
    TestCreature* a = scene.Spawn({0, 0, 10}, [&](TestCreature& t) { Configure(t, c.kind); });
    scene.Frames(1);  // seen from the next step on
    a->anm->set_int("Move", c.kind.moving ? 1 : 0);
    a->IsInWater = c.kind.inWater;
    a->IsOnWater = c.kind.onWater;
    // beforeHealth moves together with Health, so the two do not differ when the update runs and
    // the tick is the only change measured.
    a->Stamina = a->Water = a->Food = a->Health = a->beforeHealth = c.start;
    a->loop = 101;  // the tick is due at the next status update
    scene.Frames(1);
    // The counter back at 0 proves that the tick has run, so a row that expects no change cannot
    // pass just because nothing happened.
    EXPECT_EQ(a->loop, 0);
    EXPECT_NEAR(a->Stamina, engine::max(0.0f, c.start + c.stamina), 1e-4f);
    EXPECT_NEAR(a->Water, engine::max(0.0f, c.start + c.water), 1e-4f);
    EXPECT_NEAR(a->Food, engine::max(0.0f, c.start + c.food), 1e-4f);
    EXPECT_NEAR(a->Health, engine::max(0.0f, c.start + c.health), 1e-4f);
  }

  // Starvation hurts the player twice as much as an AI animal and a follower not at all; the tick
  // comes once in 102 updates.
  for (Kind k : {Kind{.player = true}, Kind{}, Kind{.follower = true}}) {
    CreatureScene scene;
    TestCreature* a = scene.Spawn({0, 0, 10}, [&](TestCreature& t) { Configure(t, k); });
    scene.Frames(1);
    a->Food = 0.0f;
    a->Health = a->beforeHealth = 50.0f;
    // From 0 the counter needs 101 updates to reach the value at which the tick is due, so those
    // change nothing and the next one charges.
    a->loop = 0;
    scene.Frames(101);
    EXPECT_EQ(a->Health, 50.0f);
    scene.Frames(1);
    // With no food the net change from 50 is -0.2 for the player and -0.1 for an AI animal. The
    // follower loses nothing, but it also misses the 0.1 it gained in the table above, where it
    // had food.
    EXPECT_NEAR(a->Health, k.player ? 49.8f : (k.follower ? 50.0f : 49.9f), 1e-4f);
  }
}

// A game scene with the spawner, the game screen, a started analytics service and the player at
// level 20 (so a kill's experience stays below the next level).
struct KillScene : ::testing::Test {
  // Members are destroyed in reverse order, so the scene goes before the platform it reports to,
  // and the platform before the app whose folder it was given.
  zevo_test::FreshApp app;
  // Shared with the platform, so the tests can read the recorded events through their own
  // reference.
  std::shared_ptr<engine::RecordingAnalyticsSink> sink = std::make_shared<engine::RecordingAnalyticsSink>();
  std::unique_ptr<engine::StandInPlatform> platform;
  std::unique_ptr<SpawnerScene> s;
  // Kept only to compare addresses; a sender may be destroyed later, so these pointers are not to
  // be followed.
  std::vector<const engine::Object*> killSenders;
  engine::Connection killing;

  KillScene() {
    // The run state outlives a single test, so it is reset here and again in the destructor.
    PlayerPrefsKey::ResetRunState();
    platform = std::make_unique<engine::StandInPlatform>(app.folder(), engine::StandInSettings{}, sink);
    engine::Localization& texts = engine::Localization::instance();
    texts.reset();
    // Fixed words make the toast's text predictable: the description of a kill reads Exp:120
    // Skill:120.
    texts.set_translation("UIPrompt_KillNumber", "English", "Kill");
    texts.set_translation("UIPrompt_LevelExp", "English", "Exp");
    texts.set_translation("UIPrompt_SkillExp", "English", "Skill");
    // The level has to be in the store before AddPlayer, because Player takes it from there when
    // it starts.
    store().set_int("PlayerLevel", 20);
    s = std::make_unique<SpawnerScene>();
    s->world.create_node("Analytics")->add_component<AnalyticsManager>();
    s->AddPlayer();
    s->Frames(3);  // the analytics service reports its start
    killing = engine::quest_system(s->world).bus().listen(
        "Kill", "Zevo", [this](const engine::BusMessage& m) { killSenders.push_back(m.sender); });
  }
  ~KillScene() override {
    // The listener writes to killSenders, so it is cut off before any member is destroyed. The
    // texts live in a shared instance and would otherwise leak into the next test.
    killing.disconnect();
    engine::Localization::instance().reset();
    PlayerPrefsKey::ResetRunState();
  }

  // Only the node's name varies. CreatureName is Carn for each prey, so Prey("Carn2") is a second
  // animal of the same species to the kill counter. Callers step one frame before they kill it.
  TestCreature* Prey(const std::string& name = "Carn") {
    TestCreature* c = s->Spawn({0, 0, 20}, [](TestCreature& t) {
      t.UseAI = true;
      t.CreatureName = "Carn";
      t.anm->set_controller(zevo_test::test_biped_controller());
    }, 1.0f, name);
    // Stands in for the overhead display, which the death handling is expected to hide.
    s->world.create_node("HUD Element Pivot", &c->node());
    return c;
  }
  // Both fields are set before the frame runs, because the death is handled and paid in that one
  // update; who struck the blow must be known by then.
  void Kill(TestCreature& c, bool byPlayer) {
    c.IsPlayerAttack = byPlayer;
    c.Health = 0.0f;
    s->Frames(1);
  }
  // Keeps only the design events about kills, since the service also reports other things such as
  // its own start.
  std::vector<std::string> Designs() const {
    std::vector<std::string> out;
    for (const auto& e : sink->events()) {
      if (e.type == engine::AnalyticsEventType::Design && e.id.starts_with("Kill:")) out.push_back(e.id);
    }
    return out;
  }
};

TEST_F(KillScene, APlayerKillPaysOnceAndCountsTheSpecies) {
  // These two checks pin the starting point, so a failure in the setup is not mistaken for a wrong
  // reward.
  ASSERT_EQ(s->player->CurrentLevel, 20);
  ASSERT_EQ(PlayerPrefsKey::GameCoins(), 200);
  TestCreature* prey = Prey();
  s->Frames(1);
  Kill(*prey, true);

  EXPECT_FLOAT_EQ(s->player->CurrentExp, 120.0f);
  EXPECT_FLOAT_EQ(s->player->skillExperience, 120.0f);
  // 200 coins at the start plus 7 for the kill.
  EXPECT_EQ(PlayerPrefsKey::GameCoins(), 207);
  EXPECT_EQ(store().get_int("Game_Kill_Carn"), 1);
  EXPECT_EQ(s->Spawned("Pickeffect2"), 1) << "the first kill of a species flies its icon";
  ASSERT_EQ(killSenders.size(), 1u);
  EXPECT_EQ(killSenders[0], &prey->node());
  EXPECT_EQ(Designs(), std::vector<std::string>{"Kill:Carn"});
  engine::Node* toast = s->NewestToast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(SpawnerScene::Line(toast, "Header")->text(), "OneKill");
  EXPECT_EQ(SpawnerScene::Line(toast, "Description")->text(), "Exp:120 Skill:120");
  EXPECT_TRUE(s->manager->HasDead(&prey->node()));
  EXPECT_FALSE(prey->node().find("HUD Element Pivot")->active_self());
  EXPECT_EQ(prey->behavior, "Dead");
  // The three vitals are checked in one sum; none of them goes below zero, so a sum of 0 means
  // that each is empty.
  EXPECT_EQ(prey->Food + prey->Water + prey->Stamina, 0.0f);

  // Later updates of the same corpse pay nothing more.
  s->Frames(5);
  EXPECT_EQ(PlayerPrefsKey::GameCoins(), 207);
  EXPECT_EQ(killSenders.size(), 1u);

  // The second kill of the species counts 2 and flies nothing.
  TestCreature* second = Prey("Carn2");
  s->Frames(1);
  Kill(*second, true);
  EXPECT_EQ(store().get_int("Game_Kill_Carn"), 2);
  // The icon of the first kill is still out after these few frames, so a count of 1 means that no
  // second flight began.
  EXPECT_EQ(s->Spawned("Pickeffect2"), 1);
  // The coins are paid for each kill, unlike the icon: 207 + 7 = 214.
  EXPECT_EQ(PlayerPrefsKey::GameCoins(), 214);
  EXPECT_EQ(killSenders.size(), 2u);
}

TEST_F(KillScene, AKillByAnotherAnimalPaysNothingButTheBodyIsStillDead) {
  TestCreature* prey = Prey();
  s->Frames(1);
  Kill(*prey, false);
  EXPECT_FLOAT_EQ(s->player->CurrentExp, 0.0f);
  EXPECT_EQ(PlayerPrefsKey::GameCoins(), 200);
  EXPECT_EQ(store().get_int("Game_Kill_Carn"), 0);
  EXPECT_TRUE(killSenders.empty());
  EXPECT_TRUE(Designs().empty());
  EXPECT_EQ(s->Spawned("Pickeffect2"), 0);
  // The bookkeeping of the death does not depend on who killed: the body is listed as dead and its
  // display hidden here too.
  EXPECT_TRUE(s->manager->HasDead(&prey->node()));
  EXPECT_FALSE(prey->node().find("HUD Element Pivot")->active_self());
}

TEST_F(KillScene, OnlyAPaidKillReachesThePlayersCombatant) {
  Combat* combat = s->player->node().add_component<Combat>();
  // Names are stored instead of node pointers, so the list stays readable after a body is gone.
  std::vector<std::string> victims;
  engine::Connection c = combat->onKilledEnemy.connect([&](engine::Node* v) { victims.push_back(v->name()); });
  TestCreature* prey = Prey("Pachy");
  TestCreature* spared = Prey("Pachy2");
  TestCreature* close = Prey("Pachy3");
  s->Frames(1);
  Kill(*spared, false);
  // A reward paid without a kill. Together with the unpaid kill above it shows that neither half
  // alone raises onKilledEnemy.
  PayCreatureReward(*close, CreatureReward::CloseEncounter);
  EXPECT_TRUE(victims.empty());
  Kill(*prey, true);
  EXPECT_EQ(victims, std::vector<std::string>{"Pachy"});
}

TEST(CreatureDeath, AVisibleCorpseGoesAtItsCountdownButThePlayersBodyStays) {
  CreatureScene scene;
  // The limit is counted in dead updates and not in seconds, and the body goes only on the update
  // after the count has reached it.
  scene.manager->TimeAfterDead = 5;
  TestCreature* corpse = scene.Spawn({0, 0, 10}, [](TestCreature& t) {
    t.UseAI = true;
    t.anm->set_controller(zevo_test::test_biped_controller());
  });
  TestCreature* player = scene.Spawn({0, 0, 12}, [](TestCreature& t) {
    t.IsPlayer = true;
    t.anm->set_controller(zevo_test::test_biped_controller());
  });
  scene.Frames(1);
  // The count starts from 0 so that five updates bring it to exactly -5.
  corpse->behaviorCount = 0.0f;
  corpse->Health = 0.0f;
  player->Health = 0.0f;
  // The handle turns empty when the node is destroyed, so it can be tested afterwards; corpse
  // itself must not be used from then on.
  engine::Handle<engine::Node> body(&corpse->node());
  scene.Frames(5);  // the first five dead updates count down to -5
  EXPECT_EQ(corpse->behaviorCount, -5.0f);
  EXPECT_TRUE(scene.manager->HasCreature(body.get()));
  scene.Frames(1);  // the sixth removes it
  EXPECT_FALSE(body) << "destroyed at the end of the frame";
  EXPECT_FALSE(scene.manager->HasCreature(body.get()));
  EXPECT_FALSE(scene.manager->HasDead(body.get()));

  // More than three times the six updates that removed the other body, so the player's body is
  // exempt and not just slower to go.
  scene.Frames(20);
  EXPECT_TRUE(scene.manager->HasCreature(&player->node()));
  EXPECT_EQ(player->behavior, "Dead");

  // Revival brings the player back and re-arms the death handling.
  player->RevivalPlayer();
  EXPECT_EQ(player->Health, player->MaxHealth);
  EXPECT_EQ(player->Food, 100.0f);
  // True means that no death has been handled yet. Without this reset the next death would be
  // taken for one already dealt with and its handling skipped.
  EXPECT_TRUE(player->IsFirstDead);
  EXPECT_EQ(player->behavior, "Player");
  EXPECT_TRUE(player->anm->get_bool("Revival"));
}

TEST(CreatureFrost, AFrozenAnimalWaitsAndOneFrozenToDeathThawsAndDiesInTheSameStep) {
  CreatureScene scene;
  TestCreature* a = scene.Spawn({0, 0, 10}, [](TestCreature& t) {
    t.UseAI = true;
    t.anm->set_controller(zevo_test::test_biped_controller());
  });
  scene.Frames(1);
  // Freezing takes away both activity and AI control and locks the body completely, so physics
  // cannot push it either.
  a->Frozen(true);
  EXPECT_FALSE(a->IsActive || a->UseAI);
  EXPECT_EQ(a->body->constraints(), engine::kFreezeAll);
  a->lastHit = 10.0f;
  // The two counters show where the frost check sits in the update: lastHit falls by one per
  // frame, from 10 to 7, so it is handled before the check, while simulatedSteps stands still
  // because it comes after.
  const int steps = a->simulatedSteps;
  scene.Frames(3);
  EXPECT_EQ(a->simulatedSteps, steps) << "nothing runs past the frost check";
  EXPECT_EQ(a->lastHit, 7.0f);

  // An animal without health must not stay frozen, or its death would never be handled; the update
  // thaws it first and then goes on into the death code.
  a->Health = 0.0f;
  scene.Frames(1);
  EXPECT_FALSE(a->isFrozen);
  EXPECT_TRUE(a->UseAI);
  // After thawing only the tilt axes stay locked, so the body can move and turn about its upright
  // axis again.
  EXPECT_EQ(a->body->constraints(), engine::kFreezeRotationX | engine::kFreezeRotationZ);
  EXPECT_FALSE(a->IsFirstDead) << "its death was handled in the thawing step";
  EXPECT_EQ(a->behavior, "Dead");

  // Thawing never hands the player's animal to the AI.
  TestCreature* p = scene.Spawn({0, 0, 12}, [](TestCreature& t) { t.IsPlayer = true; });
  // Freezing and thawing are called back to back without a frame, so UseAI shows what Frozen
  // itself restores.
  p->Frozen(true);
  p->Frozen(false);
  EXPECT_FALSE(p->UseAI);
}

TEST(CreatureHealthDisplay, AnAIBarMovesOnlyForFullHealthOrChangesAboveOne) {
  CreatureScene scene;
  TestCreature* a = scene.Spawn({0, 0, 10}, [](TestCreature& t) { t.UseAI = true; });
  engine::Node* barNode = scene.world.create_node("Bar");
  auto* bar = barNode->add_component<BloodBarFollow>();
  bar->BloodImage = barNode->add_component<engine::UiImage>();
  auto* follow = a->node().add_component<GetFollowBlood>();
  scene.Frames(1);
  follow->BloodFollow = bar;
  a->FollowBlood = follow;

  struct Case {
    float health;
    bool moves;
  };
  // The rows build on each other. 99.5 and 99 are at most 1 away from the 100 at the start and
  // leave the bar alone; 98.5 is only 0.5 below the row before it and still moves it, so small
  // changes that were passed over add up.
  for (Case c : {Case{99.5f, false}, Case{99.0f, false}, Case{98.5f, true}, Case{100.0f, true}, Case{-3.0f, true}}) {
    SCOPED_TRACE(c.health);
    // A marker that none of the moving rows would produce, as they give 0.985, 1 and 0; finding it
    // afterwards proves that the bar was not written.
    bar->BloodImage->set_fill_amount(0.25f);
    a->Health = c.health;
    a->SetBlood();
    const float expected = c.moves ? engine::max(0.0f, c.health) / 100.0f : 0.25f;
    EXPECT_FLOAT_EQ(bar->BloodImage->fill_amount(), expected);
    // SetBlood also corrects the animal itself: after the row with -3 both the bar and Health are
    // at 0.
    EXPECT_GE(a->Health, 0.0f);
  }
}

}  // namespace
