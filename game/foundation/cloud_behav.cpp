/*
 * Spawns randomly chosen clouds as children of this node and counts them in cloud_count_cur.
 * SpawnCloud raises the count and each cloud_self lowers it on leaving the box, so the two must
 * stay paired. The spawn flag and the ReArm routine together form the timer between later clouds.
 */
#include "game/foundation/cloud_behav.hpp"

#include "engine/core/random.hpp"
#include "engine/scene/world.hpp"

void cloud_behav::describe(engine::TypeBuilder<cloud_behav>& t) {
  t.field("cloud_1", &cloud_behav::cloud_1);
  t.field("cloud_2", &cloud_behav::cloud_2);
  t.field("cloud_3", &cloud_behav::cloud_3);
  t.field("clusterx", &cloud_behav::clusterx);
  t.field("clustery", &cloud_behav::clustery);
  t.field("clusterz", &cloud_behav::clusterz);
  t.field("cloud_count_max", &cloud_behav::cloud_count_max);
  t.field("spawn_interval", &cloud_behav::spawn_interval);
  t.field("spawn", &cloud_behav::spawn);
}

engine::Random& cloud_behav::CloudRandom(engine::World& world) { return world.random_stream("clouds"); }

void cloud_behav::on_start() {
  // One ask more than the limit: the limit, not the count of asks, decides how many there are.
  for (int i = 0; i < cloud_count_max + 1; ++i) SpawnCloud(true);
}

void cloud_behav::on_frame() {
  if (!spawn) return;
  // The timer restarts even when the layer is full, so a freed place is filled at the next tick,
  // not at once.
  start_routine(ReArm(static_cast<double>(spawn_interval)));
  spawn = false;
  SpawnCloud(false);
}

engine::Routine cloud_behav::ReArm(double seconds) {
  co_await engine::wait_seconds(seconds);
  spawn = true;
}

void cloud_behav::SpawnCloud(bool isStart) {
  if (cloud_count_cur >= cloud_count_max) return;
  engine::Random& random = CloudRandom(world());
  const engine::AssetRef<engine::Template>* templates[] = {&cloud_1, &cloud_2, &cloud_3};
  const engine::Template* chosen = templates[random.range(0, 3)]->get();
  // Returning before the count is raised means an unassigned template uses up no place.
  if (!chosen) return;
  engine::Node* cloud = engine::instantiate(world(), *chosen, nullptr, false);
  if (!cloud) return;
  cloud->transform().set_parent(&transform(), true);
  const float x = isStart ? random.range(1.0f, clusterx) : 10.0f;
  const float y = random.range(1.0f, clustery);
  const float z = random.range(1.0f, clusterz);
  // Local coordinates, because the box is measured from this node; cloud_self checks its limits in
  // the same space.
  cloud->transform().set_local_position({x, y, z});
  new_cloud = cloud;
  ++cloud_count_cur;
}
