#pragma once
// The settings every animal of one scene shares, and the scene-wide lists of animals. It lives on the
// main camera; animals find it there when they are enabled (there is no static instance).

#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/data/template.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/terrain/terrain.hpp"

class Manager : public engine::Component {
  ZEVO_COMPONENT(Manager, engine::Component)
  static void describe(engine::TypeBuilder<Manager>& t);

  enum class EnvironmentState : int { GameScene = 0, HomeScene = 1, PrepareScenes = 2 };

  // ---- scene settings ----
  bool IsPause = false;
  bool UseIK = false;
  bool RealtimeGame = false;
  int TimeAfterDead = 10000;
  float MaxSlope = 0.7f;
  bool UseRaycast = false;
  bool HaveWater = true;
  int waterLayer = 4;
  // A layer number in content; a layer mask (1 << number) from the creation step on.
  int treeLayer = 9;
  float WaterAlt = 55.0f;
  engine::AssetRef<engine::Template> blood;

  // ---- working state ----
  // Every enabled animal, each once, in the order it first joined. Destroyed animals leave it when
  // they go, so a handle in it only tests false while its animal is being torn down.
  std::vector<engine::Handle<engine::Node>> creaturesList;
  std::vector<engine::Handle<engine::Node>> deadList;
  // The scene's active terrain; the engine's terrain component carries its own data, so `tdata` is
  // the same component. Empty in a scene without terrain.
  engine::Handle<engine::Terrain> T;
  engine::Handle<engine::Terrain> tdata;
  engine::Vec3 tpos;

  float tres = 512.0f;
  float TreeAddSize = 0.0f;
  EnvironmentState environmentState = EnvironmentState::GameScene;

  void on_create() override;
  void on_start() override;

  // List upkeep. Adding an animal that is already listed keeps its first place; removing one that is
  // not listed does nothing.
  void AddCreature(engine::Node* creature);
  void RemoveCreature(engine::Node* creature);
  void AddDead(engine::Node* creature);
  void RemoveDead(engine::Node* creature);
  bool HasCreature(const engine::Node* creature) const;
  bool HasDead(const engine::Node* creature) const;

 private:
  void TakeTerrain();
};

ZEVO_ENUM(Manager::EnvironmentState, {"GameScene", 0}, {"HomeScene", 1}, {"PrepareScenes", 2})
