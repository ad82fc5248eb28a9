// The swimmers' player harness: the swim form's push axis, the swim buttons and the unstuck guard.

#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/physics/body.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/large_bipeds/allo.hpp"
#include "game/creatures/large_bipeds/indom.hpp"
#include "game/creatures/large_bipeds/spino.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "tests/game/creatures/large_bipeds/swimmer_fixture.hpp"

using engine::Quat;
using engine::Vec3;

namespace {

// The player's swimmer under the stick, its root pitched and turned so that its axes and the body's
// differ, with the heads-up display's drink button and the two swim buttons beside it (hidden).
template <class T>
struct SwimStick : zevo_test::StickScene<T> {
  // Both point at nodes the world owns. They are filled in the constructor body because the set-up
  // callback runs inside the base constructor, before these initializers; a value stored there
  // would be reset to null.
  engine::Node* up = nullptr;
  engine::Node* down = nullptr;
  SwimStick()
      : zevo_test::StickScene<T>("Spino", zevo_test::swimmer_states(), [](T& a) {
          zevo_test::add_missing_bones(a);
          a.anm = engine::Handle<engine::Animator>(a.node().template add_component<engine::Animator>());
          engine::World& w = a.world();
          engine::Node* hud = w.create_node("Canvas");
          auto* ui = hud->add_component<UIMainScene>();
          ui->WaterButton = engine::Handle<engine::Node>(w.create_node("Drink", hud));
          for (const char* n : {"Touch Button Up Swim", "Touch Button Down Swim"})
            w.create_node(n, hud)->set_active(false);
        }) {
    this->animal->anm->set_controller(zevo_test::swimmer_controller("Spino"));
    this->animal->SetUp();
    this->animal->main = engine::Handle<Manager>(this->camNode->template get_component<Manager>());
    up = this->world.find_node("Canvas")->find("Touch Button Up Swim");
    down = this->world.find_node("Canvas")->find("Touch Button Down Swim");
  }
  // One physics step of the class in `state`, the stick fully forward: the harness's push.
  Vec3 Push(const char* state) {
    // The zero-length frame lets the animator take up the state without moving time on. The root
    // is turned after it, so this is the pose on_fixed_step reads, and MoveVec is returned before
    // physics integrates anything.
    this->animal->anm->play(std::string("Spino|") + state);
    this->world.step_frame(0.0);
    this->animal->Root->transform().set_rotation(Quat::euler(-35.0f, 20.0f, 0.0f));
    this->input.controller().set_stick({0.0f, 1.0f});
    this->animal->IsInWater = true;
    this->animal->on_fixed_step();
    return this->animal->MoveVec;
  }
};

}  // namespace

TEST(SwimHarness, BodyRelativeSwimPushesAlongTheRootAxisOfTheClass) {
  {
    SwimStick<SpinoMove> s;
    ASSERT_TRUE(s.animal->IsControlled());
    const Vec3 v = s.Push("SwimFast");
    EXPECT_NEAR(engine::dot(v.normalized(), s.animal->Root->transform().forward()), 1.0f, 1e-4f);
    EXPECT_NEAR(v.length(), 20.0f * 0.3f, 1e-3f) << "full push in a fast swim (off the ground)";
  }
  // IndomMove and AlloMove are distinct types, so the shared check is a generic lambda and each
  // pass builds its own scene. Plain Swim takes the 0.3 factor twice: 20 x 0.3 x 0.3 = 1.8,
  // against 6 in the fast swim above.
  for (int indom = 0; indom < 2; ++indom) {
    auto check = [](auto& s) {
      const Vec3 v = s.Push("Swim");
      EXPECT_NEAR(engine::dot(v.normalized(), s.animal->Root->transform().forward()), 1.0f, 1e-4f);
      EXPECT_NEAR(v.length(), 20.0f * 0.3f * 0.3f, 1e-3f) << "the slow factor outside the runs";
    };
    if (indom) {
      SwimStick<IndomMove> s;
      check(s);
    } else {
      SwimStick<AlloMove> s;
      check(s);
    }
  }
}

TEST(SwimHarness, CameraRelativeSpinoClimbsWithItsRootAlloStaysLevel) {
  // MoveControlType is static, so the scenes share it. It is written again after each scene is
  // built, which keeps it at 1 for the push whatever the construction did to it.
  PlayerPrefsKey::MoveControlType = 1;
  SwimStick<SpinoMove> spino;
  PlayerPrefsKey::MoveControlType = 1;
  const Vec3 v = spino.Push("SwimFast");
  // With the root pitched by -35 degrees its forward has y = sin 35, about 0.574, so the climb is
  // about 0.574 x 6 = 3.44, well over the bound of 1 below.
  EXPECT_NEAR(v.y, spino.animal->Root->transform().forward().y * 20.0f * 0.3f, 1e-3f);
  EXPECT_GT(std::fabs(v.y), 1.0f) << "the pitched root climbs";
  EXPECT_GT(std::hypot(v.x, v.z), 1.0f);
  SwimStick<AlloMove> allo;
  PlayerPrefsKey::MoveControlType = 1;
  EXPECT_NEAR(allo.Push("SwimFast").y, 0.0f, 1e-4f);
  // The setting outlives this test, so it goes to 0 for the tests that run after it in the same
  // process.
  PlayerPrefsKey::MoveControlType = 0;
}

TEST(SwimHarness, SwimButtonsAndActionsFollowTheWater) {
  SwimStick<SpinoMove> s;
  engine::ControllerLayer& controls = s.input.controller();
  // Both actions start disabled, so finding them enabled below proves that UpdateRotate turned
  // them on.
  controls.disable_action(8);
  controls.disable_action(9);
  s.animal->IsInWater = true;
  s.animal->UpdateRotate();
  ASSERT_EQ(s.animal->ButtonUp.get(), s.up);
  ASSERT_EQ(s.animal->ButtonDown.get(), s.down);
  EXPECT_TRUE(s.up->active_self());
  EXPECT_TRUE(s.down->active_self());
  EXPECT_TRUE(controls.action_enabled(8));
  EXPECT_TRUE(controls.action_enabled(9));
  s.animal->IsInWater = false;
  s.animal->IsOnWater = false;
  s.animal->UpdateRotate();
  EXPECT_FALSE(s.up->active_self());
  EXPECT_FALSE(s.down->active_self());
  EXPECT_FALSE(controls.action_enabled(8));
  EXPECT_FALSE(controls.action_enabled(9));
  // The walkers of the family have no swim buttons.
  SwimStick<AlloMove> allo;
  // The canvas of this scene holds nodes with the same names, so an empty handle shows that the
  // class does not take them up, not that they were missing.
  EXPECT_FALSE(allo.animal->ButtonUp);
  allo.animal->IsInWater = true;
  allo.animal->UpdateRotate();
  EXPECT_FALSE(allo.up->active_self());
}

TEST(SwimHarness, UnstuckGuardLiftsTheBodyAfterExactlySixSteps) {
  SwimStick<AlloMove> s;
  engine::Node* tn = s.world.create_node("Terrain");
  auto* terrain = tn->add_component<engine::Terrain>();
  terrain->set_size({100.0f, 100.0f, 100.0f});
  terrain->set_resolution(17);
  tn->transform().set_position({-50.0f, 2.0f, -50.0f});  // the ground at y 2
  Manager* m = s.animal->main.get();
  m->T = engine::Handle<engine::Terrain>(terrain);
  s.animal->waterY = 1.0f;
  s.animal->crouch = 0.25f;
  s.body->transform().set_position({0.0f, 1.0f, 0.0f});  // under the ground, flagged as swimming
  s.body->set_velocity({1.0f, -3.0f, 2.0f});
  s.animal->IsOnWater = true;
  for (int i = 1; i <= 6; ++i) {
    // posY is spoiled before each call, so the value read after the loop can only come from the
    // sixth one. The count runs from 1 to 5 and returns to 0 on the call that lifts.
    s.animal->posY = -7.0f;
    s.animal->GroundUnstuckGuard();
    EXPECT_EQ(s.animal->_groundUnstuckCounter, i < 6 ? i : 0) << i;
  }
  // The terrain height less the crouch gives 1.75. Of the velocity only the vertical part is
  // cleared.
  EXPECT_FLOAT_EQ(s.animal->posY, 2.0f - 0.25f) << "lifted onto the terrain on the sixth step";
  EXPECT_EQ(s.body->velocity(), (Vec3{1.0f, 0.0f, 2.0f}));
  // A step out of that state starts the count again.
  s.animal->GroundUnstuckGuard();
  // At y 3 the body is above the ground at y 2, so the next call must clear whatever count the
  // call before it left.
  s.body->transform().set_position({0.0f, 3.0f, 0.0f});
  s.animal->GroundUnstuckGuard();
  EXPECT_EQ(s.animal->_groundUnstuckCounter, 0);
}
