#pragma once
// Sign-in and leaderboards that answer on the device: no game-services platform is linked. The
// player's sign-in always succeeds locally, each board keeps its best score in the store, and asking
// to see a leaderboard shows a prompt that leaderboards are not available yet.

#include <string>
#include <string_view>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"

class GPGSManager : public engine::Component {
  ZEVO_COMPONENT(GPGSManager, engine::Component)
  static void describe(engine::TypeBuilder<GPGSManager>& t);

  static inline engine::Handle<GPGSManager> instance;
  // The manager, made on a persistent object "GPGSManager" of the running world when there is none;
  // null only while no world runs.
  static GPGSManager* Instance();

  void on_create() override;
  void on_start() override;
  void on_destroy() override;

  void Initialize();
  void Authenticate();
  void SignIn();
  void SignOut();
  void ShowAchievements();
  void UnlockAchievement(std::string_view achievementId);
  void IncrementAchievement(std::string_view achievementId, int steps);

  bool IsAuthenticated() const { return isAuthenticated; }
  const std::string& PlayerDisplayName() const { return playerDisplayName; }
  const std::string& PlayerId() const { return playerId; }
  bool IsInitialized() const { return isInitialized; }

 private:
  std::string playerDisplayName = "Player";
  std::string playerId;
  bool isInitialized = false;
  bool isAuthenticated = false;
  bool isInitializing = false;
};

class LeaderboardManager : public engine::Component {
  ZEVO_COMPONENT(LeaderboardManager, engine::Component)
  static void describe(engine::TypeBuilder<LeaderboardManager>& t);

  static constexpr const char* LEADERBOARD_KILLS = "CgkI_your_kill_leaderboard_id";
  static constexpr const char* LEADERBOARD_SURVIVAL_TIME = "CgkI_your_survival_leaderboard_id";
  // The stored best score of a board is this prefix followed by the board id.
  static constexpr const char* kPendingScorePrefix = "PendingScore_";

  static inline engine::Handle<LeaderboardManager> instance;
  // As GPGSManager::Instance, on an object "LeaderboardManager".
  static LeaderboardManager* Instance();

  // Raised with true after each submission.
  static inline engine::Event<bool> OnScoreSubmitted;

  void on_create() override;
  void on_destroy() override;

  void SubmitKillScore(int killCount);
  void SubmitSurvivalTime(int seconds);
  void SubmitScore(std::string_view leaderboardId, int score, std::string_view scoreName);
  // Keeps the higher of the stored and the given score, and flushes the store when it rises.
  void SavePendingScore(std::string_view leaderboardId, int score);
  static int PendingScore(std::string_view leaderboardId);

  void ShowKillsLeaderboard();
  void ShowSurvivalLeaderboard();
  void ShowLeaderboard(std::string_view leaderboardId);
  void ShowAllLeaderboards();
  void ShowMockLeaderboard();
  // The kill tracker's best kill count of one play.
  int GetBestKillScore();

  void OnAuthenticationComplete(bool) {}
  void SubmitPendingScores() {}

  int LastSubmittedScore() const { return lastSubmittedScore; }
  bool IsSubmitting() const { return isSubmitting; }

 private:
  int lastSubmittedScore = 0;
  bool isSubmitting = false;
};
