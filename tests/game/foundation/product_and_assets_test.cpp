// The product table by application identifier and the skin's lock and video-unlock rules.

#include <gtest/gtest.h>

#include "engine/platform/application.hpp"
#include "game/foundation/data_assets.hpp"
#include "game/foundation/zevo_product_util.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// Checks two sets of rules that depend on the running application. The product getters pick a
// table row by the application's identifier, so each case starts an application under another
// identifier, while the totals test hands identifiers straight to Lookup. A skin combines its own
// settings with a lock and a count of watched videos kept in the application's store under its
// save name, so an application has to exist before its methods are called.
struct ProductCase {
  const char* identifier;
  const char* name;
  int resource;
  int special;
  bool gems;
};

TEST(ZevoProductUtil, TableRowsAndUnknownIdentifiers) {
  // A miss is not an error: the getters then give an empty name, zeros and false. Only an exact
  // match counts, as the near spelling, the missing suffix and the capital letter show.
  const ProductCase cases[] = {
      {"com.tarnwick.carnotaurus", "Carnotaurus", 0, 1, true},
      {"com.tarnwick.dunkleeosteus", "Dunkleosteus", 1, 0, false},
      {"com.tarnwick.dunkleosteus", "", 0, 0, false},  // one e: not in the table
      {"com.tarnwick.morvath", "Ziduvazar", 0, 0, true},
      {"com.tarnwick.sarcosuchus", "Sarcosuchus", 2, 0, true},
      {"com.tarnwick.spinosaurus", "", 0, 0, false},
      {"com.tarnwick.spinosaurus.dinosaur", "Spinosaurus", 0, 0, true},
      {"com.tarnwick.tyrannosaurus", "Tyrannosaurus Rex", 0, 0, true},
      {"com.tarnwick.Carnotaurus", "", 0, 0, false},  // case matters
      {"com.tarnwick.troodon", "Troodon", 0, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    // The getters take no argument, so the identifier can only be changed by starting another
    // application. This one ends with its case before the next begins.
    zevo_test::FreshApp app(c.identifier);
    EXPECT_EQ(ZevoProductUtil::GetMappingName(), c.name);
    EXPECT_EQ(ZevoProductUtil::GetResourceType(), c.resource);
    EXPECT_EQ(ZevoProductUtil::GetSpecialResourceType(), c.special);
    EXPECT_EQ(ZevoProductUtil::UseChangePlayer(), c.gems);
  }
}

TEST(ZevoProductUtil, ColumnTotals) {
  // Nine sea worlds, one amphibious, eight special, fourteen gem layouts over the 42 identifiers.
  int sea = 0, amphibious = 0, special = 0, gems = 0, known = 0;
  for (const char* word : {"allosaurus", "ankylosaurus.dinosaur", "archelon", "argentinosaurus", "baryonyx",
                           "brachiosaurus", "cameroceras", "carnotaurus", "ceratosaurus", "compsognathus",
                           "dilophosaurus", "dimetrodon", "dimorphodon", "dryosaurus", "dunkleeosteus", "gallimimus",
                           "giganotosaurus", "helicoprion", "ichthyosaurus", "iguanodon", "kentrosaurus",
                           "leedsichthys", "megalodon", "morvath", "mosasaurus", "olorotitan", "ouranosaurus",
                           "oviraptor", "pachycephalosaurus", "parasaurolophus", "plesiosaurus", "protoceratops",
                           "pteranodon", "quetzalcoatlus", "sarcosuchus", "spinosaurus.dinosaur",
                           "stegosaurus.dinosaur", "styracosaurus", "triceratops", "troodon", "tyrannosaurus",
                           "velociraptor.dinosaur"}) {
    const auto& row = ZevoProductUtil::Lookup(std::string("com.tarnwick.") + word);
    // An unknown identifier gives a row with an empty name. Counting the others makes a lost or
    // misspelt row show up even where the column totals still agree.
    known += row.mapping_name.empty() ? 0 : 1;
    // Each comparison adds 0 or 1; type 1 is a sea world and type 2 the amphibious one.
    sea += row.resource_type == 1;
    amphibious += row.resource_type == 2;
    special += row.special_resource_type == 1;
    gems += row.use_change_player;
  }
  EXPECT_EQ(known, 42);
  EXPECT_EQ(sea, 9);
  EXPECT_EQ(amphibious, 1);
  EXPECT_EQ(special, 8);
  EXPECT_EQ(gems, 14);
}

TEST(SkinData, VideoUnlockAfterTheRequiredCount) {
  zevo_test::FreshApp app;
  SkinData skin;
  skin.SkinSaveName = "Red";
  skin.IsLock = true;
  skin.CanTrialByAd = true;
  skin.RequiredAdCount = 3;
  skin.AddWatchedAd();
  skin.AddWatchedAd();
  // Three required less two watched. One missing video is enough to keep the skin locked.
  EXPECT_EQ(skin.RemainingAdCount(), 1);
  EXPECT_TRUE(skin.IsLocked());
  skin.AddWatchedAd();
  EXPECT_FALSE(skin.IsLocked());
  EXPECT_EQ(skin.RemainingAdCount(), 0);
  skin.AddWatchedAd();
  // The remaining count stops at 0 instead of going to -1.
  EXPECT_EQ(skin.RemainingAdCount(), 0);
  // Flushed at once: the progress survives a restart without any other save.
  app.restart();
  EXPECT_FALSE(skin.IsLocked());
  // The fourth video is counted too, although the skin was already open after three.
  EXPECT_EQ(skin.WatchedAdCount(), 4);
}

TEST(SkinData, LockRules) {
  zevo_test::FreshApp app;
  SkinData open;
  open.IsLock = false;
  open.SkinSaveName = "A";
  // A stored 0 means locked, as the last steps of this test show, but a skin whose IsLock is false
  // ignores it.
  engine::app().store().set_int("SkinLocked_A", 0);
  EXPECT_FALSE(open.IsLocked());

  SkinData gems;
  gems.IsLock = true;
  gems.RequiredAdCount = 1;
  gems.SkinSaveName = "B";
  // Five videos where one is required, so the count itself can't be what keeps the skin locked.
  for (int i = 0; i < 5; ++i) gems.AddWatchedAd();
  EXPECT_TRUE(gems.IsLocked());  // videos don't count without the trial flag
  gems.SetIsLocked(false);
  // The key is inverted against its name: unlocking stores 1. The default of -1 rules out a key
  // that was never written.
  EXPECT_EQ(engine::app().store().get_int("SkinLocked_B", -1), 1);
  EXPECT_FALSE(gems.IsLocked());
  gems.SetIsLocked(true);
  EXPECT_TRUE(gems.IsLocked());
}

}  // namespace
