#pragma once
// The Sarcosuchus: `Sarco` (AI) and, with the player harness, `SarcoMove`. A sprawler that walks on
// land and swims: submerged it hangs on its damping, pitches after the animator's "Pitch" (positive
// noses down) and moves along its root bone's length axis, read at the start of each step as the last
// bends left it; on the ground it levels out; elsewhere it falls.

#include <vector>

#include "game/creatures/armoured_quadrupeds/sprawler.hpp"
#include "game/creatures/large_bipeds/player_harness.hpp"

#define ZEVO_SARCO_FIELDS(BONE, CLIP) \
  BONE(Root) ZEVO_SPRAWLER_BONES(BONE) ZEVO_SPRAWLER_CLIPS(CLIP) CLIP(Sarco1) CLIP(Sarco2) CLIP(Sarco3)

// The player's locomotion states on land and in water, and its full-speed ones.
inline constexpr std::string_view kSarcoMoveStates =
    "Strafe1- Strafe1+ Strafe2- Strafe2+ Step1- Step1 Step2- Step2 StepAtk2 StepAtk1 Walk WalkGrowl WalkAtk Run "
    "RunGrowl Swim Swim- SwimGrowl SwimAtk SwimFast SwimFastGrowl SwimFastAtk";
inline constexpr std::string_view kSarcoFastStates = "Run RunGrowl SwimFast SwimFastGrowl SwimFastAtk";

const std::vector<species::SoundRow>& SarcoSounds();
const std::vector<species::ChainRow>& SarcoChain();
const std::vector<species::ChainRow>& SarcoMoveChain();
const species::SpeciesRows& SarcoRows();
const species::SpeciesRows& SarcoMoveRows();
const species::HarnessRow& SarcoMoveHarness();

// Either class's frame: the swim direction of the step is the root's length axis as the step begins,
// and the levitation flag is cleared with the step's others.
template <class Base>
class AmphibiousFrame : public Base {
 public:
  engine::Vec3 SwimAlong() const override { return along_; }
  // The swim direction of this step: the root's length axis as it stands now.
  void ReadSwimDirection() {
    const engine::Transform* root = this->RootBone();
    along_ = root ? root->forward() : this->transform().forward();
  }

 protected:
  template <class... A>
  explicit AmphibiousFrame(A&&... base) : Base(std::forward<A>(base)...) {}

  void AnimatorStep() override {
    ReadSwimDirection();
    this->IsOnLevitation = false;
  }

 private:
  engine::Vec3 along_{0.0f, 0.0f, 1.0f};
};

class Sarco : public AmphibiousFrame<SpeciesFrame> {
  ZEVO_COMPONENT(Sarco, SpeciesFrame)
  static void describe(engine::TypeBuilder<Sarco>& t) {
    using T = Sarco;
    ZEVO_DESCRIBE_FIELDS(ZEVO_SARCO_FIELDS)
  }
  Sarco() : AmphibiousFrame<SpeciesFrame>(&SarcoRows()) {}
  ZEVO_DECLARE_FIELDS(ZEVO_SARCO_FIELDS)
};

class SarcoMove : public AmphibiousFrame<PlayerHarness> {
  ZEVO_COMPONENT(SarcoMove, PlayerHarness)
  static void describe(engine::TypeBuilder<SarcoMove>& t) {
    using T = SarcoMove;
    ZEVO_DESCRIBE_FIELDS(ZEVO_SARCO_FIELDS)
  }
  SarcoMove() : AmphibiousFrame<PlayerHarness>(&SarcoMoveRows(), &SarcoMoveHarness()) {}
  ZEVO_DECLARE_FIELDS(ZEVO_SARCO_FIELDS)
};
