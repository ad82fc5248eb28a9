#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/physics/body.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/camera.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
#include "tests/game/creatures/large_bipeds/carn_fixture.hpp"

namespace {

// A player Carnotaurus with the main camera, the orbit rig (radii 3, 6, 9) and the scene's Player
// (speed 20). The animal's node is woken by Start(), so tests may leave things out first.
struct HarnessScene : zevo_test::BasicCarnFixture<CarnMove> {
  engine::Body* body = nullptr;
  engine::Node* camNode = nullptr;
  engine::OrbitCamera* orbit = nullptr;
  engine::InputSystem& input = engine::InputSystem::of(world);

  explicit HarnessScene(bool withCamera = true, bool withOrbit = true) : BasicCarnFixture("", 2, false) {
    PlayerPrefsKey::MoveControlType = 0;
    PlayerPrefsKey::sensitivity = 50;
    if (withCamera) {
      camNode = world.create_node("Main Camera");
      camNode->set_tag(engine::Camera::kMainCameraTag);
      camNode->add_component<engine::Camera>();
      camNode->add_component<Manager>();
    }
    if (withOrbit) {
      engine::Node* o = world.create_node("Orbit");
      orbit = o->add_component<engine::OrbitCamera>();
      orbit->orbits = {{4.0f, 3.0f, {}}, {2.0f, 6.0f, {}}, {0.5f, 9.0f, {}}};
    }
    root->add_component<Player>();
    body = root->add_component<engine::Body>();
    body->set_use_gravity(false);
    carn->body = body;
    carn->IsPlayer = true;
    world.wake(root);
    world.step_frame(0.0);  // start steps
  }
  void Stick(float x, float y) { input.controller().set_stick({x, y}); }
};

}  // namespace

TEST(PlayerHarness, StopsAndTheSidewaysStickAlone) {
  HarnessScene s;
  s.body->set_velocity({3.0f, -2.0f, 4.0f});
  // A state outside the locomotion rows stops horizontal motion at once; falling goes on.
  s.Stick(0.0f, 1.0f);
  s.carn->MoveFixedUpdate(s.state("EatA", 0.2f));
  EXPECT_EQ(s.body->velocity(), (engine::Vec3{0.0f, -2.0f, 0.0f}));
  EXPECT_EQ(s.carn->MoveVec, (engine::Vec3{0.0f, -2.0f, 0.0f}));

  // Body-relative with only X off centre: no new vector and no push (the stored one is stale).
  s.body->set_velocity({1.0f, -2.0f, 1.0f});
  s.Stick(0.8f, 0.0f);
  s.carn->MoveFixedUpdate(s.state("Walk", 0.2f));
  EXPECT_EQ(s.carn->MoveVec, (engine::Vec3{0.0f, -2.0f, 0.0f}));
  s.world.step_frame(0.02);
  EXPECT_NEAR(s.body->velocity().y, -2.0f, 0.2f) << "the stale vertical value was applied as a push";
}

TEST(PlayerHarness, SensitivityAndZoomFromTheStoredValues) {
  HarnessScene s;
  EXPECT_FLOAT_EQ(s.carn->xAxisSpeed, 2.0f);
  EXPECT_FLOAT_EQ(s.carn->xAxisSpeed2, 0.3f);
  EXPECT_FLOAT_EQ(s.carn->yAxisSpeed, 0.002f);
  EXPECT_FLOAT_EQ(s.carn->maxZoomDistance, 9.0f);
  PlayerPrefsKey::SetSensitivity(100);
  EXPECT_FLOAT_EQ(s.carn->xAxisSpeed, 4.0f);
  EXPECT_FLOAT_EQ(s.carn->yAxisSpeed, 0.004f);
  PlayerPrefsKey::SetSensitivity(50);
}

TEST(PlayerHarness, CameraFingersOrbitAndZoom) {
  HarnessScene s;
  s.input.push(engine::InputEvent::mouse_presence(false));  // a touch screen
  const float w = static_cast<float>(engine::app().screen_width());
  s.orbit->set_y_axis(0.5f);
  const float x0 = s.orbit->x_axis();

  // Exactly one third across is not a camera touch.
  s.input.push(engine::InputEvent::touch_down(1, {w / 3.0f, 100.0f}));
  s.world.step_frame(0.02);
  s.input.push(engine::InputEvent::touch_move(1, {w / 3.0f, 150.0f}));
  s.world.step_frame(0.02);
  EXPECT_EQ(s.carn->moveTouchFingerId, -1);
  s.input.push(engine::InputEvent::touch_up(1, {w / 3.0f, 150.0f}));
  s.world.step_frame(0.02);

  // A finger on the right: the first Moved frame only registers it, the second moves the camera.
  s.input.push(engine::InputEvent::touch_down(2, {w * 0.8f, 100.0f}));
  s.world.step_frame(0.02);
  s.input.push(engine::InputEvent::touch_move(2, {w * 0.8f + 10.0f, 110.0f}));
  s.world.step_frame(0.02);
  EXPECT_EQ(s.carn->moveTouchFingerId, 2);
  EXPECT_FLOAT_EQ(s.orbit->x_axis(), x0);
  s.input.push(engine::InputEvent::touch_move(2, {w * 0.8f + 30.0f, 160.0f}));
  s.world.step_frame(0.02);
  EXPECT_NEAR(s.carn->touchDeltaX, 20.0f * 0.3f, 1e-4f);
  EXPECT_NEAR(s.orbit->y_axis(), 0.5f - 50.0f * 0.002f, 1e-4f);  // upward drag lowers the camera first
  EXPECT_FLOAT_EQ(s.orbit->radius(2), 9.0f);

  // At the bottom rig the same drag zooms in, never below the minimum.
  s.orbit->set_y_axis(0.0f);
  s.input.push(engine::InputEvent::touch_move(2, {w * 0.8f + 30.0f, 2160.0f}));
  s.world.step_frame(0.02);
  EXPECT_FLOAT_EQ(s.orbit->radius(2), 1.0f);
  // A downward drag zooms out first, up to the maximum.
  s.input.push(engine::InputEvent::touch_move(2, {w * 0.8f + 30.0f, 1160.0f}));
  s.world.step_frame(0.02);
  EXPECT_FLOAT_EQ(s.orbit->radius(2), 9.0f);
  EXPECT_FLOAT_EQ(s.orbit->y_axis(), 0.0f);

  // Sliding into the left third ends the camera finger.
  s.input.push(engine::InputEvent::touch_move(2, {10.0f, 1160.0f}));
  s.world.step_frame(0.02);
  EXPECT_EQ(s.carn->moveTouchFingerId, -1);
}

TEST(PlayerHarness, SceneWithoutCameraRigLeavesTheAnimalUncontrolled) {
  for (bool camera : {false, true}) {
    engine::LogCapture log;
    HarnessScene s(camera, !camera);
    EXPECT_FALSE(s.carn->IsControlled());
    EXPECT_TRUE(log.contains("left uncontrolled"));
    s.Stick(0.0f, 1.0f);
    s.body->set_velocity({1.0f, 0.0f, 1.0f});
    s.carn->MoveFixedUpdate(s.state("Run", 0.2f));
    EXPECT_EQ(s.carn->MoveVec, engine::Vec3());
  }
}

TEST(PlayerHarness, MouseDragOrbitsWhereThereIsAMouse) {
  HarnessScene s;
  s.input.push(engine::InputEvent::mouse_presence(true));
  s.orbit->set_y_axis(0.5f);
  const float x0 = s.orbit->x_axis();
  s.input.push(engine::InputEvent::mouse_move({500.0f, 300.0f}));
  s.input.push(engine::InputEvent::mouse_down(0, {500.0f, 300.0f}));
  s.world.step_frame(0.02);
  EXPECT_EQ(s.carn->mousePos, (engine::Vec3{500.0f, 300.0f, 0.0f}));
  s.input.push(engine::InputEvent::mouse_move({540.0f, 250.0f}));
  s.world.step_frame(0.02);
  EXPECT_NEAR(s.orbit->x_axis(), x0 + 40.0f * 0.3f, 1e-3f);
  EXPECT_NEAR(s.orbit->y_axis(), 0.5f + 50.0f * 0.002f, 1e-4f);  // a downward drag at full zoom raises it
  // Stick X in body-relative control swings the camera; the same frame's drag does not orbit it.
  s.Stick(0.5f, 0.0f);
  const float x1 = s.orbit->x_axis();
  s.input.push(engine::InputEvent::mouse_move({600.0f, 250.0f}));
  s.world.step_frame(0.02);
  EXPECT_NEAR(s.orbit->x_axis(), x1 + 0.5f * 2.0f, 1e-3f);
  EXPECT_FALSE(s.carn->CanXValue);
}
