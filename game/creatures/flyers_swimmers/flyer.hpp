#pragma once
// The pterosaurs (Quetzalcoatlus, Pteranodon, Dimorphodon) on the species frame. A flyer walks and
// runs on its legs and folded wings, takes off, flies, glides, hovers, attacks from the hover and
// lands. No gravity acts on a live flyer in the air: only its states' pushes against the air's
// damping move it up or down; a dead one falls.
//
// The frame's state chain matches the states and plays the sounds; what the flight rows do beyond
// flags and ground pushes (the lift, the flight and hover pushes with their pitch and roll, the stop
// of a death, the fall's cry) is a case kind that FlyerSteps carries out, for the AI classes through
// Creature::Move and for the player classes through MoveSpecial, the push that holds the stick off
// while it flies.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/creatures/large_bipeds/player_harness.hpp"
#include "game/creatures/large_bipeds/species_frame.hpp"

// The bones and clips every flyer names, after its neck (and tail) bones: wings, hands, legs and feet,
// then the clips of the water, the wind loop and the three hits.
#define ZEVO_FLYER_LIMB_BONES(BONE)                                                                               \
  BONE(Right_Wing0)                                                                                               \
  BONE(Left_Wing0) BONE(Right_Wing1) BONE(Left_Wing1) BONE(Right_Hand) BONE(Left_Hand) BONE(Left_Hips)            \
      BONE(Right_Hips) BONE(Left_Leg) BONE(Right_Leg) BONE(Left_Foot) BONE(Right_Foot)
#define ZEVO_FLYER_COMMON_CLIPS(CLIP) CLIP(Waterflush) CLIP(Wind) CLIP(Hit_jaw) CLIP(Hit_head) CLIP(Hit_tail)

namespace species {

// What a case of the flyers' chain does beyond its flags (ChainCase::special).
enum FlyerCase : std::uint8_t {
  kFlyerNone = 0,
  kFlyerGround,   // a ground or idle state: the player's flight push is over
  kFlyerDie2,     // the body stops (members whose death stops them)
  kFlyerFall,     // levitating; in water it stands; its cry in the first tenth
  kFlyerRun,      // levitating (the run into and out of a flight)
  kFlyerTakeoff,  // past half its time: the lift, levitating, jumping
  kFlyerFlight,   // pitch and roll after "Pitch" and the turn, the push along the flight axis
  kFlyerHover,    // level out, the vertical push by "Pitch", the hover pushes by "Move"
  kFlyerHoverAttack,  // the hover's, and the AI's lift while it stands
  kFlyerLanding,  // levitating
  kFlyerRest,     // eating, resting, getting up: the player's flight push is over
};

// Where a member differs from the others (the member table).
struct FlyerMember {
  // The flight push |"Pitch" x flight_gain| + flight_base.
  float flight_base = 200.0f;
  float flight_gain = 100.0f;
  float roll_factor = -10.0f;  // the flight's roll eases toward roll_factor x spineX
  float hover_push = 100.0f;   // the AI's hover pushes by "Move"
  float lift = 50.0f;          // the take-off's lift, and FlyAtk's on the ground (AI)
  bool die2_stops = true;
  bool wind = true;  // the wind loop on source 2
  std::string_view fall_clip;  // the voice clip of the fall's first tenth
  // After animation: the upper wings turn about y by the roll, the outer wings twist by the clamped
  // roll (the large member) or not, and the outer wings and hands fold by the pitch plus |roll| over
  // these divisors.
  bool upper_wing_roll = false;
  bool outer_wing_twist = false;
  float outer_wing_roll_div = 2.0f;
  float hand_roll_div = 1.0f;
  std::vector<std::string_view> neck;  // bent with the head turn, then Head
  std::vector<std::string_view> tail;  // bent against the spine's turn, after the head
};

// The player class's values beyond its species part.
struct FlyerPlayerMember {
  float roll_factor = -10.0f;
  float hover_forward = 250.0f;  // "Move" 1 to 3
  float hover_other = 250.0f;    // backward and sideways
};

// The events a member's chain plays where the members differ.
struct FlyerEvents {
  std::array<SoundCall, 2> flight_growl;
  SoundCall statio_growl;
  std::array<SoundCall, 2> fly_atk;
  std::array<SoundCall, 4> idle_b;
  SoundCall eat_b;
};

// The 18-row chain with the member's ground pushes (walk, run group, backward, sideways) and events;
// the player's holds "Flight2" beside "Flight" and its run group only steps.
std::vector<ChainRow> FlyerChain(float walk, float run, float back, float strafe, const FlyerEvents& e, bool player);

// A flyer's sound table on the voice clips, with the member's own rows already in `own` (the rows for
// "Growl", "Repose", "Die", "Step", "Atk" and "Food" where the member differs).
struct FlyerVoice {
  std::array<std::string_view, 3> voice;  // <X>1, <X>2, <X>3
  std::string_view step, splash;          // on the ground, at the surface
  std::string_view die_water, die_land;
  float die_volume = 1.0f;
  float die_lo = 1.0f, die_hi = 1.25f;
  std::string_view bite = "Bigstep";
  float bite_volume = 0.25f;
  float repose_lo = 1.0f, repose_hi = 1.25f;
  float food_lo = 1.0f, food_hi = 1.25f;
  float atk_lo = 1.0f, atk_hi = 1.25f;
  std::array<std::string_view, 2> atk;  // draws 0 and 1 (the player's 2 and 3 repeat them)
  SoundRow growl;
};
std::vector<SoundRow> FlyerSounds(const FlyerVoice& v, bool player);

// The AI class's rows on the flyers' plan: head turn maxX, "Idle" values 1, 2, 3, 0, eat 4, drink 5,
// sleep 6, feet on the Flying plan (legs, then wings to the hands), pain from the three voice clips.
SpeciesRows FlyerRows(std::string_view prefix, float maxX, const std::vector<ChainRow>* chain,
                      const std::vector<SoundRow>* sounds, const FlyerVoice& v);
SpeciesRows FlyerMoveRows(const SpeciesRows& ai, float maxX, const std::vector<ChainRow>* chain,
                          const std::vector<SoundRow>* sounds);
// A player class's harness row: locomotion and fast states, the fast factor F, the flyer form.
HarnessRow FlyerHarness(float fast);

// A member's set of rows for its two classes.
struct FlyerClassRows {
  const SpeciesRows* rows;
  const FlyerMember* member;
  const FlyerPlayerMember* player = nullptr;
};

// Everything a member's two classes run on: its chains and sound tables (AI and player), the rows
// that point into them, its member values and the player's harness row. Built once per member; the
// rows point into the object, so it stays where it was built.
struct FlyerSpecies {
  std::vector<ChainRow> ai_chain, player_chain;
  std::vector<SoundRow> ai_sounds, player_sounds;
  FlyerMember member;
  FlyerPlayerMember player_member;
  SpeciesRows ai, player;
  HarnessRow harness;

  // pushes: walk, run group, backward, sideways; maxX: the head turn of the AI and player classes;
  // fast: the harness's fast factor F.
  FlyerSpecies(std::string_view prefix, float ai_maxX, float player_maxX, std::array<float, 4> pushes,
               const FlyerEvents& events, const FlyerVoice& voice, FlyerMember m, FlyerPlayerMember p, float fast);
  FlyerSpecies(const FlyerSpecies&) = delete;
  FlyerSpecies& operator=(const FlyerSpecies&) = delete;

  FlyerClassRows AiClass() const { return {&ai, &member}; }
  FlyerClassRows PlayerClass() const { return {&player, &member, &player_member}; }
};

// The steps both classes of a member run beside the frame. Bones and clips are found by field name on
// the class at set-up.
class FlyerSteps {
 public:
  explicit FlyerSteps(const FlyerMember* m) : m_(m) {}

  // What the template lacks beyond the frame's rows (empty: nothing); finds the bones and clips.
  std::string SetUp(Creature& c);
  // "OnGround" from the last step's sensing, and the levitation and jump of the last step cleared
  // (before the frame clears the other flags). A player class also raises "Player": only its chain
  // pushes in "Flight2", so only its animal may enter it.
  void PreClear(Creature& c, bool player);
  void Medium(Creature& c);
  // The wind loop on source 2.
  void Wind(Creature& c);
  // The wing, hand, neck, tail and jaw bends; then (AfterFeet) "OnGround" again.
  void Bends(Creature& c);
  void AfterFeet(Creature& c);

  // A case's kind in an AI class (`flag` null) or a player class (pushed by `push`, which raises
  // *flag; the cases that end a flight clear it).
  using PlayerPush = void (*)(Creature& c, engine::Vec3 dir, float force);
  void Case(Creature& c, std::uint8_t kind, const engine::StateInfo& s, const FlyerPlayerMember* player,
            bool* flag, PlayerPush push);

  // The direction of the flight push: against the root bone's right axis.
  engine::Vec3 FlightAxis(const Creature& c) const;

 private:
  engine::Animator* Params(Creature& c);
  engine::Transform* BoneOf(engine::Handle<engine::Node>* h, int depth) const;

  const FlyerMember* m_;
  engine::Handle<engine::Node>* root_ = nullptr;
  std::array<engine::Handle<engine::Node>*, 2> wing_{};  // right, left upper wing
  std::array<engine::Handle<engine::Node>*, 2> hand_{};
  std::vector<engine::Handle<engine::Node>*> neck_, tail_;
  const engine::AssetRef<engine::AudioClip>* wind_ = nullptr;
  const engine::AssetRef<engine::AudioClip>* fall_ = nullptr;
  engine::AnimatorParam move_, pitch_, on_ground_, player_flag_;
  const engine::AnimationGraph* resolved_for_ = nullptr;
};

}  // namespace species

// An AI flyer: the frame with the flyers' steps.
class FlyerAi : public SpeciesFrame {
  ZEVO_COMPONENT(FlyerAi, SpeciesFrame)
  static void describe(engine::TypeBuilder<FlyerAi>& t);

  void MediumStep() override;
  // The wind loop.
  void AfterChain() override;
  void on_after_animation() override;

 protected:
  explicit FlyerAi(const species::FlyerClassRows& r = {}) : SpeciesFrame(r.rows), steps_(r.member) {}

  void AnimatorStep() override;
  void CaseStep(std::uint8_t special, const engine::StateInfo& CurrAnm) override;
  void BeforeBends() override;
  std::string MissingFields() const override;

 private:
  mutable species::FlyerSteps steps_;
};

// A player flyer: the harness in its flyer form with the flyers' steps; in the air it is pushed
// through MoveSpecial, which holds the stick's push off.
class FlyerPlayer : public PlayerHarness {
  ZEVO_COMPONENT(FlyerPlayer, PlayerHarness)
  static void describe(engine::TypeBuilder<FlyerPlayer>& t);

  float MaxHeight = 300.0f;
  bool IsSpecialMove = false;

  // The flight push: along dir (skipped for a zero dir, the flag kept), scaled for the medium as
  // Creature::Move does, its upward part dropped at or above MaxHeight; raises IsSpecialMove.
  void MoveSpecial(engine::Vec3 dir, float force, bool jump);

  void MediumStep() override;
  void AfterChain() override;
  void on_after_animation() override;

 protected:
  FlyerPlayer(const species::FlyerClassRows& r = {}, const species::HarnessRow* harness = nullptr)
      : PlayerHarness(r.rows, harness), steps_(r.member), player_(r.player) {}

  void AnimatorStep() override;
  void CaseStep(std::uint8_t special, const engine::StateInfo& CurrAnm) override;
  void BeforeBends() override;
  std::string MissingFields() const override;
  bool HoldsPush() const override { return IsSpecialMove; }

 private:
  mutable species::FlyerSteps steps_;
  const species::FlyerPlayerMember* player_;
};

// A member's two classes on one field list: `Ai` on AiClassRows(), `Move` on MoveClassRows() and
// MoveHarness().
#define ZEVO_FLYER_PAIR(Ai, Move, FIELDS)                                      \
  class Ai : public FlyerAi {                                                  \
    ZEVO_COMPONENT(Ai, FlyerAi)                                                \
    static void describe(engine::TypeBuilder<Ai>& t) {                         \
      using T = Ai;                                                            \
      ZEVO_DESCRIBE_FIELDS(FIELDS)                                             \
    }                                                                          \
    Ai() : FlyerAi(Ai##ClassRows()) {}                                         \
    ZEVO_DECLARE_FIELDS(FIELDS)                                                \
  };                                                                           \
  class Move : public FlyerPlayer {                                            \
    ZEVO_COMPONENT(Move, FlyerPlayer)                                          \
    static void describe(engine::TypeBuilder<Move>& t) {                       \
      using T = Move;                                                          \
      ZEVO_DESCRIBE_FIELDS(FIELDS)                                             \
    }                                                                          \
    Move() : FlyerPlayer(Move##ClassRows(), &Move##Harness()) {}               \
    ZEVO_DECLARE_FIELDS(FIELDS)                                                \
  };
