// The species' own animator writes run in every active physics step before the step's flags are
// cleared: they see the last step's flags, and what they set is cleared with them.

#include <gtest/gtest.h>

#include "game/creatures/large_bipeds/carn.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

class StepProbe : public SpeciesFrame {
  ZEVO_COMPONENT(StepProbe, SpeciesFrame)
  static void describe(engine::TypeBuilder<StepProbe>& t) {
    using T = StepProbe;
    ZEVO_DESCRIBE_FIELDS(ZEVO_CARN_FIELDS)
  }
  StepProbe() : SpeciesFrame(&CarnRows()) {}
  ZEVO_DECLARE_FIELDS(ZEVO_CARN_FIELDS)
  int calls = 0;
  bool sawConstrained = false;

 protected:
  void AnimatorStep() override {
    ++calls;
    sawConstrained = IsConstrained;
    OnReset = true;
  }
};

TEST(SpeciesFrameSteps, TheSpeciesAnimatorWritesComeBeforeTheFlagClear) {
  zevo_test::SpeciesFixture<StepProbe> f("Carn", zevo_test::two_set_states(), {});
  engine::Node* cam = f.world.create_node("Main Camera");
  cam->set_tag(engine::Camera::kMainCameraTag);
  cam->add_component<engine::Camera>();
  auto* m = cam->add_component<Manager>();
  m->RealtimeGame = true;
  m->WaterAlt = -1000.0f;
  auto* a = f.root->add_component<engine::Animator>();
  a->set_controller(f.controller);
  f.animal->anm = engine::Handle<engine::Animator>(a);
  f.animal->IsAlwaysVisible = true;
  f.animal->Health = 0.0f;  // no AI or input writes in between

  f.animal->IsConstrained = true;
  f.animal->on_fixed_step();
  ASSERT_TRUE(f.animal->IsActive);
  EXPECT_EQ(f.animal->calls, 1);
  EXPECT_TRUE(f.animal->sawConstrained) << "the last step's flags are still there";
  EXPECT_FALSE(f.animal->IsConstrained);
  EXPECT_FALSE(f.animal->OnReset) << "what the writes set is cleared with the step's flags";

  // An animal that does not play runs no writes.
  f.animal->AnimSpeed = 0.0f;
  f.animal->on_fixed_step();
  EXPECT_EQ(f.animal->calls, 1);
}
