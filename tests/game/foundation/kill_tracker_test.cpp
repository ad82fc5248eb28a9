// The kill statistics: counts, stored keys, best run, milestones, the session end and the listener
// that follows the player's combatant across scene loads.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/scenes.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/standins.hpp"
#include "game/foundation/kill_tracker.hpp"
#include "game/rpg/combat.hpp"
#include "game/rpg/player.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/services/leaderboard_manager.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// Runs the kill tracker against a fresh store, a recording analytics sink and a creature scene.
// Kills arrive through RegisterKill or through the player's combatant, and the results are read
// from the tracker's signals, the stored keys, the reported design events and the pending
// leaderboard score. The fixture starts analytics and clears the sink before a test begins, so
// recorded events belong to the test. Members are destroyed in reverse order: the scene goes
// before the platform, and the platform before the app whose folder it was given.
struct KillStats : ::testing::Test {
  zevo_test::FreshApp app;
  std::shared_ptr<engine::RecordingAnalyticsSink> sink = std::make_shared<engine::RecordingAnalyticsSink>();
  std::unique_ptr<engine::StandInPlatform> platform;
  std::unique_ptr<zevo_test::CreatureScene> scene;
  std::vector<int> counts, bests;
  engine::Connection countChanged, newBest;

  KillStats() {
    platform = std::make_unique<engine::StandInPlatform>(app.folder(), engine::StandInSettings{}, sink);
    scene = std::make_unique<zevo_test::CreatureScene>();
    scene->world.create_node("Analytics")->add_component<AnalyticsManager>();
    scene->Frames(3);  // the analytics service reports its start
    sink->clear();     // and the start event
    // The signals belong to the class, so they can be connected before any test asks for the
    // tracker.
    countChanged = KillTracker::OnKillCountChanged.connect([this](int n) { counts.push_back(n); });
    newBest = KillTracker::OnNewBestScore.connect([this](int n) { bests.push_back(n); });
  }

  KillTracker& Tracker() { return *KillTracker::Instance(); }
  std::vector<std::string> Designs() const { return sink->design_ids(); }
  // A player animal with its combatant, as the game scene has it.
  Combat* AddPlayer() {
    zevo_test::TestCreature* me = scene->Spawn({0, 0, 5}, [](zevo_test::TestCreature& c) { c.IsPlayer = true; });
    me->node().add_component<Player>();
    return me->node().add_component<Combat>();
  }
  // Raises only the load signal with a scene name; the world and its nodes stay as they are.
  void Loaded(const char* name) {
    engine::SceneInfo info;
    info.name = name;
    engine::scenes(scene->world).scene_loaded.raise(info);
  }
};

TEST_F(KillStats, EveryKillIsCountedStoredAndTheTenthOfARunIsAMilestone) {
  for (int i = 0; i < 11; ++i) Tracker().RegisterKill();
  EXPECT_EQ(Tracker().SessionKills, 11);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  // Eleven kills give one event, so the milestone is reported on reaching ten and not again on the
  // next kill.
  EXPECT_EQ(Designs(), std::vector<std::string>{"Kill:Milestone:10"});
  // Both counts are on disk at once, without a scene change or quit.
  app.restart();
  EXPECT_EQ(engine::app().store().get_int("TotalKillCount"), 11);
  EXPECT_EQ(engine::app().store().get_int("BestSessionKillCount"), 11);
}

TEST_F(KillStats, OnlyPassingTheStoredBestRaisesANewBest) {
  // Stored before the tracker is first used here, so the run starts against an existing best of 2
  // and a total of 40.
  engine::app().store().set_int("BestSessionKillCount", 2);
  engine::app().store().set_int("TotalKillCount", 40);
  Tracker().RegisterKill();
  Tracker().RegisterKill();  // equals the best
  EXPECT_TRUE(bests.empty());
  EXPECT_EQ(Tracker().BestSessionKills(), 2);
  Tracker().RegisterKill();
  // The third kill is the first above 2, and the total becomes 40 + 3 = 43.
  EXPECT_EQ(bests, std::vector<int>{3});
  EXPECT_EQ(Tracker().GetLeaderboardScore(), 3);
  EXPECT_EQ(Tracker().TotalKills(), 43);

  Tracker().ResetSession();
  EXPECT_EQ(Tracker().SessionKills, 0);
  // A reset also raises the count signal, so listeners see the zero.
  EXPECT_EQ(counts.back(), 0);
  EXPECT_EQ(Tracker().TotalKills(), 43) << "a new run keeps the totals";
  Tracker().ResetAllStats();
  app.restart();
  // The default of -1 tells a stored zero from a missing key.
  EXPECT_EQ(engine::app().store().get_int("TotalKillCount", -1), 0);
  EXPECT_EQ(engine::app().store().get_int("BestSessionKillCount", -1), 0);
}

TEST_F(KillStats, TheSessionEndReportsTheRunEvenWithoutKillsAndSubmitsOnlyKills) {
  Tracker().EndSession();
  // An empty run is still reported to analytics, but leaves no score pending.
  EXPECT_EQ(LeaderboardManager::PendingScore(LeaderboardManager::LEADERBOARD_KILLS), 0);
  Tracker().RegisterKill();
  Tracker().EndSession();
  EXPECT_EQ(Designs(), (std::vector<std::string>{"Kill:SessionEnd:0", "Kill:SessionEnd:1"}));
  EXPECT_EQ(LeaderboardManager::PendingScore(LeaderboardManager::LEADERBOARD_KILLS), 1) << "the play's kills";
}

TEST_F(KillStats, ThePlayersCombatantIsFollowedOnceAFrameAfterEachGameLoad) {
  // Fetched before the first load signal, so the tracker is there to hear it.
  KillTracker& tracker = Tracker();
  Combat* combat = AddPlayer();
  engine::Node* prey = scene->world.create_node("Pachy");

  Loaded("GameScene");
  combat->onKilledEnemy.invoke(prey);
  EXPECT_EQ(tracker.SessionKills, 0) << "a kill in the load's own frame is not counted";
  scene->Frames(1);
  // A second load with the same player must not add a second listener, or the next kill would
  // count twice.
  Loaded("GameScene");
  scene->Frames(1);
  combat->onKilledEnemy.invoke(prey);
  EXPECT_EQ(tracker.SessionKills, 1) << "two loads, one listener";
  // A kill without a victim is ignored.
  combat->onKilledEnemy.invoke(nullptr);
  EXPECT_EQ(tracker.SessionKills, 1);

  // Other scenes attach nothing; the home base does.
  KillTracker::instance->SessionKills = 0;
  Combat* other = scene->world.create_node("Other")->add_component<Combat>();
  // The current player is switched by hand, so the next game load has a different combatant to
  // follow.
  Player::player = &other->node();
  Loaded("StartScene");
  scene->Frames(1);
  other->onKilledEnemy.invoke(prey);
  EXPECT_EQ(tracker.SessionKills, 0);
  Loaded("HomeScene");
  scene->Frames(1);
  other->onKilledEnemy.invoke(prey);
  // Both combatants report a kill but the count is 1, so the old one is no longer heard.
  combat->onKilledEnemy.invoke(prey);
  EXPECT_EQ(tracker.SessionKills, 1) << "the listener moved to the new player";
}

TEST_F(KillStats, TheFirstTrackerStaysAndALaterOneGoes) {
  KillTracker* first = KillTracker::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->node().name(), "KillTracker");
  EXPECT_EQ(KillTracker::Instance(), first);
  engine::Node* second = scene->world.create_node("Another");
  // The later tracker is removed together with its node after a frame, while the instance stays
  // with the first.
  second->add_component<KillTracker>();
  scene->Frames(1);
  EXPECT_EQ(scene->world.find_node("Another"), nullptr);
  EXPECT_EQ(KillTracker::instance.get(), first);
}

}  // namespace
