/*
 * Builds the tables that describe a flying creature and carries out the movement, sound and bone
 * work those tables ask for. FlyerSpecies builds one set of chains, sound tables and rows for the
 * AI and one for the player, and the rows point back into that object. The two creature classes
 * hand their steps to a FlyerSteps, whose SetUp must have found the bones and clips first. The
 * state's kind from the chain reaches Case, which pushes the body, eases pitch and roll and raises
 * the levitation flag. Wind and Bends then read those values, so they belong after Case, while
 * PreClear belongs before it.
 */
#include "game/creatures/flyers_swimmers/flyer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.hpp"
#include "engine/physics/body.hpp"

using engine::Vec3;
using species::ChainRow;
using species::ClipPick;
using species::Push;
using species::SoundRow;
using species::Window;
namespace sp = species;

// ---- rows ----

namespace {

// Makes a case with an open window and the given sounds. The sound array has a fixed size: calls
// beyond it are dropped without a report, and unused places stay value-initialised.
sp::ChainCase flyer_case(std::string_view states, std::uint8_t kind, std::uint8_t flags,
                         std::initializer_list<sp::SoundCall> sounds) {
  sp::ChainCase c{states, Window::Any, 0.0f, 0.0f, flags, {}, kind};
  std::size_t i = 0;
  for (const sp::SoundCall& s : sounds)
    if (i < c.sounds.size()) c.sounds[i++] = s;
  return c;
}

// The same case for a sound list whose length is known only at run time, such as the result of
// listed(). It cuts off at the array's size in the same way.
sp::ChainCase events_case(std::string_view states, std::uint8_t kind, std::uint8_t flags,
                          const std::vector<sp::SoundCall>& sounds) {
  sp::ChainCase c{states, Window::Any, 0.0f, 0.0f, flags, {}, kind};
  for (std::size_t i = 0; i < sounds.size() && i < c.sounds.size(); ++i) c.sounds[i] = sounds[i];
  return c;
}

// Keeps the named events in their order and leaves out entries without a name, so a member may
// fill just part of a fixed array: two places with one named event give a list of one.
template <std::size_t N>
std::vector<sp::SoundCall> listed(const std::array<sp::SoundCall, N>& a) {
  std::vector<sp::SoundCall> out;
  for (const sp::SoundCall& s : a)
    if (!s.event.empty()) out.push_back(s);
  return out;
}

}  // namespace

// Cases that share a ground push sit in one row. The take-off, flight and hover rows name no push,
// because FlyerSteps::Case moves the body there by the case's kind. The arrays in the events go
// through listed(), but statio_growl and eat_b enter the row as they are.
std::vector<ChainRow> species::FlyerChain(float walk, float run, float back, float strafe, const FlyerEvents& e,
                                          bool player) {
  // A case names its states in one string, separated by spaces. No AI row names "Flight2", so an
  // AI animal in that state would match nothing in this table.
  const std::string_view flight = player ? "Flight Flight2" : "Flight";
  std::vector<ChainRow> rows = {
      // 1: the body only turns toward the ground.
      {{flyer_case("IdleA", kFlyerGround, kNoFlag, {}),
        flyer_case("Die1", kFlyerGround, kOnReset, {{"Growl", 1}, {"Die", 11}}),
        flyer_case("Die2", kFlyerDie2, kOnReset, {{"Die", 0}}),
        flyer_case("Fall", kFlyerFall, kOnReset, {})},
       Push::Zero,
       0.0f,
       kNoFlag,
       kSoundsUnlessDead},
      {{flyer_case("Walk", kFlyerGround, kNoFlag, {{"Step", 5}, {"Step", 12}})}, Push::Forward, walk},
      {{player ? flyer_case("Run FlightToRun RunToFlight", kFlyerRun, kNoFlag, {{"Step", 5}, {"Step", 6}})
               : flyer_case("Run FlightToRun RunToFlight", kFlyerRun, kNoFlag,
                            {{"Step", 5}, {"Step", 6}, {"Sniff", 7}, {"Sniff", 8}})},
       Push::Forward,
       run},
      {{flyer_case("Walk-", kFlyerGround, kNoFlag, {{"Step", 5}, {"Step", 12}})}, Push::Backward, back},
      {{flyer_case("Strafe+", kFlyerGround, kNoFlag, {{"Step", 5}, {"Step", 12}})}, Push::Right, strafe},
      {{flyer_case("Strafe-", kFlyerGround, kNoFlag, {{"Step", 5}, {"Step", 12}})}, Push::Left, strafe},
      {{flyer_case("Takeoff", kFlyerTakeoff, kNoFlag, {{"Sniff", 7}, {"Sniff", 8}})}},
      {{flyer_case(flight, kFlyerFlight, kNoFlag, {{"Sniff", 5}, {"Sniff", 6}}),
        events_case("FlightGrowl", kFlyerFlight, kNoFlag, listed(e.flight_growl)),
        flyer_case("Glide", kFlyerFlight, kNoFlag, {}),
        flyer_case("GlideGrowl", kFlyerFlight, kNoFlag, {{"Growl", 2}})}},
      {{flyer_case("Statio", kFlyerHover, kNoFlag, {{"Sniff", 5}, {"Sniff", 6}}),
        flyer_case("StatioGrowl", kFlyerHover, kNoFlag, {e.statio_growl}),
        flyer_case("IdleD", kFlyerHover, kNoFlag, {{"Atk", 2}, {"Step", 10}}),
        events_case("FlyAtk", kFlyerHoverAttack, kOnAttack, listed(e.fly_atk))}},
      {{flyer_case("Landing", kFlyerLanding, kNoFlag, {{"Step", 2}, {"Step", 3}})}},
      {{events_case("IdleB", kFlyerRest, kNoFlag, listed(e.idle_b))}},
      {{flyer_case("IdleC", kFlyerRest, kOnReset | kIsConstrained, {})}},
      {{flyer_case("EatA", kFlyerRest, kOnReset | kIsConstrained, {{"Food", 1}})}},
      {{flyer_case("EatB", kFlyerRest, kOnReset | kIsConstrained, {e.eat_b})}},
      {{flyer_case("EatC", kFlyerRest, kOnReset, {})}},
      {{flyer_case("ToSleep", kFlyerRest, kOnReset | kIsConstrained, {})}},
      {{flyer_case("Sleep", kFlyerRest, kOnReset | kIsConstrained, {{"Repose", 1}})}},
      {{flyer_case("Die-", kFlyerRest, kIsConstrained, {{"Atk", 2}})}, Push::None, 0.0f, kNoFlag, kClearDeadAfter},
  };
  return rows;
}

// The AI and player tables differ only in the "Atk" row. Where the pick goes by place, the order
// of the clips carries meaning: "Die" lists water before land, so swapping them swaps the sounds.
std::vector<SoundRow> species::FlyerSounds(const FlyerVoice& v, bool player) {
  // The AI fills two entries and leaves the others value-initialised. The player fills four, with
  // the same two clips twice.
  std::array<ClipChoice, kMaxClipsPerSound> atk{};
  atk[0] = {v.atk[0]};
  atk[1] = {v.atk[1]};
  if (player) {
    atk[2] = {v.atk[0]};
    atk[3] = {v.atk[1]};
  }
  SoundRow attack{"Atk", 0, v.atk_lo, v.atk_hi, ClipPick::Random, atk, false, true, 4};
  return {
      v.growl,
      {"Bite", 1, 1.5f, 1.75f, ClipPick::Random, {{{v.bite, v.bite_volume, v.bite_volume}}}},
      {"Repose", 0, v.repose_lo, v.repose_hi, ClipPick::Random, {{{"Idlecarn", 0.25f, 0.25f}}}},
      {"Die",
       1,
       v.die_lo,
       v.die_hi,
       ClipPick::WaterOrLand,
       {{{v.die_water, v.die_volume, v.die_volume}, {v.die_land, v.die_volume, v.die_volume}}},
       true},
      {"Step",
       1,
       0.75f,
       1.25f,
       ClipPick::StepMedium,
       {{{"Waterflush", 0.25f, 0.5f}, {v.splash, 0.25f, 0.5f}, {v.step, 0.25f, 0.5f}}}},
      attack,
      {"Sniff", 1, 1.5f, 1.75f, ClipPick::InWater, {{{"Waterflush", 0.25f, 0.5f}, {"Sniff2", 0.1f, 0.2f}}}},
      {"Food", 0, v.food_lo, v.food_hi, ClipPick::Random, {{{"Swallow", 0.1f, 0.1f}}}},
  };
}

// The chain and sound tables are kept by pointer, so they must outlive the rows.
species::SpeciesRows species::FlyerRows(std::string_view prefix, float maxX, const std::vector<ChainRow>* chain,
                                        const std::vector<SoundRow>* sounds, const FlyerVoice& v) {
  SpeciesRows r;
  r.prefix = prefix;
  r.ik = Creature::IkType::Flying;
  r.behaviour = {1, 2, 3, 0, 4, 5, 6};
  r.rise = 0;
  r.head = {maxX, 0.0f, true, 0.5f};
  r.medium = {4.0f, 4.0f, 1.0f};
  // Four limbs of three bones each, from the body outward and right before left. The list is read
  // by position, so the order matters as much as the names.
  r.limbs = {"Right_Hips", "Right_Leg",  "Right_Foot", "Left_Hips", "Left_Leg",  "Left_Foot",
             "Right_Wing0", "Right_Wing1", "Right_Hand", "Left_Wing0", "Left_Wing1", "Left_Hand"};
  r.FeetOffset = 0.0f;
  r.head_bone = "Head";
  r.root_bone = "Root";
  r.chain = chain;
  r.sounds = sounds;
  // A flyer diving at speed covers a metre a step: without the guard it would end a dive below the
  // ground before its sensing finds it there.
  r.prevent_tunneling = true;
  r.pain.assign(v.voice.begin(), v.voice.end());
  r.hits = {"Hit_jaw", "Hit_head", "Hit_tail"};
  return r;
}

// Starts from the AI's rows, so a value both classes share is set once in FlyerRows. The head turn
// and the two table pointers are then the player's own.
species::SpeciesRows species::FlyerMoveRows(const SpeciesRows& ai, float maxX, const std::vector<ChainRow>* chain,
                                            const std::vector<SoundRow>* sounds) {
  SpeciesRows r = PlayerRowsOf(ai);
  r.head.maxX = maxX;
  r.chain = chain;
  r.sounds = sounds;
  return r;
}

species::HarnessRow species::FlyerHarness(float fast) {
  // The fast list below is this one without the strafes and the two walks. The names must match
  // the animation states as FlyerChain spells them.
  static constexpr std::string_view kLocomotion =
      "Strafe- Strafe+ Walk- Walk Run FlyAtk Takeoff Landing FlightToRun RunToFlight Statio StatioGrowl Glide "
      "GlideGrowl Flight FlightGrowl Flight2";
  static constexpr std::string_view kFast =
      "Run FlyAtk Takeoff Landing FlightToRun RunToFlight Statio StatioGrowl Glide GlideGrowl Flight FlightGrowl "
      "Flight2";
  HarnessRow h{kLocomotion, kFast, 0.2f, CameraGate::B, 0.3f, 0.3f, 0.5f, 0.3f, true};
  h.fast = fast;
  h.glides = true;
  return h;
}

// Members are initialised in the order of their declaration, not of this list. The chains and
// sounds must stay declared before the rows that take their addresses, and `ai` before `player`,
// which is derived from it.
species::FlyerSpecies::FlyerSpecies(std::string_view prefix, float ai_maxX, float player_maxX,
                                    std::array<float, 4> pushes, const FlyerEvents& events, const FlyerVoice& voice,
                                    FlyerMember m, FlyerPlayerMember p, float fast)
    : ai_chain(FlyerChain(pushes[0], pushes[1], pushes[2], pushes[3], events, false)),
      player_chain(FlyerChain(pushes[0], pushes[1], pushes[2], pushes[3], events, true)),
      ai_sounds(FlyerSounds(voice, false)),
      player_sounds(FlyerSounds(voice, true)),
      member(std::move(m)),
      player_member(p),
      ai(FlyerRows(prefix, ai_maxX, &ai_chain, &ai_sounds, voice)),
      player(FlyerMoveRows(ai, player_maxX, &player_chain, &player_sounds)),
      harness(FlyerHarness(fast)) {}

// ---- steps ----

std::string species::FlyerSteps::SetUp(Creature& c) {
  // The lookups share this list and set-up carries on after a failed one, so a single message can
  // name several gaps, joined by commas.
  std::vector<std::string> missing;
  auto bone = [&](std::string_view name) { return BoneField(c, name, missing); };
  auto clip = [&](std::string_view name) { return ClipField(c, name, missing); };
  // Makes Params look the animator parameters up again. Clearing the neck and tail lists keeps a
  // second set-up from adding their bones twice, which would bend them twice.
  resolved_for_ = nullptr;
  neck_.clear();
  tail_.clear();
  // Case, Wind and Bends read m_ without a test, so a set-up that ends here must not be followed
  // by them.
  if (!m_) return "no flyer member";
  root_ = bone("Root");
  wing_ = {bone("Right_Wing0"), bone("Left_Wing0")};
  hand_ = {bone("Right_Hand"), bone("Left_Hand")};
  for (std::string_view n : m_->neck) neck_.push_back(bone(n));
  // Head has to be the last entry: Bends takes neck_.back() as the parent of the jaw.
  neck_.push_back(bone("Head"));
  for (std::string_view n : m_->tail) tail_.push_back(bone(n));
  // The outer wings are the upper wings' first children.
  for (auto* w : wing_)
    if (w && *w && !BoneOf(w, 1)) missing.push_back("first child of bone " + (*w)->name());
  fall_ = m_->fall_clip.empty() ? nullptr : clip(m_->fall_clip);
  // A member without wind asks for neither the clip nor a third audio source, and Wind returns at
  // once for it.
  wind_ = m_->wind ? clip("Wind") : nullptr;
  if (m_->wind && c.source.size() < 3) missing.push_back("audio source 2 (for the wind)");
  // The neck's twist divides by Yaw_Max.
  if (std::string bad = c.ValidateLookLimits(true); !bad.empty()) missing.push_back("valid look limits (" + bad + ")");
  std::string msg;
  for (const std::string& s : missing) msg += (msg.empty() ? "" : ", ") + s;
  return msg;
}

// Follows first children down from the named bone: depth 0 is the bone itself, and depth 1 on an
// upper wing is the outer wing. A null handle, an empty one or a bone without a child gives null,
// which the callers test for.
engine::Transform* species::FlyerSteps::BoneOf(engine::Handle<engine::Node>* h, int depth) const {
  engine::Node* n = h ? h->get() : nullptr;
  if (!n) return nullptr;
  engine::Transform* t = &n->transform();
  for (int i = 0; i < depth; ++i) {
    if (t->child_count() == 0) return nullptr;
    t = t->child(0);
  }
  return t;
}

// Looks the parameters up by name once per controller and again when the animator's controller
// changes. A controller may lack some of them, so callers test valid() on a parameter as well as
// the returned animator.
engine::Animator* species::FlyerSteps::Params(Creature& c) {
  engine::Animator* a = c.anm.get();
  if (!a) return nullptr;
  if (resolved_for_ != a->controller()) {
    resolved_for_ = a->controller();
    move_ = a->parameter("Move");
    pitch_ = a->parameter("Pitch");
    on_ground_ = a->parameter("OnGround");
    player_flag_ = a->parameter("Player");
  }
  return a;
}

void species::FlyerSteps::PreClear(Creature& c, bool player) {
  if (engine::Animator* a = Params(c)) {
    if (on_ground_.valid()) a->set_bool(on_ground_, c.IsOnGround);
    if (player && player_flag_.valid()) a->set_bool(player_flag_, true);
  }
  // Case raises these again in each step whose state holds them, so both drop by themselves once
  // the state ends.
  c.IsOnLevitation = false;
  c.OnJump = false;
}

void species::FlyerSteps::Medium(Creature& c) {
  engine::Body* b = c.body.get();
  // The linear value also matters for the player's pushes: MoveSpecial reads it back and scales
  // its force by a quarter of it.
  auto damp = [&](float d) {
    if (b) {
      b->set_linear_damping(d);
      b->set_angular_damping(d);
    }
  };
  // Water is tested before ground, so a flyer standing in water takes this branch and its pitch
  // and roll are not levelled here.
  if (c.IsInWater) {
    damp(4.0f);
    c.ApplyYPos();
    // A flyer swims only at a walk, whatever its AI or the stick wrote.
    if (engine::Animator* a = Params(c); a && move_.valid()) a->set_int(move_, 1);
  } else if (c.IsOnGround) {
    // Takes off a tenth of the remaining tilt per step: a pitch of 20 becomes 18, then 16.2.
    c.pitch -= c.pitch * 0.1f;
    c.roll -= c.roll * 0.1f;
    damp(4.0f);
    c.ApplyYPos();
  } else {
    damp(1.0f);
    if (c.Health <= 0.0f) c.ApplyGravity(1.0f);
  }
}

Vec3 species::FlyerSteps::FlightAxis(const Creature& c) const {
  // Without a root bone the push falls back to the creature's own forward direction.
  const engine::Transform* r = BoneOf(root_, 0);
  return r ? -r->right() : c.transform().forward();
}

// For an AI class `player`, `flag` and `push` are null, and a null `push` is what selects
// Creature::Move. Pitch and roll are only stored on the creature here; Bends turns them into bone
// rotations.
void species::FlyerSteps::Case(Creature& c, std::uint8_t kind, const engine::StateInfo& s,
                               const FlyerPlayerMember* player, bool* flag, PlayerPush push) {
  const float nt = s.normalized_time;
  // Held to 0..1 so that easing cannot overshoot: at 1 the pitch and roll land exactly on their
  // targets.
  const float ease = std::clamp(c.Ang_T, 0.0f, 1.0f);
  engine::Animator* a = Params(c);
  // An absent parameter reads as 0: the flight then runs on flight_base alone and the hover gets
  // no vertical force.
  const float P = a && pitch_.valid() ? a->get_float(pitch_) : 0.0f;
  const int move = a && move_.valid() ? a->get_int(move_) : 0;
  // The pushes of the AI go through Creature::Move; the player's through MoveSpecial.
  auto along = [&](Vec3 dir, float ai_force, float player_force) {
    if (push)
      push(c, dir, player_force);
    else
      c.Move(dir, ai_force, false);
  };
  bool keeps_flag = false;
  switch (kind) {
    case kFlyerDie2:
      if (m_->die2_stops)
        if (engine::Body* b = c.body.get()) b->set_velocity({});
      break;
    case kFlyerFall:
      c.IsOnLevitation = true;
      // This touches the animator's parameter, not c.IsOnGround. The value lasts until AfterFeet
      // or PreClear writes c.IsOnGround over it.
      if (c.IsInWater && a && on_ground_.valid()) a->set_bool(on_ground_, true);
      // The cry sounds in every step of the fall's first tenth, outside the slot gate.
      if (nt < 0.1f && fall_ && fall_->asset && !c.source.empty() && c.source[0])
        c.source[0]->play_one_shot(fall_->asset, 1.0f);
      break;
    case kFlyerRun:
    case kFlyerLanding:
      c.IsOnLevitation = true;
      break;
    case kFlyerTakeoff:
      // In the first half nothing lifts the body, and the player's flag is cleared at the end like
      // in a ground state.
      if (nt > 0.5f) {
        along(Vec3::up(), m_->lift, m_->lift);
        c.IsOnLevitation = true;
        c.OnJump = true;
        keeps_flag = true;
      }
      break;
    case kFlyerFlight: {
      c.IsOnLevitation = true;
      const float roll_factor = player ? player->roll_factor : m_->roll_factor;
      // With a factor of -10 and a spineX of 2 the target is -20; from level and with an ease of
      // 0.1 the first step gives -2.
      c.roll += (roll_factor * c.spineX - c.roll) * ease;
      // The target runs from -67.5 to 90 degrees, since "Pitch" is cut at -0.75 below and at 1
      // above. A "Pitch" of 0.5 aims at 45.
      c.pitch += ease * (90.0f * std::clamp(P, -0.75f, 1.0f) - c.pitch);
      // The sign of "Pitch" does not matter: with a base of 200 and a gain of 100, both 0.5 and
      // -0.5 give 250, and level flight gives 200.
      const float force = std::fabs(P * m_->flight_gain) + m_->flight_base;
      along(FlightAxis(c), force, force);
      keeps_flag = true;
      break;
    }
    case kFlyerHover:
    case kFlyerHoverAttack: {
      c.IsOnLevitation = true;
      c.pitch -= c.pitch * ease;
      c.roll -= c.roll * ease;
      // The force carries the sign, not the direction: a "Pitch" of 0.5 gives -50 along up, which
      // is downward. At 0 the player's push still runs with no force, and that keeps IsSpecialMove
      // raised while hanging still.
      along(Vec3::up(), -100.0f * P, -100.0f * P);
      if (!push && c.IsOnGround && kind == kFlyerHoverAttack) c.Move(Vec3::up(), m_->lift, false);
      const engine::Transform& t = c.transform();
      Vec3 d;
      bool sideways = false;
      // "Move" codes: 1 to 3 forward, -1 backward, -10 right, 10 left. Another value leaves d as
      // constructed, which the length test below is there to catch.
      if (move >= 1 && move <= 3) {
        d = t.forward();
      } else if (move == -1) {
        d = -t.forward();
        // Backward counts as sideways too: the flag just picks hover_other over hover_forward for
        // the player.
        sideways = true;
      } else if (move == -10) {
        d = t.right();
        sideways = true;
      } else if (move == 10) {
        d = -t.right();
        sideways = true;
      }
      // The AI uses hover_push in all four directions. Its player force of 0 is never used,
      // because `along` ignores that argument when there is no push.
      if (d.sqr_length() > 0.0f)
        along(d, m_->hover_push, player ? (sideways ? player->hover_other : player->hover_forward) : 0.0f);
      keeps_flag = true;
      break;
    }
    default:
      break;
  }
  // The push itself raises the flag; this line only takes it down. Take-off past its half, flight
  // and hover keep it, and a new kind that pushes the player must set keeps_flag as well.
  if (flag && !keeps_flag) *flag = false;
}

// Reads the levitation flag that Case raised in this step, so it must run after the chain. On the
// ground the source is paused rather than stopped, so the sound can go on from there at the next
// flight.
void species::FlyerSteps::Wind(Creature& c) {
  if (!m_->wind || c.source.size() < 3 || !c.source[2]) return;
  engine::AudioSource* src = c.source[2].get();
  if (c.IsOnLevitation) {
    // Unpausing comes before the play test, so a held sound is taken up again before a new one is
    // considered. The clip is a one-shot, started again once it has run out.
    if (src->is_paused()) src->unpause();
    if (!src->is_playing() && wind_ && wind_->asset) src->play_one_shot(wind_->asset);
    const engine::Body* b = c.body.get();
    const float speed = b ? b->velocity().length() : 0.0f;
    // Speed relative to body size drives both volume and pitch: size 1 at speed 20 gives 0.5, and
    // size 0.5 at the same speed gives 1. A size of 0 gives silence instead of a division by zero.
    const float v = c.size > 0.0f ? speed / (c.size * 40.0f) : 0.0f;
    src->set_volume(v);
    src->set_pitch(v);
  } else if (src->is_playing()) {
    src->pause();
  }
}

// Turns bones on top of the rotation they already have, so it relies on the animation writing a
// fresh pose first; otherwise the bends would add up from frame to frame. Bones that were not
// found are skipped.
void species::FlyerSteps::Bends(Creature& c) {
  auto bend = [](engine::Transform* t, float x, float y, float z) {
    if (t) t->set_rotation(t->rotation() * engine::Quat::euler(x, y, z));
  };
  const float roll = c.roll, pitch = c.pitch;
  // Only a positive pitch folds the wings: 60 gives 35 and 60, while -20 gives 0 for both.
  const float fold35 = std::clamp(pitch, 0.0f, 35.0f), fold90 = std::clamp(pitch, 0.0f, 90.0f);
  bend(BoneOf(root_, 0), roll, pitch, 0.0f);
  // A roll turns one upper wing at a time: -20 gives the right wing -20 and the left 0, and 20
  // gives the right 0 and the left -20.
  const float up_r = m_->upper_wing_roll ? std::clamp(roll, -35.0f, 0.0f) : 0.0f;
  const float up_l = m_->upper_wing_roll ? -std::clamp(roll, 0.0f, 35.0f) : 0.0f;
  bend(BoneOf(wing_[0], 0), roll / 2.0f, up_r, -fold35);
  bend(BoneOf(wing_[1], 0), roll / 2.0f, up_l, fold35);
  // Pitch 60 and roll -20 with a divisor of 2 give 60 + 10 = 70. The left wing takes the negated
  // angle. The member's divisors must not be 0.
  const float outer = fold90 + std::fabs(roll) / m_->outer_wing_roll_div;
  // The limits are mirrored between the sides: a roll of 20 gives -15 right and 10 left, and a
  // roll of -20 gives 10 right and -15 left.
  const float twist_r = m_->outer_wing_twist ? -std::clamp(roll, -10.0f, 15.0f) : 0.0f;
  const float twist_l = m_->outer_wing_twist ? std::clamp(roll, -15.0f, 10.0f) : 0.0f;
  bend(BoneOf(wing_[0], 1), 0.0f, twist_r, outer);
  bend(BoneOf(wing_[1], 1), 0.0f, twist_l, -outer);
  const float hand = fold90 + std::fabs(roll) / m_->hand_roll_div;
  bend(BoneOf(hand_[0], 0), 0.0f, 0.0f, -hand);
  bend(BoneOf(hand_[1], 0), 0.0f, 0.0f, hand);
  // A headX of 30 and a headY of 10 with a Yaw_Max of 60 give -5.
  const float twist = c.Yaw_Max != 0.0f ? -c.headX * c.headY / c.Yaw_Max : 0.0f;
  // Each neck bone and the head take the full angles, not a share, so a member with more neck
  // bones turns its head further in total.
  for (auto* n : neck_) bend(BoneOf(n, 0), twist, -c.headY, -c.headX);
  for (auto* t : tail_) bend(BoneOf(t, 0), 0.0f, 0.0f, -c.spineX);
  // The jaw is the first child of Head, the last neck entry. A dead animal keeps the jaw of its
  // animated pose.
  if (!c.IsDead) bend(BoneOf(neck_.empty() ? nullptr : neck_.back(), 1), 0.0f, c.lastHit, 0.0f);
}

void species::FlyerSteps::AfterFeet(Creature& c) {
  if (engine::Animator* a = Params(c); a && on_ground_.valid()) a->set_bool(on_ground_, c.IsOnGround);
}

// ---- the AI class ----

void FlyerAi::describe(engine::TypeBuilder<FlyerAi>& /*t*/) {}

void FlyerAi::AnimatorStep() { steps_.PreClear(*this, false); }
void FlyerAi::MediumStep() { steps_.Medium(*this); }
void FlyerAi::CaseStep(std::uint8_t special, const engine::StateInfo& CurrAnm) {
  steps_.Case(*this, special, CurrAnm, nullptr, nullptr, nullptr);
}
void FlyerAi::AfterChain() { steps_.Wind(*this); }
void FlyerAi::BeforeBends() { steps_.Bends(*this); }
// Besides reporting, this call fills steps_ with pointers into this object, which is why a const
// method needs the mutable member and the cast. The other steps depend on it having run.
std::string FlyerAi::MissingFields() const { return steps_.SetUp(const_cast<FlyerAi&>(*this)); }
void FlyerAi::on_after_animation() {
  // The base goes first, so that the animator gets the IsOnGround it leaves behind.
  SpeciesFrame::on_after_animation();
  if (IsActive) steps_.AfterFeet(*this);
}

// ---- the player class ----

void FlyerPlayer::describe(engine::TypeBuilder<FlyerPlayer>& t) { t.field("MaxHeight", &FlyerPlayer::MaxHeight); }

void FlyerPlayer::MoveSpecial(Vec3 dir, float force, bool jump) {
  if (dir.sqr_length() < 1e-10f) return;
  // Raised before the body is looked up, so the stick's push is held off even when there is no
  // body to push.
  IsSpecialMove = true;
  engine::Body* b = body.get();
  if (!b) return;
  const float damping = b->linear_damping();
  // The first test that holds decides, so ground wins over water. With the dampings Medium sets,
  // the ground's 4 keeps the full force and the air's 1 leaves a quarter: 200 becomes 50 before
  // the speed factor.
  if (CanSwim || IsOnGround)
    force *= damping / 4.0f;
  else if (IsInWater || IsOnWater)
    force *= 0.125f;
  else if (CanFly || OnJump)
    force *= damping / 4.0f;
  else
    force *= 0.125f;
  // The rest of the direction is not lengthened to make up for the loss: (0.8, 0.6, 0) at the
  // limit pushes as (0.8, 0, 0).
  const float y = dir.y > 0.0f && transform().position().y >= MaxHeight ? 0.0f : dir.y;
  b->add_force(Vec3{dir.x, y, dir.z} * (force * speed), jump ? engine::PushMode::VelocityStep
                                                              : engine::PushMode::Acceleration);
}

void FlyerPlayer::AnimatorStep() { steps_.PreClear(*this, true); }
void FlyerPlayer::MediumStep() { steps_.Medium(*this); }
void FlyerPlayer::CaseStep(std::uint8_t special, const engine::StateInfo& CurrAnm) {
  steps_.Case(*this, special, CurrAnm, player_, &IsSpecialMove,
              [](Creature& c, Vec3 dir, float force) { static_cast<FlyerPlayer&>(c).MoveSpecial(dir, force, false); });
}
void FlyerPlayer::AfterChain() { steps_.Wind(*this); }
void FlyerPlayer::BeforeBends() { steps_.Bends(*this); }
std::string FlyerPlayer::MissingFields() const { return steps_.SetUp(const_cast<FlyerPlayer&>(*this)); }
void FlyerPlayer::on_after_animation() {
  SpeciesFrame::on_after_animation();
  if (IsActive) steps_.AfterFeet(*this);
}
