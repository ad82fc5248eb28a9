// The swimming theropods: the swimming medium and the AI's swim push of the Spinosaurus, the swim
// rows and their sounds, the Allosaurus and Ziduvazar on the walkers' medium, the root pitch and the
// swim form, swim buttons and unstuck guard of their player classes.

#include <gtest/gtest.h>

#include "engine/physics/body.hpp"
#include "game/creatures/large_bipeds/allo.hpp"
#include "game/creatures/large_bipeds/indom.hpp"
#include "game/creatures/large_bipeds/spino.hpp"
#include "tests/game/creatures/large_bipeds/swimmer_fixture.hpp"

using engine::Quat;
using engine::Vec3;
using zevo_test::ChainExpect;
using zevo_test::LongChainFixture;

namespace {

const std::vector<std::string> kSwimmerClips = {"Waterflush", "Hit_jaw", "Hit_head", "Hit_tail", "Bigstep",
                                                "Largesplash", "Largestep", "Idlecarn", "Bite", "Swallow",
                                                "Sniff1", "Spino1", "Spino2", "Spino3", "Spino4"};

// An animal whose own steps are held: the test runs the medium step and lets the physics integrate.
template <class T>
struct Swimmer : LongChainFixture<T> {
  // The base constructor has already run SetUp, so disabling the animal here holds only its later
  // steps. An Ang_T of 0.25 makes each pitch step cover a quarter of the way to its target, which
  // gives the round numbers expected below: 22.5 from 0 toward 90, and 30 from 40 toward 0.
  Swimmer() : LongChainFixture<T>("Spino", kSwimmerClips) {
    this->animal->set_enabled(false);
    this->animal->CanSwim = true;
    this->animal->speed = 1.0f;
    this->animal->Ang_T = 0.25f;
    this->animal->normAng = Quat::identity();
    // The root pitched down and the head turned aside, so every direction of the push table differs.
    this->animal->Root->transform().set_rotation(Quat::euler(30.0f, 0.0f, 0.0f));
    this->animal->Head->transform().set_rotation(Quat::euler(0.0f, 0.0f, 40.0f));
  }
  // IsOnWater is left as it stands. A push made here shows in the velocity once Step has let the
  // physics integrate it, so tests call the two in that order.
  void Medium(bool inWater, bool onGround = false) {
    this->animal->IsInWater = inWater;
    this->animal->IsOnGround = onGround;
    this->animal->MediumStep();
  }
  Vec3 Step() {
    this->world.step_frame(0.02);
    return this->body->velocity();
  }
  // MediumStep takes its orders from these two animator parameters; a pitch command of 1 steers
  // toward 90 degrees.
  void Set(int move, float pitchCommand = 0.0f) {
    this->animator->set_int(this->animator->parameter("Move"), move);
    this->animator->set_float(this->animator->parameter("Pitch"), pitchCommand);
  }
  bool OnGround() { return this->animator->get_bool(this->animator->parameter("OnGround")); }
};

}  // namespace

TEST(SwimmingSpino, TemplatesLackingRootOrHeadAreRejectedNamingTheBone) {
  for (const char* bone : {"Root", "Head"}) {
    SCOPED_TRACE(bone);
    LongChainFixture<Spino> f("Spino", kSwimmerClips);
    // The fixture fills missing bones and runs SetUp as it is built, so the bone is emptied
    // afterwards, by field name through the type's reflection, and the next SetUp call must
    // notice.
    engine::FieldSlot slot = f.animal->type().locate(f.animal, bone);
    *static_cast<engine::Handle<engine::Node>*>(slot.address) = {};
    EXPECT_NE(f.animal->SetUp().find(std::string("bone ") + bone), std::string::npos) << f.animal->SetUp();
    EXPECT_FALSE(f.animal->IsSetUp());
  }
  LongChainFixture<SpinoMove> ok("Spino", kSwimmerClips);
  EXPECT_EQ(ok.animal->SetUp(), "");
}

TEST(SwimmingSpino, AiSwimPushFollowsMoveAlongRootAndHead) {
  struct Case {
    int move;
    // A plain function pointer, so the lambdas in the table may capture nothing; null marks the
    // row that expects no push.
    Vec3 (*dir)(const Spino&);
    float force;
  };
  auto along = [](const Spino& s) { return s.Root->transform().forward(); };
  const Case cases[] = {
      {0, nullptr, 0.0f},
      {1, along, 40.0f},
      {-1, [](const Spino& s) { return -s.Root->transform().forward(); }, 20.0f},
      {10, [](const Spino& s) { return -s.Head->transform().up().normalized(); }, 20.0f},
      {-10, [](const Spino& s) { return s.Head->transform().up().normalized(); }, 20.0f},
      {2, along, 100.0f},
      {7, along, 100.0f},  // any other value runs
  };
  // The first pushed row sets the speed gained per unit of force and the others must match it, so
  // the test needs neither the mass nor the damping. From a force of 40 to one of 100 the speed
  // must grow 2.5 times.
  float perForce = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    // A new animal for each row: speed left over from an earlier push would otherwise add to this
    // one.
    Swimmer<Spino> s;
    s.Set(c.move);
    s.Medium(true);
    const Vec3 want = c.dir ? c.dir(*s.animal) : Vec3{};
    const Vec3 v = s.Step();
    if (!c.dir) {
      EXPECT_LT(v.length(), 1e-5f) << "turns only";
      continue;
    }
    EXPECT_NEAR(engine::dot(v.normalized(), want), 1.0f, 1e-3f);
    const float k = v.length() / c.force;
    if (perForce == 0.0f) perForce = k;
    EXPECT_NEAR(k, perForce, perForce * 1e-3f) << "force in proportion";
  }
  // With no movement at all, k and perForce would both be 0 and agree, so the proportion check
  // alone cannot show that there was a push.
  EXPECT_GT(perForce, 0.0f);
}

TEST(SwimmingSpino, SubmergedKeepsDepthSurfaceFallsGroundLevels) {
  Swimmer<Spino> s;
  s.Set(0);
  s.body->transform().set_position({0.0f, -5.0f, 0.0f});
  // Twenty steps of 0.02 s make 0.4 s, in which free fall at 9.81 would drop the body about 0.78,
  // far beyond the tolerance.
  for (int i = 0; i < 20; ++i) {
    s.Medium(true);
    s.Step();
  }
  EXPECT_NEAR(s.body->position().y, -5.0f, 1e-4f) << "no gravity or altitude drive under water";
  EXPECT_FLOAT_EQ(s.body->linear_damping(), 1.0f);
  EXPECT_FALSE(s.OnGround());
  EXPECT_TRUE(s.animal->IsOnLevitation);
  // At the surface with no ground: falls under gravity with damping 4; "OnGround" keeps its value.
  s.Medium(false);
  EXPECT_LT(s.Step().y, 0.0f);
  EXPECT_FLOAT_EQ(s.body->linear_damping(), 4.0f);
  EXPECT_FALSE(s.OnGround());
  // On the ground: "OnGround" and the pitch eases toward 0 by clamp(Ang_T, 0, 1).
  s.animal->pitch = 40.0f;
  // One step covers a quarter of the way: 40 - 40 x 0.25 = 30.
  s.Medium(false, true);
  EXPECT_TRUE(s.OnGround());
  EXPECT_FLOAT_EQ(s.animal->pitch, 30.0f);
  // An Ang_T of 3 must act as 1 and land on 0; unclamped, it would carry the pitch past it to 30 -
  // 3 x 30 = -60.
  s.animal->Ang_T = 3.0f;
  s.Medium(false, true);
  EXPECT_FLOAT_EQ(s.animal->pitch, 0.0f);
}

TEST(SwimmingSpino, PitchSteersUnlessEatingOrDead) {
  Swimmer<Spino> s;
  s.Set(1, 1.0f);
  s.Medium(true);
  EXPECT_FLOAT_EQ(s.animal->pitch, 22.5f) << "toward 90 by Ang_T";
  // The pitch command is still 1, so a steering step would have gone on to 22.5 + 67.5 x 0.25 =
  // 39.375.
  s.animal->OnAnm = s.state("SwimEat", 0.3f);
  s.Medium(true);
  EXPECT_FLOAT_EQ(s.animal->pitch, 22.5f) << "eating does not steer";
  EXPECT_GT(s.Step().length(), 0.0f) << "but the push applies";
  Swimmer<Spino> dead;
  // A living animal with these orders would steer and be pushed, so the zeros below come from its
  // Health.
  dead.Set(2, 1.0f);
  dead.animal->Health = 0.0f;
  dead.Medium(true);
  EXPECT_FLOAT_EQ(dead.animal->pitch, 0.0f);
  EXPECT_LT(dead.Step().length(), 1e-5f) << "a dead swimmer is not pushed";
  EXPECT_FALSE(dead.OnGround());
}

TEST(SwimmingSpino, RootPitchIsDrawnWithinNinetyDegrees) {
  // One value inside the range and one beyond each end: 120 is drawn as 90 and -200 as -90, while
  // 45 passes unchanged.
  for (float pitch : {45.0f, 120.0f, -200.0f}) {
    SCOPED_TRACE(pitch);
    LongChainFixture<Spino> f("Spino", kSwimmerClips);
    f.animal->pitch = pitch;
    // Resetting the root first leaves the bend as its whole rotation after ApplyBends.
    f.animal->Root->transform().set_rotation(Quat::identity());
    f.animal->ApplyBends();
    // A climb raises the nose: a turn about x by minus the pitch.
    const Quat expected = Quat::euler(-std::clamp(pitch, -90.0f, 90.0f), 0.0f, 0.0f);
    EXPECT_NEAR(engine::angle(f.animal->Root->transform().rotation(), expected), 0.0f, 1e-3f);
  }
  // The AI Allosaurus has no root pitch; its player class has.
  LongChainFixture<Allo> allo("Spino", kSwimmerClips);
  LongChainFixture<AlloMove> alloMove("Spino", kSwimmerClips);
  // The two animals have different static types, so the loop reaches their pitch through Creature.
  for (Creature* c : {static_cast<Creature*>(allo.animal), static_cast<Creature*>(alloMove.animal)}) c->pitch = 50.0f;
  allo.animal->ApplyBends();
  alloMove.animal->ApplyBends();
  EXPECT_NEAR(engine::angle(allo.animal->Root->transform().rotation(), Quat::identity()), 0.0f, 1e-4f);
  EXPECT_NEAR(engine::angle(alloMove.animal->Root->transform().rotation(), Quat::euler(-50.0f, 0.0f, 0.0f)), 0.0f,
              1e-3f);
}

TEST(SwimmingTheropods, SwimRowsSoundAndHoldInEveryClass) {
  // One table serves AI and player classes, so the swim rows must sound alike in each of the four.
  // The same frame may differ between states: frame 3 bites in SwimAtk but is silent in
  // SwimFastAtk.
  const std::vector<ChainExpect> cases = {
      {"SwimAtk", 0.3f, 2, false, true, false, {"Spino3|Spino4"}},
      {"SwimAtk", 0.3f, 3, false, true, false, {"Bite"}},
      {"SwimAtk", 0.3f, 8, false, true, false, {"Bite"}},
      {"SwimFastAtk", 0.3f, 2, false, true, false, {"Spino3|Spino4"}},
      {"SwimFastAtk", 0.3f, 10, false, true, false, {"Bite"}},
      {"SwimFastAtk", 0.3f, 3, false, true, false, {}},  // submerged: the swim slot passes in silence
      {"SwimGrowl", 0.3f, 2, false, false, false, {"Spino1|Spino2"}},
      {"SwimFastGrowl", 0.3f, 2, false, false, false, {"Spino3|Spino4"}},
      {"Swim", 0.3f, 5, false, false, false, {}},
      {"SwimEat", 0.3f, 2, true, false, true, {"Swallow"}},
      {"SwimDie-", 0.3f, 2, false, false, false, {"Spino3|Spino4"}},
      {"Run", 0.3f, 6, false, false, false, {"Bigstep"}},
  };
  LongChainFixture<Spino> spino("Spino", kSwimmerClips);
  zevo_test::check_chain(spino, cases);
  LongChainFixture<SpinoMove> spinoMove("Spino", kSwimmerClips);
  zevo_test::check_chain(spinoMove, cases);
  LongChainFixture<Allo> allo("Spino", kSwimmerClips);
  zevo_test::check_chain(allo, cases);
  LongChainFixture<IndomMove> indom("Spino", kSwimmerClips);
  zevo_test::check_chain(indom, cases);
}

TEST(SwimmingTheropods, SwimUsesItsSlotAndSplashesOnlyAtTheSurface) {
  LongChainFixture<Spino> f("Spino", kSwimmerClips);
  // In the water but not on it means submerged. The slot is then spent without a sound, and
  // lastframe is where that shows.
  f.animal->IsInWater = true;
  f.animal->IsOnWater = false;
  EXPECT_EQ(f.sound("Swim").clip, "");
  EXPECT_EQ(f.animal->lastframe, 5.0f) << "the slot is used up";
  f.animal->IsOnWater = true;
  zevo_test::PlayedClip p = f.sound("Swim");
  EXPECT_EQ(p.clip, "Waterflush");
  EXPECT_FLOAT_EQ(p.volume, 0.1f);
  // SwimDie- gets the animal up again.
  f.animal->IsDead = true;
  f.animal->currframe = 2.0f;
  f.animal->lastframe = -1.0f;
  f.animal->RunStateChain(f.state("SwimDie-", 0.3f));
  EXPECT_FALSE(f.animal->IsDead);
}

TEST(SwimmingTheropods, AllosaurusFloatsWithoutSwimPushAndIndomEqualsAllo) {
  // Addresses are compared, not contents: the two classes share one table object, so a change to
  // the Allosaurus rows changes both.
  EXPECT_EQ(&IndomRows(), &AlloRows());
  EXPECT_EQ(&IndomMoveRows(), &AlloMoveRows());
  EXPECT_EQ(&IndomMoveHarness(), &AlloMoveHarness());
  EXPECT_FALSE(AlloRows().swim.on);
  EXPECT_TRUE(AlloRows().swim.pushes.empty());
  EXPECT_EQ(AlloRows().leg_rig, Creature::LegRig::Allosaurus);
  EXPECT_FALSE(AlloMoveRows().prevent_tunneling);
  EXPECT_TRUE(SpinoMoveRows().prevent_tunneling);
  Swimmer<Allo> allo;
  allo.Set(2);
  allo.Medium(true);
  EXPECT_FLOAT_EQ(allo.body->linear_damping(), 1.0f);
  EXPECT_FALSE(allo.OnGround()) << "its swim states take over in the water";
  EXPECT_EQ(allo.body->velocity(), Vec3{}) << "no swim push before the altitude drive acts";
  // Back on the ground the flag must turn true, which shows that the false above came from the
  // water and not from a parameter nobody writes.
  allo.Medium(false, true);
  EXPECT_TRUE(allo.OnGround());
}
