#pragma once
// The frame every species class runs: the physics-step order, the state chain, the sound gate on frame
// slots, the bends after animation and the ground call. A species is data: it hands the frame one
// SpeciesRows (constant tables in its own source file) and declares its bone and clip fields; the
// frame resolves state, sound, clip and bone names to ids and pointers once, at set-up.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/core/math.hpp"
#include "engine/core/name.hpp"
#include "engine/scene/asset_ref.hpp"
#include "game/creatures/core/creature.hpp"

namespace species {

// ---- state chain rows ----

// Where the state's normalised time t must lie (bounds excluded).
enum class Window : std::uint8_t { Any, Above, Below, Between };

// Up is a velocity change (a jump); Dir and HalfDir push along the heading kept by the ground
// bookkeeping (`dir`), whole or halved.
enum class Push : std::uint8_t { None, Zero, Forward, Backward, Right, Left, Up, Dir, HalfDir };

// An nt test of a row's pushes or flags: a union of up to two intervals, bounds in or out. No
// interval: every nt.
struct NtSpan {
  float lo = -std::numeric_limits<float>::infinity();
  float hi = std::numeric_limits<float>::infinity();
};
struct NtWindow {
  std::array<NtSpan, 2> spans{};
  int count = 0;
  bool bounds_in = false;
  bool Contains(float t) const;
};
constexpr NtWindow AnyNt() { return {}; }
constexpr NtWindow NtAbove(float lo) { return {{{{lo}}}, 1, false}; }
constexpr NtWindow NtAtMost(float hi) { return {{{{-std::numeric_limits<float>::infinity(), hi}}}, 1, true}; }
constexpr NtWindow NtBelow(float hi) { return {{{{-std::numeric_limits<float>::infinity(), hi}}}, 1, false}; }
constexpr NtWindow NtBetween(float lo, float hi) { return {{{{lo, hi}}}, 1, false}; }
constexpr NtWindow NtEither(NtSpan a, NtSpan b) { return {{{a, b}}, 2, false}; }

// Which values of the animator's "Move" (0 stand, 1 walk, 2 run) let a push act.
enum class MoveIs : std::uint8_t { Any, Walk, Run, WalkOrRun, NotStanding };

struct PushStep {
  Push push = Push::None;
  float force = 0.0f;
  MoveIs when = MoveIs::Any;
};

// What a row does to the body's vertical velocity after its pushes (AI and player alike).
enum class VerticalStop : std::uint8_t { None, Downward, All };

// Flags a row sets for the step.
using Flags = std::uint16_t;
enum Flag : Flags {
  kNoFlag = 0,
  kOnReset = 1 << 0,
  kOnAttack = 1 << 1,
  kIsConstrained = 1 << 2,
  kRollUpdate = 1 << 3,  // roll eases toward spineX x roll_gain (within roll_limit) before the push
  // A zero Move before everything else of the row, in AI and player classes alike: it only turns the
  // body toward normAng, so the animal keeps aligning itself while the row holds it still.
  kZeroTurn = 1 << 4,
  kOnJump = 1 << 5,
  kClearJump = 1 << 6,
  // A case flag: the case's last sound call is requested only when the species' hook
  // (SpeciesFrame::ReplacesLastSound) does not act in its place.
  kLastSoundHook = 1 << 7,
  // A tail strike: the look-at straightens the spine as for a standing animal (cleared with the
  // step's other flags by the species that set it, SpeciesRows::clears_tail_attack).
  kOnTailAttack = 1 << 8,
};

// What a row does around its sounds.
enum Guard : std::uint8_t {
  kNoGuard = 0,
  kSoundsUnlessDead = 1 << 0,  // death states: silent once the animal is dead
  kClearDeadAfter = 1 << 1,    // getting-up states: alive again after the sounds
};

struct SoundCall {
  std::string_view event;
  int slot = 0;
};
inline constexpr int kMaxCallsPerCase = 6;
// A call at this slot asks at the current frame slot: it sounds on every new slot not yet sounded.
inline constexpr int kCurrentSlot = -1;

// One group of a row's states with its own window, extra flags and sounds. States are short names
// (after the prefix), separated by spaces.
struct ChainCase {
  std::string_view states;
  Window window = Window::Any;
  float lo = 0.0f, hi = 0.0f;  // Above: t > lo; Below: t < hi; Between: lo < t < hi
  Flags flags = kNoFlag;
  std::array<SoundCall, kMaxCallsPerCase> sounds{};  // ends at the first empty event
  // Above 0: the species' own effect of the case (SpeciesFrame::CaseStep), after the flags and before
  // the row's pushes.
  std::uint8_t special = 0;
};

// A row acts when one of its cases matches; the rows are tested in order and the first match wins.
struct ChainRow {
  std::vector<ChainCase> cases;
  Push push = Push::None;  // AI classes only; player classes are pushed by their harness
  float force = 0.0f;
  Flags flags = kNoFlag;
  std::uint8_t guard = kNoGuard;
  // The row's pushes act only inside push_when and its own flags only inside flags_when (a case's
  // flags, and the match window, hold at any nt the case matches).
  NtWindow push_when{};
  NtWindow flags_when{};
  std::array<PushStep, 2> then{};  // pushes after `push`, each on its "Move" condition
  VerticalStop stop = VerticalStop::None;
  bool player_pushes = false;  // player classes make this row's pushes too (the jumps)
  // Degrees the body turns about its own up axis in every physics step the row's flags act
  // (flags_when), in AI and player classes alike; the animator's "Turn" then gets the body's yaw
  // (0..360). A swing of the whole animal, so it is per step, not per second.
  float body_turn = 0.0f;
  bool submerged_only = false;  // the row matches only while the body is submerged (IsInWater)
};

// ---- sound rows ----

enum class ClipPick : std::uint8_t {
  Random,       // one of the clips, even chance
  StepMedium,   // clip 0 in water, else 1 on water, else 2 on the ground, else none
  WaterOrLand,  // clip 0 on or in water, else clip 1
  OnWater,      // clip 0 at the surface, else none (the slot is used up all the same)
  InWater,      // clip 0 submerged, else clip 1
  // Clip 0 at the surface touching the ground, else clip 1 at the surface, else clip 2 on the ground
  // out of water, else none.
  Splash,
};

struct ClipChoice {
  std::string_view field;  // the species' clip field
  float volume_lo = 1.0f;
  float volume_hi = 1.0f;  // above volume_lo: a random volume in between
};
inline constexpr int kMaxClipsPerSound = 5;

struct SoundRow {
  std::string_view event;
  int source = 0;  // index into Creature::source
  float pitch_lo = 1.0f, pitch_hi = 1.0f;
  ClipPick pick = ClipPick::Random;
  std::array<ClipChoice, kMaxClipsPerSound> clips{};  // ends at the first empty field
  bool sets_dead = false;
  bool draw_first = false;  // the random clip is drawn before the pitch
  // Above the clip count: the random draw's range, the draws past the clips playing nothing.
  int draws = 0;
  int pitch_source = -1;    // the source whose pitch is set; -1: `source`, the one that plays
  // A draw that plays two clips: when the random pick is `pair_pick`, clip `pair_clip` follows it in
  // the same call (-1: none).
  int pair_pick = -1;
  int pair_clip = -1;
};

// A species' own clips for one event of a shared sound table.
struct ClipOverride {
  std::string_view event;
  std::array<ClipChoice, kMaxClipsPerSound> clips{};  // ends at the first empty field
};

// `base` with the clip lists of the named events replaced, in place (the rows keep their order). An
// event the table lacks is a fault of the species' rows: std::invalid_argument.
std::vector<SoundRow> WithClips(const std::vector<SoundRow>& base, std::initializer_list<ClipOverride> overrides);

// ---- bend rows ----

// The angle a turn takes, from the look-at's results.
// NeckTwist: -(headY x headX) / Yaw_Max, the neck's twist while it turns; TailTwist: spineY x spineX
// / Yaw_Max, the tail's while the spine bends (templates of species that use either must give a
// non-zero Yaw_Max).
enum class Angle : std::uint8_t { None, HeadX, HeadY, SpineX, SpineY, Roll, Pitch, LastHit, NeckTwist, TailTwist };

struct AngleTerm {
  Angle angle = Angle::None;
  float scale = 1.0f;
};

// One turn of one bone, multiplied on the right of its world rotation (a turn in the bone's own
// axes): about one of its axes, or an Euler triple.
struct BendTurn {
  std::string_view bone;  // a bone field
  int first_child_depth = 0;  // 1: the bone's first child, 2: that child's first child
  bool euler = false;
  engine::Vec3 axis{0.0f, 0.0f, 1.0f};  // axis form
  AngleTerm a;                        // axis form: the angle; Euler form: x
  AngleTerm y, z;                     // Euler form only
  bool alive_only = false;
  float limit = 0.0f;  // above 0: the angle is clamped to +-limit before the turn
  // No turn but a step between the turns: `roll` eases toward 0 by clamp(Ang_T, 0, 1) of the way,
  // so the bends after it see the relaxed lean (`bone` stays empty).
  bool relaxes_roll = false;
};

// The roll relaxation as a bend row.
inline constexpr BendTurn kRelaxRoll{.relaxes_roll = true};

// ---- the species row ----

struct HeadTurn {
  float maxX = 0.0f, maxY = 0.0f;
  bool CanMoveHead = true;
  float t = 0.5f;
  bool on_ground_only = false;  // the head and spine follow the look target only while on the ground
};

struct Medium {
  float ground_damping = 4.0f;
  float water_damping = 1.0f;
  float air_gravity = 1.0f;
};

// Where the animal's audio sources come from at the creation step: the template's list, the object's
// own sources when the list is empty, or the object's own sources whatever the template set.
enum class SourceFill : std::uint8_t { None, IfEmpty, Always };

// The swimming medium: submerged, the body hangs without gravity or altitude drive, pitches after the
// animator's "Pitch" and moves only by its pushes; on the ground it levels out; else it falls.
// Directions of the push: along the root bone (the skeletons' root runs along +z, the body's length)
// or against it, and against or along the head's up axis (the turns on the spot).
// HeadRight and HeadLeft push along or against the head's right axis (a sideways swim).
enum class SwimDir : std::uint8_t { Zero, Along, Back, HeadDown, HeadUp, HeadRight, HeadLeft };
struct SwimPush {
  int move = 0;  // the animator's "Move"
  SwimDir dir = SwimDir::Zero;
  float force = 0.0f;
};
struct SwimMedium {
  bool on = false;
  std::string_view steer_off;  // short name of the state in which "Pitch" does not steer
  // The AI's pushes by "Move"; the last row stands for every value the others lack. Empty: no push.
  std::vector<SwimPush> pushes;
  // A walker on a swimmer's controller: "OnGround" tells the states whether it stands, so it swims
  // (floating at the surface) wherever the ground is gone.
  bool tells_ground = false;
};

struct SpeciesRows {
  std::string_view prefix;  // "Carn|"
  Creature::IkType ik = Creature::IkType::LgBiped;
  std::array<int, 7> behaviour{};  // idle1..idle4, eat, drink, sleep
  int rise = 0;
  HeadTurn head;
  Medium medium;
  bool ai_pushes = true;
  bool prevent_tunneling = false;
  // Feet: bone fields in GetGroundPos' order (right hind, left hind, right front, left front); empty
  // for none.
  std::array<std::string_view, 12> limbs{};
  // The feet's offset below the soles, in units of the animal's `size` (GetGroundPos gets
  // FeetOffset x size, so a grown animal stands as deep in its feet as a young one).
  float FeetOffset = 0.0f;
  std::string_view head_bone;  // HeadPos is its first child's first child; empty: none
  const std::vector<ChainRow>* chain = nullptr;
  const std::vector<SoundRow>* sounds = nullptr;
  const std::vector<BendTurn>* bends = nullptr;
  std::vector<std::string_view> pain;  // clip fields, drawn with even chance
  std::array<std::string_view, 3> hits{};  // clip fields of the jaw, head and tail hits
  float roll_gain = 5.0f;   // the roll update of the running rows
  float roll_limit = 20.0f;
  float roll_rate = 0.05f;    // the share of the way the roll moves per step
  bool roll_rate_turn = false;  // the share is the body's turn rate Ang_T (within 0..1) instead
  bool clears_attack = true;  // the step's start clears OnAttack with OnReset and IsConstrained
  bool clears_tail_attack = false;  // ... and OnTailAttack (the species whose rows set kOnTailAttack)
  // Before the flags are cleared, the animator's int "Delta" gets `delta` truncated toward zero.
  bool writes_delta = false;
  bool dead_attack = true;    // a dead animal's "Attack" is written false
  SourceFill source_fill = SourceFill::None;
  // On ground or water "OnGround" true and `dir` the flat forward heading; in the air "OnGround"
  // false and `dir` kept (a jump holds its take-off heading).
  bool ground_bookkeeping = false;
  // The skeleton's root bone field (the swim direction, the root pitch); empty: none.
  std::string_view root_bone;
  SwimMedium swim;
  Creature::LegRig leg_rig = Creature::LegRig::LgBiped;
  // The withers bone as child indices from the object; empty: the creature's own path.
  std::vector<int> withers;
  // Contacts pass zero pitch and crouch limits to ManageCollision instead of Pitch_Max and Crouch_Max.
  bool zero_contact_limits = false;
};

// A bone or clip field of a species class by name, for its set-up: the field, or null when the class
// does not declare it. What is missing goes to `missing`: an undeclared field, or an unset bone (an
// unset clip plays nothing, so only an undeclared clip field counts).
engine::Handle<engine::Node>* BoneField(Creature& c, std::string_view name, std::vector<std::string>& missing);
const engine::AssetRef<engine::AudioClip>* ClipField(Creature& c, std::string_view name,
                                                     std::vector<std::string>& missing);

// The player class's row from its AI class's: pushed by the harness, not the chain, and kept out of
// the terrain.
SpeciesRows PlayerRowsOf(const SpeciesRows& ai);

// What every AI class of the walking-biped plan starts from: its feet and head bones, the three hit
// clips, the medium and the AI's head turn, pushed by its chain. A species adds its behaviour
// numbers, chain, sounds, bends and pain clips.
SpeciesRows WalkingBipedRows(std::string_view prefix);

}  // namespace species

// ---- field lists ----
// A class's template fields are named once, in a field list: a macro taking two callbacks, one called
// with each bone field and one with each clip field. The same list gives the member declarations and
// their registration, so a plan with longer chains declares its own longer list and its classes follow
// from it. Content sets a field on the class that declares it, so every species class expands its list.
#define ZEVO_DECLARE_BONE_FIELD(name) engine::Handle<engine::Node> name;
#define ZEVO_DECLARE_CLIP_FIELD(name) engine::AssetRef<engine::AudioClip> name;
// Inside a describe step whose class is T and whose builder is t.
#define ZEVO_DESCRIBE_FIELD(name) t.field(#name, &T::name);
#define ZEVO_DECLARE_FIELDS(FIELDS) FIELDS(ZEVO_DECLARE_BONE_FIELD, ZEVO_DECLARE_CLIP_FIELD)
#define ZEVO_DESCRIBE_FIELDS(FIELDS) FIELDS(ZEVO_DESCRIBE_FIELD, ZEVO_DESCRIBE_FIELD)

// The walking-biped plan: the bones its classes name, and the clips of every walking biped (the step
// in deep water and the three hits).
#define ZEVO_WALKING_BIPED_FIELDS(BONE, CLIP)                                                  \
  BONE(Spine0) BONE(Spine1) BONE(Spine2) BONE(Neck0) BONE(Neck1) BONE(Neck2)                   \
  BONE(Tail2) BONE(Tail3) BONE(Tail4) BONE(Tail5) BONE(Tail6)                                  \
  BONE(Left_Hips) BONE(Right_Hips) BONE(Left_Leg) BONE(Right_Leg) BONE(Left_Foot0) BONE(Right_Foot0) \
  CLIP(Waterflush) CLIP(Hit_jaw) CLIP(Hit_head) CLIP(Hit_tail)

class SpeciesFrame : public Creature {
  ZEVO_COMPONENT(SpeciesFrame, Creature)
  static void describe(engine::TypeBuilder<SpeciesFrame>& t);

  using Clip = std::shared_ptr<const engine::AudioClip>;

  // Resolves the rows against this object's fields and the animator's controller. Empty when the
  // template carries every audio source, bone and clip field the rows use; else the message says
  // what is missing. Idempotent; run from on_create and again when the controller changes.
  std::string SetUp();
  bool IsSetUp() const { return setup_ok_; }

  // The heading the ground bookkeeping keeps for jumps (not renormalised).
  engine::Vec3 dir;

  // The sound gate: nothing unless currframe == time and lastframe != currframe.
  void PlaySound(std::string_view name, int time);
  void PlaySound(int event, int time);
  int SoundId(std::string_view name) const;  // -1: not an event of the species

  // The state chain on one state (OnAnm in the physics step).
  void RunStateChain(const engine::StateInfo& CurrAnm);
  // The medium handling of one physics step: damping, gravity, altitude drive and, for swimmers, the
  // pitch after "Pitch" and the AI's swim push. A species with a medium of its own replaces it.
  virtual void MediumStep();
  // Spine, tail, hip and head turns on the posed skeleton.
  void ApplyBends();

  void SetScale(float resize) override;
  void LgBiped(engine::Transform* RLeg1, engine::Transform* RLeg2, engine::Transform* RLeg3,
               engine::Transform* LLeg1, engine::Transform* LLeg2, engine::Transform* LLeg3) override;

  void on_create() override;
  void on_fixed_step() override;
  void on_after_animation() override;
  void on_contact_stay(const engine::Contact& contact) override;
  void on_trigger_enter(engine::Collider& other) override;

 protected:
  explicit SpeciesFrame(const species::SpeciesRows* rows = nullptr) : rows_(rows) {}

  // Player classes push the body here, between the medium and the state chain.
  virtual void MoveStep(const engine::StateInfo& /*CurrAnm*/) {}
  // The species' own animator writes of the step, before the step's flags are cleared (only while
  // the animal is active).
  virtual void AnimatorStep() {}
  virtual bool HandlesTriggers() const { return true; }
  // The chain's pushes (and zero turns) go through here: Creature::Move, unless a species pushes
  // its own way.
  virtual void ChainMove(engine::Vec3 d, float force, bool jump) { Move(d, force, jump); }
  // Called for a case flagged kLastSoundHook after its other sound calls: true when the species
  // acted in place of the case's last sound.
  virtual bool ReplacesLastSound(const engine::StateInfo& /*CurrAnm*/) { return false; }
  // A matched case's own effect (ChainCase::special), after its flags and before the row's pushes.
  virtual void CaseStep(std::uint8_t /*special*/, const engine::StateInfo& /*CurrAnm*/) {}
  // After the state chain, before the head turn.
  virtual void AfterChain() {}
  // After the head turn (RotateBone) of the physics step: a class may change the spine angles it left.
  virtual void AfterHeadTurn() {}
  // The input step of a living animal the player drives: GetUserInputs with the row's numbers. False
  // ends the physics step there (nothing of the medium, the push, the chain or the head turn).
  virtual bool PlayerInput();
  // What the species' own fields lack (comma separated), beyond what its rows use; empty: nothing.
  virtual std::string MissingFields() const { return {}; }
  // The animator, with the parameters the frame writes resolved once per controller.
  engine::Animator* Params();
  // Those parameters, as Params() last resolved them.
  engine::AnimatorParam MoveParam() const { return move_; }
  engine::AnimatorParam PitchParam() const { return pitch_; }
  engine::AnimatorParam OnGroundParam() const { return on_ground_; }
  // The body's linear and angular damping both.
  void SetDamping(float d);
  // Walkers' ground and water branch, after the damping and before the altitude drive.
  virtual void BeforeYPos() {}
  // After the head position, before the bends: a class may replace the look-at's angles here.
  virtual void BeforeBends() {}
  // The swimming medium's direction along the body: the root bone's length axis when it reads it (a
  // class may read it earlier in the step), else the body's forward.
  virtual engine::Vec3 SwimAlong() const;
  engine::Transform* RootBone() const { return Bone(root_bone_, 0); }
  // The node `withers` leads to, or none.
  engine::Transform* WithersBone() const;

  const species::SpeciesRows* rows_ = nullptr;

 private:
  struct ResolvedCase {
    std::vector<engine::Name> states;
    species::Window window;
    float lo, hi;
    species::Flags flags;
    std::vector<std::pair<int, int>> calls;  // (event id, slot)
    std::uint8_t special = 0;
  };
  struct ResolvedRow {
    std::vector<ResolvedCase> cases;
    const species::ChainRow* row;
  };
  struct ResolvedSound {
    const species::SoundRow* row;
    std::vector<std::pair<const engine::AssetRef<engine::AudioClip>*, const species::ClipChoice*>> clips;
  };
  struct ResolvedTurn {
    const species::BendTurn* turn;
    engine::Handle<engine::Node>* bone;
  };

  bool Matches(const ResolvedCase& c, const engine::StateInfo& s) const;
  float AngleOf(const species::AngleTerm& a) const;
  engine::Transform* Bone(engine::Handle<engine::Node>* h, int depth) const;
  void PlayPain(Clip& out);
  void ChainPush(species::Push push, float force);
  bool MoveAllows(species::MoveIs when) const;
  void FillSources(species::SourceFill fill);

  std::vector<ResolvedRow> chain_;
  std::vector<ResolvedSound> sounds_;
  std::vector<ResolvedTurn> bends_;
  std::array<engine::Handle<engine::Node>*, 12> limbs_{};
  engine::Handle<engine::Node>* head_bone_ = nullptr;
  engine::Handle<engine::Node>* root_bone_ = nullptr;
  engine::Name steer_off_;
  engine::AnimatorParam pitch_;
  void SwimMediumStep(engine::Body* b, engine::Vec3 u);
  std::vector<const engine::AssetRef<engine::AudioClip>*> pain_;
  std::array<const engine::AssetRef<engine::AudioClip>*, 3> hits_{};
  Clip Hit(int i) const { return hits_[static_cast<std::size_t>(i)] ? hits_[static_cast<std::size_t>(i)]->asset : nullptr; }
  engine::AnimatorParam attack_, move_, idle_, on_ground_, delta_, turn_;  // resolved by Params(), with pitch_
  const engine::AnimationGraph* resolved_for_ = nullptr;
  bool setup_ok_ = false;
};

// An AI species class: the frame on the rows `rows()` returns, with the fields of FIELDS.
#define ZEVO_SPECIES_AI_CLASS(Name, rows, FIELDS)         \
  class Name : public SpeciesFrame {                      \
    ZEVO_COMPONENT(Name, SpeciesFrame)                    \
    static void describe(engine::TypeBuilder<Name>& t) {  \
      using T = Name;                                     \
      ZEVO_DESCRIBE_FIELDS(FIELDS)                        \
    }                                                     \
    Name() : SpeciesFrame(&rows()) {}                     \
    ZEVO_DECLARE_FIELDS(FIELDS)                           \
  };
