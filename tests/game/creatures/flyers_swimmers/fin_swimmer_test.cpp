// The fin swimmers: every class on its skeleton, the AI's swim pushes, the medium by submerged,
// stranded and airborne, the stranded pushes, the splash sounds and the members' own states.

#include <gtest/gtest.h>

#include "game/creatures/flyers_swimmers/anom.hpp"
#include "game/creatures/flyers_swimmers/arche.hpp"
#include "game/creatures/flyers_swimmers/heli.hpp"
#include "game/creatures/flyers_swimmers/ichthy.hpp"
#include "game/creatures/flyers_swimmers/mosa.hpp"
#include "game/creatures/flyers_swimmers/plesio.hpp"
#include "tests/game/creatures/flyers_swimmers/fin_fixture.hpp"

using engine::Quat;
using engine::Vec3;
using zevo_test::FinRig;

namespace {

// The swim bone turned so that its negated up and right axes, the head's right axis and the body's
// own axes all differ.
template <class T>
void turn_bones(FinRig<T>& r, std::string_view bone) {
  // The cast is unchecked, so `bone` has to name a bone field of the class.
  engine::FieldSlot slot = r.a->type().locate(r.a, bone);
  auto* h = static_cast<engine::Handle<engine::Node>*>(slot.address);
  (*h)->transform().set_rotation(Quat::euler(-60.0f, 20.0f, 10.0f));
  // Where the swim bone is the head itself, as for Dunk, this turn replaces the one above. The
  // expected direction is therefore read after both.
  r.a->Head->transform().set_rotation(Quat::euler(0.0f, 35.0f, 25.0f));
}

template <class T>
Vec3 swim_dir(FinRig<T>& r, std::string_view bone, bool right) {
  engine::FieldSlot slot = r.a->type().locate(r.a, bone);
  // The expected direction is taken from the bone's own transform and not from the animal's
  // SwimDir, so a class that reads the wrong bone or axis fails the comparison.
  const engine::Transform& t = static_cast<engine::Handle<engine::Node>*>(slot.address)->get()->transform();
  return right ? -t.right() : -t.up();
}

// The push of one submerged medium step with "Move" m: its acceleration (damping 1, speed 1: a
// quarter of the force).
template <class T>
Vec3 submerged_push(FinRig<T>& r, int m) {
  // The state is set first because the medium step depends on it: a hiding turtle, for one, isn't
  // pushed. The swim direction is read after the bones were turned, so that the push follows the
  // new pose.
  r.a->OnAnm = r.state("Swim", 0.3f);
  r.a->ReadSwimDirection();
  r.set_move(m);
  r.a->IsOnLevitation = false;
  r.a->MediumStep();
  // The push is measured by running the world, so it has to be the last thing done with the pose.
  return r.pushed();
}

// One class with its bone and axis bound into a plain function pointer, which lets classes of
// different types share a table. `other` is the force expected at "Move" 2.
struct PushCase {
  const char* name;
  Vec3 (*push)(int move, Vec3* dir);  // the pushed acceleration and the swim direction
  float other;
};

// Each call builds its own rig, so velocity, damping and flags from one "Move" can't leak into the
// next measurement.
template <class T>
Vec3 push_of(const char* prefix, const char* bone, bool right, int move, Vec3* dir) {
  FinRig<T> r(prefix);
  turn_bones(r, bone);
  r.a->IsInWater = true;
  // Before the step: the world's step poses the bones anew.
  *dir = swim_dir(r, bone, right);
  return submerged_push(r, move);
}

}  // namespace

TEST(FinSwimmers, EveryClassSetsUpOnItsSkeleton) {
  // The forwarding reference lets one lambda take a temporary rig of each type. The rig's
  // constructor has already called SetUp, so this is a second call, and it too has to return the
  // empty string that means success.
  auto check = [](auto&& rig) {
    SCOPED_TRACE(rig.prefix);
    EXPECT_EQ(rig.a->SetUp(), "");
  };
  check(FinRig<Mosa>("Mosa"));
  check(FinRig<MosaMove>("Mosa", true));
  check(FinRig<Mega>("Mosa"));
  check(FinRig<MegaMove>("Mosa", true));
  check(FinRig<Plesio>("Plesio"));
  check(FinRig<PlesioMove>("Plesio", true));
  check(FinRig<Ichthy>("Ichthy"));
  check(FinRig<IchthyMove>("Ichthy", true));
  check(FinRig<Oncho>("Oncho"));
  check(FinRig<Heli>("Heli"));
  check(FinRig<HeliMove>("Heli", true));
  check(FinRig<Leed>("Leed"));
  check(FinRig<LeedMove>("Leed", true));
  check(FinRig<Xena>("Xena"));
  check(FinRig<Dunk>("Dunk"));
  check(FinRig<DunkMove>("Dunk", true));
  check(FinRig<Anom>("Anom"));
  check(FinRig<Arche>("Arche"));
  check(FinRig<ArcheMove>("Arche", true));
  // The shark's mouth is the head's second child: a head with one child is refused.
  FinRig<Mega> one("Mosa");
  // The fixture gives the head the jaw first and the mouth second. Moving child 1 to the root
  // leaves the jaw alone under the head.
  one.a->Head->child(1)->transform().set_parent(&one.root->transform());
  // SetUp reports the fault as text, and the text has to name the missing child and its bone.
  EXPECT_NE(one.a->SetUp().find("second child of bone Head"), std::string::npos) << one.a->SetUp();
}

TEST(FinSwimmers, SubmergedAiIsPushedAlongItsSwimBoneByMove) {
  const PushCase cases[] = {
      {"Mosa", [](int m, Vec3* d) { return push_of<Mosa>("Mosa", "Neck0", false, m, d); }, 150.0f},
      {"Mega", [](int m, Vec3* d) { return push_of<Mega>("Mosa", "Neck0", true, m, d); }, 20.0f},
      {"Plesio", [](int m, Vec3* d) { return push_of<Plesio>("Plesio", "Neck0", false, m, d); }, 100.0f},
      {"Ichthy", [](int m, Vec3* d) { return push_of<Ichthy>("Ichthy", "Neck0", false, m, d); }, 120.0f},
      {"Oncho", [](int m, Vec3* d) { return push_of<Oncho>("Oncho", "Neck0", false, m, d); }, 120.0f},
      {"Heli", [](int m, Vec3* d) { return push_of<Heli>("Heli", "Root", false, m, d); }, 120.0f},
      {"Leed", [](int m, Vec3* d) { return push_of<Leed>("Leed", "Root", false, m, d); }, 100.0f},
      {"Dunk", [](int m, Vec3* d) { return push_of<Dunk>("Dunk", "Head", false, m, d); }, 100.0f},
      {"Xena", [](int m, Vec3* d) { return push_of<Xena>("Xena", "Root", false, m, d); }, 60.0f},
      {"Anom", [](int m, Vec3* d) { return push_of<Anom>("Anom", "Neck0", false, m, d); }, 60.0f},
      {"Arche", [](int m, Vec3* d) { return push_of<Arche>("Arche", "Root", false, m, d); }, 50.0f},
  };
  for (const PushCase& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 d;
    const Vec3 p = c.push(2, &d);
    // Guards the direction check below: a zero direction would make its dot product meaningless.
    ASSERT_GT(d.length(), 0.99f);
    // The tolerance grows with the force: Mosa's 150 gives 37.5 within 0.15, Xena's 60 gives 15
    // within 0.06.
    EXPECT_NEAR(p.length(), c.other / 4.0f, c.other * 1e-3f);
    EXPECT_NEAR(engine::dot(p.normalized(), d.normalized()), 1.0f, 1e-3f);
    // A fresh rig is pushed here. It overwrites `d`, which is no longer needed.
    EXPECT_LT(c.push(0, &d).length(), 1e-4f) << "Move 0 only turns";
  }
}

TEST(FinSwimmers, MosaPushTableBackForwardAndSideways) {
  // `dir` holds both axis and sign: magnitude 1 picks the swim direction, magnitude 2 the head's
  // right axis.
  struct Case {
    int move;
    float force;
    int dir;  // 1 along d, -1 against it, 2 the head's right, -2 its left
  };
  for (const Case c : {Case{-1, 40.0f, -1}, Case{1, 40.0f, 1}, Case{10, 20.0f, 2}, Case{-10, 20.0f, -2}}) {
    SCOPED_TRACE(c.move);
    FinRig<Mosa> r("Mosa");
    turn_bones(r, "Neck0");
    r.a->IsInWater = true;
    const Vec3 d = swim_dir(r, "Neck0", false);
    // The wanted axis is read before the push, while the bones still have the pose set above.
    // "Move" -10, for example, wants the head's left with 20 / 4 = 5.
    const Vec3 want = std::abs(c.dir) == 1 ? d * static_cast<float>(c.dir)
                                           : r.a->Head->transform().right().normalized() * (c.dir > 0 ? 1.0f : -1.0f);
    const Vec3 p = submerged_push(r, c.move);
    EXPECT_NEAR(p.length(), c.force / 4.0f, 1e-2f);
    EXPECT_NEAR(engine::dot(p.normalized(), want.normalized()), 1.0f, 1e-3f);
  }
}

TEST(FinSwimmers, MediumSubmergedStrandedAndAirborne) {
  FinRig<Mosa> r("Mosa");
  // Submerged and alive: damping 1, "OnGround" false, the pitch after "Pitch", levitating.
  r.set_pitch(1.0f);
  r.set_move(0);
  // Preset to the opposite of what the step should write, so that the false below proves a write.
  r.anm->set_bool(r.anm->parameter("OnGround"), true);
  r.medium(true, false);
  EXPECT_FLOAT_EQ(r.body->linear_damping(), 1.0f);
  EXPECT_FLOAT_EQ(r.body->angular_damping(), 1.0f);
  EXPECT_FALSE(r.on_ground());
  EXPECT_FLOAT_EQ(r.a->pitch, 22.5f);
  EXPECT_TRUE(r.a->IsOnLevitation);
  // With "Move" 0 there is no swim push either, so the measured acceleration is zero.
  EXPECT_NEAR(r.pushed().length(), 0.0f, 1e-5f) << "hangs: no gravity";
  // Dead and submerged: the damping and nothing else.
  r.a->Health = 0.0f;
  // Each value is set apart from what a living submerged step would leave: no levitation,
  // "OnGround" true, damping 3, and a "Move" that would push. What is unchanged afterwards was not
  // written.
  r.a->IsOnLevitation = false;
  r.set_move(2);
  r.anm->set_bool(r.anm->parameter("OnGround"), true);
  r.body->set_linear_damping(3.0f);
  r.medium(true, false);
  EXPECT_FLOAT_EQ(r.body->linear_damping(), 1.0f);
  // Still the value of the living step above.
  EXPECT_FLOAT_EQ(r.a->pitch, 22.5f);
  EXPECT_TRUE(r.on_ground());
  EXPECT_FALSE(r.a->IsOnLevitation);
  EXPECT_LT(r.pushed().length(), 1e-5f);
  // The body and its flags carry on through this test, so the animal has to be alive again for the
  // next two media.
  r.a->Health = 100.0f;
  // Stranded: damping 4, "OnGround" true.
  r.anm->set_bool(r.anm->parameter("OnGround"), false);
  r.medium(false, true);
  EXPECT_FLOAT_EQ(r.body->linear_damping(), 4.0f);
  EXPECT_TRUE(r.on_ground());
  // At the surface clear of the ground: airborne, damping 0.75, falls, OnJump; "OnGround" unwritten.
  r.a->OnJump = false;
  r.medium(false, false, true);
  EXPECT_FLOAT_EQ(r.body->linear_damping(), 0.75f);
  EXPECT_TRUE(r.a->OnJump);
  // Left true by the stranded step before.
  EXPECT_TRUE(r.on_ground());
  // The body has no gravity of its own, so the fall has to come from a push of the medium step.
  EXPECT_LT(r.pushed().y, 0.0f);
}

TEST(FinSwimmers, AirborneDampingByMember) {
  // Neither in water, on water nor on the ground. The temporary rig lives until the call's full
  // expression ends, so reading its body here is fine.
  auto damping = [](auto&& rig) {
    rig.medium(false, false);
    return rig.body->linear_damping();
  };
  EXPECT_FLOAT_EQ(damping(FinRig<Mega>("Mosa")), 0.75f);
  EXPECT_FLOAT_EQ(damping(FinRig<Plesio>("Plesio")), 1.0f);
  EXPECT_FLOAT_EQ(damping(FinRig<Ichthy>("Ichthy")), 0.5f);
  EXPECT_FLOAT_EQ(damping(FinRig<Xena>("Xena")), 0.5f);
  EXPECT_FLOAT_EQ(damping(FinRig<Anom>("Anom")), 1.0f);
}

namespace {

// The push along the object's forward of one chain step of a stranded animal (damping 4: the
// acceleration is the force).
template <class T>
float stranded_push(const char* prefix, bool player, const char* state, float t) {
  FinRig<T> r(prefix, player);
  // The medium step comes first because it sets the damping the push is measured under: at the
  // submerged damping of 1, a force of 60 would read as 15.
  r.medium(false, true);
  r.a->RunStateChain(r.state(state, t));
  // Projecting on the forward axis drops whatever the medium step adds vertically.
  return engine::dot(r.pushed(), r.a->transform().forward());
}

}  // namespace

// The times probe both ends of the push window. At 1.5 the second loop is again halfway through,
// where 0.5 pushes in the first, yet no push is expected: the window goes by the whole time and
// not by its fraction. The player's Heli and Arche get no push from the chain in states where the
// AI's classes do.
TEST(FinSwimmers, StrandedPushesByMemberStateAndTime) {
  struct Case {
    const char* name;
    float (*push)(const char*, bool, const char*, float);
    const char* prefix;
    bool player;
    const char* state;
    float t;
    float force;  // 0: none
  };
  const Case cases[] = {
      {"Mosa", &stranded_push<Mosa>, "Mosa", false, "OnGround", 0.3f, 60.0f},
      {"MosaMove", &stranded_push<MosaMove>, "Mosa", true, "OnGround", 0.3f, 60.0f},
      {"Plesio", &stranded_push<Plesio>, "Plesio", false, "OnGround", 0.5f, 60.0f},
      {"Plesio", &stranded_push<Plesio>, "Plesio", false, "OnGround", 0.4f, 0.0f},
      {"Plesio", &stranded_push<Plesio>, "Plesio", false, "OnGround", 0.9f, 0.0f},
      {"Plesio", &stranded_push<Plesio>, "Plesio", false, "OnGround", 1.5f, 0.0f},
      {"Heli", &stranded_push<Heli>, "Heli", false, "OnGround", 0.3f, 32.0f},
      {"HeliMove", &stranded_push<HeliMove>, "Heli", true, "OnGround", 0.3f, 0.0f},
      {"LeedMove", &stranded_push<LeedMove>, "Leed", true, "OnGround", 0.3f, 60.0f},
      {"Arche", &stranded_push<Arche>, "Arche", false, "Walk", 0.5f, 32.0f},
      {"Arche", &stranded_push<Arche>, "Arche", false, "Walk", 0.4f, 0.0f},
      {"Arche", &stranded_push<Arche>, "Arche", false, "Walk", 0.9f, 0.0f},
      {"Arche", &stranded_push<Arche>, "Arche", false, "Walk", 1.5f, 0.0f},
      {"ArcheMove", &stranded_push<ArcheMove>, "Arche", true, "Walk", 0.5f, 0.0f},
  };
  // The trace carries name, state and time because several rows differ by time alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.state + " " + std::to_string(c.t));
    EXPECT_NEAR(c.push(c.prefix, c.player, c.state, c.t), c.force, 0.05f);
  }
}

TEST(FinSwimmers, SwimSplashesAtTheSurfaceAndSlipsOnLand) {
  // The three flags are independent, and the rows show which wins: touching the surface beats the
  // ground for the splash, and being submerged silences the sound even with the ground flag set.
  struct Case {
    bool in_water, on_water, on_ground;
    const char* clip;
  };
  for (const Case c : {Case{false, true, true, "Largesplash"}, Case{false, true, false, "Waterflush"},
                       Case{false, false, true, "Slip"}, Case{true, false, false, ""}, Case{true, false, true, ""}}) {
    SCOPED_TRACE(c.clip);
    FinRig<Mosa> r("Mosa");
    r.a->IsInWater = c.in_water;
    r.a->IsOnWater = c.on_water;
    r.a->IsOnGround = c.on_ground;
    auto* rec = r.world.system<engine::AudioSystem>()->recording();
    rec->clear();
    // The current frame equals the slot asked for and the last one differs, so the sound is due.
    r.a->currframe = 5.0f;
    r.a->lastframe = -1.0f;
    r.a->PlaySound("Swim", 5);
    // A silent case compares as an empty name, which also avoids reading the front of an empty
    // list.
    EXPECT_EQ(rec->plays().empty() ? std::string() : std::string(rec->plays().front().clip_name()), c.clip);
    EXPECT_FLOAT_EQ(r.a->lastframe, 5.0f) << "the slot is used up, also when silent";
  }
}

TEST(FinSwimmers, AnomBurstPushesOnlySubmergedEarlyInTheState) {
  struct Case {
    bool in_water;
    float t;
    float force;
  };
  // The burst is on at 0.3 and over by 0.4. At 1.2 the fraction of the loop would be early again,
  // but the state isn't, so nothing is pushed.
  for (const Case c : {Case{true, 0.3f, 80.0f}, Case{true, 0.4f, 0.0f}, Case{true, 1.2f, 0.0f}, Case{false, 0.3f, 0.0f}}) {
    SCOPED_TRACE(std::to_string(c.t) + (c.in_water ? " submerged" : " out of water"));
    FinRig<Anom> r("Anom");
    r.a->IsInWater = c.in_water;
    // No medium step runs in this test, so the damping that makes the acceleration equal the force
    // is set by hand.
    r.body->set_linear_damping(4.0f);
    auto* rec = r.world.system<engine::AudioSystem>()->recording();
    rec->clear();
    // Frame 2 makes the flush due, so its absence in the other rows comes from the medium or the
    // time.
    r.a->currframe = 2.0f;
    r.a->lastframe = -1.0f;
    r.a->RunStateChain(r.state("SwimInpulse", c.t));
    EXPECT_NEAR(engine::dot(r.pushed(), r.a->transform().forward()), c.force, 0.05f);
    const bool flushed = !rec->plays().empty() && rec->plays().front().clip_name() == "Waterflush";
    // The sound is tied to the push: both happen in the first row and neither in the rest.
    EXPECT_EQ(flushed, c.force > 0.0f);
  }
}

TEST(FinSwimmers, EatingFlagsAndIdleBites) {
  FinRig<Xena> xena("Xena");
  xena.a->RunStateChain(xena.state("Eat", 0.3f));
  EXPECT_TRUE(xena.a->IsConstrained);
  // Both eaters are constrained, but Xena leaves OnReset alone where Heli raises it.
  EXPECT_FALSE(xena.a->OnReset);
  FinRig<Heli> heli("Heli");
  heli.a->RunStateChain(heli.state("Eat", 0.3f));
  EXPECT_TRUE(heli.a->IsConstrained);
  EXPECT_TRUE(heli.a->OnReset);
  FinRig<DunkMove> dunk("Dunk", true);
  auto* rec = dunk.world.system<engine::AudioSystem>()->recording();
  std::vector<int> bites;
  // The frame moves on with each pass, so a slot isn't taken for one that has already sounded. The
  // recording is cleared each time, which ties a bite to its own slot.
  for (int slot = 0; slot < 16; ++slot) {
    rec->clear();
    dunk.a->currframe = static_cast<float>(slot);
    dunk.a->RunStateChain(dunk.state("IdleC", 0.3f));
    if (!rec->plays().empty() && rec->plays().front().clip_name() == "Bite") bites.push_back(slot);
  }
  EXPECT_EQ(bites, (std::vector<int>{4, 6, 9}));
}

TEST(FinSwimmers, HidingTurtleUnderWaterKeepsStill) {
  for (const char* state : {"ToHide", "ToHide-"}) {
    SCOPED_TRACE(state);
    FinRig<Arche> r("Arche");
    // Set before the medium step, which has to see the hiding state to hold back.
    r.a->OnAnm = r.state(state, 0.3f);
    // Pitch 12 with "Pitch" at 1 and "Move" 2 would turn and push a swimming animal. Here the
    // damping is written and the pitch stays at 12.
    r.a->pitch = 12.0f;
    r.set_pitch(1.0f);
    r.set_move(2);
    r.medium(true, false);
    EXPECT_FLOAT_EQ(r.body->linear_damping(), 1.0f);
    EXPECT_FALSE(r.a->IsOnLevitation);
    EXPECT_FLOAT_EQ(r.a->pitch, 12.0f);
    EXPECT_LT(r.pushed().length(), 1e-5f);
  }
}

namespace {

// The slots at which a state of the chain sounds, over one loop.
template <class T>
std::vector<int> sounding_slots(const char* prefix, bool player, const char* state) {
  FinRig<T> r(prefix, player);
  auto* rec = r.world.template system<engine::AudioSystem>()->recording();
  std::vector<int> slots;
  // All 16 slots are tried, so an expected {4} also says that the other 15 are silent.
  for (int slot = 0; slot < 16; ++slot) {
    rec->clear();
    r.a->currframe = static_cast<float>(slot);
    r.a->RunStateChain(r.state(state, 0.3f));
    // Any clip counts here, whatever its name.
    if (!rec->plays().empty()) slots.push_back(slot);
  }
  return slots;
}

}  // namespace

TEST(FinSwimmers, IdleGrowlsBelongToTheirClasses) {
  // The empty lists are AI classes in a state where the player's class of the same animal does
  // sound: Mosa's IdleB is silent, MosaMove's sounds at slot 2.
  EXPECT_EQ(sounding_slots<Mosa>("Mosa", false, "IdleB"), std::vector<int>{});
  EXPECT_EQ(sounding_slots<MosaMove>("Mosa", true, "IdleB"), std::vector<int>{2});
  EXPECT_EQ(sounding_slots<Mega>("Mosa", false, "IdleC"), std::vector<int>{4});
  EXPECT_EQ(sounding_slots<MegaMove>("Mosa", true, "IdleB"), std::vector<int>{4});
  EXPECT_EQ(sounding_slots<Heli>("Heli", false, "IdleC"), std::vector<int>{});
  EXPECT_EQ(sounding_slots<HeliMove>("Heli", true, "IdleC"), std::vector<int>{2});
  EXPECT_EQ(sounding_slots<LeedMove>("Leed", true, "IdleC"), std::vector<int>{1});
  EXPECT_EQ(sounding_slots<Arche>("Arche", false, "IdleC"), std::vector<int>{});
  EXPECT_EQ(sounding_slots<ArcheMove>("Arche", true, "IdleC"), std::vector<int>{4});
  EXPECT_EQ(sounding_slots<IchthyMove>("Ichthy", true, "IdleB"), std::vector<int>{4});
}
