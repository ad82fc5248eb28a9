#pragma once
// Object pools. A Pool component, addressed by its name ("EffectPool"), holds sub-pools, one per
// template, each named by what spawns ask for ("Coin"). Spawning takes a parked instance (or makes a
// new one through the sub-pool's factory), places it and activates it, so its enabling step runs on
// every spawn; despawning deactivates it and parks it under the pool's node.
//
// Instances come from a factory: a function given per sub-pool, or made from a template path by the
// template factory the data layer registers (set_template_factory), so this kit needs no data layer.
// Preloaded instances are made parked and inactive: their creation and enabling steps run at their
// first spawn.
//
// Limits and culling, per sub-pool: with Limit > 0 no more than Limit instances exist; a spawn at
// the limit with nothing parked fails (null), or with LimitFifo despawns and reuses the oldest
// spawned instance. With Cull, whenever more than CullAbove instances exist (spawned and parked),
// parked ones are destroyed, at most CullPerPass every CullDelay seconds of game time, oldest first,
// until CullAbove remain or none is parked.
//
// A delayed despawn applies to the spawn it was asked for: if the instance came back and was spawned
// again meanwhile, the old request does nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/core/name.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace engine {

// Makes one instance at a world position and rotation under a parent (null: at the root).
using NodeFactory = std::function<Node*(Vec3 position, Quat rotation, Node* parent)>;

struct SubPoolSettings {
  ZEVO_RECORD(SubPoolSettings)
  static void describe(TypeBuilder<SubPoolSettings>& t);
  std::string name;      // what spawns ask for; the template path's last part when empty
  std::string template_path;  // template asset path, for the registered template factory
  int preload = 0;
  int limit = 0;  // 0: no limit
  bool limit_fifo = false;
  bool cull = false;
  int cull_above = 50;
  float cull_delay = 60.0f;
  int cull_per_pass = 5;
};

class Pool;

class SubPool {
 public:
  const std::string& name() const { return settings_.name; }
  Name id() const { return id_; }
  const SubPoolSettings& settings() const { return settings_; }
  Pool& pool() const { return pool_; }
  // Live instances out in the scene, parked in the pool, and both.
  int spawned_count() const;
  int despawned_count() const;
  int total_count() const { return spawned_count() + despawned_count(); }
  // Makes parked instances until `count` exist in total (spawned and parked).
  void preload(int count);

 private:
  friend class Pool;
  SubPool(Pool& pool, SubPoolSettings settings, NodeFactory factory);
  void prune() const;

  Pool& pool_;
  SubPoolSettings settings_;
  Name id_;
  NodeFactory factory_;
  mutable std::vector<Handle<Node>> spawned_;    // oldest spawn first
  mutable std::vector<Handle<Node>> despawned_;  // oldest parking first
  double next_cull_ = -1.0;                      // game time of the next culling pass; -1: none due
};

class Pool : public Component {
  ZEVO_COMPONENT(Pool, Component)
  static void describe(TypeBuilder<Pool>& t);

  Pool();
  ~Pool() override;

  // The pool with that name in the running world, or null.
  static Pool* find(std::string_view name);
  static Pool* find(World& world, Name name);
  // Turns a template path into a factory (the data layer installs one). Without it, sub-pools from
  // content have no factory and their spawns fail with a warning.
  static void set_template_factory(std::function<NodeFactory(std::string_view path)> make);

  const std::string& pool_name() const { return pool_name_; }

  // A new sub-pool (or the existing one of that name, unchanged). Without a factory the template
  // factory is asked for one from settings.Template.
  SubPool* create_sub_pool(SubPoolSettings settings, NodeFactory factory = {});
  SubPool* sub_pool(Name name) const;
  SubPool* sub_pool(std::string_view name) const { return sub_pool(Name(name)); }
  std::size_t sub_pool_count() const { return sub_pools_.size(); }

  // Spawns at a world pose under parent (null: under the pool's node). Null when the sub-pool does
  // not exist, its factory fails or its limit is reached.
  Node* spawn(SubPool& sub, Vec3 position, Quat rotation, Node* parent = nullptr);
  Node* spawn(Name name, Vec3 position, Quat rotation, Node* parent = nullptr);
  Node* spawn(std::string_view name, Vec3 position, Quat rotation, Node* parent = nullptr) {
    return spawn(Name(name), position, rotation, parent);
  }
  // Parks a spawned instance now. False (with a warning) for a node this pool did not spawn or that
  // is parked already.
  bool despawn(Node* instance);
  // Parks it after `seconds` of game time (now when seconds <= 0).
  bool despawn(Node* instance, double seconds);
  bool is_spawned(const Node* instance) const;
  SubPool* sub_pool_of(const Node* instance) const;

  std::string pool_name_;
  std::vector<SubPoolSettings> sub_pools;

  void on_create() override;
  void on_frame() override;
  void on_destroy() override;

 private:
  friend class SubPool;
  struct Instance {
    SubPool* sub = nullptr;
    std::uint32_t generation = 0;  // bumped by every spawn
    bool spawned = false;
  };
  struct PendingDespawn {
    Handle<Node> node;
    std::uint32_t generation;
    double due;
  };
  static std::uint64_t key(const Node* n);
  Node* make_instance(SubPool& sub, Vec3 position, Quat rotation, Node* parent);
  void park(Node* n, Instance& info);
  void schedule_cull(SubPool& sub);
  void cull(SubPool& sub, double now);
  Node* parking();  // an inactive child that holds preloaded instances while they are made

  std::vector<std::unique_ptr<SubPool>> sub_pools_;
  std::unordered_map<std::uint64_t, Instance> instances_;
  std::vector<PendingDespawn> pending_;
  std::vector<PendingDespawn> due_;  // scratch for on_frame
  Handle<Node> parking_;
  Name registered_;
};

// Name -> pool, per world.
class PoolRegistry : public WorldSystem {
 public:
  Pool* find(Name name) const;
  void add(Name name, Pool* pool);
  void remove(Name name, Pool* pool);

 private:
  std::unordered_map<Name, Handle<Pool>> pools_;
};

}  // namespace engine
