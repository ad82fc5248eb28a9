/*
 * Tests the player-driven Spinosaurus: how stick and mouse move it, turn it and orbit the camera,
 * and how its state chain and full life cycle behave. OlderScene wires up camera, orbit rig,
 * Player and Body around the animal, and input reaches it either through world steps or through
 * direct calls to MoveFixedUpdate and UpdateRotate. Direct calls isolate one method, while
 * stepping the world shows whether frames or physics steps trigger it. PlayerPrefsKey settings are
 * shared by the whole process, so the scene sets them on construction. The last test uses the real
 * template in a ContentWorld.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/physics/body.hpp"
#include "engine/render/camera.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/large_bipeds/spino_move_no_swim.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

using zevo_test::ChainExpect;
using zevo_test::SpeciesFixture;

namespace {

const std::vector<std::string> kSpinoClips = {"Waterflush", "Hit_jaw", "Hit_head", "Hit_tail", "Bigstep",
                                              "Largesplash", "Largestep", "Idlecarn", "Bite", "Swallow",
                                              "Sniff1", "Spino1", "Spino2", "Spino3", "Spino4"};

// The player's walking Spinosaurus with the main camera (turned 90 degrees, so the camera's heading
// and the body's forward differ), an orbit rig (radii 3, 6, 9) and the scene's Player (speed 20).
struct OlderScene : SpeciesFixture<SpinoMove_NoSwim> {
  engine::Body* body = nullptr;
  engine::Node* camNode = nullptr;
  engine::OrbitCamera* orbit = nullptr;
  engine::InputSystem& input;

  OlderScene()
      : SpeciesFixture("Spino", zevo_test::two_set_states(), kSpinoClips), input(engine::InputSystem::of(world)) {
    PlayerPrefsKey::MoveControlType = 0;
    PlayerPrefsKey::sensitivity = 50;
    camNode = world.create_node("Main Camera");
    camNode->set_tag(engine::Camera::kMainCameraTag);
    camNode->add_component<engine::Camera>();
    camNode->add_component<Manager>();
    camNode->transform().set_rotation(engine::Quat::euler(0.0f, 90.0f, 0.0f));
    orbit = world.create_node("Orbit")->add_component<engine::OrbitCamera>();
    orbit->orbits = {{4.0f, 3.0f, {}}, {2.0f, 6.0f, {}}, {0.5f, 9.0f, {}}};
    root->add_component<Player>();
    body = root->add_component<engine::Body>();
    // With gravity off, a vertical speed set by a test changes only if the animal's own code
    // changes it.
    body->set_use_gravity(false);
    animal->body = body;
    animal->IsPlayer = true;
    // A frame of zero length lets the components start without advancing physics, so tests begin
    // with a started but unmoved animal.
    world.step_frame(0.0);  // start steps
  }
  void Stick(float x, float y) { input.controller().set_stick({x, y}); }
  float Yaw() const { return root->transform().euler_angles().y; }
};

}  // namespace

// Resting states override even a full forward stick: horizontal speed drops to zero while the
// vertical -2 is kept, so a resting animal can still fall.
TEST(SpinoMoveNoSwim, RestStatesAndTheSidewaysStickHoldIt) {
  for (const char* rest : {"ToSleep2", "ToSleep1", "Sleep", "ToIdle2A", "EatA", "EatB", "EatC", "Idle1B", "Idle2C"}) {
    SCOPED_TRACE(rest);
    // A new scene per state, so neither a velocity nor a stored MoveVec carries over from the
    // previous one.
    OlderScene s;
    s.body->set_velocity({3.0f, -2.0f, 4.0f});
    s.Stick(0.0f, 1.0f);
    s.animal->MoveFixedUpdate(s.state(rest, 0.3f));
    EXPECT_EQ(s.body->velocity(), (engine::Vec3{0.0f, -2.0f, 0.0f}));
    EXPECT_EQ(s.animal->MoveVec, (engine::Vec3{0.0f, -2.0f, 0.0f}));
  }
  // Only X off centre: no new vector, and the stored one is not pushed again.
  OlderScene s;
  s.body->set_velocity({1.0f, -2.0f, 1.0f});
  // The centred stick comes first to store a known MoveVec: (1, -2, 1) becomes (0, -2, 0). The
  // sideways call afterwards must leave exactly that value.
  s.Stick(0.0f, 0.0f);
  s.animal->MoveFixedUpdate(s.state("Walk", 0.3f));
  s.Stick(0.8f, 0.0f);
  s.animal->MoveFixedUpdate(s.state("Walk", 0.3f));
  EXPECT_EQ(s.animal->MoveVec, (engine::Vec3{0.0f, -2.0f, 0.0f}));
}

// Pins turning to the physics step, with gains that ignore sensitivity, xAxisSpeed and the control
// type. All three are set to values that would shift the results if they were read.
TEST(SpinoMoveNoSwim, TurnsInThePhysicsStepTowardTheCameraAtFixedGains) {
  OlderScene s;
  ASSERT_TRUE(s.animal->IsControlled());
  // No sensitivity handler and no gains from it.
  PlayerPrefsKey::SetSensitivity(100);
  PlayerPrefsKey::SetSensitivity(50);
  s.animal->xAxisSpeed = 10.0f;
  PlayerPrefsKey::MoveControlType = 1;  // camera-relative control does not exist here
  s.Stick(1.0f, 0.0f);
  const float x0 = s.orbit->x_axis();
  // Zero-length frames run updates but no physics step, so any turning here would come from
  // per-frame code.
  for (int i = 0; i < 5; ++i) s.world.step_frame(0.0);  // frames alone turn nothing
  EXPECT_NEAR(s.Yaw(), 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(s.orbit->x_axis(), x0);
  // One physics step: the camera swings by 2 x 1 = 2, not by an amount scaled with the xAxisSpeed
  // of 10.
  s.world.step_frame(0.02);
  EXPECT_NEAR(s.orbit->x_axis(), x0 + 2.0f, 1e-3f) << "stick X swings the camera by 2 x X";
  EXPECT_FALSE(s.animal->CanXValue);
  EXPECT_GT(s.Yaw(), 1.0f);
  // The target is the camera's yaw (90), never the stick's heading added to it.
  s.orbit->set_x_axis(0.0f);
  // Enough calls for the eased turn to settle on its target. A stick held fully right has a
  // heading of 90, so adding it to the camera's 90 would end at 180 instead. The orbit gains 2 per
  // call, which makes 120 after 60 calls.
  for (int i = 0; i < 60; ++i) s.animal->UpdateRotate();
  EXPECT_NEAR(s.Yaw(), 90.0f, 0.5f);
  EXPECT_NEAR(s.animal->targetEuler.y, 90.0f, 1e-3f);
  EXPECT_NEAR(s.orbit->x_axis(), 120.0f, 1e-2f);
  // Centred: the stick no longer turns it, and a drag may orbit again.
  s.Stick(0.0f, 0.0f);
  s.animal->UpdateRotate();
  EXPECT_TRUE(s.animal->CanXValue);
  // The setting outlives this scene, so it is put back for tests that run later in the same
  // process.
  PlayerPrefsKey::MoveControlType = 0;
}

// Drags are measured from the mouse position stored in the previous step, so each step adds only
// its own movement.
TEST(SpinoMoveNoSwim, MouseDragOrbitsAndBlendsButNeverZooms) {
  OlderScene s;
  s.input.push(engine::InputEvent::mouse_presence(true));
  s.animal->xAxisSpeed2 = 5.0f;  // not read by the older form
  s.orbit->set_y_axis(0.5f);
  const float x0 = s.orbit->x_axis();
  s.input.push(engine::InputEvent::mouse_move({500.0f, 300.0f}));
  s.input.push(engine::InputEvent::mouse_down(0, {500.0f, 300.0f}));
  // The press only records the starting point; without this step the next move would have no
  // position to be measured from.
  s.world.step_frame(0.02);
  EXPECT_EQ(s.animal->mousePos, (engine::Vec3{500.0f, 300.0f, 0.0f}));
  s.input.push(engine::InputEvent::mouse_move({540.0f, 250.0f}));
  s.world.step_frame(0.02);
  // Horizontal movement is stored already scaled, 40 x 0.3 = 12, and is what the orbit's x axis
  // gains. The vertical value below is stored raw, and 0.002 is applied to it only for the blend,
  // so dragging down by 50 raises the blend from 0.5 to 0.6.
  EXPECT_NEAR(s.animal->_move_value, 40.0f * 0.3f, 1e-4f);
  EXPECT_FLOAT_EQ(s.animal->_move_value2, -50.0f);
  EXPECT_NEAR(s.orbit->x_axis(), x0 + 12.0f, 1e-3f);
  EXPECT_NEAR(s.orbit->y_axis(), 0.5f + 50.0f * 0.002f, 1e-4f);
  // At the bottom rig an upward drag only holds the blend there; the radius never changes.
  s.orbit->set_y_axis(0.0f);
  // Up by 1000 pixels, which would lower the blend by 2; it is held at 0. The drag back down asks
  // for +2 and stops at 1. Measured from the original press at 300, that second move would be only
  // -50 and give 0.1.
  s.input.push(engine::InputEvent::mouse_move({540.0f, 1250.0f}));
  s.world.step_frame(0.02);
  EXPECT_FLOAT_EQ(s.orbit->y_axis(), 0.0f);
  s.input.push(engine::InputEvent::mouse_move({540.0f, 250.0f}));
  s.world.step_frame(0.02);
  EXPECT_FLOAT_EQ(s.orbit->y_axis(), 1.0f);
  // The rig radii are still 3, 6 and 9, so no part of the drag was used as zoom.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(s.orbit->radius(i), 3.0f * static_cast<float>(i + 1));
}

// Checks the chain's flags and clips first, then that running the chain leaves the body's velocity
// alone, since movement of the player's animal comes from MoveFixedUpdate.
TEST(SpinoMoveNoSwim, ChainRowsWithoutPushesAndTheSpeciesRow) {
  SpeciesFixture<SpinoMove_NoSwim> f("Spino", zevo_test::two_set_states(), kSpinoClips);
  zevo_test::check_chain(f, {
                                {"Die1", 0.1f, 12, true, false, false, {"Largestep"}},
                                {"StepAtk2", 0.5f, 5, false, true, false, {"Bite"}},
                                {"WalkGrowl", 0.2f, 1, false, false, false, {"Spino1|Spino2"}},
                                {"Step1-", 0.5f, 12, false, false, false, {"Bigstep"}},
                                {"IdleAtk2", 0.1f, 1, false, true, false, {"Spino3|Spino4"}},
                                {"EatA", 0.3f, 4, true, false, true, {"Swallow"}},
                                {"Sleep", 0.3f, 2, true, false, true, {"Idlecarn"}},
                                {"Idle1C", 0.3f, 7, false, false, false, {"Sniff1"}},
                                {"Die2-", 0.3f, 3, false, false, true, {"Spino1|Spino2"}},
                            });
  // The harness pushes the player's animal; its chain never does.
  auto* b = f.root->add_component<engine::Body>();
  // Without gravity and with no world step, the velocity stays exactly zero unless the chain
  // writes to it, so an exact comparison works.
  b->set_use_gravity(false);
  f.animal->body = b;
  for (const char* st : {"Run", "Walk", "Step1-", "Strafe1-"}) {
    f.animal->RunStateChain(f.state(st, 0.5f));
    EXPECT_EQ(b->velocity(), engine::Vec3()) << st;
  }
  const species::SpeciesRows& r = SpinoMoveNoSwimRows();
  EXPECT_EQ(r.prefix, "Spino|");
  EXPECT_FLOAT_EQ(r.head.maxX, 65.0f);
  EXPECT_TRUE(r.prevent_tunneling);
  // Voice and pain lists have to equal those of Spino_NoSwim, so changing them for one of the two
  // animals alone fails here.
  EXPECT_EQ(r.sounds, SpinoNoSwimRows().sounds);
  EXPECT_EQ(r.pain, SpinoNoSwimRows().pain);
}

TEST(SpinoMoveNoSwimContent, PlayerTemplateStandsWalksRunsAndLivesItsCycle) {
  zevo_test::ContentWorld w;
  SpinoMove_NoSwim* p = w.Spawn<SpinoMove_NoSwim>("Dinos/SpinoMove_NoSwim", {0.0f, 0.0f, 0.0f}, true);
  ASSERT_NE(p, nullptr);
  // Gives the animal time to settle on the ground, so the landing is not counted as movement in
  // the standing check.
  w.Seconds(0.5);
  const engine::Vec3 p0 = p->transform().position();
  w.Seconds(1.0);
  EXPECT_LT((p->transform().position() - p0).length(), 0.5f) << "stands";
  // A light stick walks it (half push), a full one runs it (full push).
  auto ahead = [&](float y) {
    // Start and heading are taken before the stick moves. Projecting the path onto that heading
    // counts only forward progress, so sideways drift or a later turn adds nothing.
    const engine::Vec3 start = p->transform().position();
    const engine::Vec3 f = p->transform().forward();
    w.input.controller().set_stick({0.0f, y});
    w.Seconds(1.5);
    w.input.controller().set_stick({0.0f, 0.0f});
    const float d = engine::dot(p->transform().position() - start, f);
    // Runs after the distance is taken, so coasting is left out of it while the animal still has a
    // second to slow down before the next measurement.
    w.Seconds(1.0);
    return d;
  };
  // Has to be measured before the full stick, as its result is the bar the run must beat over the
  // same 1.5 seconds.
  const float walk = ahead(0.3f);
  EXPECT_GT(walk, 0.5f) << "walks";
  EXPECT_GT(ahead(1.0f), walk) << "runs faster than it walks";
  zevo_test::check_player_life(w, p, "Spino", zevo_test::two_set_states(),
                               {"Idle2A", "WalkGrowl", "RunGrowl", "IdleAtk2", "EatB", "Sleep", "Die1", "Die1-"});
}
