// The services the creature core calls: analytics design events and the game screen's heads-up
// display, and the end of the game screen clearing the creature caches.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.hpp"
#include "engine/platform/standins.hpp"
#include "engine/scene/world.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

struct AnalyticsScene {
  zevo_test::FreshApp app;
  std::shared_ptr<engine::RecordingAnalyticsSink> sink = std::make_shared<engine::RecordingAnalyticsSink>();
  std::unique_ptr<engine::StandInPlatform> platform;
  // Declared after the platform and the app, so the world and its manager are destroyed first,
  // while both still exist.
  engine::World world;
  AnalyticsManager* manager = nullptr;

  explicit AnalyticsScene(bool startSucceeds) {
    engine::StandInSettings settings;
    settings.analytics.start_succeeds = startSucceeds;
    platform = std::make_unique<engine::StandInPlatform>(app.folder(), settings, sink);
    manager = world.create_node("Analytics")->add_component<AnalyticsManager>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.step_frame(0.02);
  }
};

TEST(AnalyticsManager, DesignEventsFlowOnlyAfterASuccessfulStart) {
  AnalyticsScene s(true);
  EXPECT_EQ(AnalyticsManager::Instance.get(), s.manager);
  EXPECT_EQ(s.manager->node().scene(), -1) << "kept across scene loads";
  // Sent before any frame has run, so it is dropped, not queued: "Early" is absent from the list
  // expected below.
  s.manager->TrackEventDesign("Early", -1);
  s.Frames(3);
  ASSERT_TRUE(s.manager->isInitialized);
  s.manager->TrackEventDesign("Kill:Carn", -1);
  s.manager->TrackEventDesign("Kill:Milestone:10", 0);

  const auto events = s.sink->events();
  std::vector<std::string> designs;
  for (const auto& e : events) {
    if (e.type == engine::AnalyticsEventType::Design) designs.push_back(e.id);
  }
  // The test never sends "StartGame"; it reaches the sink once the start succeeds, ahead of the
  // test's own events.
  EXPECT_EQ(designs, (std::vector<std::string>{"StartGame", "Kill:Carn", "Kill:Milestone:10"}));
  // Guards the index below: with fewer than two events, size() - 2 would wrap around.
  ASSERT_GE(events.size(), 2u);
  const auto& kill = events[events.size() - 2];
  const auto& milestone = events.back();
  EXPECT_FALSE(kill.value.has_value()) << "-1 sends no value";
  ASSERT_TRUE(milestone.value.has_value());
  EXPECT_EQ(*milestone.value, 0.0);
}

TEST(AnalyticsManager, AFailedStartKeepsItSilentAndASecondCopyRemovesItself) {
  // Capturing begins before the scene exists, so the failure message cannot be missed.
  engine::LogCapture log;
  AnalyticsScene s(false);
  engine::Node* second = s.world.create_node("Analytics (copy)");
  second->add_component<AnalyticsManager>();
  s.Frames(3);
  EXPECT_EQ(AnalyticsManager::Instance.get(), s.manager);
  EXPECT_EQ(s.world.find_node("Analytics (copy)"), nullptr);
  EXPECT_FALSE(s.manager->isInitialized);
  // Two managers were added, yet the failure is logged once: the copy leaves without a failed
  // start of its own.
  EXPECT_EQ(log.count_containing("Initialization failed!"), 1u);
  s.manager->TrackEventDesign("Kill:Carn", -1);
  EXPECT_EQ(s.sink->design_ids().size(), 0u);
}

TEST(UIMainScene, UpdateDataShowsTheLevelAndFillsTheNamedBar) {
  engine::World world;
  engine::Node* hud = world.create_node("Canvas");
  auto* ui = hud->add_component<UIMainScene>();
  auto* health = world.create_node("Health", hud)->add_component<engine::UiImage>();
  auto* exp = world.create_node("LevelExp", hud)->add_component<engine::UiImage>();
  auto* mana = world.create_node("Mana", hud)->add_component<engine::UiImage>();
  auto* level = world.create_node("Level", hud)->add_component<engine::UiText>();
  ui->PlayerHealth = health;
  ui->PlayerLevelExp = exp;
  ui->PlayerMana = mana;
  ui->TextLevel = level;
  // Bars start full, so each fill checked below must come from UpdateData, including Mana's zero.
  for (auto* bar : {health, exp, mana}) bar->set_fill_amount(1.0f);

  // For "Level" the first number becomes the text, without decimals; the 50 does not show.
  ui->UpdateData("Level", 7.0f, 50.0f);
  EXPECT_EQ(level->text(), "7");
  ui->UpdateData("Health", 25.0f, 200.0f);
  ui->UpdateData("LevelExp", 30.0f, 60.0f);
  ui->UpdateData("Mana", 0.0f, 100.0f);
  // Fill is the first number over the second: 25 / 200 = 0.125.
  EXPECT_FLOAT_EQ(health->fill_amount(), 0.125f);
  EXPECT_FLOAT_EQ(exp->fill_amount(), 0.5f);
  EXPECT_FLOAT_EQ(mana->fill_amount(), 0.0f);
  // A name with no bar changes nothing already shown.
  ui->UpdateData("Stamina", 1.0f, 2.0f);
  EXPECT_FLOAT_EQ(health->fill_amount(), 0.125f);
  EXPECT_EQ(level->text(), "7");
}

TEST(UIMainScene, TheScreenIsReachableUntilDisabledAndItsEndClearsTheCreatureCaches) {
  // The cache is static and outlives a scene, so leftovers from earlier tests would spoil the
  // count of 1 below.
  Creature::ClearComponentCache();
  zevo_test::CreatureScene scene;
  zevo_test::TestCreature* c = scene.Spawn({0, 0, 10});
  ASSERT_EQ(Creature::GetCachedCreature(&c->node()), c);

  engine::Node* hud = scene.world.create_node("Canvas");
  auto* ui = hud->add_component<UIMainScene>();
  EXPECT_EQ(UIMainScene::Instance.get(), ui);
  EXPECT_EQ(GameUI::UISceneBase::Active.get(), ui);

  // Disabling clears both static pointers but keeps the cache; only destroying the screen empties
  // it.
  hud->set_active(false);
  EXPECT_FALSE(UIMainScene::Instance);
  EXPECT_FALSE(GameUI::UISceneBase::Active);
  EXPECT_EQ(Creature::CachedCreatureCount(), 1u);

  scene.world.destroy(hud);
  scene.Frames(1);
  EXPECT_EQ(Creature::CachedCreatureCount(), 0u);
}

}  // namespace
