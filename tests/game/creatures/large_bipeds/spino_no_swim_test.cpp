/*
 * Tests the AI-driven Spinosaurus at three levels: single chain calls through check_chain,
 * repeated sound events for clip choice and volume, and a whole life cycle of the real template.
 * The first two use SpinoFixture, a bare animal with named states and clips, while the last spawns
 * from game content and lets the world run.
 */
#include <gtest/gtest.h>

#include <map>

#include "game/creatures/large_bipeds/spino_no_swim.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

using zevo_test::ChainExpect;
using zevo_test::SpeciesFixture;

namespace {

// Every clip name the tests below expect is in this list, so a new expected clip has to be added
// here as well.
struct SpinoFixture : SpeciesFixture<Spino_NoSwim> {
  SpinoFixture()
      : SpeciesFixture<Spino_NoSwim>("Spino", zevo_test::two_set_states(),
                                     {"Waterflush", "Hit_jaw", "Hit_head", "Hit_tail", "Bigstep", "Largesplash",
                                      "Largestep", "Idlecarn", "Bite", "Swallow", "Sniff1", "Spino1", "Spino2",
                                      "Spino3", "Spino4"}) {}
};

}  // namespace

TEST(SpinoNoSwim, ChainRowsUseTheSpinosaurusPrefixAndVoice) {
  SpinoFixture f;
  // The slot picks the event within a state, so Die2 is tried at slot 2, where it cries out; its
  // later fall is not covered by this row.
  zevo_test::check_chain(f, {
                                {"Idle1A", 0.3f, 2, false, false, false, {}},
                                {"Die2", 0.1f, 2, true, false, false, {"Spino3|Spino4"}},
                                {"StepAtk1", 0.6f, 9, false, false, false, {"Bigstep"}},
                                {"RunGrowl", 0.2f, 1, false, false, false, {"Spino1|Spino2"}},
                                {"WalkAtk1", 0.4f, 2, false, true, false, {"Spino3|Spino4"}},
                                {"Strafe2-", 0.5f, 13, false, false, false, {"Bigstep"}},
                                {"EatA", 0.3f, 4, true, false, true, {"Swallow"}},
                                {"Idle2C", 0.3f, 2, false, false, false, {"Spino1|Spino2"}},
                                {"Die1-", 0.3f, 3, false, false, true, {"Spino1|Spino2"}},
                            });
}

TEST(SpinoNoSwim, VoiceQuietSwallowAndFourPainClips) {
  SpinoFixture f;
  f.animal->IsOnGround = true;
  std::map<std::string, int> growl, atk;
  // Clips are drawn at random, so many draws are needed to see both. With an even choice between
  // two, 200 draws would practically never miss one.
  for (int i = 0; i < 200; ++i) {
    ++growl[f.sound("Growl").clip];
    zevo_test::PlayedClip a = f.sound("Atk");
    ++atk[a.clip];
    // Exact equality holds on every draw, so the attack volume is fixed and not picked from a
    // range.
    EXPECT_FLOAT_EQ(a.volume, 0.5f);
  }
  // The size is checked before the lookups below, because operator[] on a map inserts missing
  // names and would hide a clip that never played.
  EXPECT_EQ(growl.size(), 2u);
  EXPECT_GT(growl["Spino1"], 0);
  EXPECT_GT(growl["Spino2"], 0);
  EXPECT_EQ(atk.size(), 2u);
  EXPECT_GT(atk["Spino3"], 0);
  EXPECT_GT(atk["Spino4"], 0);
  EXPECT_FLOAT_EQ(f.sound("Food").volume, 0.1f);
  EXPECT_EQ(SpinoNoSwimRows().pain, (std::vector<std::string_view>{"Spino1", "Spino2", "Spino3", "Spino4"}));
  EXPECT_FLOAT_EQ(SpinoNoSwimRows().head.maxX, 65.0f);
  // Marks the animal as one whose chain pushes its body, unlike the player version, which is moved
  // by the stick.
  EXPECT_TRUE(SpinoNoSwimRows().ai_pushes);
}

TEST(SpinoNoSwimContent, AiTemplateLivesItsWholeCycle) {
  zevo_test::ContentWorld w;
  // Spawned with the last argument false, so no player controls it and its own behaviour has to
  // reach the states listed below.
  Spino_NoSwim* a = w.Spawn<Spino_NoSwim>("Dinos/Spino_NoSwim", {30.0f, 0.0f, 30.0f}, false);
  zevo_test::check_ai_life(w, a, "Spino", zevo_test::two_set_states(),
                           {"Idle2A", "WalkGrowl", "RunGrowl", "IdleAtk2", "EatB", "Sleep", "Die1", "Die1-"});
}
