/*
 * Checks the Pachy and PachyMove animals at two levels. The first tests build a bare fixture, set
 * fields by hand and read back what a single chain pass, sound call or bend did. The content tests
 * at the end spawn the "Dinos" templates into a world and let them run through their states. Both
 * classes are held to one table of shared chain rows, and the running growl, where they differ, is
 * checked separately.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/log.hpp"
#include "game/creatures/large_bipeds/pachy.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

using zevo_test::ChainExpect;
using zevo_test::one_set_states;
using zevo_test::SpeciesFixture;

namespace {

const std::vector<std::string> kPachyClips = {"Waterflush", "Hit_jaw", "Hit_head", "Hit_tail", "Medstep",
                                              "Medsplash", "Sniff2", "Chew", "Idleherb", "Pachy1",
                                              "Pachy2", "Pachy3", "Pachy4"};

template <class T>
struct PachyFixture : SpeciesFixture<T> {
  // Yaw_Max goes in through the callback so that it is in place before the animal's set-up checks
  // it. Assigning the field afterwards would be too late for the rejection test below. It is
  // captured by value, so the callback does not depend on the parameter's lifetime.
  explicit PachyFixture(float yawMax = 60.0f)
      : SpeciesFixture<T>("Pachy", one_set_states(), kPachyClips, [yawMax](T& p) { p.Yaw_Max = yawMax; }) {}
};

// A quaternion and its negative describe the same rotation, so the sign of the dot product is
// dropped. For unit quaternions the dot is the cosine of half the angle between them, so a
// tolerance of 1e-5 accepts turns up to about half a degree apart.
bool same_turn(engine::Quat a, engine::Quat b) {
  return std::abs(std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) - 1.0f) < 1e-5f;
}

}  // namespace

// Each row gives a state, its normalised time, the sound slot, the expected flags and the clips. A
// bar between clip names accepts either one, since those sounds are drawn at random, and an empty
// list means silence. The two RunAtk rows sit on both sides of the 0.6 bound, which is itself
// outside the attack window.
TEST(Pachy, ChainRowsOfBothClasses) {
  // Rows the two classes share.
  const std::vector<ChainExpect> shared = {
      {"IdleA", 0.3f, 2, false, false, false, {}},
      {"Die", 0.1f, 1, true, false, false, {"Pachy2|Pachy4"}},
      {"Die", 0.8f, 12, true, false, false, {"Medstep"}},
      {"WalkGrowl", 0.2f, 1, false, false, false, {"Pachy1|Pachy3"}},
      {"Walk", 0.4f, 13, false, false, false, {"Medstep"}},
      {"Run", 0.4f, 4, false, false, false, {"Medstep"}},
      {"RunAtk", 0.59f, 3, false, true, false, {"Pachy2|Pachy4"}},
      {"RunAtk", 0.6f, 3, false, false, false, {}},  // from 0.6 on no row names it
      {"WalkGrowl-", 0.1f, 1, false, false, false, {"Pachy1|Pachy3"}},
      {"Walk-", 0.5f, 12, false, false, false, {"Medstep"}},
      {"Strafe-", 0.5f, 10, false, false, false, {"Medstep"}},
      {"Strafe+", 0.5f, 4, false, false, false, {"Medstep"}},
      {"IdleAtk", 0.2f, 2, false, true, false, {"Pachy2|Pachy4"}},
      {"EatA", 0.5f, 10, false, false, false, {"Chew"}},
      {"EatB", 0.5f, 8, false, false, false, {"Chew"}},
      {"EatC", 0.5f, 8, true, false, false, {}},
      {"ToSleep", 0.5f, 2, true, false, true, {}},
      {"Sleep", 0.5f, 2, true, false, true, {"Idleherb"}},
      {"ToSleep-", 0.1f, 1, false, false, true, {"Sniff2"}},
      {"IdleB", 0.1f, 2, false, false, false, {"Pachy1|Pachy3"}},
      {"IdleC", 0.1f, 1, true, false, false, {"Sniff2"}},
      {"IdleD", 0.1f, 2, false, false, false, {"Pachy1|Pachy3"}},
      {"Die-", 0.2f, 3, false, false, true, {"Pachy1|Pachy3"}},
  };
  PachyFixture<Pachy> ai;
  zevo_test::check_chain(ai, shared);
  PachyFixture<PachyMove> player;
  zevo_test::check_chain(player, shared);
  // The running growl: slot 1 for the AI, slot 2 for the player's animal.
  zevo_test::check_chain(ai, {{"RunGrowl", 0.1f, 1, false, false, false, {"Pachy1|Pachy3"}},
                              {"RunGrowl", 0.1f, 2, false, false, false, {}}});
  // Each class is checked on both slots, so a growl that sounded in the other class's slot would
  // fail as surely as a missing one.
  zevo_test::check_chain(player, {{"RunGrowl", 0.1f, 1, false, false, false, {}},
                                  {"RunGrowl", 0.1f, 2, false, false, false, {"Pachy1|Pachy3"}}});
}

TEST(Pachy, SoundTableAndRollUpdate) {
  PachyFixture<Pachy> f;
  f.animal->IsOnGround = true;
  std::map<std::string, int> growl, atk;
  // The clips are random, so many draws are needed to see both of a pair. With even odds, 200
  // draws would practically never miss one.
  for (int i = 0; i < 200; ++i) {
    ++growl[f.sound("Growl").clip];
    zevo_test::PlayedClip a = f.sound("Atk");
    ++atk[a.clip];
    EXPECT_FLOAT_EQ(a.volume, 1.0f);
  }
  // The size must be checked before the lookups below, because operator[] on a map inserts a
  // missing key. If only Pachy1 had played, looking up Pachy3 would raise the size from 1 to 2.
  EXPECT_EQ(growl.size(), 2u);
  EXPECT_GT(growl["Pachy1"], 0);
  EXPECT_GT(growl["Pachy3"], 0);
  EXPECT_EQ(atk.size(), 2u);
  EXPECT_GT(atk["Pachy2"], 0);
  EXPECT_GT(atk["Pachy4"], 0);
  EXPECT_FLOAT_EQ(f.sound("Chew").volume, 0.5f);
  EXPECT_FLOAT_EQ(f.sound("Repose").volume, 0.25f);
  EXPECT_EQ(f.sound("Sniff").clip, "Sniff2");
  const float sniffPitch = f.animal->source[0]->pitch();
  EXPECT_GE(sniffPitch, 1.25f);
  EXPECT_LE(sniffPitch, 1.5f);
  // On water the fall plays a splash instead of a step, and the event still marks the animal dead.
  f.animal->IsOnWater = true;
  EXPECT_EQ(f.sound("Die").clip, "Medsplash");
  EXPECT_TRUE(f.animal->IsDead);
  // Events of the theropods are not the head-butter's: no clip and the slot stays armed.
  for (const char* e : {"Bite", "Food"}) {
    EXPECT_EQ(f.sound(e).clip, "");
    // A sound that plays stores its frame in lastframe, so -1 shows that nothing was used up.
    EXPECT_EQ(f.animal->lastframe, -1.0f);
  }
  EXPECT_EQ(PachyRows().pain, (std::vector<std::string_view>{"Pachy1", "Pachy2", "Pachy3", "Pachy4"}));

  // The running roll eases toward spineX x 10 and stays within 30 degrees.
  f.animal->IsDead = false;
  // The death event above set IsDead, so it was cleared first, and the roll restarts from a known
  // zero.
  f.animal->roll = 0.0f;
  f.animal->spineX = 2.0f;
  f.animal->RunStateChain(f.state("Run", 0.1f));
  // The target is 2 x 10 = 20, and one pass covers a twentieth of the way, from 0 to 1.
  EXPECT_FLOAT_EQ(f.animal->roll, 1.0f);
  f.animal->roll = 29.9f;
  f.animal->spineX = 100.0f;
  f.animal->RunStateChain(f.state("RunGrowl", 0.1f));
  // The target is now 1000, so the same rate would carry 29.9 to about 78.4. Landing on exactly 30
  // shows that the limit applies to the eased result: easing toward a target already cut to 30
  // would stop at 29.905.
  EXPECT_FLOAT_EQ(f.animal->roll, 30.0f);
}

// The twist is -headY x headX / Yaw_Max. For example, headX -15, headY 10 and Yaw_Max 30 give -10
// x -0.5 = 5.
TEST(Pachy, NeckTwistFollowsHeadAnglesOverYawMax) {
  struct Case {
    float headX, headY, yawMax, twist;
  } cases[] = {
      {0.0f, 25.0f, 60.0f, 0.0f},     // no yaw: no twist whatever the pitch
      {60.0f, 25.0f, 60.0f, -25.0f},  // yaw at its largest: the twist is -headY
      {30.0f, 20.0f, 60.0f, -10.0f},
      {-15.0f, 10.0f, 30.0f, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.headX) + " " + std::to_string(c.headY) + " " + std::to_string(c.yawMax));
    PachyFixture<Pachy> f(c.yawMax);
    ASSERT_TRUE(f.animal->IsSetUp()) << f.animal->SetUp();
    f.animal->headX = c.headX;
    f.animal->headY = c.headY;
    f.animal->ApplyBends();
    // Spine0..2 carry one spine turn each, then Neck0 its own turn with the twist.
    const engine::Quat spine = engine::Quat::euler(-c.headY, 0.0f, c.headX);
    // World rotations build up from parent to child with the parent on the left, so the neck's own
    // turn comes last, after the three spine turns it inherits.
    const engine::Quat neck = engine::Quat::euler(-c.headY, c.twist, c.headX);
    EXPECT_TRUE(same_turn(f.animal->Spine2->transform().rotation(), spine * spine * spine));
    EXPECT_TRUE(same_turn(f.animal->Neck0->transform().rotation(), spine * spine * spine * neck));
  }
  // Head recoil turns the opposite way to the theropods', tail about z, hips about x.
  PachyFixture<Pachy> f;
  // The head angles stay at zero on this new animal, so the neck and spine add nothing and the
  // recoil is read alone.
  f.animal->lastHit = 30.0f;
  f.animal->spineX = 6.0f;
  f.animal->roll = 4.0f;
  f.animal->ApplyBends();
  EXPECT_TRUE(same_turn(f.animal->Head->transform().child(0)->rotation(), engine::Quat::euler(-30.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(same_turn(f.animal->Tail2->transform().rotation(), engine::Quat::euler(0.0f, 0.0f, -6.0f)));
  EXPECT_TRUE(same_turn(f.animal->Left_Hips->transform().rotation(), engine::Quat::euler(-4.0f, 0.0f, 0.0f)));
}

// The neck twist divides by Yaw_Max, so zero has to be refused at load. The value 180 is refused
// as well.
TEST(Pachy, ZeroYawMaxIsRejectedAtLoad) {
  for (float yaw : {0.0f, 180.0f}) {
    SCOPED_TRACE(yaw);
    // The capture must exist before the fixture, because the rejection is logged while the fixture
    // is being built.
    engine::LogCapture log;
    PachyFixture<PachyMove> f(yaw);
    EXPECT_FALSE(f.animal->IsSetUp());
    EXPECT_FALSE(f.animal->enabled());
    EXPECT_NE(f.animal->SetUp().find("Yaw_Max"), std::string::npos) << f.animal->SetUp();
    EXPECT_TRUE(log.contains("template rejected"));
  }
}

TEST(PachyContent, AiTemplateLivesItsWholeCycleAndBacksUp) {
  zevo_test::ContentWorld w;
  Pachy* a = w.Spawn<Pachy>("Dinos/Pachy", {30.0f, 0.0f, 30.0f}, false);
  zevo_test::check_ai_life(w, a, "Pachy", one_set_states(),
                           {"IdleA", "Walk", "Run", "IdleAtk", "EatC", "Sleep", "Die", "Die-"});
  // Backing up: pushed against its facing.
  engine::Body* b = a->body.get();
  b->set_velocity({});
  // Identity rotation makes the animal face +Z. The step that follows lets the transform settle
  // before the start position is read.
  b->set_rotation(engine::Quat::identity());
  w.world.step_frame(0.02);
  const engine::Vec3 p0 = a->transform().position();
  a->anm->play("Pachy|Walk-");
  w.Seconds(0.3);
  // Movement along the facing must be negative: more than 0.2 units toward -Z after 0.3 seconds.
  EXPECT_LT(engine::dot(a->transform().position() - p0, engine::Vec3{0.0f, 0.0f, 1.0f}), -0.2f);
}

// Expects the same list of states as the AI template's test, but reached through the player's
// controls.
TEST(PachyContent, PlayerTemplateRunsOnTheStickAndLivesItsCycle) {
  zevo_test::ContentWorld w;
  PachyMove* p = w.Spawn<PachyMove>("Dinos/PachyMove", {0.0f, 0.0f, 0.0f}, true);
  zevo_test::check_player_life(w, p, "Pachy", one_set_states(),
                               {"IdleA", "Walk", "Run", "IdleAtk", "EatC", "Sleep", "Die", "Die-"});
}
