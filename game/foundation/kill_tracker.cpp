/*
 * Counts kills and reports them to the store, events, analytics and leaderboard. Each load of one
 * of two named scenes starts a routine that connects to the player's Combat a frame later; its
 * signal runs through OnEnemyKilled into RegisterKill. The static instance handle marks the one
 * live tracker, and on_create, on_enable and on_destroy all check against it.
 */
#include "game/foundation/kill_tracker.hpp"

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/data/scenes.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/rpg/combat.hpp"
#include "game/rpg/player.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/services/leaderboard_manager.hpp"

void KillTracker::describe(engine::TypeBuilder<KillTracker>&) {}

KillTracker* KillTracker::Instance() {
  if (KillTracker* t = instance.get()) return t;
  engine::World* w = engine::World::current();
  if (!w) return nullptr;
  w->create_node("KillTracker")->add_component<KillTracker>();
  // on_create fills the handle while the component is being added, so it is read again here.
  return instance.get();
}

int KillTracker::TotalKills() const { return engine::app().store().get_int(kTotalKey, 0); }

void KillTracker::SetTotalKills(int value) {
  engine::app().store().set_int(kTotalKey, value);
  engine::app().flush_store();
}

int KillTracker::BestSessionKills() const { return engine::app().store().get_int(kBestKey, 0); }

void KillTracker::SetBestSessionKills(int value) {
  engine::app().store().set_int(kBestKey, value);
  engine::app().flush_store();
}

void KillTracker::on_create() {
  if (instance && instance.get() != this) {
    // A second tracker removes its own node and leaves the handle with the first one.
    world().destroy(&node());
    return;
  }
  instance = this;
  world().keep_across_loads(&node());
}

void KillTracker::on_enable() {
  // Keeps a duplicate that is about to be destroyed from listening to scene loads.
  if (instance.get() != this) return;
  sceneLoaded_ = engine::scenes(world()).scene_loaded.connect([this](const engine::SceneInfo& s) { OnSceneLoaded(s); });
}

void KillTracker::on_disable() { sceneLoaded_.disconnect(); }

void KillTracker::on_destroy() {
  sceneLoaded_.disconnect();
  playerKills_.disconnect();
  // A duplicate's destruction must not clear the handle of the tracker that stays.
  if (instance.get() == this) instance.reset();
}

void KillTracker::OnSceneLoaded(const engine::SceneInfo& scene) {
  if (scene.name != "GameScene" && scene.name != "HomeScene") return;
  start_routine(AttachNextFrame());
}

engine::Routine KillTracker::AttachNextFrame() {
  // The scene's player takes its creation step in the load; its combat component is there a frame on.
  co_await engine::next_frame();
  AttachToPlayer();
}

void KillTracker::AttachToPlayer() {
  engine::Node* player = Player::player.get();
  if (!player) return;
  Combat* combat = player->get_component<Combat>();
  if (!combat) return;
  // One connection at a time, so a second load does not count every kill twice.
  playerKills_.disconnect();
  playerKills_ = combat->onKilledEnemy.connect([this](engine::Node* enemy) { OnEnemyKilled(enemy); });
  engine::log_info("[KillTracker] Kill listener attached to player");
}

void KillTracker::OnEnemyKilled(engine::Node* enemy) {
  if (!enemy) return;
  RegisterKill();
  engine::log_info("[KillTracker] Enemy killed: {}, Session kills: {}", enemy->name(), SessionKills);
}

void KillTracker::RegisterKill() {
  ++SessionKills;
  // The total is stored before the event, so listeners already read the new one. The best is
  // written later: at an old best of 12, the listeners of kill 13 still read 12.
  SetTotalKills(TotalKills() + 1);
  OnKillCountChanged.raise(SessionKills);
  // Strictly less, so equalling the best raises no event.
  if (BestSessionKills() < SessionKills) {
    SetBestSessionKills(SessionKills);
    OnNewBestScore.raise(SessionKills);
    engine::log_info("[KillTracker] New best score: {}", SessionKills);
  }
  // Reports at 10, 20, 30 and so on.
  if (SessionKills % 10 == 0) {
    if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
      analytics->TrackEventDesign(fmt::format("Kill:Milestone:{}", SessionKills), -1);
    }
  }
}

void KillTracker::ResetSession() {
  SessionKills = 0;
  OnKillCountChanged.raise(0);
  engine::log_info("[KillTracker] Session reset");
}

void KillTracker::EndSession() {
  engine::log_info("[KillTracker] Session ended. Kills: {}, Best: {}", SessionKills, BestSessionKills());
  // A run without kills is not sent to the leaderboard, but analytics still gets its 0.
  if (SessionKills > 0) {
    if (LeaderboardManager* boards = LeaderboardManager::Instance()) boards->SubmitKillScore(SessionKills);
  }
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
    analytics->TrackEventDesign(fmt::format("Kill:SessionEnd:{}", SessionKills), -1);
  }
}

void KillTracker::ResetAllStats() {
  engine::KeyValueStore& store = engine::app().store();
  // Written directly instead of through the setters, so both keys share one flush.
  store.set_int(kTotalKey, 0);
  store.set_int(kBestKey, 0);
  SessionKills = 0;
  engine::app().flush_store();
  engine::log_info("[KillTracker] All stats reset");
}
