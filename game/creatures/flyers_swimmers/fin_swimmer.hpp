#pragma once
// What the fin swimmers share (the sea creatures that swim with fins or flippers, can strand on land
// and leap out of the water): their medium, the AI's swim pushes, the player's swim push, the sound,
// chain and bend tables they are built from, and the two class frames every member stands on.
//
// Submerged, a living body hangs on its damping, pitches after the animator's "Pitch" and moves only by
// its pushes along its swim direction (a bone's negated up axis, or right axis for the shark); stranded,
// it lies on the ground; in the air (or at the surface clear of the ground) it falls on its own damping.

#include <initializer_list>
#include <string_view>
#include <vector>

#include "engine/core/name.hpp"
#include "game/creatures/large_bipeds/player_harness.hpp"

namespace fin {

// The AI's forces by "Move": -1 back, 1 forward, +-10 sideways (along the head's right axis), any
// other value but 0 `other`; 0 only turns.
struct SwimForces {
  float back = 0.0f, forward = 0.0f, side = 0.0f, other = 0.0f;
};

struct FinRow {
  SwimForces forces;
  float air_damping = 0.75f;
  bool dir_right = false;  // the swim direction is the negated right axis of the bone, not its up axis
  // Short state names during which a submerged body only gets its damping (withdrawn into a shell).
  std::string_view still_states;
  bool head_pos_second_child = false;  // HeadPos is the head's second child, not its first grandchild
  bool triggers = true;                // the AI class handles trigger contacts
  // A state in which the player's push takes `walk_factor` times the player's speed (a walk on land).
  std::string_view walk_state;
  float walk_factor = 1.0f;
};

// The species row of an AI fin swimmer: no feet, contacts with zero limits, the swim-direction bone as
// the row's root bone, the three hit clips, AICore (1, 2, 0, 0, 3, 0, 0).
species::SpeciesRows AiRows(std::string_view prefix, std::string_view dir_bone, species::HeadTurn head,
                            const std::vector<species::ChainRow>* chain, const std::vector<species::SoundRow>* sounds,
                            const std::vector<species::BendTurn>* bends, std::vector<std::string_view> pain);
// The player's: pushed by the harness, no terrain guard.
species::SpeciesRows PlayerRows(const species::SpeciesRows& ai, species::HeadTurn head,
                                const std::vector<species::ChainRow>* chain,
                                const std::vector<species::SoundRow>* sounds = nullptr);
// The harness row of the swim push: no off-ground factor, the slow pushes at 0.3, backward runs at 0.5,
// every full direction in camera-relative control; the drink button is left alone.
species::HarnessRow SwimHarness(std::string_view locomotion, std::string_view run);

// ---- table pieces ----

// The "Swim" splash on the body source: `splash` at the surface on the ground, else `Waterflush`;
// `Slip` stranded; silent under water.
species::SoundRow SwimSound(std::string_view splash, float splash_volume = 0.1f, float flush_volume = 0.1f,
                            float slip_volume = 0.1f);
// A sound row of one source, pitch range and clips at one volume (sets_dead for "Die").
species::SoundRow Sound(std::string_view event, int source, float lo, float hi,
                        std::initializer_list<std::string_view> clips, float volume);

// Death states: OnReset, and "Die" at slot 2 unless already dead.
species::ChainRow DieRow();
// Getting up after a revival: the sounds, then alive again.
species::ChainRow RiseRow(std::initializer_list<species::SoundCall> sounds);
// States that only splash ("Swim" at every slot).
species::ChainRow SwimRow(std::string_view states);
// Stranded: pushed forward (`player` too when it pushes in the player class) and "Swim" at 5 and 10.
species::ChainRow StrandedRow(float force, bool player);
// Eating: IsConstrained (and OnReset unless `constrain_only`), the sounds.
species::ChainRow EatRow(std::string_view state, std::initializer_list<species::SoundCall> sounds,
                         bool constrain_only = false);
// One state with its sounds and no flags.
species::ChainRow SoundsRow(std::string_view state, std::initializer_list<species::SoundCall> sounds);

// The root turned by (-pitch, roll_scale x roll, 0), pitch within 90 degrees either way.
species::BendTurn RootPitch(float roll_scale = 0.0f);
// The bone turned by (spineY, 0, x_scale x spineX), or (-spineY, 0, -spineX) for a tail bone.
species::BendTurn ChainBend(std::string_view bone, bool tail = false, float x_scale = 1.0f);
// The jaw (the head's first child), while alive: (-lastHit, 0, 0), or (0, lastHit, 0) sideways.
species::BendTurn JawRecoil(bool sideways = false);
// A whole body's bends: the root's pitch (with its yaw by the roll), the bones bent with the spine in
// order, the tail bones against it, then the jaw.
std::vector<species::BendTurn> BodyBends(float roll_scale, const std::vector<std::string_view>& bent,
                                         const std::vector<std::string_view>& tail, bool sideways_jaw = false);
// The tail of nine bones, and the Mosasaurus's neck, head and spine ahead of it.
const std::vector<std::string_view>& NineTails();
const std::vector<std::string_view>& LongBodyChain();

}  // namespace fin

// The frame of every fin-swimmer class, on the species frame (AI) or the harness (player): the step's
// swim direction, the medium above, the swim form of the player's push and the head position.
template <class Base>
class FinFrame : public Base {
 public:
  // The swim direction of this physics step (read before the AI or input step).
  engine::Vec3 SwimDir() const { return swim_dir_; }
  void ReadSwimDirection();
  // True while the animal keeps still in a withdrawn state.
  bool KeepsStill() const;
  void MediumStep() override;

 protected:
  template <class... A>
  explicit FinFrame(const fin::FinRow* fin, A&&... base) : Base(std::forward<A>(base)...), fin_(fin) {
    ResolveStill();
  }

  void AnimatorStep() override;
  void BeforeBends() override;
  bool HandlesTriggers() const override { return fin_->triggers && Base::HandlesTriggers(); }
  std::string MissingFields() const override;
  // In place of the airborne turn and pitch while a leap is under way (the shark's sprint): true when
  // the hook acted.
  virtual bool AirborneHook() { return false; }
  engine::Animator* FinParams();

  const fin::FinRow* fin_;
  engine::AnimatorParam move_, pitch_, on_ground_, attack_;

 private:
  void Damp(float d);
  void PitchBlend();
  void SwimPush();
  void ResolveStill();
  engine::Vec3 swim_dir_;
  std::vector<engine::Name> still_;
  const engine::AnimationGraph* params_for_ = nullptr;
};

using FinSwimmer = FinFrame<SpeciesFrame>;

// The player's fin swimmer: the harness's swim form along the swim direction, which climbs and dives
// only in or on the water (a stranded or leaping body gets no vertical push).
class FinSwimmerMove : public FinFrame<PlayerHarness> {
 public:
  // The step's locomotion push on the animator state (the physics step runs it after the medium).
  void SwimMove(const engine::StateInfo& CurrAnm) { MoveStep(CurrAnm); }

 protected:
  FinSwimmerMove(const fin::FinRow* fin, const species::SpeciesRows* rows, const species::HarnessRow* harness)
      : FinFrame<PlayerHarness>(fin, rows, harness),
        walk_(fin->walk_state.empty() ? engine::Name() : engine::Name(std::string(rows->prefix) + std::string(fin->walk_state))) {}
  void MoveStep(const engine::StateInfo& CurrAnm) override;
  float SpeedFactor(const engine::StateInfo& CurrAnm) const override;

 private:
  engine::Name walk_;
};

extern template class FinFrame<SpeciesFrame>;
extern template class FinFrame<PlayerHarness>;

// The class pair of a fin swimmer on one field list: `Ai` on AiRows() and the fin row Fin(), `Move` on
// MoveRows(), MoveHarness() and the same fin row.
#define ZEVO_FIN_AI_CLASS(Name, Fin, FIELDS)                  \
  class Name : public FinSwimmer {                            \
    ZEVO_COMPONENT(Name, SpeciesFrame)                        \
    static void describe(engine::TypeBuilder<Name>& t) {      \
      using T = Name;                                         \
      ZEVO_DESCRIBE_FIELDS(FIELDS)                            \
    }                                                         \
    Name() : FinSwimmer(&Fin(), &Name##Rows()) {}             \
    ZEVO_DECLARE_FIELDS(FIELDS)                               \
  };
#define ZEVO_FIN_PLAYER_CLASS(Name, Fin, FIELDS)                    \
  class Name : public FinSwimmerMove {                              \
    ZEVO_COMPONENT(Name, PlayerHarness)                             \
    static void describe(engine::TypeBuilder<Name>& t) {            \
      using T = Name;                                               \
      ZEVO_DESCRIBE_FIELDS(FIELDS)                                  \
    }                                                               \
    Name() : FinSwimmerMove(&Fin(), &Name##Rows(), &Name##Harness()) {} \
    ZEVO_DECLARE_FIELDS(FIELDS)                                     \
  };
#define ZEVO_FIN_PAIR(Ai, Move, Fin, FIELDS) \
  ZEVO_FIN_AI_CLASS(Ai, Fin, FIELDS)         \
  ZEVO_FIN_PLAYER_CLASS(Move, Fin, FIELDS)
