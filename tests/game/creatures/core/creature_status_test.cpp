// Joining the scene, activity (visibility, distance, pause), frame slots, sizes and auto-hide.

#include <gtest/gtest.h>

#include "engine/animation/controller.hpp"
#include "engine/core/log.hpp"
#include "engine/kits/pool.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"

namespace {

using engine::CullingMode;
using engine::Vec3;
using zevo_test::CreatureScene;
using zevo_test::TestCreature;

void MakeAI(TestCreature& c) { c.UseAI = true; }

TEST(CreatureLifecycle, EnablingJoinsTheSceneOnceInOrderAndLeavesWhenDestroyed) {
  CreatureScene scene;
  TestCreature* a = scene.Spawn({0, 0, 10}, MakeAI, 1.0f, "Carn");
  TestCreature* b = scene.Spawn({0, 0, 20}, MakeAI, 1.0f, "Bary");
  TestCreature* c = scene.Spawn({0, 0, 30}, MakeAI, 1.0f, "Cera");

  EXPECT_EQ(a->main.get(), scene.manager);
  EXPECT_EQ(a->_mainCamera.get(), scene.camera);
  EXPECT_EQ(a->specie, "Carn");
  EXPECT_EQ(b->specie, "Bary");
  EXPECT_FALSE(a->IsDead);
  for (TestCreature* t : {a, b, c}) {
    // The loop counter starts somewhere from 0 to 99, and the test accepts any value in that
    // range.
    EXPECT_GE(t->loop, 0);
    EXPECT_LE(t->loop, 99);
  }

  // A pool-style re-enabling neither duplicates the animal nor moves it to the end.
  a->IsDead = true;
  // Switching the object off and on runs the enabling step again. It clears IsDead, so a reused
  // animal comes back alive, and finds the animal already listed.
  a->node().set_active(false);
  a->node().set_active(true);
  EXPECT_FALSE(a->IsDead);
  ASSERT_EQ(scene.manager->creaturesList.size(), 3u);
  EXPECT_EQ(scene.manager->creaturesList[0], &a->node());
  EXPECT_EQ(scene.manager->creaturesList[1], &b->node());
  EXPECT_EQ(scene.manager->creaturesList[2], &c->node());

  // Puts b in both lists, so its destruction has to clean up both.
  scene.manager->AddDead(&b->node());
  scene.world.destroy(&b->node());
  scene.Frames(1);
  ASSERT_EQ(scene.manager->creaturesList.size(), 2u);
  EXPECT_EQ(scene.manager->creaturesList[0], &a->node());
  EXPECT_EQ(scene.manager->creaturesList[1], &c->node());
  EXPECT_TRUE(scene.manager->deadList.empty());
}

TEST(CreatureLifecycle, TheStartStepTakesTheSharedEffectPool) {
  CreatureScene scene;
  engine::Node* pools = scene.world.create_node("Pools");
  // The pool stays inactive until it has its name, so enabling it already sees the name the animal
  // will look for.
  pools->set_active(false);
  auto* pool = pools->add_component<engine::Pool>();
  pool->pool_name_ = "EffectPool";
  pools->set_active(true);
  TestCreature* c = scene.Spawn({0, 0, 10}, MakeAI);
  // Enabling does not look for the pool; the first step does, so pools may be created after the
  // animals.
  EXPECT_FALSE(c->EffectPool);
  scene.Frames(1);
  EXPECT_EQ(c->EffectPool.get(), pool);
}

TEST(CreatureLifecycle, WithoutSceneSettingsTheAnimalLogsOnceAndStaysInactive) {
  for (bool withCamera : {false, true}) {
    SCOPED_TRACE(withCamera ? "camera without Manager" : "no camera");
    engine::LogCapture log;
    CreatureScene scene(withCamera, false);
    // A player counts as seen, so the missing settings are the only thing left that can keep this
    // animal inactive.
    TestCreature* c = scene.Spawn({0, 0, 10}, [](TestCreature& t) { t.IsPlayer = true; });
    scene.Frames(5);
    EXPECT_FALSE(c->IsActive);
    EXPECT_EQ(c->simulatedSteps, 0);
    EXPECT_EQ(c->anm->culling_mode(), CullingMode::CullCompletely);
    // Five frames and one error: the failed search must not log again on every step.
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1u);
  }
}

TEST(CreatureLifecycle, AnAnimalBuiltBeforeTheCameraJoinsAtItsFirstStep) {
  engine::LogCapture log;
  CreatureScene scene(false);
  TestCreature* c = scene.Spawn({0, 0, 10}, [](TestCreature& t) { t.IsPlayer = true; });
  // Joining failed at enabling because there was no camera. The first step tries again, and no
  // error is logged since that try succeeds.
  EXPECT_FALSE(c->main);
  scene.MakeCamera();
  scene.Frames(1);
  EXPECT_EQ(c->main.get(), scene.manager);
  EXPECT_TRUE(c->IsActive);
  EXPECT_EQ(scene.manager->creaturesList.size(), 1u);
  EXPECT_EQ(log.count(engine::LogLevel::Error), 0u);
}

TEST(CreatureActivity, UnseenAnimalsStayActiveWithin100AndWakeOnlyWhenSeen) {
  CreatureScene scene;
  TestCreature* c = scene.Spawn({0, 0, 90}, MakeAI);
  scene.Frames(3);
  ASSERT_TRUE(c->IsVisible);
  ASSERT_TRUE(c->IsActive);
  EXPECT_EQ(c->anm->culling_mode(), CullingMode::AlwaysAnimate);

  CreatureScene::Place(*c, 90, false);
  scene.Frames(3);
  EXPECT_FALSE(c->IsVisible);
  EXPECT_TRUE(c->IsActive) << "unseen at 90: still simulated";
  // Each frame adds one simulated step while the animal is active, so two frames must add exactly
  // two.
  const int before = c->simulatedSteps;
  scene.Frames(2);
  EXPECT_EQ(c->simulatedSteps, before + 2);

  CreatureScene::Place(*c, 110, false);
  scene.Frames(1);
  EXPECT_FALSE(c->IsActive) << "unseen at 110: off on the next step";
  EXPECT_EQ(c->anm->culling_mode(), CullingMode::CullCompletely);
  // Going inactive takes two steps: the first switches the animal and its animator off, the next
  // puts the body to sleep.
  scene.Frames(1);
  EXPECT_TRUE(c->body->is_sleeping());

  CreatureScene::Place(*c, 50, false);
  // 50 is well within the 100 that keeps an active animal running, but that distance does not wake
  // one that is already off.
  scene.Frames(3);
  EXPECT_FALSE(c->IsActive) << "coming closer does not wake an inactive animal";

  CreatureScene::Place(*c, 500, true);
  scene.Frames(2);
  EXPECT_TRUE(c->IsActive) << "being seen does, at any distance";
  EXPECT_EQ(c->anm->culling_mode(), CullingMode::AlwaysAnimate);
}

TEST(CreatureActivity, AlwaysVisibleAndPlayerAnimalsCountAsSeen) {
  CreatureScene scene;
  TestCreature* player = scene.Spawn({0, 0, -500}, [](TestCreature& t) { t.IsPlayer = true; });
  TestCreature* marker = scene.Spawn({0, 0, -500}, [](TestCreature& t) { t.IsAlwaysVisible = true; });
  // The control case: same place behind the camera, but neither player nor always visible, so it
  // stays unseen and inactive.
  TestCreature* ai = scene.Spawn({0, 0, -500}, MakeAI);
  scene.Frames(2);
  EXPECT_TRUE(player->IsVisible && player->IsActive);
  EXPECT_TRUE(marker->IsVisible && marker->IsActive);
  EXPECT_FALSE(ai->IsVisible || ai->IsActive);
}

TEST(CreatureActivity, PauseStopsEveryAnimalUnlessTheSceneIsRealtime) {
  CreatureScene scene;
  TestCreature* player = scene.Spawn({0, 0, 10}, [](TestCreature& t) { t.IsPlayer = true; });
  TestCreature* seen = scene.Spawn({0, 0, 20}, MakeAI);
  TestCreature* near = scene.Spawn({0, 0, 30}, MakeAI);
  scene.Frames(3);
  // Behind the camera at 20, this animal is active only because it already was, which is the state
  // a pause must not bring back.
  CreatureScene::Place(*near, 20, false);
  scene.Frames(3);
  ASSERT_TRUE(player->IsActive && seen->IsActive && near->IsActive);

  scene.manager->IsPause = true;
  scene.Frames(1);
  for (TestCreature* c : {player, seen, near}) {
    EXPECT_FALSE(c->IsActive);
    // The pause clears visibility too, even for the player, so being seen has to be established
    // again afterwards.
    EXPECT_FALSE(c->IsVisible);
    EXPECT_EQ(c->anm->culling_mode(), CullingMode::CullCompletely);
  }
  const int playerSteps = player->simulatedSteps;
  scene.Frames(3);
  EXPECT_EQ(player->simulatedSteps, playerSteps);

  // Unpausing: what is seen comes back, the unseen one waits to be seen.
  scene.manager->IsPause = false;
  scene.Frames(2);
  EXPECT_TRUE(player->IsActive);
  EXPECT_TRUE(seen->IsActive);
  // It is within 100, but the pause ended its active state and nothing has seen it since.
  EXPECT_FALSE(near->IsActive);

  // Real time: paused or not, seen or not, near or far, everything runs.
  scene.manager->IsPause = true;
  scene.manager->RealtimeGame = true;
  // Far beyond every distance limit and out of view, so only the realtime setting can keep it
  // running.
  CreatureScene::Place(*near, 5000, false);
  scene.Frames(1);
  for (TestCreature* c : {player, seen, near}) {
    EXPECT_TRUE(c->IsActive);
    EXPECT_EQ(c->anm->culling_mode(), CullingMode::AlwaysAnimate);
  }
}

TEST(CreatureActivity, AutoHiddenSpawnLeavesOnlyAfter20sFarAndUnseen) {
  CreatureScene scene;
  TestCreature* c = scene.Spawn({0, 0, -250}, [](TestCreature& t) {
    t.UseAI = true;
    t.IsAutoHide = true;
    t.AutoHideTime = 0.0f;
  });
  engine::Node* marker = scene.world.create_node("HUD Element Pivot", &c->node());
  ASSERT_TRUE(marker->active_self());

  // 50 frames of 0.02 s make 1 s.
  scene.Frames(50);  // 1 s
  EXPECT_TRUE(marker->active_self()) << "too soon after the spawn";

  // Spawned 19 s after the start: 20 s from then is 39 s.
  c->AutoHideTime = 19.0f;
  // The clock reaches 31 s, only 12 s after the recorded spawn at 19 s, so the animal must stay
  // although it is far and unseen.
  scene.Frames(50 * 30);  // 31 s
  EXPECT_TRUE(marker->active_self());
  CreatureScene::Place(*c, 150, false);
  // Now 41 - 19 = 22 s have passed, so distance alone holds the removal back.
  scene.Frames(50 * 10);  // 41 s, but within 200 of the camera
  EXPECT_TRUE(marker->active_self());
  CreatureScene::Place(*c, 250, false);
  // The marker may be destroyed in the next frame. A handle can tell that, while the raw pointer
  // would dangle.
  engine::Handle<engine::Node> kept(marker);
  scene.Frames(1);
  // Removal hides the map marker; an animal not taken from a pool is destroyed with it.
  EXPECT_TRUE(!kept || !kept->active_self()) << "far, unseen, inactive and 20 s after its spawn";
}

// ---------------------------------------------------------------- frame slots

constexpr const char* kController = R"({
  "parameters": [{"name": "Move", "type": "int", "default": 0}],
  "default_state": "Carn|Idle",
  "states": [
    {"name": "Carn|Idle", "length": 1.0,
     "transitions": [{"to": "Carn|Walk", "duration": 1.0,
                      "conditions": [{"parameter": "Move", "mode": "equals", "value": 1}]}]},
    {"name": "Carn|Walk", "length": 1.0}
  ]})";

struct FrameSlotScene {
  CreatureScene scene;
  TestCreature* c;
  FrameSlotScene() {
    c = scene.Spawn({0, 0, 10}, [](TestCreature& t) { t.IsPlayer = true; });
    // The graph starts in Idle and moves to Walk over 1 s once Move is 1, which lets tests set
    // playback times exactly.
    c->anm->set_controller(engine::AnimationGraph::parse(std::string_view(kController), "test"));
  }
};

TEST(CreatureFrameSlots, NormalisedTimeGivesTheSlotWithHalvesToEven) {
  struct Case {
    float time;
    float slot;
  };
  // The slot is the fraction of the time times 15, rounded. 2.3 gives about 4.5 and slot 4, 2.5
  // gives 7.5 and slot 8, 0.98 gives 14.7 and slot 15, 3.2 gives slot 3. Whole loops drop out.
  for (const Case& k : {Case{2.3f, 4}, Case{2.5f, 8}, Case{0.0f, 0}, Case{0.98f, 15}, Case{3.2f, 3}}) {
    SCOPED_TRACE(k.time);
    // A fresh scene for each case, because a slot left at 15 would make the next update reset
    // instead of reading the time.
    FrameSlotScene s;
    ASSERT_TRUE(s.c->anm->play("Carn|Idle", k.time));
    // Called directly instead of stepping the world, so the animator's time stays exactly where
    // play put it.
    s.c->StatusUpdate();
    EXPECT_TRUE(s.c->OnAnm.is_name(engine::Name("Carn|Idle")));
    EXPECT_EQ(s.c->currframe, k.slot);
  }
}

TEST(CreatureFrameSlots, LastSlotAndTransitionMiddleRearmTheSounds) {
  FrameSlotScene s;
  s.c->anm->play("Carn|Idle", 0.98f);
  s.c->StatusUpdate();
  ASSERT_EQ(s.c->currframe, 15.0f);
  // Marks slot 15 as already handled, so the next update shows the reset of both values.
  s.c->lastframe = 15.0f;
  s.c->StatusUpdate();
  EXPECT_EQ(s.c->currframe, 0.0f) << "slot 15 resets before a new slot is read";
  EXPECT_EQ(s.c->lastframe, -1.0f);
  s.c->StatusUpdate();
  EXPECT_EQ(s.c->currframe, 15.0f) << "then the state's time counts again";

  // A running transition: the next state is the one reported; past its middle the slots re-arm.
  s.c->currframe = 0.0f;
  s.c->anm->play("Carn|Idle", 0.2f);
  s.c->anm->set_int("Move", 1);
  // The short update starts the transition and the next one takes it to roughly 0.3 of its 1 s
  // length, still before the middle.
  s.c->anm->update(0.01f);
  s.c->anm->update(0.3f);
  ASSERT_TRUE(s.c->anm->in_transition());
  s.c->lastframe = 4.0f;
  s.c->StatusUpdate();
  EXPECT_TRUE(s.c->OnAnm.is_name(engine::Name("Carn|Walk")));
  // Before the middle the slots keep running, so the sounds are not re-armed yet.
  EXPECT_NE(s.c->lastframe, -1.0f);
  // Brings the transition to about 0.6, past the 0.5 at which the slots reset.
  s.c->anm->update(0.3f);
  ASSERT_GT(s.c->anm->transition_time(), 0.5f);
  s.c->StatusUpdate();
  EXPECT_EQ(s.c->currframe, 0.0f);
  EXPECT_EQ(s.c->lastframe, -1.0f);
}

TEST(CreatureFrameSlots, ActiveStepsFollowThePlaybackSpeedAndTheHealthSeen) {
  FrameSlotScene s;
  s.c->AnimSpeed = 0.5f;
  s.c->Health = 80.0f;
  s.c->StatusUpdate();
  EXPECT_EQ(s.c->anm->speed(), 0.5f);
  EXPECT_EQ(s.c->beforeHealth, 80.0f);

  // Inactive steps do not take the new health: the change shows once the animal runs again.
  s.scene.manager->IsPause = true;
  s.c->Health = 60.0f;
  s.c->StatusUpdate();
  EXPECT_FALSE(s.c->IsActive);
  // Keeping the old 80 preserves the drop of 20, so the damage can still be noticed after the
  // pause.
  EXPECT_EQ(s.c->beforeHealth, 80.0f);
  s.scene.manager->IsPause = false;
  s.c->StatusUpdate();
  EXPECT_EQ(s.c->beforeHealth, 60.0f);
  s.c->AnimSpeed = 0.0f;
  s.scene.Frames(1);
  EXPECT_TRUE(s.c->IsActive);
  // No world frame ran before this one, so the counter shows this step alone: the animal is
  // active, yet its simulation is skipped.
  EXPECT_EQ(s.c->simulatedSteps, 0) << "a stopped animal's step ends after the status update";
  EXPECT_TRUE(s.c->body->is_sleeping());
}

// ---------------------------------------------------------------- size

TEST(CreatureSize, ScaleSetsMassReachAndHearing) {
  struct Case {
    float size, voice, steps;
  };
  // Voice range is 50 + 250 × size and step range 50 + 100 × size, both capped at size 1. Size 0.5
  // gives 175 and 100, and size 2 stays at 300 and 150. Mass has no cap: 3 × 2 = 6.
  for (const Case& k : {Case{0.5f, 175.0f, 100.0f}, Case{1.0f, 300.0f, 150.0f}, Case{2.0f, 300.0f, 150.0f},
                        Case{0.25f, 112.5f, 75.0f}}) {
    SCOPED_TRACE(k.size);
    CreatureScene scene;
    TestCreature* c = scene.Spawn({0, 0, 10}, [](TestCreature& t) { t.BaseMass = 3.0f; });
    c->SetScale(k.size);
    EXPECT_EQ(c->size, k.size);
    EXPECT_FLOAT_EQ(c->body->mass(), 3.0f * k.size);
    EXPECT_FLOAT_EQ(c->source[0]->max_distance(), k.voice);
    EXPECT_FLOAT_EQ(c->source[1]->max_distance(), k.steps);
  }
}

TEST(CreatureSize, EnablingAndResetSizeTakeTheObjectsScale) {
  CreatureScene scene;
  TestCreature* c = scene.Spawn({0, 0, 10}, [](TestCreature& t) { t.BaseMass = 4.0f; }, 0.5f);
  // The size comes from the scale set on the object before it was enabled, so mass is 4 × 0.5 = 2
  // and the withers size 2 × 0.5 = 1.
  EXPECT_FLOAT_EQ(c->size, 0.5f);
  EXPECT_FLOAT_EQ(c->body->mass(), 2.0f);
  EXPECT_FLOAT_EQ(c->withersSize, zevo_test::kHipHeight * 0.5f);
  EXPECT_NEAR(c->boxscale.x, 0.25f, 1e-5f);  // the renderer's half box, scaled with the animal
  EXPECT_FLOAT_EQ(c->source[0]->max_distance(), 175.0f);

  c->transform().set_local_scale(Vec3::one() * 2.0f);
  // Reads the object's scale instead of being given a size like SetScale, then derives everything
  // again: mass 4 × 2 = 8, withers 2 × 2 = 4, half box 0.5 × 2 = 1.
  c->ResetSize();
  EXPECT_FLOAT_EQ(c->size, 2.0f);
  EXPECT_FLOAT_EQ(c->body->mass(), 8.0f);
  EXPECT_FLOAT_EQ(c->withersSize, zevo_test::kHipHeight * 2.0f);
  EXPECT_NEAR(c->boxscale.y, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(c->source[1]->max_distance(), 150.0f);
}

TEST(CreatureSize, MissingPartsAreSkipped) {
  CreatureScene scene;
  // The parts are removed before enabling, so the enabling step has to cope without them as well,
  // not just SetScale.
  TestCreature* c = scene.Spawn({0, 0, 10}, [](TestCreature& t) {
    t.source.resize(1);
    t.rend.clear();
    t.body.reset();
  });
  c->SetScale(0.5f);
  EXPECT_FLOAT_EQ(c->source[0]->max_distance(), 175.0f);
  // The box is measured from a renderer, so without one it stays zero.
  EXPECT_EQ(c->boxscale, Vec3());
  scene.Frames(2);
  // It stands 10 units in front of the camera, so the missing renderers are what keeps it from
  // being seen.
  EXPECT_FALSE(c->IsActive) << "without renderers an animal is never seen";
}

}  // namespace
