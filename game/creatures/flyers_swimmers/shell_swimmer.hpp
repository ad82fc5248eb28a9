#pragma once
// What the shelled swimmers share (the cephalopods that jet along their shell and withdraw into it):
// their medium, the AI's pushes, the inverted posture, the state chain, sounds and bends they are built
// from, and the class frame the AI and the player classes stand on.
//
// The body swims along its root bone's up axis: the swim direction f is minus that axis, or the axis
// itself while the animal is inverted. Inverted, it is also shown facing the other way: the model turns
// by up to 180 degrees about the vertical after animation, and the pitch command and the sideways
// pushes change sign. The AI inverts while it hunts, feeds or fights; the player toggles it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/name.hpp"
#include "game/creatures/large_bipeds/player_harness.hpp"

namespace shell {

// How the members differ beyond their tables.
struct ShellRow {
  bool unit_up = false;         // the up axis is normalised (a zero vector when it is too short to)
  bool rise_uninverts = true;   // getting up after a revival ends the inverted posture
};

// The state-chain cases with an effect of their own.
enum Special : std::uint8_t {
  kNoSpecial = 0,
  kJet = 1,   // the jet of the idle state: along f while submerged, early in the state
  kAim = 2,   // the player's attack turns the body away from its target by itself
  kRise = 3,  // getting up: the inverted posture ends (members with rise_uninverts)
};

inline constexpr float kJetForce = 60.0f;
inline constexpr float kJetUntil = 0.4f;  // normalised time of the state
inline constexpr float kSwimForce = 25.0f;
inline constexpr float kOtherForce = 50.0f;
inline constexpr float kAimBlend = 0.1f;

// The clips a member plays: the splash at the surface on the ground and its volume, the step on land
// and its volume, and the voice pitches of "Atk" and "Die".
struct Voice {
  std::string_view splash;
  float splash_volume;
  std::string_view step;
  float step_volume;
  float atk_lo, atk_hi;
  float die_lo, die_hi;
};

std::vector<species::SoundRow> Sounds(const Voice& v);
// `eat_holds`: eating holds the body (OnReset, IsConstrained).
std::vector<species::ChainRow> Chain(bool eat_holds);
const std::vector<species::BendTurn>& Bends();
species::SpeciesRows AiRows(std::string_view prefix, const std::vector<species::ChainRow>* chain,
                            const std::vector<species::SoundRow>* sounds);
species::SpeciesRows PlayerRows(const species::SpeciesRows& ai);
species::HarnessRow Harness();

}  // namespace shell

// The frame of every shelled-swimmer class, on the species frame (AI) or the harness (player).
template <class Base>
class ShellFrame : public Base {
 public:
  // The root's up axis and the swim direction of this physics step (read before the AI or input step).
  engine::Vec3 UpAxis() const { return up_; }
  engine::Vec3 SwimDir() const { return swim_dir_; }
  void ReadSwimDirection();
  // True in the withdrawing and emerging states.
  bool Hiding() const;
  // The AI's posture after its behaviour: inverted while it hunts, feeds or fights.
  void FollowBehaviour();
  void MediumStep() override;
  // The after-animation turn of the whole model: `reverse` eases toward 180 (inverted) or 0, and the
  // root is turned by it about the world vertical through the object.
  void TurnModel();
  // The player's locomotion push on the animator state (the physics step runs it after the medium).
  void SwimMove(const engine::StateInfo& CurrAnm) { MoveStep(CurrAnm); }
  // Inverted, the spine's sideways bend left by the head turn changes sign.
  void AfterHeadTurn() override;

 protected:
  template <class... A>
  explicit ShellFrame(const shell::ShellRow* shell, A&&... base) : Base(std::forward<A>(base)...), shell_(shell) {
    if (this->rows_) {
      const std::string p(this->rows_->prefix);
      hide_ = engine::Name(p + "ToHide");
      emerge_ = engine::Name(p + "ToHide-");
    }
  }

  void AnimatorStep() override;
  void MoveStep(const engine::StateInfo& CurrAnm) override;
  void CaseStep(std::uint8_t special, const engine::StateInfo& CurrAnm) override;
  void BeforeBends() override { TurnModel(); }

  const shell::ShellRow* shell_;

 private:
  void SwimPush(engine::Animator* a);
  void Aim();
  engine::Vec3 up_, swim_dir_;
  engine::Name hide_, emerge_;
};

using ShellSwimmer = ShellFrame<SpeciesFrame>;
using ShellSwimmerMove = ShellFrame<PlayerHarness>;

extern template class ShellFrame<SpeciesFrame>;
extern template class ShellFrame<PlayerHarness>;

// The bones of every shelled swimmer: the root along the shell, the body, the tentacle bundle and two
// chains of nine on either side.
#define ZEVO_SHELL_BONES(BONE)                                                                              \
  BONE(Root) BONE(Body) BONE(Tentacles) BONE(Right0) BONE(Right1) BONE(Right2) BONE(Right3) BONE(Right4)    \
  BONE(Right5) BONE(Right6) BONE(Right7) BONE(Right8) BONE(Left0) BONE(Left1) BONE(Left2) BONE(Left3)       \
  BONE(Left4) BONE(Left5) BONE(Left6) BONE(Left7) BONE(Left8)

// A shelled-swimmer class on the rows `Rows()` (and the harness `Harness()` for a player class).
#define ZEVO_SHELL_AI_CLASS(Name, Shell, Rows, FIELDS)  \
  class Name : public ShellSwimmer {                    \
    ZEVO_COMPONENT(Name, SpeciesFrame)                  \
    static void describe(engine::TypeBuilder<Name>& t) { \
      using T = Name;                                   \
      ZEVO_DESCRIBE_FIELDS(FIELDS)                      \
    }                                                   \
    Name() : ShellSwimmer(&Shell(), &Rows()) {}         \
    ZEVO_DECLARE_FIELDS(FIELDS)                         \
  };
#define ZEVO_SHELL_PLAYER_CLASS(Name, Shell, Rows, Harness, FIELDS) \
  class Name : public ShellSwimmerMove {                            \
    ZEVO_COMPONENT(Name, PlayerHarness)                             \
    static void describe(engine::TypeBuilder<Name>& t) {            \
      using T = Name;                                               \
      ZEVO_DESCRIBE_FIELDS(FIELDS)                                  \
    }                                                               \
    Name() : ShellSwimmerMove(&Shell(), &Rows(), &Harness()) {}     \
    ZEVO_DECLARE_FIELDS(FIELDS)                                     \
  };
