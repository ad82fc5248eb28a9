// The family's stored state and a child's size by its level.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/world.hpp"
#include "game/home/child.hpp"
#include "game/home/family_data.hpp"
#include "tests/support/fresh_app.hpp"
#include "tests/support/test_creature.hpp"

namespace {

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
  ASSERT_EQ(a.LevelExp.size(), 11u);
  EXPECT_EQ(a.LevelExp.back(), 5000);

  a.MarkBought();
  a.SetLevel(4);
  a.SetExp(12.5f);
  a.SetIsEgg(true);
  a.SetChildName("Pip");
  a.SetIsFollow(false);
  engine::KeyValueStore& store = engine::app().store();
  EXPECT_EQ(store.get_int("Home_ChildID_7"), 1);
  EXPECT_EQ(store.get_int("Home_ChildLevel_7"), 4);
  EXPECT_EQ(store.get_float("Home_ChildExp_7"), 12.5f);
  EXPECT_EQ(store.get_int("Home_ChildEgg_7"), 1);
  EXPECT_EQ(store.get_string("Home_ChildName_7"), "Pip");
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
    data->SetExp(7.0f);
    child->Init();
    EXPECT_EQ(child->CurrentLevel, c.level);
    EXPECT_EQ(child->CurrentExp, 7.0f);
    EXPECT_NEAR(n->transform().local_scale().x, c.scale, 1e-5f) << c.level;
    EXPECT_NEAR(creature->size, c.scale, 1e-5f) << c.level;  // the size-dependent set-up follows
  }
  // Held within StartSize..MaxSize.
  child->SizePerLevel = 0.1f;
  child->CurrentLevel = 11;
  child->SetBodySize();
  EXPECT_NEAR(n->transform().local_scale().x, 0.3f, 1e-5f);

  // Without data the level in memory stays and the body is still sized.
  child->Data = {};
  child->CurrentLevel = 2;
  child->SizePerLevel = 0.01f;
  engine::LogCapture log;
  child->Init();
  EXPECT_TRUE(log.contains("Child.Data is null!"));
  EXPECT_EQ(child->CurrentLevel, 2);
  EXPECT_NEAR(n->transform().local_scale().x, 0.11f, 1e-5f);
}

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

}  // namespace
