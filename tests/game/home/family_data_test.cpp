// The family's stored state, a child's size by its level, the checks of the family and category
// assets at load, and the authored family.

#include "game/home/family_data.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/material.hpp"
#include "engine/scene/world.hpp"
#include "game/home/child.hpp"
#include "tests/game/creatures/core/family_scene.hpp"
#include "tests/game/rpg/item_content.hpp"
#include "tests/support/fresh_app.hpp"
#include "tests/support/test_creature.hpp"

namespace {

// The objects carry the ID while the state lives in the application's store, under keys that end
// in that ID. The key texts are spelled out here because changing one would cut players off from
// values already saved under it.
TEST(FamilyData, StoredStateUnderEachMembersKeys) {
  zevo_test::FreshApp app;
  Home::ChildData a;
  a.ID = "7";
  Home::ChildData b;
  b.ID = "8";
  // A fresh install: not bought, level 1 with nothing collected, no egg, no name, following.
  EXPECT_FALSE(a.IsBought());
  EXPECT_EQ(a.Level(), 1);
  EXPECT_EQ(a.Exp(), 0.0f);
  EXPECT_FALSE(a.IsEgg());
  EXPECT_EQ(a.ChildName(), "");
  EXPECT_TRUE(a.IsFollow());
  EXPECT_EQ(a.BreedPrice, 500);
  // The table has one entry for each level from 1 to 11, so entry 0 belongs to level 1 and the
  // last one to level 11.
  ASSERT_EQ(a.LevelExp.size(), 11u);
  EXPECT_EQ(a.LevelExp.back(), 5000);

  a.MarkBought();
  a.SetLevel(4);
  a.SetExp(12.5f);
  a.SetIsEgg(true);
  a.SetChildName("Pip");
  a.SetIsFollow(false);
  engine::KeyValueStore& store = engine::app().store();
  // The values are read straight from the store. A setter and getter that agreed on a wrong key
  // would pass a check made through the getters alone.
  EXPECT_EQ(store.get_int("Home_ChildID_7"), 1);
  EXPECT_EQ(store.get_int("Home_ChildLevel_7"), 4);
  EXPECT_EQ(store.get_float("Home_ChildExp_7"), 12.5f);
  EXPECT_EQ(store.get_int("Home_ChildEgg_7"), 1);
  EXPECT_EQ(store.get_string("Home_ChildName_7"), "Pip");
  // The fallback of 1 matters: following is the default, so a missing key would read as 1 and only
  // a value really stored can give 0. The follow key also lacks the Home_ prefix of the others.
  EXPECT_EQ(store.get_int("Follow_7", 1), 0);
  EXPECT_TRUE(a.IsBought() && a.IsEgg() && !a.IsFollow());
  // Nothing of it leaks to another member.
  EXPECT_FALSE(b.IsBought() || b.IsEgg());
  EXPECT_TRUE(b.IsFollow());
  EXPECT_EQ(b.ChildName(), "");

  // The partner's follow key is the one the game state reads.
  Home::FamilyData partner;
  partner.ID = "Partner";
  partner.SetIsFollow(false);
  EXPECT_EQ(store.get_int("Follow_Partner", 1), 0);
}

TEST(Child, InitTakesTheStoredLevelAndSizesTheBody) {
  zevo_test::FreshApp app;
  engine::World world;
  engine::Node* n = world.create_node("Child");
  auto* creature = n->add_component<zevo_test::TestCreature>();
  auto* child = n->add_component<Child>();
  auto data = std::make_shared<Home::ChildData>();
  data->ID = "3";
  child->Data = {"Family/Child3", data};

  struct Case {
    int level;
    float scale;
  };
  for (const Case& c : {Case{1, 0.1f}, Case{6, 0.15f}, Case{11, 0.2f}}) {
    data->SetLevel(c.level);
    // Level and experience go in through the data, not the component, so the values found on the
    // child afterwards must have been read by Init.
    data->SetExp(7.0f);
    child->Init();
    EXPECT_EQ(child->CurrentLevel, c.level);
    EXPECT_EQ(child->CurrentExp, 7.0f);
    EXPECT_NEAR(n->transform().local_scale().x, c.scale, 1e-5f) << c.level;
    EXPECT_NEAR(creature->size, c.scale, 1e-5f) << c.level;  // the size-dependent set-up follows
  }
  // Held within StartSize..MaxSize.
  child->SizePerLevel = 0.1f;
  // Unlimited growth would give 0.1 + 10 * 0.1 = 1.1, and the upper limit holds it at 0.3.
  // SetBodySize works from the level in memory.
  child->CurrentLevel = 11;
  child->SetBodySize();
  EXPECT_NEAR(n->transform().local_scale().x, 0.3f, 1e-5f);

  // Without data the level in memory stays and the body is still sized.
  child->Data = {};
  // The level differs from the stored 11, so finding 2 after Init shows that nothing was read from
  // the store. The size follows from it: 0.1 + 1 * 0.01 = 0.11.
  child->CurrentLevel = 2;
  child->SizePerLevel = 0.01f;
  engine::LogCapture log;
  child->Init();
  EXPECT_TRUE(log.contains("Child.Data is null!"));
  EXPECT_EQ(child->CurrentLevel, 2);
  EXPECT_NEAR(n->transform().local_scale().x, 0.11f, 1e-5f);
}

// The node has no creature component here. Level 3 must still scale the body to 0.1 + 2 * 0.01 =
// 0.12, with exactly one error logged.
TEST(Child, WithoutACreatureTheBodyIsScaledAndTheFaultReported) {
  engine::World world;
  engine::Node* n = world.create_node("Child");
  auto* child = n->add_component<Child>();
  child->CurrentLevel = 3;
  engine::LogCapture log;
  child->SetBodySize();
  EXPECT_NEAR(n->transform().local_scale().x, 0.12f, 1e-5f);
  EXPECT_EQ(log.count(engine::LogLevel::Error), 1u);
}

// The partner's name sits under one key without an ID, so a name set through the partner is read
// back through the child. The egg time has the child's ID in its key and belongs to that child
// alone.
TEST(FamilyData, SharedPartnerNameEggTimeAndCategoryDefaults) {
  zevo_test::FreshApp app;
  Home::FamilyData partner;
  partner.ID = "Partner";
  Home::ChildData child;
  child.ID = "5";
  EXPECT_EQ(child.PartnerName(), "Partner");
  partner.SetPartnerName("Rosa");
  EXPECT_EQ(child.PartnerName(), "Rosa");  // one key for every member
  EXPECT_EQ(engine::app().store().get_string("Home_PartnerName"), "Rosa");

  EXPECT_EQ(child.EggTime(), "");
  child.SetIsEgg(true);
  child.SetEggTime("2026-12-28T03:00:00.0000000+00:00");
  child.SetIsEgg(false);  // hatching keeps the laying time
  EXPECT_EQ(child.EggTime(), "2026-12-28T03:00:00.0000000+00:00");
  EXPECT_EQ(engine::app().store().get_string("Home_ChildEggTime_5"), child.EggTime());

  EXPECT_EQ(Home::GroupData{}.max_number, 20);
}

// The name is looked up under HomeMaterials/, and the path of the loaded asset shows which file
// was chosen.
TEST(FamilyData, SkinMaterialIsTheAssetNamedBySkinMaterialName) {
  zevo_test::ItemContent content;  // a content root of the test's own
  content.Asset("HomeMaterials/Sand",
                R"({"type": "Material", "colors": [{"name": "_Color", "value": [1, 0.5, 0, 1]}]})");
  content.Asset("HomeMaterials/Moss", R"({"type": "Material", "colors": [{"name": "_Color", "value": [0, 1, 0, 1]}]})");
  Home::ChildData child;
  child.SkinMaterialName = "Sand";
  auto sand = child.SkinMaterial();
  ASSERT_NE(sand, nullptr);
  EXPECT_EQ(engine::assets().path_of(sand.get()), "HomeMaterials/Sand");
  child.SkinMaterialName = "Moss";  // read anew each time
  EXPECT_EQ(engine::assets().path_of(child.SkinMaterial().get()), "HomeMaterials/Moss");
  engine::LogCapture log;
  // A name without an asset yields null, not the material found before, so callers have to be
  // ready for null.
  child.SkinMaterialName = "Nothing";
  EXPECT_EQ(child.SkinMaterial(), nullptr);
}

// A growth table needs 11 whole numbers above zero. The message counts entries from 0 and levels
// from 1, so the zero in the fifth place is reported as entry 4, level 5. The fraction is reported
// by its place in the JSON instead.
TEST(FamilyData, BadGrowthTablesFailTheLoadWithTheFileAndThePlace) {
  struct Case {
    const char* path;
    const char* json;
    const char* reason;
  };
  const Case cases[] = {
      {"Family/Short", R"({"type": "ChildData", "ID": "9", "LevelExp": [100, 200, 400]})", "LevelExp has 3 entries"},
      {"Family/Zero", R"({"type": "ChildData", "ID": "9", "LevelExp": [100, 200, 400, 600, 0, 1500, 2000, 3000,
                                                                          4000, 5000, 5000]})",
       "LevelExp entry 4 (level 5) is 0"},
      {"Family/Negative", R"({"type": "ChildData", "LevelExp": [100, 200, 400, 600, 1000, 1500, 2000, 3000, 4000,
                                                                5000, -1]})",
       "LevelExp entry 10 (level 11) is -1"},
      {"Family/Fraction", R"({"type": "ChildData", "LevelExp": [100.5]})", "/LevelExp/0"},
      {"Groups/Below", R"({"type": "GroupData", "group_id": "Tree", "max_number": -1})", "max_number -1 is below 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A content root of its own for each case keeps the files of one case out of the next.
    zevo_test::ItemContent content;
    content.Asset(c.path, c.json);
    engine::LogCapture log;
    // The type to ask for is picked from the JSON text itself, so a new case with a third type
    // needs a change here as well.
    const bool group = std::string_view(c.json).find("GroupData") != std::string_view::npos;
    auto r = engine::assets().try_load(c.path,
                                       group ? engine::type_of<Home::GroupData>() : engine::type_of<Home::ChildData>());
    // The test must stop here if the load succeeded, because the lines below read the error from
    // the result.
    ASSERT_FALSE(r.ok());
    const std::string message = r.error().message();
    EXPECT_NE(message.find(std::string("assets/") + c.path + ".json"), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
  // The default table passes.
  zevo_test::ItemContent content;
  // LevelExp is left out, so the built-in table has to satisfy the same checks as an authored one.
  content.Asset("Family/Good", R"({"type": "ChildData", "ID": "9"})");
  EXPECT_TRUE(engine::assets().try_load<Home::ChildData>("Family/Good").ok());
}

TEST(FamilyContent, TheAuthoredFamilyAndCategories) {
  zevo_test::FreshApp app;
  // The content types are registered before the first load, which has to turn the type names in
  // the files into objects.
  zevo_test::RegisterContentTypes();
  zevo_test::ProjectContent content;
  // The partner's asset lies in the same folder but is not one of the six children, as the ID
  // check in the loop confirms.
  const auto children = engine::assets().load_all<Home::ChildData>("FamilyData");
  ASSERT_EQ(children.size(), 6u);
  std::set<std::string> ids;
  for (const auto& c : children) {
    SCOPED_TRACE(engine::assets().path_of(c.get()));
    EXPECT_FALSE(c->ID.empty());
    // Stored state is keyed by ID, so two children with the same one would share level, name and
    // egg. "Partner" is ruled out for the same reason, since the partner's follow state is stored
    // under it.
    EXPECT_TRUE(ids.insert(c->ID).second) << c->ID;
    EXPECT_NE(c->ID, "Partner");
    EXPECT_NE(c->SkinMaterial(), nullptr) << c->SkinMaterialName;
  }
  auto partner = engine::assets().load<Home::FamilyData>("FamilyData/Partner");
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(partner->ID, "Partner");
  EXPECT_NE(partner->SkinMaterial(), nullptr);
  for (const char* group : {"Tree", "Stone", "Coral"}) {
    auto g = engine::assets().load<Home::GroupData>(std::string("GroupData/") + group);
    ASSERT_NE(g, nullptr) << group;
    // The group's ID has to match its file name.
    EXPECT_EQ(g->group_id, group);
    // This asks more than the load check's message, which speaks of values below 0: an authored
    // category must leave room for at least one item.
    EXPECT_GT(g->max_number, 0);
  }
  EXPECT_TRUE(engine::assets().exists("Effect/LevelUpEffect"));
}

}  // namespace
