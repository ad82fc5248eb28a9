/*
 * Holds the shared tables of the small bipeds: three chains (jumping, Comp, sitting), their sound
 * tables, the bone bends and the base species rows. Each chain opens with the same standing, death
 * and jump rows and then adds its own movement, attack, rest and idle rows. Chains ask for sounds
 * by event name, and the matching sound table must have a row of that name. SpeciesRowsOf joins
 * chain, sounds and bends by address on top of Rows, and PlayerRows then turns a finished AI set
 * into the player's.
 */
#include "game/creatures/small_bipeds/small_biped.hpp"

#include <string>

namespace sp = species;
using species::Angle;
using species::ChainCase;
using species::ChainRow;
using species::ClipPick;
using species::MoveIs;
using species::Push;
using species::SoundRow;
using species::Window;

namespace {

using Calls = std::initializer_list<sp::SoundCall>;

// The calls are copied into the case's fixed array, so a list written in the call expression need
// not live longer. Calls beyond the array's size are dropped silently, and unused places stay at
// their default.
ChainCase Case(std::string_view states, Calls calls = {}, std::uint8_t flags = sp::kNoFlag, Window window = Window::Any,
               float lo = 0.0f, float hi = 0.0f) {
  ChainCase c{states, window, lo, hi, flags, {}};
  std::size_t i = 0;
  for (const sp::SoundCall& call : calls)
    if (i < c.sounds.size()) c.sounds[i++] = call;
  return c;
}

// The jump rows every small biped shares, with its running and walking forces and upward push.
void add_jump_rows(std::vector<ChainRow>& rows, float up, float run, float walk, Calls atk_calls, bool atk) {
  // The two windows split the clip at 0.4: at 0.3 the flags apply and there is no upward push, at
  // 0.5 the push applies and the flags do not. The follow-up push depends on how the animal was
  // moving, with the running or the walking force.
  rows.push_back({.cases = {Case("IdleJumpStart RunJumpStart", {{"Step", 1}, {"Step", 2}})},
                  .push = Push::Up,
                  .force = up,
                  .flags = sp::kOnJump,
                  .push_when = sp::NtAbove(0.4f),
                  .flags_when = sp::NtAtMost(0.4f),
                  .then = {{{Push::Dir, run, MoveIs::Run}, {Push::Dir, walk, MoveIs::Walk}}},
                  .player_pushes = true});
  // A family without a jump attack passes false, and its atk_calls are then not used.
  if (atk)
    rows.push_back({.cases = {Case("JumpAtk", atk_calls, sp::kOnAttack)},
                    .then = {{{Push::HalfDir, run, MoveIs::WalkOrRun}}},
                    .stop = sp::VerticalStop::Downward,
                    .player_pushes = true});
  // In the air the push is the running force along HalfDir, and it is left out when standing.
  rows.push_back(
      {.cases = {Case("JumpIdle")}, .then = {{{Push::HalfDir, run, MoveIs::NotStanding}}}, .player_pushes = true});
  // Landing from a run clears the jump and stops vertical motion but keeps the running push;
  // landing from standing, below, does the same without a push.
  rows.push_back({.cases = {Case("RunJumpEnd", {{"Step", 3}, {"Step", 4}})},
                  .push = Push::Dir,
                  .force = run,
                  .flags = sp::kClearJump,
                  .stop = sp::VerticalStop::All,
                  .player_pushes = true});
  rows.push_back({.cases = {Case("IdleJumpEnd", {{"Step", 3}, {"Step", 4}})},
                  .flags = sp::kClearJump,
                  .stop = sp::VerticalStop::All,
                  .player_pushes = true});
}

// The rows every small biped's chain opens with: standing (a turn only), death and the jump.
std::vector<ChainRow> opening_rows(Calls die_calls, float up, float run, Calls atk_calls, bool atk) {
  std::vector<ChainRow> rows;
  rows.push_back({.cases = {Case("IdleA")}, .push = Push::Zero});
  rows.push_back(
      {.cases = {Case("Die", die_calls)}, .push = Push::Zero, .flags = sp::kOnReset, .guard = sp::kSoundsUnlessDead});
  // The walking jump force is 32 for all three families, even for Comp, whose walk row uses 20.
  add_jump_rows(rows, up, run, 32.0f, atk_calls, atk);
  return rows;
}

constexpr std::uint8_t kRest = sp::kOnReset | sp::kIsConstrained;
// Backing off pushes in two bursts per cycle: at 0.3 and 0.8 there is a push, at 0.5 there is
// none. The jumping and sitting chains use it; Comp's does not.
const sp::NtWindow kBackwardSteps = sp::NtEither({0.25f, 0.45f}, {0.75f, 0.9f});

}  // namespace

// Builds a fresh chain for each variant, so the caller must store the result before handing out
// its address. The sound names in the variant must exist in the species' sound table.
std::vector<ChainRow> small_biped::JumpingChain(const JumpingVariant& v) {
  std::vector<ChainRow> rows = opening_rows({{"AtkB", 2}, {"Die", 12}}, 3.0f, 160.0f, {{"AtkB", 1}, {"Bite", 9}}, true);
  rows.push_back({.cases = {Case("WalkGrowl", {{v.walk_growl, 2}, {"Step", 6}, {"Step", 14}}),
                            Case("Walk", {{"Step", 6}, {"Step", 14}})},
                  .push = Push::Forward,
                  .force = 32.0f});
  // The player's Dilophosaurus spits in place of the attacks' last call, so its calls are ordered
  // for that: the steps first, the voice last.
  const std::uint8_t atk = sp::kOnAttack | (v.spit ? sp::kLastSoundHook : sp::kNoFlag);
  const ChainCase run_atk1 = v.spit ? Case("RunAtk1", {{"Step", 4}, {"Step", 12}, {"AtkB", 2}}, atk)
                                    : Case("RunAtk1", {{"AtkB", 2}, {"Step", 4}, {"Step", 12}}, atk);
  // With the spit the voice moves from first to last and the Bite call is left out, leaving three
  // calls instead of four.
  auto bite_case = [&](std::string_view state, Window w, float lo, float hi) {
    return v.spit ? Case(state, {{"Step", 4}, {"Step", 12}, {v.run_bite, 2}}, atk, w, lo, hi)
                  : Case(state, {{v.run_bite, 2}, {"Step", 4}, {"Bite", 9}, {"Step", 12}}, atk, w, lo, hi);
  };
  // IdleAtk3 is listed here for 0.5 to 0.9 and again further down with no window and no push: at
  // 0.7 both entries fit, at 0.3 only the later one. RunAtk2 is covered up to 0.9 and has no other
  // row.
  rows.push_back(
      {.cases = {Case("Run", {{"Step", 4}, {"Step", 12}}), Case("RunGrowl", {{"AtkB", 2}, {"Step", 4}, {"Step", 12}}),
                 run_atk1, bite_case("RunAtk2", Window::Below, 0.0f, 0.9f),
                 bite_case("IdleAtk3", Window::Between, 0.5f, 0.9f)},
       .push = Push::Forward,
       .force = 160.0f,
       .flags = sp::kRollUpdate});
  rows.push_back({.cases = {Case("WalkGrowl-", {{"Growl", 1}, {"Step", 6}, {"Step", 13}}),
                            Case("Walk-", {{"Step", 6}, {"Step", 13}})},
                  .push = Push::Backward,
                  .force = 32.0f,
                  .push_when = kBackwardSteps});
  rows.push_back({.cases = {Case("Strafe-", {{"Step", 6}, {"Step", 14}})}, .push = Push::Right, .force = 16.0f});
  rows.push_back({.cases = {Case("Strafe+", {{"Step", 6}, {"Step", 14}})}, .push = Push::Left, .force = 16.0f});
  rows.push_back({.cases = {Case("IdleAtk3", {{v.idle_atk3, 1}})}, .push = Push::Zero, .flags = sp::kOnAttack});
  rows.push_back({.cases = {Case("GroundAtk", {{"AtkB", 2}, {"Bite", 4}})}, .flags = sp::kOnAttack});
  // The same two calls in either order; the spit needs the voice last, because the last call is
  // the one replaced.
  rows.push_back({.cases = {v.spit ? Case("IdleAtk1 IdleAtk2", {{"Bite", 9}, {v.idle_atk, 2}}, atk)
                                   : Case("IdleAtk1 IdleAtk2", {{v.idle_atk, 2}, {"Bite", 9}}, atk)},
                  .push = Push::Zero});
  rows.push_back({.cases = {Case("ToSleep")}, .flags = kRest});
  rows.push_back({.cases = {Case("Sleep", {{"Repose", 1}})}, .flags = kRest});
  rows.push_back({.cases = {Case("EatA", {{"Food", 1}})}, .flags = kRest});
  rows.push_back({.cases = {Case("EatB", {{"Bite", 3}})}, .flags = kRest});
  // Both arms are std::uint8_t, so the braced initialisation sees no narrowing from int.
  rows.push_back({.cases = {Case("EatC")}, .flags = v.eat_c_constrained ? kRest : std::uint8_t{sp::kOnReset}});
  // Without this option the chain has no row for IdleB.
  if (v.idle_b_bites) rows.push_back({.cases = {Case("IdleB", {{"AtkB", 1}, {"Bite", 7}, {"Bite", 9}, {"Bite", 11}})}});
  rows.push_back({.cases = {Case("IdleC", {{"Growl", 1}})}});
  // "Call" sounds three times, in slots 1, 4 and 8, while another voice sounds once. A species
  // without a Call sound must therefore name another voice here.
  rows.push_back({.cases = {v.idle_d == "Call" ? Case("IdleD", {{"Call", 1}, {"Call", 4}, {"Call", 8}})
                                               : Case("IdleD", {{v.idle_d, 1}})}});
  rows.push_back({.cases = {Case("IdleE", {{"Bite", 4}, {"Bite", 7}, {"Bite", 9}})}, .flags = sp::kOnReset});
  rows.push_back({.cases = {Case("Die-", {{"AtkA", 1}})}, .flags = sp::kOnReset, .guard = sp::kClearDeadAfter});
  return rows;
}

const std::vector<ChainRow>& small_biped::CompChain() {
  static const std::vector<ChainRow> rows = [] {
    std::vector<ChainRow> r = opening_rows({{"Die", 12}}, 1.5f, 80.0f, {{"Bite", 9}}, true);
    r.push_back({.cases = {Case("Walk", {{"Step", 8}, {"Step", 9}})},
                 .push = Push::Forward,
                 .force = 20.0f,
                 .flags = sp::kRollUpdate});
    // Naming these lists is sound because an initializer_list variable keeps its braced array
    // alive for its own lifetime; both are copied into cases before the lambda ends.
    const Calls atk = {{"Atk", 2}, {"Step", 4}, {"Step", 12}},
                bite = {{"Atk", 2}, {"Step", 4}, {"Bite", 9}, {"Step", 12}};
    r.push_back(
        {.cases = {Case("Run", {{"Step", 4}, {"Step", 12}}), Case("RunGrowl", atk), Case("RunAtk1", atk, sp::kOnAttack),
                   Case("RunAtk2", bite, sp::kOnAttack, Window::Below, 0.0f, 0.9f),
                   Case("IdleAtk3", bite, sp::kOnAttack, Window::Between, 0.5f, 0.9f)},
         .push = Push::Forward,
         .force = 80.0f,
         .flags = sp::kRollUpdate});
    r.push_back({.cases = {Case("Walk-", {{"Step", 8}, {"Step", 9}})}, .push = Push::Backward, .force = 16.0f});
    r.push_back({.cases = {Case("Strafe-", {{"Step", 8}, {"Step", 9}})}, .push = Push::Right, .force = 16.0f});
    r.push_back({.cases = {Case("Strafe+", {{"Step", 8}, {"Step", 9}})}, .push = Push::Left, .force = 16.0f});
    r.push_back({.cases = {Case("IdleAtk3", {{"Atk", 1}})}, .push = Push::Zero, .flags = sp::kOnAttack});
    r.push_back({.cases = {Case("GroundAtk", {{"Atk", 2}, {"Bite", 4}})}, .flags = sp::kOnAttack});
    r.push_back(
        {.cases = {Case("IdleAtk1 IdleAtk2", {{"Atk", 2}, {"Bite", 9}})}, .push = Push::Zero, .flags = sp::kOnAttack});
    // Three states share one silent resting case, whereas the jumping chain gives Sleep a Repose
    // call and EatA a Food call.
    r.push_back({.cases = {Case("ToSleep Sleep EatA")}, .flags = kRest});
    r.push_back({.cases = {Case("EatB", {{"Bite", 3}})}, .flags = kRest});
    r.push_back({.cases = {Case("EatC")}, .flags = sp::kOnReset});
    r.push_back({.cases = {Case("IdleB", {{"Atk", 1}})}, .flags = sp::kOnReset});
    r.push_back({.cases = {Case("IdleC", {{"Step", 2}})}, .flags = kRest});
    r.push_back({.cases = {Case("IdleD", {{"Growl", 1}})}});
    r.push_back({.cases = {Case("IdleE", {{"Call", 1}, {"Call", 4}, {"Call", 8}})}});
    r.push_back({.cases = {Case("Die-", {{"Atk", 1}})}, .flags = sp::kOnReset, .guard = sp::kClearDeadAfter});
    return r;
  }();
  return rows;
}

// Built without attack rows: the jump attack is switched off and its call list is empty. The
// voices are GrowlA and GrowlB, as in SittingSounds.
const std::vector<ChainRow>& small_biped::SittingChain() {
  static const std::vector<ChainRow> rows = [] {
    std::vector<ChainRow> r = opening_rows({{"Die", 12}}, 3.0f, 160.0f, {}, false);
    r.push_back({.cases = {Case("WalkGrowl", {{"GrowlB", 2}, {"Step", 6}, {"Step", 14}}),
                           Case("Walk", {{"Step", 6}, {"Step", 14}})},
                 .push = Push::Forward,
                 .force = 32.0f});
    r.push_back({.cases = {Case("RunGrowl", {{"GrowlB", 2}, {"Step", 4}, {"Step", 12}}),
                           Case("Run", {{"Step", 4}, {"Step", 12}})},
                 .push = Push::Forward,
                 .force = 160.0f,
                 .flags = sp::kRollUpdate});
    r.push_back({.cases = {Case("Walk-", {{"Step", 6}, {"Step", 13}})},
                 .push = Push::Backward,
                 .force = 32.0f,
                 .push_when = kBackwardSteps});
    r.push_back({.cases = {Case("Strafe-", {{"Step", 6}, {"Step", 14}})}, .push = Push::Right, .force = 16.0f});
    r.push_back({.cases = {Case("Strafe+", {{"Step", 6}, {"Step", 14}})}, .push = Push::Left, .force = 16.0f});
    r.push_back({.cases = {Case("Sleep", {{"Repose", 1}})}, .flags = kRest});
    // Sitting is constrained without kOnReset, sleep above has both flags, and the eating rows
    // below have kOnReset alone.
    r.push_back({.cases = {Case("SitGrowl", {{"GrowlB", 3}})}, .flags = sp::kIsConstrained});
    r.push_back({.cases = {Case("SitIdle ToSit")}, .flags = sp::kIsConstrained});
    r.push_back({.cases = {Case("EatA", {{"Food", 5}, {"Food", 7}})}, .flags = sp::kOnReset});
    r.push_back({.cases = {Case("EatB", {{"Step", 3}, {"Step", 6}, {"Step", 11}})}, .flags = sp::kOnReset});
    r.push_back({.cases = {Case("EatC")}, .flags = sp::kOnReset});
    r.push_back({.cases = {Case("IdleC", {{"GrowlB", 4}, {"Bite", 3}, {"Bite", 8}})}});
    r.push_back({.cases = {Case("IdleD", {{"GrowlA", 1}, {"GrowlA", 4}, {"GrowlA", 8}})}});
    r.push_back({.cases = {Case("Die-", {{"GrowlB", 1}})}, .flags = sp::kOnReset, .guard = sp::kClearDeadAfter});
    return r;
  }();
  return rows;
}

namespace {

// Step, fall and bite of every small biped; the bite's volume differs between the families.
void add_body_sounds(std::vector<SoundRow>& rows, float bite_volume) {
  // The three clips are water flush, splash and step, each with a volume range of 0.25 to 0.5.
  rows.push_back({"Step",
                  1,
                  0.75f,
                  1.25f,
                  ClipPick::StepMedium,
                  {{{"Waterflush", 0.25f, 0.5f}, {"Smallsplash", 0.25f, 0.5f}, {"Smallstep", 0.25f, 0.5f}}}});
  rows.push_back({"Die", 1, 0.8f, 1.0f, ClipPick::WaterOrLand, {{{"Smallsplash"}, {"Smallstep"}}}, true});
  // The same number is given for both ends of the range, so the bite's volume is fixed.
  rows.push_back({"Bite", 1, 1.0f, 1.25f, ClipPick::Random, {{{"Bite", bite_volume, bite_volume}}}});
}

// Leaves the clip list empty. The row is only complete once WithClips has matched a clip override
// to its event name.
SoundRow voice(std::string_view event, float lo, float hi) {
  SoundRow r{event, 0, lo, hi, ClipPick::Random};
  r.draw_first = true;
  return r;
}

}  // namespace

// Adds the body sounds, then the voices without clips, then Repose and Food, and lets the species'
// overrides fill the voices. An override is needed for each voice row, Call included unless it is
// switched off.
std::vector<SoundRow> small_biped::JumpingSounds(std::initializer_list<sp::ClipOverride> v, float repose_volume,
                                                 bool call) {
  std::vector<SoundRow> rows;
  add_body_sounds(rows, 0.5f);
  rows.push_back(voice("Growl", 1.0f, 1.25f));
  rows.push_back(voice("AtkA", 1.0f, 1.25f));
  rows.push_back(voice("AtkB", 1.0f, 1.25f));
  if (call) rows.push_back(voice("Call", 0.9f, 1.1f));
  rows.push_back({"Repose", 0, 3.0f, 3.5f, ClipPick::Random, {{{"Idlecarn", repose_volume, repose_volume}}}});
  rows.push_back({"Food", 0, 3.0f, 3.5f, ClipPick::Random, {{{"Swallow", 0.025f, 0.025f}}}});
  return sp::WithClips(rows, v);
}

const std::vector<SoundRow>& small_biped::CompSounds() {
  static const std::vector<SoundRow> rows = [] {
    std::vector<SoundRow> r;
    add_body_sounds(r, 0.5f);
    r.push_back(voice("Call", 1.0f, 1.25f));
    r.push_back(voice("Atk", 1.0f, 1.75f));
    r.push_back(voice("Growl", 1.0f, 1.75f));
    // Growl draws from all five clips and Atk from three of them, so the two events can sound
    // alike.
    return sp::WithClips(r, {{"Call", {{{"Comp4"}}}},
                             {"Atk", {{{"Comp2"}, {"Comp3"}, {"Comp5"}}}},
                             {"Growl", {{{"Comp1"}, {"Comp2"}, {"Comp3"}, {"Comp4"}, {"Comp5"}}}}});
  }();
  return rows;
}

// Differs from the jumping table in a louder bite, 0.75 against 0.5, and in Chew rather than
// Swallow for Food. The clip names are fixed here, so any species using this table needs clips
// named Galli1 to Galli4.
const std::vector<SoundRow>& small_biped::SittingSounds() {
  static const std::vector<SoundRow> rows = [] {
    std::vector<SoundRow> r;
    add_body_sounds(r, 0.75f);
    r.push_back({"Food", 0, 3.0f, 3.5f, ClipPick::Random, {{{"Chew", 0.5f, 0.5f}}}});
    r.push_back({"Repose", 0, 3.0f, 3.5f, ClipPick::Random, {{{"Idlecarn", 0.25f, 0.25f}}}});
    r.push_back(voice("GrowlA", 1.0f, 1.25f));
    r.push_back(voice("GrowlB", 1.0f, 1.25f));
    return sp::WithClips(r, {{"GrowlA", {{{"Galli1"}, {"Galli2"}}}}, {"GrowlB", {{{"Galli3"}, {"Galli4"}}}}});
  }();
  return rows;
}

// Returns a reference to one of two static tables, which lets SpeciesRowsOf keep its address. A
// count of 9 picks the short tail and any other value the twelve-bone one.
const std::vector<sp::BendTurn>& small_biped::Bends(int tails) {
  auto make = [](int n) {
    std::vector<sp::BendTurn> v;
    // A pattern with an empty bone name: each use pushes a copy and then names that copy, so
    // spine, neck and head share the same three turns.
    const sp::BendTurn look{"", 0, true, {}, {Angle::HeadY, -1.0f}, {Angle::NeckTwist, 1.0f}, {Angle::HeadX, 1.0f}};
    for (std::string_view b : {"Spine0", "Spine1", "Spine2", "Spine3", "Spine4", "Spine5"}) {
      v.push_back(look);
      v.back().bone = b;
    }
    // The arms follow HeadY with a scale of 8, Arm1 on x and Arm2 on y.
    v.push_back({"Arm1", 0, true, {}, {Angle::HeadY, 8.0f}});
    v.push_back({"Arm2", 0, true, {}, {}, {Angle::HeadY, 8.0f}});
    for (std::string_view b : {"Neck0", "Neck1", "Neck2", "Neck3", "Head"}) {
      v.push_back(look);
      v.back().bone = b;
    }
    static constexpr std::string_view kTails[] = {"Tail0", "Tail1", "Tail2", "Tail3", "Tail4",  "Tail5",
                                                  "Tail6", "Tail7", "Tail8", "Tail9", "Tail10", "Tail11"};
    // n may be at most 12, the length of kTails. The angle is SpineX with its sign turned.
    for (int i = 0; i < n; ++i) v.push_back({kTails[i], 0, true, {}, {}, {}, {Angle::SpineX, -1.0f}});
    // The hips take the roll on different axes and with opposite signs, right on x and left on y.
    v.push_back({"Right_Hips", 0, true, {}, {Angle::Roll, -1.0f}});
    v.push_back({"Left_Hips", 0, true, {}, {}, {Angle::Roll, 1.0f}});
    v.push_back({"Head", 1, true, {}, {Angle::LastHit, 1.0f}, {}, {}, true});
    return v;
  };
  static const std::vector<sp::BendTurn> short_tail = make(9), long_tail = make(12);
  return tails == 9 ? short_tail : long_tail;
}

// Fills in what the small bipeds share and leaves chain, sounds, bends and pain to SpeciesRowsOf.
// Callers change single fields afterwards, as the sitting bipeds do with the behaviour numbers.
sp::SpeciesRows small_biped::Rows(std::string_view prefix) {
  sp::SpeciesRows r;
  r.prefix = prefix;
  r.ik = Creature::IkType::SmBiped;
  r.behaviour = {1, 2, 3, 4, 5, 6, 7};
  r.rise = 0;
  r.head = {60.0f, 0.0f, true, 0.5f};
  r.medium = {4.0f, 1.0f, 1.0f};
  r.limbs = {"Right_Hips", "Right_Leg", "Right_Foot0", "Left_Hips", "Left_Leg", "Left_Foot0"};
  r.FeetOffset = 0.0f;
  r.head_bone = "Head";
  r.hits = {"Hit_jaw", "Hit_head", "Hit_tail"};
  r.roll_gain = 15.0f;
  r.roll_limit = 30.0f;
  r.roll_rate = 0.1f;
  r.ground_bookkeeping = true;
  return r;
}

// Only the addresses of chain and sounds are kept, so both must live as long as the rows; the
// species files pass function statics. The pain list is moved in and belongs to the rows.
sp::SpeciesRows small_biped::SpeciesRowsOf(std::string_view prefix, const std::vector<ChainRow>* chain,
                                           const std::vector<SoundRow>* sounds, std::vector<std::string_view> pain,
                                           int tails) {
  sp::SpeciesRows r = Rows(prefix);
  r.chain = chain;
  r.sounds = sounds;
  r.bends = &Bends(tails);
  r.pain = std::move(pain);
  return r;
}

// Leaves the AI rows untouched and returns a new set. Source fill and terrain guard are
// overwritten with the arguments, so a setting made on the AI rows has to be passed again, as the
// Dryosaurus does with Always.
sp::SpeciesRows small_biped::PlayerRows(const sp::SpeciesRows& ai, sp::SourceFill fill, bool terrain_guard) {
  sp::SpeciesRows r = sp::PlayerRowsOf(ai);
  r.head.maxX = 30.0f;
  r.source_fill = fill;
  r.prevent_tunneling = terrain_guard;
  return r;
}
