#pragma once
// The player's kill counts: this app run's (in memory), all time ("TotalKillCount") and the best run
// ("BestSessionKillCount"), with events and analytics milestones. One tracker for the whole run, made
// on first use; it follows the player's combat component across loads of the game scene and home base.

#include <string>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/routine.hpp"

namespace engine {
class Node;
struct SceneInfo;
}  // namespace engine

class KillTracker : public engine::Component {
  ZEVO_COMPONENT(KillTracker, engine::Component)
  static void describe(engine::TypeBuilder<KillTracker>& t);

  static constexpr const char* kTotalKey = "TotalKillCount";
  static constexpr const char* kBestKey = "BestSessionKillCount";

  static inline engine::Handle<KillTracker> instance;
  // The new run count; the new best.
  static inline engine::Event<int> OnKillCountChanged;
  static inline engine::Event<int> OnNewBestScore;

  // The tracker, made on an object "KillTracker" of the running world when there is none; null only
  // while no world runs.
  static KillTracker* Instance();

  int SessionKills = 0;

  // Stored; a write flushes the store at once.
  int TotalKills() const;
  void SetTotalKills(int value);
  int BestSessionKills() const;
  void SetBestSessionKills(int value);

  void on_create() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

  void OnEnemyKilled(engine::Node* enemy);
  void RegisterKill();
  void ResetSession();
  void EndSession();
  int GetLeaderboardScore() const { return BestSessionKills(); }
  void ResetAllStats();

 private:
  void OnSceneLoaded(const engine::SceneInfo& scene);
  engine::Routine AttachNextFrame();
  void AttachToPlayer();

  engine::Connection sceneLoaded_;
  engine::Connection playerKills_;
};
