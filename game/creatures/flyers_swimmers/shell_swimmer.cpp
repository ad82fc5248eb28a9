/*
 * Builds the shared sound, chain and bend tables of the shelled swimmers and runs their movement
 * in each physics step. AnimatorStep reads the swim direction first, MediumStep then handles
 * water, ground or air, and CaseStep adds the effects tied to single states. AI bodies are pushed
 * from the medium step, player bodies from MoveStep. OnInvert links the parts: it flips the swim
 * direction, the pitch, the sideways pushes and the shown model.
 */
#include "game/creatures/flyers_swimmers/shell_swimmer.hpp"

#include <algorithm>
#include <type_traits>

#include "engine/animation/animator.hpp"
#include "engine/physics/body.hpp"
#include "game/creatures/flyers_swimmers/fin_swimmer.hpp"

namespace sp = species;
using engine::Quat;
using engine::Vec3;

// ---- rows ----

std::vector<sp::SoundRow> shell::Sounds(const Voice& v) {
  sp::SoundRow swim{"Swim", 1, 0.5f, 0.75f, sp::ClipPick::Splash,
                    {{{v.splash, v.splash_volume, v.splash_volume}, {"Waterflush", 0.1f, 0.1f},
                      {v.step, v.step_volume, v.step_volume}}}};
  sp::SoundRow atk = fin::Sound("Atk", 0, v.atk_lo, v.atk_hi, {"Ammo1", "Ammo2"}, 0.1f);
  atk.draw_first = true;
  return {swim, atk, fin::Sound("Die", 0, v.die_lo, v.die_hi, {"Ammo3"}, 0.1f)};
}

namespace {

sp::ChainRow Row(std::string_view states, std::initializer_list<sp::SoundCall> sounds, sp::Flags flags = sp::kNoFlag,
                 std::uint8_t special = shell::kNoSpecial) {
  // One case with no time window. The sounds are copied by index into slots the case already has,
  // so a caller must not pass more than it holds; the rows below pass two at most.
  sp::ChainCase c{states, sp::Window::Any, 0.0f, 0.0f, sp::kNoFlag, {}, special};
  std::size_t i = 0;
  for (const sp::SoundCall& s : sounds) c.sounds[i++] = s;
  sp::ChainRow r;
  r.cases = {c};
  r.flags = flags;
  return r;
}

}  // namespace

std::vector<sp::ChainRow> shell::Chain(bool eat_holds) {
  sp::ChainRow die = Row("Die DieGround", {{"Die", 2}}, sp::kOnReset);
  die.guard = sp::kSoundsUnlessDead;
  // The one row here that sets a push of its own; swimming is driven by SwimPush or MoveStep and
  // the jet by CaseStep.
  sp::ChainRow stranded = Row("OnGround", {{"Swim", 5}, {"Swim", 10}}, sp::kOnReset);
  stranded.push = sp::Push::Forward;
  stranded.force = 40.0f;
  stranded.player_pushes = true;
  sp::ChainRow rise = Row("Die-", {{"Atk", 1}}, sp::kNoFlag, kRise);
  rise.guard = sp::kClearDeadAfter;
  return {
      die,
      Row("Swim", {{"Swim", 5}}),
      Row("SwimFast", {{"Swim", 5}, {"Swim", 10}}),
      Row("Swim-", {{"Swim", 5}}),
      Row("Atk", {{"Atk", 5}, {"Swim", 10}}, sp::kOnAttack, kAim),
      Row("IdleC", {{"Atk", 5}, {"Swim", 10}}, sp::kNoFlag, kJet),
      stranded,
      Row("Eat", {{"Atk", 1}}, static_cast<sp::Flags>(eat_holds ? sp::kOnReset | sp::kIsConstrained : 0)),
      Row("ToHide ToHide-", {}, sp::kOnReset),
      rise,
  };
}

// Static, because AiRows passes on the address of this table.
const std::vector<sp::BendTurn>& shell::Bends() {
  static const std::vector<sp::BendTurn> turns = [] {
    std::vector<sp::BendTurn> v{fin::RootPitch(2.0f)};
    v.push_back({"Body", 0, true, {}, {}, {}, {sp::Angle::SpineX, -1.0f}});
    v.push_back({"Tentacles", 0, true, {}, {sp::Angle::SpineY, 4.0f}, {}, {sp::Angle::SpineX, -2.0f}});
    static const std::string_view right[] = {"Right0", "Right1", "Right2", "Right3", "Right4",
                                             "Right5", "Right6", "Right7", "Right8"};
    static const std::string_view left[] = {"Left0", "Left1", "Left2", "Left3", "Left4",
                                            "Left5", "Left6", "Left7", "Left8"};
    // The two sides take SpineY with opposite signs: at 10 the factors give -10 on the right chain
    // and 10 on the left, while SpineX acts alike on both.
    for (std::string_view b : right) v.push_back({b, 0, true, {}, {}, {sp::Angle::SpineY, -1.0f}, {sp::Angle::SpineX, -1.0f}});
    for (std::string_view b : left) v.push_back({b, 0, true, {}, {sp::Angle::SpineY, 1.0f}, {}, {sp::Angle::SpineX, -1.0f}});
    return v;
  }();
  return turns;
}

sp::SpeciesRows shell::AiRows(std::string_view prefix, const std::vector<sp::ChainRow>* chain,
                              const std::vector<sp::SoundRow>* sounds) {
  // The row refers to its chain and bends by pointer, so the tables passed in must outlive it.
  sp::SpeciesRows r = fin::AiRows(prefix, "Root", {60.0f, 30.0f, false, 0.5f}, chain, sounds, &Bends(),
                                  {"Ammo1", "Ammo2", "Ammo3"});
  r.behaviour = {1, 2, 3, 0, 4, 0, 5};
  return r;
}

// The player keeps the AI's head limits and chain, so a change to either reaches both classes.
sp::SpeciesRows shell::PlayerRows(const sp::SpeciesRows& ai) { return fin::PlayerRows(ai, ai.head, ai.chain); }

sp::HarnessRow shell::Harness() { return fin::SwimHarness("Swim- Swim Atk SwimFast", "SwimFast"); }

// ---- the frame ----

template <class Base>
void ShellFrame<Base>::ReadSwimDirection() {
  const engine::Transform* root = this->RootBone();
  up_ = root ? root->up() : this->transform().up();
  // An axis too short to divide by becomes zero, which leaves no swim direction instead of a huge
  // or undefined one.
  if (shell_->unit_up) up_ = up_.length() > 0.00001f ? up_ / up_.length() : Vec3{};
  // With the up axis at (0, 1, 0) the body swims toward (0, -1, 0), and toward (0, 1, 0) once
  // inverted.
  swim_dir_ = this->OnInvert ? up_ : -up_;
}

template <class Base>
bool ShellFrame<Base>::Hiding() const {
  const engine::StateInfo s = this->OnAnm;
  // An invalid state counts as not hiding. While this is true, MediumStep gives no turn, pitch,
  // push or levitation in water.
  return s.valid() && (s.full_name() == hide_ || s.full_name() == emerge_);
}

template <class Base>
void ShellFrame<Base>::AnimatorStep() {
  // Both flags are cleared here and set again by MediumStep, so this must run before it or last
  // step's medium would linger.
  this->IsOnLevitation = false;
  this->OnJump = false;
  ReadSwimDirection();
}

template <class Base>
void ShellFrame<Base>::FollowBehaviour() {
  // Without AI, or when dead, the posture stays as it is, so the player's toggle is not
  // overwritten. A change made below reaches swim_dir_ only at the next ReadSwimDirection.
  if (!this->UseAI || this->Health <= 0.0f) return;
  const BehaviorName& b = this->behavior;
  this->OnInvert = b.EndsWithHunt() || b.EndsWithFood() || b == Behavior::Battle;
}

template <class Base>
void ShellFrame<Base>::SwimPush(engine::Animator* a) {
  const engine::AnimatorParam move = this->MoveParam();
  // A missing animator or parameter reads as 0, which ends in a Move with no force.
  const int m = a && move.valid() ? a->get_int(move) : 0;
  auto head_right = [&] {
    const engine::Node* h = this->Head.get();
    return h ? h->transform().right().normalized() : Vec3{};
  };
  // Inverted, both sideways pushes change side: the body faces the other way along its path.
  const float side = this->OnInvert ? -1.0f : 1.0f;
  // Values not listed push along swim_dir_ at the stronger force: 2 gives 50 where 1 gives 25. A
  // 10 while inverted pushes against the head's right.
  switch (m) {
    case 0: this->Move(Vec3{}, 0.0f, false); break;
    case 1: this->Move(swim_dir_, shell::kSwimForce, false); break;
    case -1: this->Move(-swim_dir_, shell::kSwimForce, false); break;
    case 10: this->Move(head_right() * side, shell::kSwimForce, false); break;
    case -10: this->Move(head_right() * -side, shell::kSwimForce, false); break;
    default: this->Move(swim_dir_, shell::kOtherForce, false); break;
  }
}

template <class Base>
void ShellFrame<Base>::MediumStep() {
  if (!this->rows_ || !shell_) return;
  FollowBehaviour();
  const bool alive = this->Health > 0.0f;
  const bool ai = this->rows_->ai_pushes;
  engine::Animator* a = this->Params();
  const engine::AnimatorParam pitch = this->PitchParam(), on_ground = this->OnGroundParam();
  const float command = a && pitch.valid() ? a->get_float(pitch) : 0.0f;
  // Clamped so that the pitch cannot overshoot its goal. A command of 0.5 aims at 45 degrees, or
  // -45 when inverted in water; from 0 with an ease of 0.1, one step reaches 4.5 or -4.5.
  const float ease = std::clamp(this->Ang_T, 0.0f, 1.0f);
  const sp::Medium& m = this->rows_->medium;
  // Water is tested first, so it wins when the ground flag is set as well.
  if (this->IsInWater) {
    this->SetDamping(m.water_damping);
    if (alive && !Hiding()) {
      if (ai) {
        engine::Transform& t = this->transform();
        t.set_rotation(engine::nlerp(t.rotation(), this->normAng, this->Ang_T));
      }
      this->pitch += (command * (this->OnInvert ? -90.0f : 90.0f) - this->pitch) * ease;
      // Player classes get their push from MoveStep instead; a second one here would add to it.
      if (ai) SwimPush(a);
      this->IsOnLevitation = true;
    }
    if (a && on_ground.valid()) a->set_bool(on_ground, false);
  } else if (this->IsOnGround) {
    this->SetDamping(m.ground_damping);
    if (a && on_ground.valid()) a->set_bool(on_ground, true);
    this->ApplyYPos();
  } else {
    // In the air a living animal is given no force of its own, but gravity below acts on a dead
    // one too.
    if (alive) {
      this->Move(Vec3{}, 0.0f, false);
      this->pitch += (command * 90.0f - this->pitch) * ease;
    }
    if (a && on_ground.valid()) a->set_bool(on_ground, false);
    this->OnJump = true;
    this->SetDamping(0.5f);
    this->ApplyGravity(m.air_gravity);
  }
}

template <class Base>
void ShellFrame<Base>::MoveStep(const engine::StateInfo& CurrAnm) {
  // The branch is dropped at compile time for the AI base, which therefore needs no
  // MoveFixedUpdate.
  if constexpr (std::is_base_of_v<PlayerHarness, Base>) {
    // The stick drives along the shell whatever the posture; it climbs and dives only at the water.
    Vec3 d = -up_;
    // The vector is not renormalised: (-0.6, 0.8, 0) becomes (-0.6, 0, 0), so a steep shell passes
    // on a shorter direction.
    if (!this->IsInWater && !this->IsOnWater) d.y = 0.0f;
    this->MoveFixedUpdate(CurrAnm, d);
  } else {
    (void)CurrAnm;
  }
}

template <class Base>
void ShellFrame<Base>::CaseStep(std::uint8_t special, const engine::StateInfo& CurrAnm) {
  switch (special) {
    case shell::kJet:
      // The limit is exclusive: at 0.39 of the state the jet still pushes, at 0.4 it does not.
      if (this->IsInWater && CurrAnm.normalized_time < shell::kJetUntil) {
        // The jet's "Flush" at slot 2 has no clip, so it is not asked for: the slot stays open to the
        // state's other sounds.
        this->ChainMove(swim_dir_, shell::kJetForce, false);
      }
      break;
    case shell::kAim: Aim(); break;
    case shell::kRise:
      if (shell_->rise_uninverts) this->OnInvert = false;
      break;
    default: break;
  }
}

template <class Base>
void ShellFrame<Base>::Aim() {
  if constexpr (std::is_base_of_v<PlayerHarness, Base>) {
    const engine::Node* target = this->objTGT.get();
    if (!target || !this->CanXValue) return;
    engine::Transform& t = this->transform();
    const Vec3 look = target->transform().position() - t.position();
    // A target at the same position gives no direction to look along.
    if (look.sqr_length() < engine::kZeroSqrLength) return;
    const Vec3 n = this->normAng.euler_angles();
    // Pitch and roll come from normAng and only the yaw from the target: a target at yaw 90 gives
    // -90, which turns the back to it.
    this->targetEuler = {n.x, Quat::look_rotation(look).euler_angles().y - 180.0f, n.z};
    t.set_rotation(engine::nlerp(t.rotation(), Quat::euler(this->targetEuler), shell::kAimBlend));
  }
}

template <class Base>
void ShellFrame<Base>::AfterHeadTurn() {
  // The sign is flipped in place, so this must run once per head turn; a second run would undo it.
  if (this->OnInvert) this->spineY = -this->spineY;
}

template <class Base>
void ShellFrame<Base>::TurnModel() {
  const float goal = this->OnInvert ? 180.0f : 0.0f;
  // From 0 toward 180 with Ang_T at 0.1, the turn reaches 18 and then 34.2 degrees. It eases even
  // when there is no root bone to turn.
  this->reverse += (goal - this->reverse) * std::clamp(this->Ang_T, 0.0f, 1.0f);
  // The animator poses the root anew every frame, so the turn is the whole of `reverse`, not a step.
  if (engine::Transform* root = this->RootBone())
    root->turn_about(this->transform().position(), Vec3::up(), this->reverse);
}

// The header declares these two instantiations extern, so the member code is emitted here; another
// base would need its own line.
template class ShellFrame<SpeciesFrame>;
template class ShellFrame<PlayerHarness>;
