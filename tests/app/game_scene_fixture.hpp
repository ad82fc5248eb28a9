#pragma once
// The game scene as the game runs it: a fresh application (empty store), a world of the given seed,
// the session's services, the game's content set-up, and "GameScene" loaded and active.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/game_run.hpp"
#include "engine/app/session.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "tests/support/fresh_app.hpp"

namespace zevo_test {

struct GameScene {
  explicit GameScene(std::uint64_t seed = 1, const std::string& scene = "GameScene") {
    PlayerPrefsKey::ResetRunState();
    world = std::make_unique<engine::World>(engine::WorldSettings{.seed = seed});
    session = std::make_unique<engine::AppSession>(*world);
    prepare_game_content();
    loaded = load_game_scene(*world, scene, &error);
  }
  ~GameScene() {
    session.reset();
    world.reset();
    PlayerPrefsKey::ResetRunState();
  }
  GameScene(const GameScene&) = delete;
  GameScene& operator=(const GameScene&) = delete;

  Manager* manager() const {
    engine::Camera* cam = engine::Camera::main();
    return cam ? cam->node().get_component<Manager>() : nullptr;
  }
  void Seconds(double s) { world->run_for(s, 1.0 / 60.0); }
  // Runs until the volumes around the start have had time to bring every species' least number in:
  // spawns started together come half a second apart, so the wait grows with the population.
  void AwaitPopulation() { Seconds(PopulationWait()); }
  static double PopulationWait() {
    int wanted = 0;
    if (SpawnManager::Instance) {
      for (const DinosState& d : SpawnManager::Instance->Dinos) wanted += d.MinNumber;
    }
    return 0.5 * wanted + 5.0;
  }

  FreshApp app;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::AppSession> session;
  bool loaded = false;
  std::string error;
};

}  // namespace zevo_test
