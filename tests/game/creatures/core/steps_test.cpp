// Footprints and dust: one print per step, the pause between touches, the reach of the ground ray
// and the feet that only raise dust.

#include <gtest/gtest.h>

#include <string>

#include "engine/kits/particles.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/steps_manager.hpp"
#include "tests/game/rpg/item_content.hpp"

namespace {

// The emitter does nothing by itself: it does not play on its own and has no emission rate. A
// particle that is counted was therefore emitted by the steps code, and with a lifetime of 60 s it
// is still there when the test counts it.
const char* kEffect = R"({"template": {"name": "Effect", "components": [{"type": "ParticleEmitter",
    "autoplay": false, "looping": false, "emission_rate": 0, "space": "World", "initial_lifetime": 60,
    "initial_speed": 0}]}})";

struct Feet : ::testing::Test {
  zevo_test::ItemContent content;
  engine::World world;
  engine::Collider* ground = nullptr;
  StepsManager* steps = nullptr;

  Feet() {
    content.Asset("Fx/TrackLeft", kEffect);
    content.Asset("Fx/TrackRight", kEffect);
    content.Asset("Fx/Dust", kEffect);
    engine::Node* g = world.create_node("Ground");
    // Puts the top of the ground at y = 0, so a foot's height is also its distance from the
    // ground.
    g->transform().set_position({0.0f, -0.5f, 0.0f});
    auto* box = g->add_component<engine::BoxCollider>();
    box->set_size({100.0f, 1.0f, 100.0f});
    ground = box;
    engine::Node* animal = world.create_node("Animal");
    // The node stays inactive until the three effects are assigned, so the manager does not wake
    // without them.
    animal->set_active(false);
    steps = animal->add_component<StepsManager>();
    steps->TracksLeft = {"Fx/TrackLeft", engine::assets().load<engine::Template>("Fx/TrackLeft")};
    steps->TracksRight = {"Fx/TrackRight", engine::assets().load<engine::Template>("Fx/TrackRight")};
    steps->Dust = {"Fx/Dust", engine::assets().load<engine::Template>("Fx/Dust")};
    animal->set_active(true);
  }

  // The index also sets the foot's x, so a print's position tells which foot made it. Index 1
  // prints the left track and index 3 raises only dust. Without a manager the foot becomes a root
  // node.
  StepTrigger* Foot(int index, float height, StepsManager* manager) {
    engine::Node* f = world.create_node("Foot" + std::to_string(index), manager ? &manager->node() : nullptr);
    f->set_active(false);
    f->transform().set_position({1.0f * static_cast<float>(index), height, 2.0f});
    f->add_component<engine::SphereCollider>()->set_trigger(true);
    auto* t = f->add_component<StepTrigger>();
    t->stepsManager = manager;
    t->StepTrans = f;
    t->StepIndex = index;
    f->set_active(true);
    return t;
  }
  // Steps of 0.02 s, so 0.3 s is 15 steps. The small slack keeps rounding in the running sum from
  // adding one more.
  void Seconds(double s) {
    for (double t = 0.0; t < s - 1e-9; t += 0.02) world.step_frame(0.02);
  }
  // A missing emitter counts as -1, so an expected 0 also proves that the emitter exists.
  static int Count(const engine::ParticleEmitter* e) { return e ? e->particle_count() : -1; }
};

TEST_F(Feet, ATouchDuringThePausePrintsNothingAndANewContactAfterItPrintsAgain) {
  StepTrigger* left = Foot(1, 0.3f, steps);
  Seconds(0.04);
  // The handler is called by hand, which fixes the moment of each contact.
  left->on_trigger_enter(*ground);
  Seconds(0.3);
  EXPECT_TRUE(left->HasTrack());
  left->on_trigger_enter(*ground);  // 0.3 s on, still pausing
  Seconds(0.3);
  // Both touches have had time to print by now, so a count of 1 means the second was dropped and
  // not merely late.
  EXPECT_EQ(Count(steps->LeftTracks()), 1);
  EXPECT_EQ(Count(steps->RightTracks()), 0);
  EXPECT_NEAR(steps->TracksVec.y, 0.0085f, 2e-3f) << "on the ground under the foot, not at the foot";
  EXPECT_NEAR(steps->TracksVec.x, 1.0f, 1e-5f);
  EXPECT_EQ(Count(steps->DustPuff()), 30);

  // The contact ended, and the next touch comes 0.6 s after the first: a second print.
  left->on_trigger_exit(*ground);
  EXPECT_FALSE(left->HasTrack());
  left->on_trigger_enter(*ground);
  Seconds(0.2);
  EXPECT_EQ(Count(steps->LeftTracks()), 2);

  // Still in contact after the pause: the same contact prints no more.
  Seconds(0.4);
  // This comes 0.6 s after the second touch, as long as the gap that allowed the second print, so
  // only the open contact holds this one back.
  left->on_trigger_enter(*ground);
  Seconds(0.2);
  EXPECT_EQ(Count(steps->LeftTracks()), 2);
}

TEST_F(Feet, AFootHighAboveTheGroundOrOffTheTrackPrintsNoTrack) {
  // At 1.2 the ground is out of reach, so this foot raises no dust either; the one at 0.2 does.
  StepTrigger* high = Foot(2, 1.2f, steps);
  StepTrigger* middle = Foot(3, 0.2f, steps);
  Seconds(0.04);
  high->on_trigger_enter(*ground);
  Seconds(0.2);
  EXPECT_EQ(Count(steps->RightTracks()), 0);
  EXPECT_EQ(Count(steps->DustPuff()), 0);

  middle->on_trigger_enter(*ground);
  Seconds(0.2);
  EXPECT_EQ(Count(steps->LeftTracks()), 0);
  EXPECT_EQ(Count(steps->RightTracks()), 0);
  EXPECT_EQ(Count(steps->DustPuff()), 30);
  EXPECT_NEAR(steps->DustVec.x, 3.0f, 1e-5f);
  // The puff stands on the print, turned up off the ground.
  EXPECT_NEAR(steps->DustPuff()->node().transform().position().y, 0.0085f, 2e-3f);
}

TEST_F(Feet, FeetWithoutAManagerGoAndThoseOfAnInactiveOneSwitchOff) {
  StepTrigger* stray = Foot(1, 0.2f, nullptr);
  // The name is copied first, because the next step destroys the node and stray must not be used
  // after it.
  const std::string name = stray->node().name();
  Seconds(0.02);
  EXPECT_EQ(world.find_node(name), nullptr);

  // Set before the foot exists, so the foot finds the manager inactive in its first step and
  // switches its own node off.
  steps->Active = false;
  StepTrigger* off = Foot(2, 0.2f, steps);
  Seconds(0.02);
  EXPECT_FALSE(off->node().active_self());
  // Switched off by content later: touches print nothing.
  steps->EnableSteps(true);
  StepTrigger* on = Foot(1, 0.2f, steps);
  steps->EnableSteps(false);
  // The direct call reaches the handler whatever the state of the node, so it is the steps code
  // itself that has to refuse the print.
  on->on_trigger_enter(*ground);
  Seconds(0.2);
  EXPECT_EQ(Count(steps->LeftTracks()), 0);
}

}  // namespace
