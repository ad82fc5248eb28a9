// Mass properties from colliders, transform writes, depenetration limits and determinism.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/physics/physics_fixtures.hpp"

namespace {

using namespace physics_test;

constexpr float kDt = 0.02f;

TEST(BodyPlacement, CentreOfMassComesFromTheSolidColliders) {
  World world;
  Node* root = world.create_node("root");
  root->transform().set_position({10, 0, 0});
  Node* offset = box_node(world, "offset", {12, 0, 0}, {1, 1, 1}, root);
  Body* body = free_body(root, 4.0f);
  // Only an offset collider: the centre of mass sits on it.
  EXPECT_TRUE(near(body->centre_of_mass(), {2, 0, 0}, 1e-5f));
  // A second box of twice the volume at the origin pulls it to a third of the way.
  Node* big = box_node(world, "big", {10, 0, 0}, {2, 1, 1}, root);
  EXPECT_TRUE(near(body->centre_of_mass(), {2.0f / 3.0f, 0, 0}, 1e-5f));
  // Triggers do not count.
  big->get_component<Collider>()->set_trigger(true);
  EXPECT_TRUE(near(body->centre_of_mass(), {2, 0, 0}, 1e-5f));
  // The local value turns with the body; the world value follows.
  root->transform().set_rotation(Quat::angle_axis(90.0f, Vec3::up()));
  EXPECT_TRUE(near(body->centre_of_mass(), {2, 0, 0}, 1e-5f));
  EXPECT_TRUE(near(body->world_centre_of_mass(), root->transform().transform_point({2, 0, 0}), 1e-4f));
  // Spinning turns the body about its centre of mass (here the offset box), not about its node.
  step(world);
  body->set_angular_velocity({0, 3.0f, 0});
  const Vec3 com = body->world_centre_of_mass();
  const Vec3 node_before = root->transform().position();
  step(world, 10);
  EXPECT_TRUE(near(body->world_centre_of_mass(), com, 1e-3f));
  EXPECT_TRUE(near(offset->transform().position(), com, 1e-3f));
  EXPECT_GT(distance(root->transform().position(), node_before), 0.5f);
  // Density: mass from the solid volume (the 1 m^3 box left).
  body->set_density(250.0f);
  EXPECT_NEAR(body->mass(), 250.0f, 1e-3f);
}

TEST(BodyPlacement, TransformWriteMovesTheBodyInTheNextStep) {
  World world;
  PhysicsWorld& physics = PhysicsWorld::of(world);
  Node* n = box_node(world, "b", {0, 0, 0}, {1, 1, 1});
  Body* body = free_body(n);
  body->set_velocity({0, 0, 1.0f});
  step(world);
  n->transform().set_position({5, 0, 0});
  EXPECT_FALSE(physics.raycast({5, 10, 0}, Vec3::down(), 20.0f));  // queries see bodies as last stepped
  step(world);
  // Moved there, kept its velocity, advanced one step from the new place.
  EXPECT_TRUE(near(n->transform().position(), {5, 0, kDt}, 1e-5f));
  EXPECT_TRUE(near(body->velocity(), {0, 0, 1.0f}, 1e-6f));
  EXPECT_TRUE(physics.raycast({5, 10, 0}, Vec3::down(), 20.0f));
  EXPECT_FALSE(physics.raycast({0, 10, kDt}, Vec3::down(), 20.0f));
}

TEST(BodyPlacement, ScalingABodyRebuildsItsShapesAtTheNextStep) {
  World world;
  PhysicsWorld& physics = PhysicsWorld::of(world);
  Node* root = box_node(world, "root", {0, 0, 0}, {1, 1, 1});
  Node* jaw = sphere_node(world, "jaw", {0, 0, 0}, 0.25f, root);
  jaw->transform().set_local_position({0, 0, 1});
  free_body(root);
  RayHit hit;
  ASSERT_TRUE(physics.raycast({0, 0, 10}, {0, 0, -1}, hit));
  EXPECT_NEAR(hit.point.z, 1.25f, 1e-4f);
  root->transform().set_local_scale({2, 2, 2});  // the animal grows
  step(world);
  ASSERT_TRUE(physics.raycast({0, 0, 10}, {0, 0, -1}, hit));
  EXPECT_EQ(hit.collider->name(), "jaw");
  EXPECT_NEAR(hit.point.z, 2.5f, 1e-4f);
  ASSERT_TRUE(physics.raycast({0, 10, 0}, Vec3::down(), hit));
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);
}

TEST(BodyPlacement, SleepingBodyHitByAnotherMovesAndIsWrittenBack) {
  World world;
  PhysicsWorld& physics = PhysicsWorld::of(world);
  Node* sleeper = box_node(world, "sleeper", {0, 0, 0}, {1, 1, 1});
  Body* still = free_body(sleeper);
  still->sleep();
  Body* ball = free_body(sphere_node(world, "ball", {-3, 0, 0}, 0.5f));
  ball->set_velocity({40, 0, 0});
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    step(world);
    // After every step the node shows where the body is (its far face, as a ray from that side finds it).
    RayHit hit;
    ASSERT_TRUE(physics.raycast({10, 0, 0}, {-1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->name(), "sleeper");
    EXPECT_NEAR(hit.point.x, sleeper->transform().position().x + 0.5f, 1e-4f);
  }
  EXPECT_FALSE(still->is_sleeping());
  EXPECT_GT(sleeper->transform().position().x, 1.0f);
}

TEST(BodyPlacement, DepenetrationSpeedIsCappedPerBody) {
  // A box sunk 0.4 into a static floor is pushed out no faster than its limit.
  struct Case {
    float limit;
    float min_rise;  // over 5 steps
    float max_rise;
  };
  const Case cases[] = {{0.0f, 0.0f, 0.0f}, {0.25f, 0.001f, 0.25f * 5 * kDt}, {5.0f, 0.05f, 5.0f * 5 * kDt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    World world;
    box_node(world, "floor", {0, -1, 0}, {10, 2, 10});
    Node* n = box_node(world, "sunk", {0, 0.1f, 0}, {1, 1, 1});
    Body* body = free_body(n);
    body->set_max_depenetration_velocity(c.limit);
    step(world, 5);
    const float rise = n->transform().position().y - 0.1f;
    EXPECT_GE(rise, c.min_rise);
    EXPECT_LE(rise, c.max_rise + 1e-5f);
    EXPECT_NEAR(body->velocity().y, 0.0f, 1e-4f);  // the correction adds no momentum
  }
}

TEST(BodyPlacement, ContentFieldsSetBeforeWakingAreHonoured) {
  register_physics_types();
  for (const char* type : {"Body", "BoxCollider", "SphereCollider", "CapsuleCollider"}) {
    EXPECT_NE(TypeRegistry::instance().find(type), nullptr) << type;
  }
  World world;
  Node* n = world.create_dormant_node("animal");
  Body* body = n->add_component<Body>();
  auto* box = n->add_component<BoxCollider>();
  auto set = [](Component& c, const char* field, auto value) {
    const FieldSlot slot = c.type().locate(c.type().from_object(&c), field);
    ASSERT_TRUE(slot) << field;
    *static_cast<decltype(value)*>(slot.address) = value;
  };
  set(*body, "mass", 3.0f);
  set(*body, "use_gravity", false);
  set(*body, "linear_damping", 4.0f);
  set(*body, "constraints", 122);
  set(*body, "max_depenetration_velocity", 0.25f);
  set(*box, "size", Vec3{2, 4, 2});
  set(*box, "is_trigger", false);
  world.wake(n);
  EXPECT_EQ(body->mass(), 3.0f);
  EXPECT_EQ(body->constraints(), 122);
  EXPECT_TRUE(near(box->bounds().extents, {1, 2, 1}, 1e-5f));
  body->add_force({3, 3, 3}, PushMode::Impulse);
  step(world);
  EXPECT_TRUE(near(body->velocity(), {0, 1, 0}, 1e-6f));  // 3 / mass, x and z frozen
  step(world);
  EXPECT_NEAR(body->velocity().y, 1.0f - 4.0f * kDt, 1e-6f);
}

// A pile of boxes and capsules falling on a floor, pushed about every step.
std::vector<float> run_pile() {
  World world;
  box_node(world, "floor", {0, -1, 0}, {40, 2, 40});
  std::vector<Body*> bodies;
  for (int i = 0; i < 24; ++i) {
    const Vec3 at{static_cast<float>(i % 4) * 1.1f - 2.0f, 1.0f + static_cast<float>(i / 4) * 1.2f,
                  static_cast<float>(i % 3) * 0.3f};
    Node* n = world.create_node("piece");
    n->transform().set_position(at);
    n->transform().set_rotation(Quat::euler(static_cast<float>(i * 17), static_cast<float>(i * 29), 0));
    if (i % 2) {
      n->add_component<CapsuleCollider>()->set_radius(0.4f);
    } else {
      n->add_component<BoxCollider>();
    }
    Body* b = n->add_component<Body>();
    b->set_linear_damping(0.5f);
    bodies.push_back(b);
  }
  world.create_node("driver")->add_component<StepScript>()->each_step = [&] {
    const std::int64_t n = world.time().fixed_step_count;
    if (n > 300) return;
    const auto k = static_cast<float>(n % 50);
    bodies[3]->add_force({k * 0.1f, 0, -1.0f}, PushMode::Acceleration);
    bodies[8]->add_torque({0, 0.5f, 0}, PushMode::Force);
    if (n % 100 == 0) bodies[13]->add_force({0, 4.0f, 1.0f}, PushMode::VelocityStep);
  };
  step(world, 1000);
  std::vector<float> out;
  for (Body* b : bodies) {
    const Vec3 p = b->position();
    const Quat q = b->rotation();
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return out;
}

TEST(BodyPlacement, SameSceneAndInputsGiveBitIdenticalResults) {
  const std::vector<float> first = run_pile();
  const std::vector<float> second = run_pile();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  // The pile came to rest on the floor rather than falling through or flying off.
  for (std::size_t i = 0; i < first.size(); i += 7) {
    EXPECT_GT(first[i + 1], 0.0f);
    EXPECT_LT(first[i + 1], 8.0f);
  }
}

}  // namespace

TEST(BodyPlacement, ReparentedBodyAlwaysTeleportsToItsNewPlace) {
  // However often each parent moved before, moving the body's node under the other parent (keeping
  // its local placement) must reach the body: its node's version has to change.
  for (int b_moves = 0; b_moves < 6; ++b_moves) {
    SCOPED_TRACE(b_moves);
    World world;
    PhysicsWorld::of(world);
    Node* a = world.create_node("A");
    Node* b = world.create_node("B");
    for (int i = 0; i < 3; ++i) a->transform().set_position({0, 0, 0});
    for (int i = 0; i < b_moves; ++i) b->transform().set_position({10, 0, 0});
    b->transform().set_position({10, 0, 0});
    Node* n = box_node(world, "body", {0, 0, 0}, {1, 1, 1}, a);
    free_body(n);
    step(world);
    const std::uint64_t before = n->transform().version();
    n->transform().set_parent(&b->transform(), false);
    EXPECT_NE(n->transform().version(), before);
    step(world);
    EXPECT_NEAR(n->transform().position().x, 10.0f, 1e-4f);
  }
}

TEST(BodyPlacement, TearingDownBodiesAndCollidersKeepsTheRestAttachedAndIgnored) {
  World world;
  PhysicsWorld& physics = PhysicsWorld::of(world);
  // Two bodies, each with three solid parts and a trigger below it.
  std::vector<Node*> roots;
  std::vector<Collider*> parts;
  for (int k = 0; k < 2; ++k) {
    Node* root = world.create_node("body" + std::to_string(k));
    root->transform().set_position({static_cast<float>(k) * 20.0f, 0, 0});
    for (int i = 0; i < 3; ++i) {
      Node* p = box_node(world, "part" + std::to_string(k) + std::to_string(i),
                         {static_cast<float>(k) * 20.0f + static_cast<float>(i) * 2.0f, 0, 0}, {1, 1, 1}, root);
      parts.push_back(p->get_component<Collider>());
    }
    sphere_node(world, "trigger" + std::to_string(k), {static_cast<float>(k) * 20.0f, 3, 0}, 0.5f, root)
        ->get_component<Collider>()
        ->set_trigger(true);
    free_body(root);
    roots.push_back(root);
  }
  Node* floor = box_node(world, "floor", {0, -5, 0}, {100, 1, 100});
  Collider* floor_collider = floor->get_component<Collider>();
  for (Collider* p : parts) physics.ignore_collision(*p, *floor_collider);
  step(world);
  for (Collider* p : parts) EXPECT_EQ(p->attached_body(), roots[p->name()[4] - '0']->get_component<Body>());

  // The first body goes: its colliders stand alone, the other body keeps its own.
  world.destroy(roots[0]->get_component<Body>());
  step(world);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(parts[static_cast<std::size_t>(i)]->attached_body(), nullptr);
  for (int i = 3; i < 6; ++i)
    EXPECT_EQ(parts[static_cast<std::size_t>(i)]->attached_body(), roots[1]->get_component<Body>());
  EXPECT_EQ(physics.body_count(), 1u);
  RayHit hit;
  ASSERT_TRUE(physics.raycast({2, 10, 0}, Vec3::down(), hit, 20.0f));
  EXPECT_EQ(hit.collider, parts[1]);

  // Destroying colliders forgets only their own ignores.
  world.destroy(&parts[0]->node());
  world.destroy(&parts[4]->node());
  step(world);
  for (std::size_t i : {1u, 2u, 3u, 5u}) EXPECT_TRUE(physics.is_collision_ignored(*parts[i], *floor_collider));
  EXPECT_EQ(physics.collider_count(), 2u * 4u - 2u + 1u);

  // The second body's node goes with every collider under it.
  world.destroy(roots[1]);
  step(world);
  EXPECT_EQ(physics.body_count(), 0u);
  EXPECT_EQ(physics.collider_count(), 4u);
  EXPECT_FALSE(physics.raycast({22, 10, 0}, Vec3::down(), 12.0f));
}
