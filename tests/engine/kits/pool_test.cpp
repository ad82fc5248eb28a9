/*
 * Exercises an object pool through a fixture whose factory builds real nodes and counts how many
 * it has made. A sub-pool calls that factory for its preload and again when a spawn finds nothing
 * parked; a despawn parks the node under the pool, ready for the next spawn. The tests follow one
 * node round that loop, then add what bends it: delayed despawns, timed culling, limits, and
 * sub-pools declared as data. Pool time advances only when a test runs the world, so delays are in
 * simulated seconds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/kits/pool.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace {

using engine::Node;
using engine::Pool;
using engine::Quat;
using engine::SubPoolSettings;
using engine::Vec3;

// Sits on every pooled node and counts its lifecycle steps. The position is sampled inside
// on_enable because a check made after spawn returns could not tell whether the node was placed
// before or after it woke.
struct Lifecycle : engine::Component {
  ZEVO_COMPONENT(Lifecycle, engine::Component)
  int creates = 0, enables = 0, disables = 0;
  Vec3 position_at_enable;
  void on_create() override { ++creates; }
  void on_enable() override {
    ++enables;
    position_at_enable = transform().position();
  }
  void on_disable() override { ++disables; }
};

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With no pool_name_ set, the pool is found under its node's name, so this string is the one
    // the tests pass to Pool::find.
    Node* n = world.create_node("EffectPool");
    pool = n->add_component<Pool>();
  }
  // The closure keeps the bare name pointer and the fixture, so pass a string literal or something
  // else that outlives the sub-pool. A rise in made means a new instance was built, while an
  // unchanged value proves reuse.
  engine::NodeFactory factory(const char* name) {
    return [this, name](Vec3 p, Quat r, Node* parent) {
      ++made;
      Node* n = world.create_node(name, parent);
      n->transform().set_position_and_rotation(p, r);
      n->add_component<Lifecycle>();
      return n;
    };
  }
  engine::World world;
  Pool* pool = nullptr;
  int made = 0;
};

TEST_F(PoolTest, SpawnDespawnAndReuseRunTheEnablingStepEachTime) {
  EXPECT_EQ(Pool::find("EffectPool"), pool);
  EXPECT_EQ(Pool::find("Nope"), nullptr);
  SubPoolSettings s;
  s.name = "Coin";
  s.preload = 2;
  engine::SubPool* coins = pool->create_sub_pool(s, factory("Coin"));
  ASSERT_NE(coins, nullptr);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(coins->despawned_count(), 2);
  // Preloaded instances wait dormant: no creation or enabling step yet.
  EXPECT_EQ(pool->node().child(1)->get_component<Lifecycle>()->creates, 0);

  Node* parent = world.create_node("Pickups");
  Node* a = pool->spawn("Coin", {1, 2, 3}, Quat::euler(0, 90, 0), parent);
  ASSERT_NE(a, nullptr);
  auto* life = a->get_component<Lifecycle>();
  EXPECT_EQ(life->creates, 1);
  EXPECT_EQ(life->enables, 1);
  EXPECT_TRUE(engine::near(life->position_at_enable, {1, 2, 3}));  // placed before it woke
  EXPECT_EQ(a->parent_node(), parent);
  EXPECT_TRUE(a->active_in_hierarchy());
  EXPECT_TRUE(pool->is_spawned(a));

  EXPECT_TRUE(pool->despawn(a));
  EXPECT_FALSE(a->active_self());
  EXPECT_EQ(a->parent_node(), &pool->node());  // parked under the pool
  EXPECT_EQ(life->disables, 1);
  EXPECT_FALSE(pool->despawn(a));  // parked already

  // The same instance comes back (the last parked goes out first), enabled again; nothing new is made.
  Node* again = pool->spawn("Coin", {5, 0, 0}, Quat::identity());
  EXPECT_EQ(again, a);
  EXPECT_EQ(life->enables, 2);
  EXPECT_EQ(life->creates, 1);
  EXPECT_EQ(a->parent_node(), &pool->node());  // no parent given: under the pool
  EXPECT_TRUE(engine::near(a->transform().position(), {5, 0, 0}));
  // Of the two preloaded nodes one is out, so this call takes the last parked one; the next finds
  // none left and runs the factory, taking made from 2 to 3.
  pool->spawn("Coin", {}, Quat::identity());
  pool->spawn("Coin", {}, Quat::identity());
  EXPECT_EQ(made, 3);
  EXPECT_EQ(coins->spawned_count(), 3);
  EXPECT_EQ(coins->total_count(), 3);

  EXPECT_EQ(pool->spawn("Unknown", {}, Quat::identity()), nullptr);
  Node* stranger = world.create_node("Stranger");
  EXPECT_FALSE(pool->despawn(stranger));
}

TEST_F(PoolTest, DelayedDespawnAppliesToTheSpawnItWasAskedFor) {
  pool->create_sub_pool({.name = "Blood"}, factory("Blood"));
  Node* b = pool->spawn("Blood", {}, Quat::identity());
  pool->despawn(b, 1.0);
  world.run_for(0.9, 0.1);
  EXPECT_TRUE(pool->is_spawned(b));
  world.run_for(0.2, 0.1);
  EXPECT_FALSE(pool->is_spawned(b));

  // Asked to go after 1 s, parked by hand, spawned again: the old request must not cut the new spawn.
  b = pool->spawn("Blood", {}, Quat::identity());
  // Counting from here, the first request falls due at 1 s and the second at 3 s. The check at 1.5
  // s would fail if the stale request still applied to the reused node, and the one at 3.5 s shows
  // that the newer request does.
  pool->despawn(b, 1.0);
  pool->despawn(b);
  Node* b2 = pool->spawn("Blood", {}, Quat::identity());
  ASSERT_EQ(b2, b);
  pool->despawn(b2, 3.0);
  world.run_for(1.5, 0.1);
  EXPECT_TRUE(pool->is_spawned(b2));
  world.run_for(2.0, 0.1);
  EXPECT_FALSE(pool->is_spawned(b2));
}

TEST_F(PoolTest, CullsParkedInstancesAboveTheCountTwoPerPass) {
  SubPoolSettings s;
  s.name = "Raptor";
  s.cull = true;
  // The threshold is compared with all existing instances, spawned ones included, which is why the
  // two left out in the scene are enough to let every parked one go.
  s.cull_above = 2;
  s.cull_delay = 30.0f;
  s.cull_per_pass = 2;
  engine::SubPool* sub = pool->create_sub_pool(s, factory("Raptor"));
  std::vector<Node*> spawned;
  for (int i = 0; i < 7; ++i) spawned.push_back(pool->spawn("Raptor", {}, Quat::identity()));
  pool->despawn(spawned[0]);  // 7 exist, one parked
  pool->despawn(spawned[1]);
  pool->despawn(spawned[2]);
  pool->despawn(spawned[3]);
  pool->despawn(spawned[4]);  // 2 stay out in the scene
  EXPECT_EQ(sub->total_count(), 7);

  struct Expect {
    double at;
    int total;
  };
  // Each pair sits about a second either side of a pass at 30, 60 or 90 s. The total goes 7 to 5
  // to 3, then only to 2, because the third pass has just one instance above the threshold
  // although it may remove two. The entry at 200 s shows that culling stops there.
  const Expect timeline[] = {{29.0, 7}, {31.0, 5}, {59.0, 5}, {61.0, 3}, {91.0, 2}, {200.0, 2}};
  double t = 0.0;
  for (const Expect& e : timeline) {
    world.run_for(e.at - t, 0.5);
    t = e.at;
    EXPECT_EQ(sub->total_count(), e.total) << "at " << e.at;
  }
  // Only parked instances go: the two out in the scene are untouched.
  EXPECT_EQ(sub->spawned_count(), 2);
  EXPECT_EQ(sub->despawned_count(), 0);
  EXPECT_TRUE(pool->is_spawned(spawned[5]));
  EXPECT_TRUE(pool->is_spawned(spawned[6]));
}

TEST_F(PoolTest, LimitRefusesOrRecyclesTheOldest) {
  pool->create_sub_pool({.name = "Toast", .limit = 2}, factory("Toast"));
  pool->create_sub_pool({.name = "Number", .limit = 2, .limit_fifo = true}, factory("Number"));
  Node* t1 = pool->spawn("Toast", {}, Quat::identity());
  pool->spawn("Toast", {}, Quat::identity());
  EXPECT_EQ(pool->spawn("Toast", {}, Quat::identity()), nullptr);
  // Parking t1 leaves two instances in existence but one out, so the limit lets the next spawn
  // through and it reuses t1.
  pool->despawn(t1);
  EXPECT_EQ(pool->spawn("Toast", {}, Quat::identity()), t1);

  Node* n1 = pool->spawn("Number", {}, Quat::identity());
  Node* n2 = pool->spawn("Number", {}, Quat::identity());
  Node* n3 = pool->spawn("Number", {}, Quat::identity());
  EXPECT_EQ(n3, n1);  // the oldest went back and out again
  EXPECT_TRUE(pool->is_spawned(n2));
  EXPECT_EQ(n1->get_component<Lifecycle>()->enables, 2);
}

TEST_F(PoolTest, ContentSubPoolsUseTheTemplateFactory) {
  std::vector<std::string> asked;
  // The hook turns a template path into a factory when a sub-pool has only data to go by. It must
  // be set before wake, since that is when the sub-pools are built.
  Pool::set_template_factory([&](std::string_view path) -> engine::NodeFactory {
    asked.emplace_back(path);
    return factory("FromTemplate");
  });
  // As a scene builds it: fields first, then the creation step.
  Node* dormant = world.create_dormant_node("SpawnPool");
  auto* content = dormant->add_component<Pool>();
  content->pool_name_ = "Spawns";
  content->sub_pools.push_back({.template_path = "Dinos/Raptor", .preload = 1});
  world.wake(dormant);
  // The hook is static and holds a reference to the local vector, so it is cleared before the test
  // returns. The sub-pool already has its own factory and still spawns below.
  Pool::set_template_factory({});
  EXPECT_EQ(Pool::find("Spawns"), content);
  ASSERT_EQ(asked, std::vector<std::string>{"Dinos/Raptor"});
  engine::SubPool* sub = content->sub_pool("Raptor");  // named after the template
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->despawned_count(), 1);
  EXPECT_NE(content->spawn("Raptor", {}, Quat::identity()), nullptr);
}

}  // namespace
