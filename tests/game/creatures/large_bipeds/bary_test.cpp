/*
 * Checks the Baryonyx's AI and player classes against one table of animation states and their
 * sounds, then takes the content templates of the Baryonyx and the Carnotaurus through whole
 * lives. The table and sound tests use a small fixture built from a state set and a list of clip
 * names. The content tests spawn a template into a ContentWorld and pass it, with the states to
 * live through, to the shared life checks.
 */
#include <gtest/gtest.h>

#include <map>

#include "game/creatures/large_bipeds/bary.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

using zevo_test::ChainExpect;
using zevo_test::SpeciesFixture;

namespace {

// The clips the fixture knows. Each sound expected in the chain table below is drawn from this
// list, so a new expectation may need a new name here.
const std::vector<std::string> kBaryClips = {"Waterflush", "Hit_jaw", "Hit_head", "Hit_tail", "Bigstep",
                                             "Largesplash", "Largestep", "Idlecarn", "Bite", "Swallow",
                                             "Sniff1", "Bary1", "Bary2", "Bary3", "Bary4"};

// A template because the AI and the player class are tested on the same "Bary" prefix, states and
// clips.
template <class T>
struct BaryFixture : SpeciesFixture<T> {
  BaryFixture() : SpeciesFixture<T>("Bary", zevo_test::two_set_states(), kBaryClips) {}
};

}  // namespace

TEST(Bary, ChainRowsUseTheBaryonyxPrefixAndVoice) {
  // A bar between two clip names means that either will do. The middle flag goes with the attack:
  // it is expected for StepAtk1 at 0.5 and no longer for StepAtk2 at 0.51.
  const std::vector<ChainExpect> cases = {
      {"Idle1A", 0.3f, 2, false, false, false, {}},
      {"Die1", 0.1f, 2, true, false, false, {"Bary3|Bary4"}},
      {"Die2", 0.7f, 10, true, false, false, {"Largestep"}},
      {"StepAtk1", 0.5f, 5, false, true, false, {"Bite"}},
      {"StepAtk2", 0.51f, 9, false, false, false, {"Bigstep"}},
      {"WalkGrowl", 0.2f, 1, false, false, false, {"Bary1|Bary2"}},
      {"RunGrowl", 0.2f, 13, false, false, false, {"Bigstep"}},
      {"WalkAtk1", 0.4f, 9, false, true, false, {"Bite"}},
      {"Step2-", 0.5f, 12, false, false, false, {"Bigstep"}},
      {"Strafe1+", 0.5f, 6, false, false, false, {"Bigstep"}},
      {"IdleAtk2", 0.1f, 1, false, true, false, {"Bary3|Bary4"}},
      {"EatA", 0.3f, 4, true, false, true, {"Swallow"}},
      {"Sleep", 0.3f, 2, true, false, true, {"Idlecarn"}},
      {"ToSleep1", 0.3f, 2, true, false, true, {}},
      {"Idle1B", 0.3f, 2, false, false, false, {"Bary1|Bary2"}},
      {"Idle2D", 0.3f, 2, true, false, false, {"Bary3|Bary4"}},
      {"Die2-", 0.3f, 3, false, false, true, {"Bary1|Bary2"}},
  };
  BaryFixture<Bary> ai;
  zevo_test::check_chain(ai, cases);
  // The player class has to pass the very same rows, so a change to the chain of one class alone
  // shows up here.
  BaryFixture<BaryMove> player;
  zevo_test::check_chain(player, cases);
}

TEST(Bary, SoundPicksAndPainClips) {
  BaryFixture<Bary> f;
  f.animal->IsOnGround = true;
  std::map<std::string, int> growl, atk;
  // The pick varies from call to call, so it is sampled. If both clips are equally likely, the
  // chance that one stays away for 200 draws is 2 in 2 to the power of 200.
  for (int i = 0; i < 200; ++i) {
    ++growl[f.sound("Growl").clip];
    zevo_test::PlayedClip a = f.sound("Atk");
    ++atk[a.clip];
    EXPECT_FLOAT_EQ(a.volume, a.clip == "Bary4" ? 0.6f : 0.5f) << a.clip;
  }
  // The size is checked before the counts are read, because reading a missing clip with [] would
  // insert it and make the map look complete.
  EXPECT_EQ(growl.size(), 2u);
  EXPECT_GT(growl["Bary1"], 0);
  EXPECT_GT(growl["Bary2"], 0);
  EXPECT_EQ(atk.size(), 2u);
  EXPECT_GT(atk["Bary3"], 0);
  EXPECT_GT(atk["Bary4"], 0);
  EXPECT_FLOAT_EQ(f.sound("Food").volume, 0.5f);
  EXPECT_EQ(f.sound("Chew").clip, "");  // not an event of the walkers

  // All four voice clips are pain sounds.
  EXPECT_EQ(BaryRows().pain, (std::vector<std::string_view>{"Bary1", "Bary2", "Bary3", "Bary4"}));
  // Comparing vectors compares their order too, so both classes must list the pain clips alike.
  EXPECT_EQ(BaryMoveRows().pain, BaryRows().pain);
}

TEST(BaryContent, AiTemplateLivesItsWholeCycle) {
  zevo_test::ContentWorld w;
  Bary* a = w.Spawn<Bary>("Dinos/Bary", {30.0f, 0.0f, 30.0f}, false);
  zevo_test::check_ai_life(w, a, "Bary", zevo_test::two_set_states(),
                           {"Idle1A", "Walk", "Run", "IdleAtk1", "EatA", "Sleep", "Die1", "Die1-"});
}

TEST(BaryContent, PlayerTemplateRunsOnTheStickAndLivesItsCycle) {
  zevo_test::ContentWorld w;
  BaryMove* p = w.Spawn<BaryMove>("Dinos/BaryMove", {0.0f, 0.0f, 0.0f}, true);
  zevo_test::check_player_life(w, p, "Bary", zevo_test::two_set_states(),
                               {"Idle1A", "Walk", "Run", "IdleAtk1", "EatA", "Sleep", "Die1", "Die1-"});
}

// The Carnotaurus's templates through the same life as the other walking theropods.
TEST(CarnContent, AiAndPlayerTemplatesLiveTheirWholeCycle) {
  const zevo_test::LifeStates life{"Idle1A", "Walk", "Run", "IdleAtk1", "EatA", "Sleep", "Die1", "Die1-"};
  {
    // The inner block destroys the AI's world before the player's world is built.
    zevo_test::ContentWorld w;
    Carn* a = w.Spawn<Carn>("Dinos/Carn", {30.0f, 0.0f, 30.0f}, false);
    zevo_test::check_ai_life(w, a, "Carn", zevo_test::two_set_states(), life);
  }
  zevo_test::ContentWorld w;
  CarnMove* p = w.Spawn<CarnMove>("Dinos/CarnMove", {0.0f, 0.0f, 0.0f}, true);
  zevo_test::check_player_life(w, p, "Carn", zevo_test::two_set_states(), life);
}
