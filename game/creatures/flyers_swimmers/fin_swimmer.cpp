/*
 * Builds the tables that describe fin swimmers and runs the step that moves them. The builders
 * serve the species files while their static tables are made; the frame later reads the results
 * through rows_ and fin_. AnimatorStep clears the state flags and stores the swim direction, then
 * MediumStep picks water, ground or air and applies damping, pitch, pushes and gravity.
 * AnimatorStep has to come first, because SwimPush and the player's MoveStep use the stored
 * direction.
 */
#include "game/creatures/flyers_swimmers/fin_swimmer.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/animation/animator.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/manager.hpp"

namespace sp = species;
using engine::Vec3;

// ---- rows ----

sp::SpeciesRows fin::AiRows(std::string_view prefix, std::string_view dir_bone, sp::HeadTurn head,
                            const std::vector<sp::ChainRow>* chain, const std::vector<sp::SoundRow>* sounds,
                            const std::vector<sp::BendTurn>* bends, std::vector<std::string_view> pain) {
  // The row keeps the addresses of the chain, sound and bend tables, not copies, so a caller must
  // pass tables that outlive it, such as function statics.
  sp::SpeciesRows r;
  r.prefix = prefix;
  r.ik = Creature::IkType::None;
  r.behaviour = {1, 2, 0, 0, 3, 0, 0};
  r.rise = 0;
  r.head = head;
  r.medium = {4.0f, 1.0f, 1.0f};
  r.ai_pushes = true;
  r.prevent_tunneling = false;
  r.head_bone = "Head";
  r.chain = chain;
  r.sounds = sounds;
  r.bends = bends;
  r.pain = std::move(pain);
  r.hits = {"Hit_jaw", "Hit_head", "Hit_tail"};
  r.root_bone = dir_bone;
  r.zero_contact_limits = true;
  return r;
}

sp::SpeciesRows fin::PlayerRows(const sp::SpeciesRows& ai, sp::HeadTurn head, const std::vector<sp::ChainRow>* chain,
                                const std::vector<sp::SoundRow>* sounds) {
  sp::SpeciesRows r = sp::PlayerRowsOf(ai);
  r.prevent_tunneling = false;
  r.head = head;
  r.chain = chain;
  if (sounds) r.sounds = sounds;
  return r;
}

sp::HarnessRow fin::SwimHarness(std::string_view locomotion, std::string_view run) {
  sp::HarnessRow h;
  h.locomotion = locomotion;
  h.run = run;
  h.off_ground = 1.0f;
  h.gate = sp::kAnyDirection;
  h.camera_slow = 0.3f;
  h.backward = 0.3f;
  h.backward_run = 0.5f;
  h.forward_slow = 0.3f;
  h.fills_source = true;
  h.swim = sp::HarnessRow::SwimForm::Climbing;
  h.drink_button = false;
  return h;
}

// ---- table pieces ----

sp::SoundRow fin::SwimSound(std::string_view splash, float splash_volume, float flush_volume, float slip_volume) {
  return {"Swim", 1, 0.75f, 1.0f, sp::ClipPick::Splash,
          {{{splash, splash_volume, splash_volume}, {"Waterflush", flush_volume, flush_volume},
            {"Slip", slip_volume, slip_volume}}}};
}

sp::SoundRow fin::Sound(std::string_view event, int source, float lo, float hi,
                        std::initializer_list<std::string_view> clips, float volume) {
  // The clips go into a fixed array, so a longer list is refused with an exception before the loop
  // could write past the end.
  if (clips.size() > static_cast<std::size_t>(sp::kMaxClipsPerSound))
    throw std::invalid_argument("too many clips for \"" + std::string(event) + "\"");
  sp::SoundRow r{event, source, lo, hi, sp::ClipPick::Random, {}};
  std::size_t i = 0;
  for (std::string_view c : clips) r.clips[i++] = {c, volume, volume};
  // An exact match on the event name marks the sound that sets the dead state; a death sound under
  // another name would not set it.
  r.sets_dead = event == "Die";
  return r;
}

namespace {

sp::ChainCase Case(std::string_view states, std::initializer_list<sp::SoundCall> sounds, sp::Flags flags = sp::kNoFlag) {
  if (sounds.size() > static_cast<std::size_t>(sp::kMaxCallsPerCase))
    throw std::invalid_argument("too many sound calls for \"" + std::string(states) + "\"");
  sp::ChainCase c{states, sp::Window::Any, 0.0f, 0.0f, flags, {}};
  std::size_t i = 0;
  for (const sp::SoundCall& s : sounds) c.sounds[i++] = s;
  return c;
}

sp::ChainRow Row(std::vector<sp::ChainCase> cases, sp::Flags flags = sp::kNoFlag, std::uint8_t guard = sp::kNoGuard) {
  sp::ChainRow r;
  r.cases = std::move(cases);
  r.flags = flags;
  r.guard = guard;
  return r;
}

}  // namespace

// Works with RiseRow: the guard mutes the death sound once the animal counts as dead, and RiseRow
// clears that state, so a later death can be heard.
sp::ChainRow fin::DieRow() { return Row({Case("Die DieOnGround", {{"Die", 2}})}, sp::kOnReset, sp::kSoundsUnlessDead); }

sp::ChainRow fin::RiseRow(std::initializer_list<sp::SoundCall> sounds) {
  return Row({Case("Die-", sounds)}, sp::kNoFlag, sp::kClearDeadAfter);
}

sp::ChainRow fin::SwimRow(std::string_view states) { return Row({Case(states, {{"Swim", sp::kCurrentSlot}})}); }

sp::ChainRow fin::StrandedRow(float force, bool player) {
  sp::ChainRow r = Row({Case("OnGround", {{"Swim", 5}, {"Swim", 10}})});
  // With a force of 0 the row keeps its default push and `player` has no effect.
  if (force > 0.0f) {
    r.push = sp::Push::Forward;
    r.force = force;
    r.player_pushes = player;
  }
  return r;
}

sp::ChainRow fin::EatRow(std::string_view state, std::initializer_list<sp::SoundCall> sounds, bool constrain_only) {
  return Row({Case(state, sounds)}, constrain_only ? sp::kIsConstrained : (sp::kOnReset | sp::kIsConstrained));
}

sp::ChainRow fin::SoundsRow(std::string_view state, std::initializer_list<sp::SoundCall> sounds) {
  return Row({Case(state, sounds)});
}

sp::BendTurn fin::RootPitch(float roll_scale) {
  sp::BendTurn t{"Root", 0, true, {}, {sp::Angle::Pitch, -1.0f}, {sp::Angle::Roll, roll_scale}, {}};
  t.limit = 90.0f;
  return t;
}

// A tail bone takes both angles with the sign reversed. With spineX at 10, a scale of 2 gives 20,
// and a tail bone at scale 1 gives -10.
sp::BendTurn fin::ChainBend(std::string_view bone, bool tail, float x_scale) {
  const float s = tail ? -1.0f : 1.0f;
  return {bone, 0, true, {}, {sp::Angle::SpineY, s}, {}, {sp::Angle::SpineX, s * x_scale}};
}

sp::BendTurn fin::JawRecoil(bool sideways) {
  sp::BendTurn t = sideways ? sp::BendTurn{"Head", 1, true, {}, {}, {sp::Angle::LastHit, 1.0f}, {}}
                            : sp::BendTurn{"Head", 1, true, {}, {sp::Angle::LastHit, -1.0f}, {}, {}};
  t.alive_only = true;
  return t;
}

std::vector<sp::BendTurn> fin::BodyBends(float roll_scale, const std::vector<std::string_view>& bent,
                                         const std::vector<std::string_view>& tail, bool sideways_jaw) {
  std::vector<sp::BendTurn> v{RootPitch(roll_scale)};
  for (std::string_view b : bent) v.push_back(ChainBend(b));
  for (std::string_view b : tail) v.push_back(ChainBend(b, true));
  v.push_back(JawRecoil(sideways_jaw));
  return v;
}

const std::vector<std::string_view>& fin::NineTails() {
  static const std::vector<std::string_view> bones = {"Tail0", "Tail1", "Tail2", "Tail3", "Tail4",
                                                      "Tail5", "Tail6", "Tail7", "Tail8"};
  return bones;
}

const std::vector<std::string_view>& fin::LongBodyChain() {
  static const std::vector<std::string_view> bones = {"Neck0", "Neck1", "Neck2", "Head",
                                                      "Spine0", "Spine1", "Spine2", "Spine3"};
  return bones;
}

// ---- the frame ----

template <class Base>
engine::Animator* FinFrame<Base>::FinParams() {
  engine::Animator* a = this->anm.get();
  if (!a) return nullptr;
  // The handles are looked up again when the animator's controller changes, since they were
  // resolved for the previous one. A handle may still be invalid, which is why callers test
  // valid() before use.
  if (params_for_ != a->controller()) {
    params_for_ = a->controller();
    move_ = a->parameter("Move");
    pitch_ = a->parameter("Pitch");
    on_ground_ = a->parameter("OnGround");
    attack_ = a->parameter("Attack");
  }
  return a;
}

template <class Base>
void FinFrame<Base>::ResolveStill() {
  // Runs once, from the constructor. With the prefix "Arche|", the text "ToHide ToHide-" becomes
  // "Arche|ToHide" and "Arche|ToHide-"; doubled spaces give empty words, which are skipped.
  if (!fin_ || !this->rows_) return;
  std::string_view text = fin_->still_states;
  while (!text.empty()) {
    const std::size_t at = text.find(' ');
    const std::string_view word = text.substr(0, at);
    if (!word.empty()) still_.emplace_back(std::string(this->rows_->prefix) + std::string(word));
    text = at == std::string_view::npos ? std::string_view{} : text.substr(at + 1);
  }
}

template <class Base>
bool FinFrame<Base>::KeepsStill() const {
  if (still_.empty()) return false;
  const engine::StateInfo s = this->OnAnm;
  return s.valid() && std::find(still_.begin(), still_.end(), s.full_name()) != still_.end();
}

template <class Base>
void FinFrame<Base>::AnimatorStep() {
  // Both flags start the step false, and MediumStep raises them again: levitation for a living,
  // active body in water, jump in the air.
  this->IsOnLevitation = false;
  this->OnJump = false;
  ReadSwimDirection();
}

template <class Base>
void FinFrame<Base>::ReadSwimDirection() {
  const engine::Transform* bone = this->RootBone();
  if (!bone) bone = &this->transform();
  swim_dir_ = fin_->dir_right ? -bone->right() : -bone->up();
}

template <class Base>
void FinFrame<Base>::Damp(float d) {
  if (engine::Body* b = this->body.get()) {
    b->set_linear_damping(d);
    b->set_angular_damping(d);
  }
}

template <class Base>
void FinFrame<Base>::PitchBlend() {
  engine::Animator* a = FinParams();
  const float command = a && pitch_.valid() ? a->get_float(pitch_) : 0.0f;
  // Moves the pitch part of the way to command x 90 degrees. From 10, with a command of 0.5 and
  // Ang_T at 0.1, the target is 45 and the new pitch 13.5. The clamp prevents overshoot, and
  // without a usable parameter the pitch eases back to 0.
  this->pitch += (command * 90.0f - this->pitch) * std::clamp(this->Ang_T, 0.0f, 1.0f);
}

template <class Base>
void FinFrame<Base>::SwimPush() {
  engine::Animator* a = FinParams();
  const int m = a && move_.valid() ? a->get_int(move_) : 0;
  const fin::SwimForces& f = fin_->forces;
  auto head_right = [&] {
    const engine::Node* h = this->Head.get();
    return h ? h->transform().right().normalized() : Vec3{};
  };
  switch (m) {
    case 0: this->Move(Vec3{}, 0.0f, false); break;
    case -1: this->Move(-swim_dir_, f.back, false); break;
    case 1: this->Move(swim_dir_, f.forward, false); break;
    case 10: this->Move(head_right(), f.side, false); break;
    case -10: this->Move(-head_right(), f.side, false); break;
    default: this->Move(swim_dir_, f.other, false); break;
  }
}

template <class Base>
void FinFrame<Base>::MediumStep() {
  if (!this->rows_ || !fin_) return;
  const bool alive = this->Health != 0.0f;
  engine::Animator* a = FinParams();
  // Water is tested before ground, so a body in the water that also touches the bottom is treated
  // as swimming.
  if (this->IsInWater) {
    Damp(this->rows_->medium.water_damping);
    // Damping is set before this return so that a dead or withdrawn body is still slowed by the
    // water; it skips the pitch, the push and the levitation flag.
    if (!alive || KeepsStill()) return;
    if (a && on_ground_.valid()) a->set_bool(on_ground_, false);
    PitchBlend();
    if (this->rows_->ai_pushes) SwimPush();
    this->IsOnLevitation = true;
  } else if (this->IsOnGround) {
    Damp(this->rows_->medium.ground_damping);
    if (a && on_ground_.valid()) a->set_bool(on_ground_, true);
    this->ApplyYPos();
  } else {
    // A hook that returns true replaces the turn and the pitch, but the jump flag, damping and
    // gravity below still apply, to a dead body too.
    if (alive && !AirborneHook()) {
      this->Move(Vec3{}, 0.0f, false);
      PitchBlend();
    }
    this->OnJump = true;
    Damp(fin_->air_damping);
    this->ApplyGravity(this->rows_->medium.air_gravity);
  }
}

template <class Base>
void FinFrame<Base>::BeforeBends() {
  if (!fin_->head_pos_second_child) return;
  const engine::Node* h = this->Head.get();
  if (h && h->child_count() > 1) this->HeadPos = h->child(1)->transform().position();
}

template <class Base>
std::string FinFrame<Base>::MissingFields() const {
  if (!fin_) return "no fin-swimmer row";
  if (fin_->head_pos_second_child) {
    const engine::Node* h = this->Head.get();
    if (!h || h->child_count() < 2) return "second child of bone Head";
  }
  return {};
}

// The template bodies are in this source file and the header declares these two instantiations
// extern, so a frame on another base needs its own line here.
template class FinFrame<SpeciesFrame>;
template class FinFrame<PlayerHarness>;

void FinSwimmerMove::MoveStep(const engine::StateInfo& CurrAnm) {
  Vec3 d = SwimDir();
  // Out of the water the vertical part is dropped and the rest is not rescaled here: (0.6, 0.8, 0)
  // becomes (0.6, 0, 0), a shorter direction.
  if (!IsInWater && !IsOnWater) d.y = 0.0f;
  MoveFixedUpdate(CurrAnm, d);
}

float FinSwimmerMove::SpeedFactor(const engine::StateInfo& CurrAnm) const {
  // Without a walk state walk_ is an empty name, and this early return keeps it from being
  // compared with the current state.
  if (fin_->walk_state.empty() || !CurrAnm.valid()) return 1.0f;
  return CurrAnm.full_name() == walk_ ? fin_->walk_factor : 1.0f;
}
