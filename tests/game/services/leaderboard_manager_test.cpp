// Sign-in and leaderboards that answer on the device: the local player, the best score per board in
// the store, and the not-available prompt.

#include "game/services/leaderboard_manager.hpp"

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/kits/localization.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/world.hpp"
#include "game/foundation/kill_tracker.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// Put together from the manager's own constants, so the tests read the very entry it writes and
// follow along if the prefix or the board id changes.
const std::string kKillsKey =
    std::string(LeaderboardManager::kPendingScorePrefix) + LeaderboardManager::LEADERBOARD_KILLS;

// Two values are kept apart here: the last score submitted, which may fall, and the best one in
// the store, which only a higher score replaces.
TEST(LeaderboardManager, KeepsTheBestKillScoreOnTheDeviceAndFlushesItOnce) {
  zevo_test::FreshApp app;
  engine::LogCapture log;
  engine::World world;
  LeaderboardManager* boards = LeaderboardManager::Instance();
  ASSERT_NE(boards, nullptr);
  EXPECT_EQ(LeaderboardManager::Instance(), boards) << "made once";
  EXPECT_EQ(boards->node().name(), "LeaderboardManager");
  EXPECT_EQ(boards->node().scene(), -1) << "kept across scene loads";
  EXPECT_EQ(boards->GetBestKillScore(), 0) << "a fresh install";

  int raised = 0;
  // Adds one for a successful submission and nothing for a failed one.
  engine::Connection c = LeaderboardManager::OnScoreSubmitted.connect([&](bool ok) { raised += ok; });
  // Scores of zero or less are dropped whole: no signal, no last score, no stored key.
  for (int nothing : {0, -4}) boards->SubmitKillScore(nothing);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(boards->LastSubmittedScore(), 0);
  EXPECT_FALSE(engine::app().store().has_key(kKillsKey));

  boards->SubmitKillScore(12);
  // Lower than 12, yet it still succeeds: the signal is raised and 9 becomes the last score, while
  // the store keeps 12.
  boards->SubmitKillScore(9);
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(boards->LastSubmittedScore(), 9);
  EXPECT_FALSE(boards->IsSubmitting());
  EXPECT_EQ(log.count_containing("Saved pending score: CgkI_your_kill_leaderboard_id = 12"), 1u);
  EXPECT_EQ(log.count_containing("Saved pending score"), 1u) << "a lower score writes nothing";
  // The rise was flushed: a restart that drops unsaved values still finds it.
  engine::reset_app();
  // The same folder as before, so the new app reads what the old one had written there.
  engine::app().configure("com.tarnwick.carnotaurus", app.folder());
  EXPECT_EQ(engine::app().store().get_int(kKillsKey, 0), 12);

  // The store still holds 12 for the board, but the best score comes from the kill tracker's key,
  // not from the higher of the two.
  engine::app().store().set_int(KillTracker::kBestKey, 7);
  EXPECT_EQ(boards->GetBestKillScore(), 7) << "the kill tracker's best play";
}

TEST(GPGSManager, TheLocalPlayerSignsInWithoutAPlatform) {
  zevo_test::FreshApp app;
  engine::LogCapture log;
  engine::World world;
  GPGSManager* gpgs = GPGSManager::Instance();
  ASSERT_NE(gpgs, nullptr);
  EXPECT_EQ(gpgs->PlayerDisplayName(), "Player") << "before the start step";
  EXPECT_EQ(gpgs->PlayerId(), "");
  // The first frame runs the start step, which replaces the placeholder name and the empty id.
  world.step_frame(0.02);
  EXPECT_TRUE(gpgs->IsInitialized());
  EXPECT_EQ(gpgs->PlayerDisplayName(), "Test Player");
  EXPECT_EQ(gpgs->PlayerId(), "test_player_id");
  EXPECT_FALSE(gpgs->IsAuthenticated()) << "start-up does not sign in";
  // A repeated call must not warn again; the count covers both the start step and this call.
  gpgs->Initialize();
  EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u) << "the not-linked warning, once";
  gpgs->SignIn();
  // Signing in and out takes effect within the call, with no frame in between.
  EXPECT_TRUE(gpgs->IsAuthenticated());
  gpgs->SignOut();
  EXPECT_FALSE(gpgs->IsAuthenticated());
}

TEST(LeaderboardManager, ShowingABoardPromptsThatItIsNotAvailable) {
  // One instance serves the whole process, so the language is set here and not left to whichever
  // test ran before.
  engine::Localization& texts = engine::Localization::instance();
  texts.load_content();
  texts.set_language("English");
  {
    // A scope of its own, so this app and its world are gone before the second pair is made.
    zevo_test::FreshApp app;
    engine::World world;
    LeaderboardManager::Instance()->ShowKillsLeaderboard();  // no spawner: nothing to show it with
  }
  zevo_test::FreshApp app;
  zevo_test::SpawnerScene s;
  LeaderboardManager::Instance()->ShowAllLeaderboards();
  engine::Node* toast = s.NewestToast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(zevo_test::SpawnerScene::Line(toast, "Header")->text(), texts.translate("UILeaderboard_NotAvailable"));
  EXPECT_EQ(zevo_test::SpawnerScene::Line(toast, "Description")->text(), texts.translate("UILeaderboard_MockMessage"));
  // Rules out that the description matched only because both sides were blank.
  EXPECT_FALSE(texts.translate("UILeaderboard_MockMessage").empty());
  EXPECT_FALSE(toast->find("Icon")->active_self());
}

}  // namespace
