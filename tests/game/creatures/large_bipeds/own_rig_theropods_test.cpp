// The theropods with their own leg rigs and sizes (Allosaurus, Ziduvazar, Ceratosaurus,
// Giganotosaurus) beside the swimming Spinosaurus and the Carnotaurus: AI pushes by state, the idle
// turns, the head test angles, the withers paths and the bends.

#include <gtest/gtest.h>

#include "engine/physics/body.hpp"
#include "game/creatures/large_bipeds/allo.hpp"
#include "game/creatures/large_bipeds/carn.hpp"
#include "game/creatures/large_bipeds/cera.hpp"
#include "game/creatures/large_bipeds/gigano.hpp"
#include "game/creatures/large_bipeds/indom.hpp"
#include "game/creatures/large_bipeds/spino.hpp"
#include "tests/game/creatures/large_bipeds/swimmer_fixture.hpp"

using engine::Quat;
using engine::Vec3;
using zevo_test::LongChainFixture;

namespace {

const std::vector<std::string> kTheropodClips = {"Waterflush", "Hit_jaw", "Hit_head", "Hit_tail", "Bigstep",
                                                 "Largesplash", "Largestep", "Idlecarn", "Bite", "Swallow",
                                                 "Sniff1"};

// The fixture is returned as a temporary and so is built directly in the caller's variable, with
// no copy or move. Callers must keep that variable for as long as they use the animal or its
// bones.
template <class T>
LongChainFixture<T> make(const char* prefix) {
  return LongChainFixture<T>(prefix, kTheropodClips);
}

// The speed one pass of the chain over `state` gives a standing body, per unit of push force; and how
// far it turned toward a ground orientation 90 degrees to the right.
template <class T>
std::pair<float, float> push_in(const char* prefix, const char* state) {
  LongChainFixture<T> f(prefix, kTheropodClips);
  EXPECT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
  // With the animal's own steps off, the world step below only turns the gathered push into
  // velocity. Left on, the animal could run its own logic as well and add to the single chain pass
  // being measured.
  f.animal->set_enabled(false);
  f.animal->speed = 1.0f;
  f.animal->IsOnGround = true;
  // The damping stays on through the physics step, so the returned speed is not simply force times
  // step time. The caller therefore compares speed per unit of force between cases and expects no
  // absolute speed.
  f.body->set_linear_damping(4.0f);
  f.animal->normAng = Quat::euler(0.0f, 90.0f, 0.0f);
  f.animal->currframe = 0.0f;
  f.animal->RunStateChain(f.state(state, 0.5f));
  // The yaw is read before the world step, so it holds only what the chain pass itself turned.
  const float yaw = f.root->transform().euler_angles().y;
  f.world.step_frame(0.02);
  return {f.body->velocity().length(), yaw};
}

// One row of the push table. Each instantiation of push_in has the same signature, so a plain
// function pointer lets rows for different animal classes share one array. The field who only
// labels a failure, while prefix must match the state names of the skeleton that class is tested
// with, such as "Spino" for Allo.
struct PushCase {
  const char* who;
  std::pair<float, float> (*run)(const char* prefix, const char* state);
  const char* prefix;
  const char* state;
  float force;
  bool turns;
};

}  // namespace

// Checks the push forces as ratios, then the idle states that turn the animal without moving it.
// Each run builds a fresh fixture, so neither speed nor yaw carries over from one case to the
// next.
TEST(OwnRigTheropods, AiPushesAndIdleTurnsByState) {
  const PushCase cases[] = {
      {"Allo", push_in<Allo>, "Spino", "Walk", 20.0f, false},
      {"Allo", push_in<Allo>, "Spino", "Run", 40.0f, false},
      {"Allo", push_in<Allo>, "Spino", "Step1-", 10.0f, false},
      {"Allo", push_in<Allo>, "Spino", "Strafe1+", 5.0f, false},
      {"Allo", push_in<Allo>, "Spino", "Swim", 0.0f, false},
      {"Indom", push_in<Indom>, "Spino", "Walk", 20.0f, false},
      {"Indom", push_in<Indom>, "Spino", "Run", 40.0f, false},
      {"Spino", push_in<Spino>, "Spino", "Walk", 50.0f, false},
      {"Spino", push_in<Spino>, "Spino", "Run", 128.0f, false},
      {"Cera", push_in<Cera>, "Rex", "Walk", 6.0f, false},
      {"Cera", push_in<Cera>, "Rex", "Run", 14.0f, false},
      {"Cera", push_in<Cera>, "Rex", "Step2-", 5.0f, false},
      {"Cera", push_in<Cera>, "Rex", "Strafe1-", 3.0f, false},
      {"Gigano", push_in<Gigano>, "Rex", "Walk", 10.0f, false},
      {"Gigano", push_in<Gigano>, "Rex", "Run", 25.0f, false},
      {"Gigano", push_in<Gigano>, "Rex", "Strafe2-", 5.0f, false},
      {"Carn", push_in<Carn>, "Carn", "Run", 128.0f, false},
      // The player classes are pushed by their harness only.
      {"CeratMove", push_in<CeratMove>, "Rex", "Run", 0.0f, false},
      {"GiganoMove", push_in<GiganoMove>, "Rex", "Run", 0.0f, false},
  };
  // Speed per unit of force, with zero meaning not measured yet. The first row that has a force
  // sets it: Allo's Walk at 20 fixes the unit, and Allo's Run at 40 must then come out twice as
  // fast, within a tenth of a percent.
  float perForce = 0.0f;
  for (const PushCase& c : cases) {
    SCOPED_TRACE(std::string(c.who) + " " + c.state);
    const auto [v, yaw] = c.run(c.prefix, c.state);
    // A force of zero has no ratio to compare, as the division would be by zero, so these rows
    // must leave the body at rest instead.
    if (c.force == 0.0f) {
      EXPECT_LT(v, 1e-5f);
      continue;
    }
    if (perForce == 0.0f) perForce = v / c.force;
    EXPECT_NEAR(v / c.force, perForce, perForce * 1e-3f);
  }
  // Rows 15 to 20 turn with zero force in the four classes of their own rigs, not in the Carnotaurus.
  for (const char* idle : {"ToIdle2A", "Idle1B", "Idle1C", "Idle2B", "Idle2C", "Idle2D"}) {
    SCOPED_TRACE(idle);
    for (auto run : {push_in<Cera>, push_in<CeratMove>, push_in<Gigano>, push_in<GiganoMove>}) {
      const auto [v, yaw] = run("Rex", idle);
      // One pass need only start the turn toward the 90 degree target, so more than half a degree
      // is enough. The speed check beside it shows that the turn comes without any push.
      EXPECT_GT(yaw, 0.5f);
      EXPECT_LT(v, 1e-5f);
    }
    EXPECT_NEAR(push_in<Carn>("Carn", idle).second, 0.0f, 1e-4f);
  }
}

// With UseTest on, the spine follows TestHeadX and TestheadY; with it off, it follows headX and
// headY. Both pairs are set in every run and differ, so the resulting rotation tells which one was
// used.
TEST(OwnRigTheropods, CeratMoveTestAnglesReplaceTheLookAt) {
  // Builds a new animal for each call, so the bend is read from a skeleton that no earlier call
  // has turned.
  auto spine_after = [](bool useTest, float testX, float testY) {
    LongChainFixture<CeratMove> f("Rex", kTheropodClips);
    f.animal->IsActive = true;
    f.animal->headX = 5.0f;
    f.animal->headY = -7.0f;
    f.animal->UseTest = useTest;
    f.animal->TestHeadX = testX;
    f.animal->TestheadY = testY;
    f.animal->on_after_animation();
    return f.animal->Spine0->transform().rotation();
  };
  const Vec3 up{0, 1, 0}, fwd{0, 0, 1};
  // Yaw about up, then pitch about forward with the sign reversed. For the look-at pair 5 and -7
  // this gives 5 degrees about up and +7 about forward.
  auto bend = [&](float x, float y) { return Quat::angle_axis(x, up) * Quat::angle_axis(-y, fwd); };
  EXPECT_NEAR(engine::angle(spine_after(true, 20.0f, 10.0f), bend(20.0f, 10.0f)), 0.0f, 1e-3f);
  EXPECT_NEAR(engine::angle(spine_after(false, 20.0f, 10.0f), bend(5.0f, -7.0f)), 0.0f, 1e-3f);
  // With UseTest off, the test angles must have no influence at all: 20 and 10 give the same spine
  // as 0 and 0.
  EXPECT_NEAR(engine::angle(spine_after(false, 20.0f, 10.0f), spine_after(false, 0.0f, 0.0f)), 0.0f, 1e-5f);
}

TEST(OwnRigTheropods, WithersPathsPerClassAndTerrainGuards) {
  // Places the bones so that each path gives its own result: 3 at the second level of first
  // children, 3 + 0.5 = 3.5 at the third, and 1 through the leg. The leg lies at -1 yet yields 1,
  // so the size is not a signed height. SetScale has to follow the moves, because withersSize is
  // read back as a plain field and must reflect the new positions.
  auto withers = [](auto& f) {
    f.animal->Spine1->transform().set_local_position({0.0f, 3.0f, 0.0f});
    f.animal->Left_Leg->transform().set_local_position({0.0f, -1.0f, 0.0f});
    f.animal->Spine2->transform().set_local_position({0.0f, 0.5f, 0.0f});
    f.animal->SetScale(1.0f);
    return f.animal->withersSize;
  };
  auto gigano = make<Gigano>("Rex");
  auto giganoMove = make<GiganoMove>("Rex");
  auto cera = make<Cera>("Rex");
  auto ceratMove = make<CeratMove>("Rex");
  EXPECT_FLOAT_EQ(withers(gigano), 3.0f) << "the creature's path: first child of the first child";
  EXPECT_FLOAT_EQ(withers(giganoMove), 1.0f) << "child 2, its first child";
  EXPECT_FLOAT_EQ(withers(cera), 3.5f) << "three levels of first children";
  EXPECT_FLOAT_EQ(withers(ceratMove), 3.5f);
  // Of the four row sets compared here, only the one for CeratMove turns prevent_tunneling on.
  EXPECT_TRUE(CeratMoveRows().prevent_tunneling);
  EXPECT_FALSE(GiganoMoveRows().prevent_tunneling);
  EXPECT_FALSE(CeraRows().prevent_tunneling);
  EXPECT_FALSE(GiganoRows().prevent_tunneling);
  EXPECT_EQ(CeraRows().leg_rig, Creature::LegRig::Ceratosaurus);
  EXPECT_EQ(GiganoMoveRows().leg_rig, Creature::LegRig::Giganotosaurus);
}

// SetUp returns the reason for a rejection as text, or an empty string when the template is
// accepted. Calling it again after a bone has moved checks the skeleton as it now stands.
TEST(OwnRigTheropods, TemplatesTooShallowForTheWithersAreRejectedNamingThePath) {
  auto cera = make<CeratMove>("Rex");
  // Hanging Spine2 directly under the root takes away the third level of first children that this
  // class measures on.
  cera.animal->Spine2->transform().set_parent(&cera.root->transform());
  EXPECT_NE(cera.animal->SetUp().find("withers bone (child 0 of child 0 of child 0 of the object)"), std::string::npos)
      << cera.animal->SetUp();
  auto gigano = make<GiganoMove>("Rex");
  // Here the leg is the first child of the root's child 2, so moving it up breaks the path of the
  // player class.
  gigano.animal->Left_Leg->transform().set_parent(&gigano.root->transform());
  EXPECT_NE(gigano.animal->SetUp().find("withers bone (child 0 of child 2 of the object)"), std::string::npos)
      << gigano.animal->SetUp();
  // The AI Giganotosaurus measures on the creature's path and takes the same skeleton.
  auto ai = make<Gigano>("Rex");
  ai.animal->Left_Leg->transform().set_parent(&ai.root->transform());
  EXPECT_EQ(ai.animal->SetUp(), "");
}

TEST(OwnRigTheropods, BendsTurnTheBonesAboutTheirOwnAxes) {
  const Vec3 up{0, 1, 0}, right{1, 0, 0}, fwd{0, 0, 1};
  // The four sizes all differ and headY is negative, so a swapped angle or a lost sign changes the
  // expected rotation.
  const float hx = 12.0f, hy = -8.0f, sx = 15.0f, roll = 6.0f;
  // Sets all the angles at once, although each bone answers only to some of them, so a bone that
  // picks up a foreign angle fails too. The bone is passed as a pointer to member, which lets one
  // lambda serve every class.
  auto bent = [&](auto& f, auto bone) {
    f.animal->headX = hx;
    f.animal->headY = hy;
    f.animal->spineX = sx;
    f.animal->roll = roll;
    f.animal->ApplyBends();
    return (f.animal->*bone)->transform().rotation();
  };
  struct Golden {
    const char* what;
    Quat got, want;
  };
  // Each reading gets its own fixture, so ApplyBends runs once per skeleton and always starts from
  // an unbent one.
  auto allo = make<Allo>("Spino");
  auto cera = make<Cera>("Rex");
  auto gigano = make<Gigano>("Rex");
  auto allo2 = make<Allo>("Spino");
  auto cera2 = make<Cera>("Rex");
  auto gigano2 = make<Gigano>("Rex");
  auto allo3 = make<Allo>("Spino");
  auto gigano3 = make<Gigano>("Rex");
  auto gigano4 = make<Gigano>("Rex");
  // The rigs differ in sign and axis. With headX 12 and headY -8, Allo's Spine0 turns -12 about up
  // and +8 about right, while Cera's turns +12 about up and +8 about forward. A roll of 6 turns
  // the Gigano hips by +6 and -6 about z, but Allo's right hip by -6 about y.
  const Golden cases[] = {
      {"Allo Spine0", bent(allo, &Allo::Spine0), Quat::angle_axis(-hx, up) * Quat::angle_axis(-hy, right)},
      {"Allo Tail2", bent(allo2, &Allo::Tail2), Quat::angle_axis(sx, up)},
      {"Allo Right_Hips", bent(allo3, &Allo::Right_Hips), Quat::euler(0.0f, -roll, 0.0f)},
      {"Cera Spine0", bent(cera, &Cera::Spine0), Quat::angle_axis(hx, up) * Quat::angle_axis(-hy, fwd)},
      {"Cera Tail11", bent(cera2, &Cera::Tail11), Quat::angle_axis(-sx, up)},
      {"Gigano Spine3", bent(gigano, &Gigano::Spine3), Quat::angle_axis(-hx, up) * Quat::angle_axis(-hy, right)},
      {"Gigano Tail19", bent(gigano2, &Gigano::Tail19), Quat::angle_axis(sx, up)},
      {"Gigano Left_Hips", bent(gigano3, &Gigano::Left_Hips), Quat::euler(0.0f, 0.0f, roll)},
      {"Gigano Right_Hips", bent(gigano4, &Gigano::Right_Hips), Quat::euler(0.0f, 0.0f, -roll)},
  };
  for (const Golden& g : cases) EXPECT_NEAR(engine::angle(g.got, g.want), 0.0f, 1e-3f) << g.what;
  // The Ceratosaurus rolls no hip.
  auto cera3 = make<Cera>("Rex");
  EXPECT_NEAR(engine::angle(bent(cera3, &Cera::Right_Hips), Quat::identity()), 0.0f, 1e-5f);
}
