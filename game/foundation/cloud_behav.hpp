#pragma once
// A drifting layer of clouds inside a box: fills the box at its start step, then keeps at most
// cloud_count_max clouds, adding one at the box's entry side every spawn_interval seconds.

#include "engine/core/handle.hpp"
#include "engine/data/template.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/routine.hpp"

namespace engine {
class Random;
}

class cloud_behav : public engine::Component {
  ZEVO_COMPONENT(cloud_behav, engine::Component)
  static void describe(engine::TypeBuilder<cloud_behav>& t);

  engine::AssetRef<engine::Template> cloud_1;
  engine::AssetRef<engine::Template> cloud_2;
  engine::AssetRef<engine::Template> cloud_3;
  float clusterx = 0.0f;
  float clustery = 0.0f;
  float clusterz = 0.0f;
  int cloud_count_max = 10;
  int cloud_count_cur = 0;
  int spawn_interval = 3;  // seconds
  bool spawn = true;
  engine::Handle<engine::Node> new_cloud;

  // Clouds are decoration: they draw from their own stream and leave the game generator alone.
  static engine::Random& CloudRandom(engine::World& world);

  void on_start() override;
  void on_frame() override;

  // Adds one cloud unless the box holds the most already; at the start anywhere along x, later at
  // the entry side (x = 10).
  void SpawnCloud(bool isStart);

 private:
  engine::Routine ReArm(double seconds);
};
