/*
 * Gives its particle emitter a random look, then drifts until its local position leaves the box of
 * the parent cloud_behav. The random values come from the clouds' shared stream. Without a parent
 * layer the cloud keeps drifting and is not removed here.
 */
#include "game/foundation/cloud_self.hpp"

#include "engine/core/random.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

void cloud_self::describe(engine::TypeBuilder<cloud_self>& t) { t.field("speed", &cloud_self::speed); }

void cloud_self::on_start() {
  if (engine::Node* parent = node().parent_node()) cld_behav = parent->get_component<cloud_behav>();
  prt_sys = node().get_component<engine::ParticleEmitter>();
  if (engine::ParticleEmitter* p = prt_sys.get()) {
    engine::Random& random = cloud_behav::CloudRandom(world());
    p->initial_size = static_cast<float>(random.range(900, 2500));
    p->initial_rotation.y = 0.0f;
    p->initial_rotation.x = static_cast<float>(random.range(1, 270));
  }
}

void cloud_self::on_frame() {
  if (gone_) return;
  const float dt = static_cast<float>(world().time().delta);
  engine::Transform& t = transform();
  t.translate({speed, 0.0f, speed * dt});
  cloud_behav* layer = cld_behav.get();
  if (!layer) return;
  const engine::Vec3 p = t.local_position();
  if (p.x > 0.0f && p.x < layer->clusterx && p.z > 0.0f && p.z < layer->clusterz) return;
  // Guards the count: another frame step before the node is gone would otherwise free the same
  // place twice.
  gone_ = true;
  world().destroy(&node());
  --layer->cloud_count_cur;
}
