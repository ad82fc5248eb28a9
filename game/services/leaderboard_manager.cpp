/*
 * Answers sign-in, achievement and leaderboard calls with log lines and local state. Both managers
 * share one life cycle: Instance() finds or makes the object, on_create registers it through
 * Register, and on_destroy clears the handle. Kill and survival scores run through SubmitScore,
 * which passes them to SavePendingScore for the key-value store and then raises OnScoreSubmitted.
 * The leaderboard show calls all end in the same prompt, spawned through SpawnManager.
 */
#include "game/services/leaderboard_manager.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/kits/localization.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/kill_tracker.hpp"

namespace {

// The one manager of type T: the registered one, else one made on its own persistent object.
template <class T>
T* FindOrMake(engine::Handle<T>& instance, const char* objectName) {
  if (T* t = instance.get()) return t;
  engine::World* w = engine::World::current();
  if (!w) return nullptr;
  // Relies on add_component running on_create, where Register sets the handle; that is why the
  // next line reads the handle instead of the new component.
  w->create_node(objectName)->template add_component<T>();
  return instance.get();
}

// Registers `self` as the one manager, or removes its object when another one is registered.
template <class T>
bool Register(T& self, engine::Handle<T>& instance) {
  // An empty handle or one that already names self passes, so only a second object is removed,
  // before it can replace the registered one.
  if (instance && instance.get() != &self) {
    self.world().destroy(&self.node());
    return false;
  }
  instance = &self;
  self.world().keep_across_loads(&self.node());
  return true;
}

}  // namespace

// ---- GPGSManager ----

void GPGSManager::describe(engine::TypeBuilder<GPGSManager>&) {}

GPGSManager* GPGSManager::Instance() { return FindOrMake(instance, "GPGSManager"); }

void GPGSManager::on_create() { Register(*this, instance); }

void GPGSManager::on_start() {
  if (instance.get() == this) Initialize();
}

void GPGSManager::on_destroy() {
  // Only the registered manager clears the handle. A duplicate doing so would make the next
  // Instance() call build another manager while the first still lives.
  if (instance.get() == this) instance.reset();
}

void GPGSManager::Initialize() {
  if (isInitialized || isInitializing) return;
  isInitializing = true;
  engine::log_warning("[GPGSManager] No game-services platform is linked in this build; sign-in answers locally");
  isInitialized = true;
  isInitializing = false;
  // The name and id come from here, not from Authenticate, so they are filled in before any
  // sign-in and remain after SignOut.
  playerDisplayName = "Test Player";
  playerId = "test_player_id";
}

void GPGSManager::Authenticate() {
  engine::log_info("[GPGSManager] Sign-in simulated");
  isAuthenticated = true;
}

void GPGSManager::SignIn() { Authenticate(); }

void GPGSManager::SignOut() { isAuthenticated = false; }

void GPGSManager::ShowAchievements() { engine::log_info("[GPGSManager] Achievements cannot be shown in this build"); }

void GPGSManager::UnlockAchievement(std::string_view achievementId) {
  engine::log_info("[GPGSManager] Simulated unlock of achievement {}", achievementId);
}

void GPGSManager::IncrementAchievement(std::string_view achievementId, int steps) {
  engine::log_info("[GPGSManager] Simulated increment of achievement {} by {} steps", achievementId, steps);
}

// ---- LeaderboardManager ----

void LeaderboardManager::describe(engine::TypeBuilder<LeaderboardManager>&) {}

LeaderboardManager* LeaderboardManager::Instance() { return FindOrMake(instance, "LeaderboardManager"); }

void LeaderboardManager::on_create() { Register(*this, instance); }

void LeaderboardManager::on_destroy() {
  if (instance.get() == this) instance.reset();
}

void LeaderboardManager::SubmitKillScore(int killCount) {
  // Zero and negative counts are filtered here, not in SubmitScore: a direct call there with 0
  // still sets lastSubmittedScore and raises the event.
  if (killCount > 0) SubmitScore(LEADERBOARD_KILLS, killCount, "Kills");
}

void LeaderboardManager::SubmitSurvivalTime(int seconds) {
  if (seconds > 0) SubmitScore(LEADERBOARD_SURVIVAL_TIME, seconds, "SurvivalTime");
}

void LeaderboardManager::SubmitScore(std::string_view leaderboardId, int score, std::string_view scoreName) {
  if (isSubmitting) return;
  lastSubmittedScore = score;
  isSubmitting = true;
  engine::log_info("[LeaderboardManager] Simulated submission of {} = {}", scoreName, score);
  // Cleared before the event is raised, so a listener may submit another score from its handler
  // without being turned away by the check at the top.
  isSubmitting = false;
  // Saved before the event, so a listener that reads PendingScore already sees a new best.
  SavePendingScore(leaderboardId, score);
  OnScoreSubmitted.raise(true);
}

int LeaderboardManager::PendingScore(std::string_view leaderboardId) {
  return engine::app().store().get_int(std::string(kPendingScorePrefix) + std::string(leaderboardId), 0);
}

void LeaderboardManager::SavePendingScore(std::string_view leaderboardId, int score) {
  const std::string key = std::string(kPendingScorePrefix) + std::string(leaderboardId);
  engine::KeyValueStore& store = engine::app().store();
  // With 40 stored, a score of 35 or 40 stops here without a write, and 41 replaces it. A missing
  // key reads as 0, so a first score of 0 or less is not stored.
  if (store.get_int(key, 0) >= score) return;
  store.set_int(key, score);
  engine::app().flush_store();
  engine::log_info("[LeaderboardManager] Saved pending score: {} = {}", leaderboardId, score);
}

void LeaderboardManager::ShowKillsLeaderboard() { ShowLeaderboard(LEADERBOARD_KILLS); }

void LeaderboardManager::ShowSurvivalLeaderboard() { ShowLeaderboard(LEADERBOARD_SURVIVAL_TIME); }

void LeaderboardManager::ShowLeaderboard(std::string_view leaderboardId) {
  engine::log_info("[LeaderboardManager] Leaderboard {} cannot be shown in this build", leaderboardId);
  ShowMockLeaderboard();
}

void LeaderboardManager::ShowAllLeaderboards() {
  engine::log_info("[LeaderboardManager] Leaderboards cannot be shown in this build");
  ShowMockLeaderboard();
}

void LeaderboardManager::ShowMockLeaderboard() {
  SpawnManager* spawner = SpawnManager::Instance.get();
  if (!spawner) return;
  const engine::Localization& texts = engine::Localization::instance();
  spawner->SpawnUI("Leaderboard", texts.translate_or("UILeaderboard_NotAvailable", "Leaderboard"),
                   texts.translate_or("UILeaderboard_MockMessage",
                                      "Leaderboards become available once your game-services account is connected."),
                   {});
}

int LeaderboardManager::GetBestKillScore() {
  KillTracker* tracker = KillTracker::Instance();
  // Without a tracker the stored value is read, or 0 when none was saved. The board's own
  // PendingScore is not consulted.
  return tracker ? tracker->BestSessionKills() : engine::app().store().get_int(KillTracker::kBestKey, 0);
}
