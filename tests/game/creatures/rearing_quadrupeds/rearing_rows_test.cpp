// The rearing quadrupeds' rows: the chains (pushes, flags, sounds) of AI and player classes, the
// sound tables, the death cycle, the run lean, the feet offsets, the harness rows, the Olorotitan
// player's own push and what set-up rejects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/creatures/core/manager.hpp"
#include "game/creatures/rearing_quadrupeds/arge.hpp"
#include "game/creatures/rearing_quadrupeds/brach.hpp"
#include "game/creatures/rearing_quadrupeds/igua.hpp"
#include "game/creatures/rearing_quadrupeds/olorotitan.hpp"
#include "game/creatures/rearing_quadrupeds/oura.hpp"
#include "game/creatures/rearing_quadrupeds/para.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

using engine::Vec3;
using zevo_test::ChainExpect;

namespace {

// The bones in one chain after the tail: each wrist and ankle has a child and a grandchild (the next
// limb's bones; the last ankle its own foot bones), as the four-legged foot placement measures.
std::vector<std::string> bones(int necks) {
  // The returned order is the parent-to-child order of one single chain, so moving a name changes
  // which bones hang below it. The size is 28 + necks: 45 bones for the sauropods' 17 necks, 32
  // for the ornithopods' 4.
  std::vector<std::string> v = {"Spine0", "Spine1", "Spine2", "Spine3", "Spine4"};
  // Neck numbering starts at 0, so 17 gives Neck0 to Neck16 and Head then hangs under Neck16.
  for (int i = 0; i < necks; ++i) v.push_back("Neck" + std::to_string(i));
  v.push_back("Head");
  for (int i = 0; i < 9; ++i) v.push_back("Tail" + std::to_string(i));
  // The limbs follow one another so that a wrist or ankle finds bones below it: Left_Hand is
  // followed by Right_Arm0 and Right_Arm1, Left_Foot by Right_Hips and Right_Leg. Right_Foot0 is
  // there because Right_Foot has no further limb after it.
  for (const char* s : {"Left_Arm0", "Left_Arm1", "Left_Hand", "Right_Arm0", "Right_Arm1", "Right_Hand", "Left_Hips",
                        "Left_Leg", "Left_Foot", "Right_Hips", "Right_Leg", "Right_Foot", "Right_Foot0"})
    v.push_back(s);
  return v;
}
// A function-local static, because make_sauropod and the stick scenes pass the address of this
// list on; a temporary would leave them with a dangling pointer.
const std::vector<std::string>& sauropod_bones() {
  static const std::vector<std::string> b = bones(17);
  return b;
}
// Static for the same reason as the sauropods' list: its address is handed to the fixtures.
const std::vector<std::string>& ornithopod_bones() {
  static const std::vector<std::string> b = bones(4);
  return b;
}

// State names stand here without the species prefix, which the fixtures get as a separate
// argument, so Arge and Brach share one list. A state named by a new sauropod row belongs in it
// too.
const std::vector<std::string>& sauropod_states() {
  static const std::vector<std::string> s = {
      "IdleA",    "IdleB",  "Walk",     "WalkGrowl", "Walk-",   "WalkGrowl-", "Strafe+", "Strafe-",  "Run",
      "RunGrowl", "EatA",   "EatB",     "EatC",      "ToSit",   "ToSit-",     "SitIdle", "SitGrowl", "ToSleep",
      "Sleep",    "ToRise", "RiseIdle", "RiseGrowl", "ToRise-", "Die",        "Die-"};
  return s;
}
// Covers both standing poses (the names with 1 and with 2) and the states that the ornithopod push
// and flag tables below name. It serves Igua, Para, Oura and Olorotitan alike.
const std::vector<std::string>& ornithopod_states() {
  static const std::vector<std::string> s = {
      "Idle1A",     "Idle1B",   "Idle1C",   "Idle1D",   "Idle2A",   "Idle2B",   "Idle2C",    "ToIdle1D",  "Step1",
      "Step2",      "Step1-",   "Step2-",   "Strafe1+", "Strafe1-", "Strafe2+", "Strafe2-",  "Walk",      "WalkGrowl",
      "Run",        "RunGrowl", "ToEatA",   "ToEatC",   "EatA",     "EatB",     "EatC",      "ToSit",     "ToSit1",
      "SitIdle",    "SitGrowl", "ToSit-",   "Sleep",    "ToRise1",  "ToRise2",  "Rise1Idle", "Rise2Idle", "Rise1Growl",
      "Rise2Growl", "ToRise1-", "ToRise2-", "Die1",     "Die2",     "Die1-",    "Die2-"};
  return s;
}
// The fixed names are the step, splash, hit, chewing and sleeping clips that the species share;
// the voice clips are numbered from 1, so clips("Igua", 3) ends in Igua1, Igua2, Igua3. The number
// must match the voices that the expectations name.
std::vector<std::string> clips(const std::string& voice, int n) {
  std::vector<std::string> c = {"Waterflush", "Hit_jaw", "Hit_head",  "Hit_tail",    "Medstep", "Medsplash",
                                "Sniff2",     "Chew",    "Largestep", "Largesplash", "Idleherb"};
  for (int i = 1; i <= n; ++i) c.push_back(voice + std::to_string(i));
  return c;
}

// Builds the callback that gives the animal its look limit. The value is captured by copy, so the
// returned function stays valid after this call. Passing 0 is how the rows tests below provoke the
// rejection at set-up.
template <class T>
std::function<void(T&)> looks(float yaw_max = 40.0f) {
  return [yaw_max](T& a) { a.Yaw_Max = yaw_max; };
}

// One prefix serves for both the states and the voice clips, and four voices are loaded, which
// fits Arge1 to Arge4 and Brach1 to Brach4.
template <class T>
zevo_test::ChainPushes<T> make_sauropod(const std::string& prefix, float yaw_max = 40.0f) {
  return zevo_test::ChainPushes<T>(prefix, sauropod_states(), clips(prefix, 4), &sauropod_bones(), looks<T>(yaw_max));
}
// State prefix, voice and voice count are separate here because the species differ: Igua is built
// with three voices, Para with four, and the Olorotitan classes are built with Para's states and
// voices.
template <class T>
zevo_test::ChainPushes<T> make_ornithopod(const std::string& prefix, const std::string& voice, int n,
                                          float yaw_max = 40.0f) {
  return zevo_test::ChainPushes<T>(prefix, ornithopod_states(), clips(voice, n), &ornithopod_bones(),
                                   looks<T>(yaw_max));
}

// A push one chain step gives a body at rest facing +z, per unit of the force (speed 1).
template <class T>
Vec3 pushed(zevo_test::ChainPushes<T>& f, const char* state, float nt) {
  // Dividing the velocity gained in one step by the length of that step gives an acceleration, so
  // the tables can state the force itself: 12 for Arge's Walk, whatever kDt is.
  return f.push(state, nt, 1) / zevo_test::ChainPushes<T>::kDt;
}

// One row holds the expected push of both species for the same state, as full vectors, so a push
// in a wrong direction fails just as a wrong strength does.
struct PushCase {
  const char* state;
  float nt;
  Vec3 arge, brach;  // the AI's push (the player classes push nothing)
};

}  // namespace

// ---- the long-necked rearers ----

TEST(SauropodChain, PushesOfTheAiAndNoneOfThePlayer) {
  // The body faces +z, so f is forward and r is its right. The sauropods' Strafe- goes right and
  // Strafe+ goes left, the reverse of the ornithopods' signs. Arge walks back slightly weaker than
  // forward (11 against 12), while Brach uses 15 both ways.
  const Vec3 f{0, 0, 1}, r{1, 0, 0};
  const PushCase cases[] = {
      {"Walk", 0.3f, f * 12.0f, f * 15.0f},
      {"WalkGrowl", 0.3f, f * 12.0f, f * 15.0f},
      {"Walk-", 0.3f, f * -11.0f, f * -15.0f},
      {"WalkGrowl-", 0.3f, f * -11.0f, f * -15.0f},
      {"Run", 0.3f, f * 30.0f, f * 30.0f},
      {"RunGrowl", 0.3f, f * 30.0f, f * 30.0f},
      {"Strafe-", 0.3f, r * 5.0f, r * 5.0f},
      {"Strafe+", 0.3f, r * -5.0f, r * -5.0f},
      {"IdleA", 0.3f, {}, {}},
      {"ToRise", 0.3f, {}, {}},
  };
  // The player classes get the same states, clips and bones as the AI ones, so a difference in
  // push can come only from the class.
  auto arge = make_sauropod<Arge>("Arge");
  auto brach = make_sauropod<Brach>("Brach");
  auto arge_move = make_sauropod<ArgeMove>("Arge");
  auto brach_move = make_sauropod<BrachMove>("Brach");
  // The casts give the braced list one element type, without which it could not be looped over.
  // Set-up is asserted first because the player rows expect zero, which an animal that was never
  // set up might also show.
  for (auto* a : {static_cast<SpeciesFrame*>(arge.animal), static_cast<SpeciesFrame*>(brach.animal),
                  static_cast<SpeciesFrame*>(arge_move.animal), static_cast<SpeciesFrame*>(brach_move.animal)})
    ASSERT_TRUE(a->IsSetUp()) << a->SetUp();
  // The player classes run through the same rows as the AI, including Walk and Run, and must gain
  // no velocity in them.
  for (const PushCase& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_NEAR((pushed(arge, c.state, c.nt) - c.arge).length(), 0.0f, 1e-3f);
    EXPECT_NEAR((pushed(brach, c.state, c.nt) - c.brach).length(), 0.0f, 1e-3f);
    EXPECT_NEAR(pushed(arge_move, c.state, c.nt).length(), 0.0f, 1e-4f);
    EXPECT_NEAR(pushed(brach_move, c.state, c.nt).length(), 0.0f, 1e-4f);
  }
}

// The flags and sounds are held in one table per species, and the AI class and the player class
// are both checked against it: unlike the pushes, these must not differ between the two.
TEST(SauropodChain, FlagsAndSoundsOfBothMembers) {
  // The bars separate alternatives: a growl may be any one of the species' four voices, so the
  // expectation lists them all.
  const std::string av = "Arge1|Arge2|Arge3|Arge4", bv = "Brach1|Brach2|Brach3|Brach4";
  // The third value decides whether a sound is due, so a row pins the sound to that moment; an
  // empty list means silence. RiseIdle at 5, for example, sets the first flag and plays nothing.
  const std::vector<ChainExpect> arge = {
      {"EatA", 0.5f, 10, false, false, false, {"Chew"}},
      {"EatB", 0.5f, 10, true, false, false, {}},
      {"EatC", 0.5f, 8, true, false, false, {"Chew"}},
      {"ToSit", 0.5f, 2, true, false, true, {}},
      {"ToSit-", 0.5f, 2, true, false, true, {}},
      {"SitGrowl", 0.5f, 2, true, false, true, {av}},
      {"Sleep", 0.5f, 1, true, false, true, {"Idleherb"}},
      {"ToSleep", 0.5f, 1, false, false, false, {}},  // no such row in the Argentinosaurus
      {"Walk", 0.5f, 12, false, false, false, {"Largestep"}},
      {"WalkGrowl-", 0.5f, 4, false, false, false, {av}},
      {"IdleB", 0.5f, 2, false, false, false, {av}},
      {"ToRise", 0.5f, 5, true, false, false, {av}},
      {"RiseIdle", 0.5f, 5, true, false, false, {}},
      {"RiseGrowl", 0.5f, 2, true, false, false, {av}},
      {"ToRise-", 0.5f, 4, true, false, false, {"Largestep"}},
      {"Die", 0.5f, 3, true, false, false, {av}},
      {"Die-", 0.5f, 3, false, false, false, {av}},
  };
  // Brach departs from Arge in these rows: ToSit leaves the first flag clear, SitGrowl sounds at 7
  // and is silent at 2, and Sleep sounds at 2 instead of 1. ToSleep has a row of its own here,
  // with a sound at 2 and none at 1.
  const std::vector<ChainExpect> brach = {
      {"ToSit", 0.5f, 2, false, false, true, {}},          {"SitIdle", 0.5f, 2, false, false, true, {}},
      {"SitGrowl", 0.5f, 7, false, false, true, {bv}},     {"SitGrowl", 0.5f, 2, false, false, true, {}},
      {"Sleep", 0.5f, 2, true, false, true, {"Idleherb"}}, {"ToSleep", 0.5f, 2, true, false, true, {"Idleherb"}},
      {"ToSleep", 0.5f, 1, true, false, true, {}},
  };
  {
    // The inner scope destroys both Arge fixtures before the Brach ones are built.
    auto f = make_sauropod<Arge>("Arge");
    zevo_test::check_chain(f, arge);
    auto p = make_sauropod<ArgeMove>("Arge");
    zevo_test::check_chain(p, arge);
  }
  auto f = make_sauropod<Brach>("Brach");
  zevo_test::check_chain(f, brach);
  auto p = make_sauropod<BrachMove>("Brach");
  zevo_test::check_chain(p, brach);
}

TEST(SauropodSounds, LandingOfTheRiseIsLoudAndSplashesInWater) {
  auto f = make_sauropod<Arge>("Arge");
  // Ground and water flags are set by hand because the choice of clip depends on them; standing
  // dry is the starting point from which the next checks change one flag at a time.
  f.animal->IsOnGround = true;
  f.animal->IsInWater = f.animal->IsOnWater = false;
  zevo_test::PlayedClip hit = f.sound("Hit");
  EXPECT_EQ(hit.clip, "Largestep");
  EXPECT_FLOAT_EQ(hit.volume, 1.5f);
  // IsOnGround stays true here, so this also shows that water takes precedence over the ground in
  // choosing the clip.
  f.animal->IsInWater = true;
  EXPECT_EQ(f.sound("Hit").clip, "Largesplash");
  f.animal->IsInWater = false;
  EXPECT_FLOAT_EQ(f.sound("Chew").volume, 0.75f);
  // Airborne, a step plays nothing but uses its slot up.
  f.animal->IsOnGround = false;
  // The sounds played above must be dropped first, or the check for an empty list at the end would
  // fail on them.
  f.clear();
  // A current frame equal to the event's frame 5 and a differing last frame make the slot open, so
  // the event is really handled.
  f.animal->currframe = 5.0f;
  f.animal->lastframe = -1.0f;
  f.animal->PlaySound("Step", 5);
  // The growl is the probe for the used slot: it asks for the same frame after the step has
  // claimed it, and so must stay silent too.
  f.animal->PlaySound("Growl", 5);
  EXPECT_TRUE(f.played().empty());
}

// ---- the ornithopod rearers ----

TEST(OrnithopodChain, PushesOfTheAiAndOnlyTheOlorotitanPlayersRun) {
  const Vec3 f{0, 0, 1}, r{1, 0, 0};
  // The Step2 rows fix the edge of its push window: 0.8 still pushes, 0.81 does not. The row at
  // 1.2 shows that the time is not wrapped around, since 0.2 would lie inside the window and push
  // 15. ToIdle1D and ToSit1 are transitions, yet push like a step forward and a step back.
  struct Case {
    const char* state;
    float nt;
    Vec3 ai;
  } cases[] = {
      {"Step1", 0.5f, {}},           {"Step2", 0.8f, f * 15.0f},    {"Step2", 0.81f, {}},
      {"Step2", 1.2f, {}},           {"Walk", 0.3f, f * 15.0f},     {"ToIdle1D", 0.3f, f * 15.0f},
      {"Run", 0.3f, f * 80.0f},      {"RunGrowl", 0.3f, f * 80.0f}, {"Step2-", 0.3f, f * -15.0f},
      {"ToSit1", 0.3f, f * -15.0f},  {"Strafe1+", 0.3f, r * 8.0f},  {"Strafe2+", 0.3f, r * 8.0f},
      {"Strafe1-", 0.3f, r * -8.0f}, {"Idle1A", 0.3f, {}},          {"Die1", 0.3f, {}},
  };
  auto igua = make_ornithopod<Igua>("Igua", "Igua", 3);
  auto para = make_ornithopod<Para>("Para", "Para", 4);
  auto igua_move = make_ornithopod<IguaMove>("Igua", "Igua", 3);
  auto oloro_move = make_ornithopod<OlorotitanMove>("Para", "Para", 4);
  for (auto* a : {static_cast<SpeciesFrame*>(igua.animal), static_cast<SpeciesFrame*>(para.animal),
                  static_cast<SpeciesFrame*>(igua_move.animal), static_cast<SpeciesFrame*>(oloro_move.animal)})
    ASSERT_TRUE(a->IsSetUp()) << a->SetUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " nt " + std::to_string(c.nt));
    EXPECT_NEAR((pushed(igua, c.state, c.nt) - c.ai).length(), 0.0f, 1e-3f);
    EXPECT_NEAR((pushed(para, c.state, c.nt) - c.ai).length(), 0.0f, 1e-3f);
    EXPECT_NEAR(pushed(igua_move, c.state, c.nt).length(), 0.0f, 1e-4f);
    // rfind with position 0 can match only at the start of the name, so this is a prefix test that
    // accepts Run and RunGrowl.
    const bool run = std::string(c.state).rfind("Run", 0) == 0;
    // The Olorotitan player is expected to match the AI's 80 in the two run states and to give
    // zero in the others, Walk and the strafes included.
    EXPECT_NEAR((pushed(oloro_move, c.state, c.nt) - (run ? c.ai : Vec3{})).length(), 0.0f, 1e-3f);
  }
}

TEST(OrnithopodChain, FlagsAndSoundsOfIguanodonAndParasaurolophus) {
  // The Iguanodon draws growls from all three voices. The Parasaurolophus splits its four: the
  // first two are growls, the last two calls, so a call answered with Para1 counts as wrong.
  const std::string iv = "Igua1|Igua2|Igua3", growl = "Para1|Para2", call = "Para3|Para4";
  // ToRise1- leaves the first flag clear in the Iguanodon but sets it in the Parasaurolophus table
  // below; keep the two apart when editing either.
  const std::vector<ChainExpect> igua = {
      {"Idle1C", 0.5f, 1, false, false, false, {iv}},
      {"Idle2C", 0.5f, 2, false, false, false, {iv}},
      {"Rise1Growl", 0.5f, 1, true, false, false, {iv}},
      {"ToRise1-", 0.5f, 7, false, false, false, {"Largestep"}},
      {"ToRise1", 0.5f, 3, true, false, false, {"Sniff2"}},
      {"ToRise2", 0.5f, 1, true, false, false, {iv}},
      {"Rise2Idle", 0.5f, 1, true, false, false, {}},
      {"ToSit-", 0.5f, 1, false, false, false, {}},
      {"ToSit", 0.5f, 1, false, false, true, {}},
      {"SitGrowl", 0.5f, 2, false, false, true, {iv}},
      {"Sleep", 0.5f, 2, true, false, true, {"Idleherb"}},
      {"EatA", 0.5f, 10, false, false, false, {"Chew"}},
      {"EatB", 0.5f, 8, false, false, false, {"Chew"}},
      {"EatC", 0.5f, 8, true, false, false, {}},
      {"Idle1D", 0.5f, 1, true, false, false, {"Sniff2"}},
      {"Walk", 0.5f, 13, false, false, false, {"Medstep"}},
      {"Die2", 0.5f, 10, true, false, false, {"Largestep"}},
      {"Die1-", 0.5f, 3, false, false, false, {iv}},
  };
  // The two risen poses use different voices: Rise1Growl is a call (Para3 or Para4), Rise2Growl a
  // growl (Para1 or Para2).
  const std::vector<ChainExpect> para = {
      {"Idle1C", 0.5f, 1, false, false, false, {call}},
      {"Idle2C", 0.5f, 2, false, false, false, {call}},
      {"Rise1Growl", 0.5f, 1, true, false, false, {call}},
      {"Rise2Growl", 0.5f, 1, true, false, false, {growl}},
      {"Idle1B", 0.5f, 2, false, false, false, {growl}},
      {"ToRise1-", 0.5f, 7, true, false, false, {"Largestep"}},
      {"ToRise2-", 0.5f, 7, true, false, false, {"Largestep"}},
      {"ToSit-", 0.5f, 1, false, false, false, {}},
  };
  {
    auto f = make_ornithopod<Igua>("Igua", "Igua", 3);
    zevo_test::check_chain(f, igua);
    auto p = make_ornithopod<IguaMove>("Igua", "Igua", 3);
    zevo_test::check_chain(p, igua);
  }
  auto f = make_ornithopod<Para>("Para", "Para", 4);
  zevo_test::check_chain(f, para);
  // Both Olorotitan classes are held to the Parasaurolophus table unchanged, so a change to its
  // flags or sounds there concerns them as well.
  auto o = make_ornithopod<Olorotitan>("Para", "Para", 4);
  zevo_test::check_chain(o, para);
  auto p = make_ornithopod<OlorotitanMove>("Para", "Para", 4);
  zevo_test::check_chain(p, para);
}

// "Call" is no event of the Iguanodon: it plays nothing and leaves the slot open for the next event.
TEST(OrnithopodSounds, UnknownEventKeepsTheSlotOpen) {
  auto f = make_ornithopod<Igua>("Igua", "Igua", 3);
  f.animal->IsOnGround = true;
  f.clear();
  f.animal->currframe = 5.0f;
  f.animal->lastframe = -1.0f;
  f.animal->PlaySound("Call", 5);
  // An event that was handled would have moved lastframe up to the current frame; the untouched -1
  // shows that the slot was not claimed.
  EXPECT_FLOAT_EQ(f.animal->lastframe, -1.0f);
  // The second event comes at the same frame and must sound, which proves the open slot by its
  // effect and not just by the field.
  f.animal->PlaySound("Sniff", 5);
  ASSERT_EQ(f.played().size(), 1u);
  EXPECT_EQ(f.played()[0].clip, "Sniff2");
  EXPECT_FLOAT_EQ(f.played()[0].volume, 0.5f);
}

TEST(OrnithopodChain, DeadAnimalTurnsSilentlyAndGettingUpRevives) {
  auto f = make_ornithopod<Igua>("Igua", "Igua", 3);
  ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
  f.animal->IsDead = true;
  // Cleared beforehand so that the check after the chain shows that Die1 itself sets the flag.
  f.animal->OnReset = false;
  // The last frame differs from the current one, so a used slot cannot be the reason for the
  // silence expected below.
  f.animal->currframe = 2.0f;
  f.animal->lastframe = -1.0f;
  f.clear();
  f.animal->transform().set_rotation(engine::Quat::identity());
  // The target is tilted 20 degrees from the identity rotation set just before, so there is
  // something to turn towards; with both equal, the check for turning could not pass.
  f.animal->normAng = engine::Quat::euler(0.0f, 0.0f, 20.0f);
  f.animal->RunStateChain(f.state("Die1", 0.1f));
  EXPECT_TRUE(f.animal->OnReset);
  EXPECT_TRUE(f.played().empty());
  EXPECT_GT(engine::angle(f.animal->transform().rotation(), engine::Quat::identity()), 0.01f) << "it still turns";
  // IsDead is still set from above, so it is the Die1- state, halfway through, that must clear it.
  f.animal->RunStateChain(f.state("Die1-", 0.5f));
  EXPECT_FALSE(f.animal->IsDead);
}

// The run lean: Iguanodon at its turn rate (here 2, held to 1: all the way in one step),
// Parasaurolophus a tenth of the way.
TEST(OrnithopodChain, RunLeanRates) {
  auto igua = make_ornithopod<Igua>("Igua", "Igua", 3);
  auto para = make_ornithopod<Para>("Para", "Para", 4);
  for (auto* a : {static_cast<SpeciesFrame*>(igua.animal), static_cast<SpeciesFrame*>(para.animal)}) {
    // The lean aims at ten times spineX, here 15 degrees. From a roll of 0 the Iguanodon gets
    // there at once, as its rate of 2 is held to 1, while the Parasaurolophus covers a tenth of it
    // and ends at 1.5.
    a->Ang_T = 2.0f;
    a->spineX = 1.5f;
    a->roll = 0.0f;
  }
  igua.animal->RunStateChain(igua.state("Run", 0.3f));
  para.animal->RunStateChain(para.state("RunGrowl", 0.3f));
  EXPECT_FLOAT_EQ(igua.animal->roll, 15.0f);
  EXPECT_FLOAT_EQ(para.animal->roll, 1.5f);
  // Ten times 5 would be 50 degrees, so this value is well past the limit and the result shows the
  // clamp.
  igua.animal->spineX = 5.0f;
  igua.animal->RunStateChain(igua.state("Run", 0.3f));
  EXPECT_FLOAT_EQ(igua.animal->roll, 20.0f) << "held within 20 degrees";
}

// ---- the Olorotitan player's push ----

TEST(OlorotitanMoveTemp, FollowerAttackAndMedium) {
  // Following in the game scene doubles the push and attacking makes it three times, but at home
  // the follower gets the plain force. A zero direction gives no push, and water without the
  // ability to swim leaves an eighth.
  struct Case {
    const char* what;
    bool follower, attacking;
    Manager::EnvironmentState scene;
    Vec3 dir;
    bool ground, water, can_swim;
    float factor;  // of the force, with speed 1
  } cases[] = {
      {"follower in the game scene",
       true,
       false,
       Manager::EnvironmentState::GameScene,
       {0, 0, 1},
       true,
       false,
       false,
       2.0f},
      {"attacking follower", true, true, Manager::EnvironmentState::GameScene, {0, 0, 1}, true, false, false, 3.0f},
      {"follower at home", true, false, Manager::EnvironmentState::HomeScene, {0, 0, 1}, true, false, false, 1.0f},
      {"zero vector", true, false, Manager::EnvironmentState::GameScene, {}, true, false, false, 0.0f},
      {"on the ground", false, false, Manager::EnvironmentState::GameScene, {0, 0, 1}, true, false, false, 1.0f},
      {"in water", false, false, Manager::EnvironmentState::GameScene, {0, 0, 1}, false, true, false, 0.125f},
  };
  // A new fixture per case keeps the velocity, flags and rotation of one case out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto f = make_ornithopod<OlorotitanMove>("Para", "Para", 4);
    // The scene state is read through the animal's main handle, so the manager is made here and
    // linked by hand before MoveTemp is called.
    auto* m = f.root->add_component<Manager>();
    m->environmentState = c.scene;
    f.animal->main = engine::Handle<Manager>(m);
    OlorotitanMove& a = *f.animal;
    a.IsFollower = c.follower;
    a.CanAttack = c.attacking;
    // The animator's Attack is set together with CanAttack, so the attacking case has both
    // conditions met.
    a.anm->set_bool("Attack", c.attacking);
    a.IsOnGround = c.ground;
    a.IsInWater = c.water;
    a.CanSwim = c.can_swim;
    // With the target 90 degrees away, a rate of 0.25 turns the animal 22.5 degrees in one call,
    // and double the rate 45. The zero vector case expects the turn as well, so turning must not
    // depend on the direction given.
    a.Ang_T = 0.25f;
    a.transform().set_rotation(engine::Quat::identity());
    a.normAng = engine::Quat::euler(0.0f, 90.0f, 0.0f);
    f.body->set_velocity({});
    f.body->set_linear_damping(4.0f);
    a.MoveTemp(c.dir, 10.0f, false);
    // Damping has to be off before the world steps, or it would eat into the velocity from which
    // the force is worked out.
    f.body->set_linear_damping(0.0f);
    const float turned = engine::angle(a.transform().rotation(), engine::Quat::identity());
    EXPECT_NEAR(turned, c.attacking ? 45.0f : 22.5f, 2.0f) << "turns at 2 x Ang_T while attacking";
    // The turn has been measured by now; animal and body are both put back to the identity
    // rotation so that they agree when the step runs.
    a.transform().set_rotation(engine::Quat::identity());
    f.body->set_rotation(engine::Quat::identity());
    f.world.step_frame(f.kDt);
    // Velocity over step length gives the force back: with a speed of 10 the attacking follower
    // must show 30 and the animal in water 1.25.
    EXPECT_NEAR(f.body->velocity().length() / f.kDt, 10.0f * c.factor, 1e-2f);
  }
}

// ---- rows ----

TEST(RearingRows, FeetOffsetsAndHarnessRows) {
  EXPECT_FLOAT_EQ(ArgeRows().FeetOffset, -0.1f);
  EXPECT_FLOAT_EQ(BrachRows().FeetOffset, -0.6f);
  for (const species::SpeciesRows* r : {&IguaRows(), &ParaRows(), &OuraRows(), &OlorotitanRows()})
    EXPECT_FLOAT_EQ(r->FeetOffset, -0.5f);
  for (const species::SpeciesRows* r : {&ArgeRows(), &BrachRows(), &IguaRows(), &OlorotitanMoveRows()}) {
    EXPECT_EQ(r->rise, 4);
    EXPECT_FALSE(r->clears_attack);
    EXPECT_FALSE(r->dead_attack);
    EXPECT_EQ(r->ik, Creature::IkType::Quad);
  }
  EXPECT_EQ(ArgeRows().behaviour, (std::array<int, 7>{1, 4, 0, 0, 2, 3, 5}));
  EXPECT_FLOAT_EQ(ArgeRows().head.t, 0.1f);
  EXPECT_FLOAT_EQ(BrachRows().head.t, 0.25f);
  struct H {
    const species::HarnessRow* row;
    species::CameraGate gate;
    // The one value slow is compared with both camera_slow and backward below, so a species whose
    // two factors differ would need another field here.
    float slow, off_ground;
  } harness[] = {{&BrachMoveHarness(), species::kNotBackward, 0.3f, 0.2f},
                 {&ArgeMoveHarness(), species::kAnyDirection, 0.3f, 0.2f},
                 {&ParaMoveHarness(), species::kNotBackward, 0.2f, 1.0f / 5.0f},
                 {&IguaMoveHarness(), species::kAnyDirection, 0.2f, 0.2f},
                 {&OuraMoveHarness(), species::kAnyDirection, 0.3f, 0.2f},
                 {&OlorotitanMoveHarness(), species::kAnyDirection, 0.3f, 0.2f}};
  for (const H& h : harness) {
    EXPECT_EQ(h.row->gate, h.gate);
    EXPECT_FLOAT_EQ(h.row->camera_slow, h.slow);
    EXPECT_FLOAT_EQ(h.row->backward, h.slow);
    EXPECT_FLOAT_EQ(h.row->off_ground, h.off_ground);
    // The run states are one string with names separated by a space, and the comparison is exact,
    // so order and spacing count.
    EXPECT_EQ(h.row->run, "Run RunGrowl");
  }
  EXPECT_EQ(OlorotitanMoveRows().source_fill, species::SourceFill::Always);
  EXPECT_FALSE(OlorotitanMoveRows().prevent_tunneling);
  EXPECT_TRUE(ParaMoveRows().prevent_tunneling);
  EXPECT_EQ(OuraMoveRows().source_fill, species::SourceFill::None);
  EXPECT_FLOAT_EQ(OuraMoveRows().head.maxX, 50.0f);
  EXPECT_FLOAT_EQ(OlorotitanMoveRows().head.maxX, 30.0f);
}

// The neck twists divide by Yaw_Max: a template without one is rejected.
TEST(RearingRows, ZeroYawMaxIsRejectedWhereTheNeckTwists) {
  {
    auto f = make_sauropod<Arge>("Arge", 0.0f);
    EXPECT_FALSE(f.animal->IsSetUp());
    // Checking the message makes sure that the animal was turned down for its look limits and not
    // for something else wrong in the fixture.
    EXPECT_NE(f.animal->SetUp().find("look limits"), std::string::npos) << f.animal->SetUp();
  }
  {
    auto f = make_sauropod<BrachMove>("Brach", 0.0f);
    EXPECT_FALSE(f.animal->IsSetUp());
  }
  {
    auto f = make_ornithopod<OuraMove>("Oura", "Oura", 3, 0.0f);
    EXPECT_FALSE(f.animal->IsSetUp());
  }
  // The counter-example: Igua's bends do not divide by Yaw_Max, so the same zero must be accepted
  // and the check must not spread to species without a twist.
  auto f = make_ornithopod<Igua>("Igua", "Igua", 3, 0.0f);
  EXPECT_TRUE(f.animal->IsSetUp()) << "no twist, no need: " << f.animal->SetUp();
}

// Ouranosaurus with headX 0 has no twist; its table C turns the neck by headY and headX only then.
TEST(RearingBends, OuranosaurusWithoutHeadXDoesNotTwist) {
  auto f = make_ornithopod<Oura>("Oura", "Oura", 3);
  ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
  f.animal->IsActive = true;
  f.animal->headX = 0.0f;
  f.animal->headY = 30.0f;
  // The neck bone starts from the identity, so its rotation after the bends is exactly the bend
  // that was applied.
  f.animal->Neck0->transform().set_rotation(engine::Quat::identity());
  f.animal->ApplyBends();
  // With headX at 0 what remains is headY, 30 degrees about the x axis.
  const engine::Quat want = engine::Quat::euler(30.0f, 0.0f, 0.0f);
  EXPECT_LT(engine::angle(f.animal->Neck0->transform().rotation(), want), 0.05f);
}

// The Argentinosaurus' neck split on a straight rest pose: each bend turns the bone and all below
// it, so Neck12 ends at the product of the turns from Neck0 down (b = -(headY x headX) / Yaw_Max).
TEST(RearingBends, ArgentinosaurusNeckSplit) {
  auto f = make_sauropod<Arge>("Arge");
  ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
  f.animal->IsActive = true;
  f.animal->headX = 10.0f;
  f.animal->headY = 20.0f;
  f.animal->ApplyBends();
  // The 40 is the default Yaw_Max set by looks, so b comes to -5 degrees; changing that default
  // means changing this number too.
  const float b = -(20.0f * 10.0f) / 40.0f;
  engine::Quat want = engine::Quat::identity();
  // The split runs by bone index: Neck0 to Neck7 take headX alone, Neck8 and Neck9 headY and
  // headX, Neck10 and Neck11 headY alone, and Neck12 headY with the twist b. Multiplying on the
  // right follows the chain from parent to child, and the order matters because rotations do not
  // commute.
  for (int i = 0; i < 8; ++i) want = want * engine::Quat::euler(0.0f, 0.0f, 10.0f);
  for (int i = 0; i < 2; ++i) want = want * engine::Quat::euler(20.0f, 0.0f, 10.0f);
  for (int i = 0; i < 2; ++i) want = want * engine::Quat::euler(20.0f, 0.0f, 0.0f);
  want = want * engine::Quat::euler(20.0f, b, 0.0f);
  // Checking the last bone covers the twelve above it as well, since their turns are carried down
  // into its rotation.
  EXPECT_LT(engine::angle(f.animal->Neck12->transform().rotation(), want), 0.05f);
}

// The harness rows at work (the scene's Player runs at 20): a camera-relative stick pulled straight
// back runs the Argentinosaurus at full speed but slows the Brachiosaurus; the Parasaurolophus off
// the ground pushes a fifth.
TEST(RearingHarness, GatesAndOffGroundPushes) {
  using A = zevo_test::StickAlong;
  {
    // Arge's gate admits any direction, so the backward stick keeps the full 20.
    zevo_test::StickScene<ArgeMove> s("Arge", sauropod_states(), looks<ArgeMove>(), &sauropod_bones());
    zevo_test::check_stick_push(s, 1, 0.0f, -1.0f, "Run", true, A::Camera, 20.0f);
  }
  {
    // Brach's gate excludes backward, so its camera_slow of 0.3 applies: 20 x 0.3 = 6.
    zevo_test::StickScene<BrachMove> s("Brach", sauropod_states(), looks<BrachMove>(), &sauropod_bones());
    zevo_test::check_stick_push(s, 1, 0.0f, -1.0f, "Run", true, A::Camera, 6.0f);
  }
  {
    // Here the stick points forward, so the gate plays no part and what is left is the off-ground
    // factor: 20 / 5 = 4.
    zevo_test::StickScene<ParaMove> s("Para", ornithopod_states(), looks<ParaMove>(), &ornithopod_bones());
    zevo_test::check_stick_push(s, 0, 0.0f, 1.0f, "Run", false, A::Body, 4.0f);
  }
  // Uses RunGrowl instead of Run, so the second name in the harness row's run list is exercised as
  // well.
  zevo_test::StickScene<OlorotitanMove> s("Para", ornithopod_states(), looks<OlorotitanMove>(), &ornithopod_bones());
  zevo_test::check_stick_push(s, 1, 0.0f, -1.0f, "RunGrowl", true, A::Camera, 20.0f);
}
