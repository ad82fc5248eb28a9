// Contact and trigger events from the scan after each step.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.hpp"
#include "tests/engine/physics/physics_fixtures.hpp"

namespace {

using namespace physics_test;

// An animal-like body: a box "root" collider on the body node and a sphere on its child bone "jaw",
// 1.5 ahead along +x. It is kept where the script puts it (no push-out).
struct Biter {
  Node* root;
  Node* jaw;
  Body* body;
  Biter(World& w, Vec3 at) {
    root = box_node(w, "root", at, {1, 1, 1});
    jaw = sphere_node(w, "jaw", at, 0.25f, root);
    jaw->transform().set_local_position({1.5f, 0, 0});
    body = free_body(root);
    body->set_max_depenetration_velocity(0.0f);
  }
};

TEST(Contacts, ScriptedApproachTouchAndSeparationNameBothColliders) {
  World world;
  Biter a(world, {-5, 0, 0});
  Node* victim = box_node(world, "victim", {0, 0, 0}, {1, 1, 1});
  Body* victim_body = free_body(victim);
  victim_body->set_max_depenetration_velocity(0.0f);
  auto* root_log = a.root->add_component<EventLog>();
  auto* jaw_log = a.jaw->add_component<EventLog>();
  auto* victim_log = victim->add_component<EventLog>();

  // Far, far, jaw touching for three steps, far again.
  const float xs[] = {-5.0f, -3.0f, -1.95f, -1.95f, -1.95f, -5.0f, -5.0f};
  std::size_t i = 0;
  a.root->add_component<StepScript>()->each_step = [&] {
    a.body->set_position({xs[std::min(i, std::size(xs) - 1)], 0, 0});
    ++i;
  };
  step(world, 2);
  EXPECT_TRUE(victim_log->seen.empty());
  step(world, 1);
  ASSERT_EQ(victim_log->count("contact_enter"), 1);
  const Seen& hit = victim_log->seen[0];
  EXPECT_EQ(hit.self, "victim");
  EXPECT_EQ(hit.other, "jaw");
  EXPECT_EQ(hit.other_body, "root");
  EXPECT_NEAR(hit.normal.x, 1.0f, 1e-3f);  // from the jaw toward the victim
  EXPECT_GE(hit.point.x, -0.5f);           // inside the overlap of the jaw and the victim
  EXPECT_LE(hit.point.x, -0.2f);
  // The biter hears it on the jaw's node and on its body's node, naming the jaw as its own collider.
  ASSERT_EQ(jaw_log->count("contact_enter"), 1);
  ASSERT_EQ(root_log->count("contact_enter"), 1);
  EXPECT_EQ(root_log->seen[0].self, "jaw");
  EXPECT_EQ(root_log->seen[0].other, "victim");
  EXPECT_NEAR(root_log->seen[0].normal.x, -1.0f, 1e-3f);

  step(world, 2);
  EXPECT_EQ(victim_log->count("contact_stay"), 2);
  EXPECT_EQ(root_log->count("contact_stay"), 2);
  step(world, 2);
  EXPECT_EQ(victim_log->count("contact_exit"), 1);
  EXPECT_EQ(root_log->count("contact_exit"), 1);
  EXPECT_EQ(victim_log->count("contact_enter"), 1);
  EXPECT_EQ(victim_log->seen.size(), 4u);
}

TEST(Contacts, HandlerDestroyingTheOtherBodyEndsItsEvents) {
  World world;
  // The victim is made first so its side of the touch is delivered first.
  Node* victim = box_node(world, "victim", {0, 0, 0}, {1, 1, 1});
  free_body(victim)->set_max_depenetration_velocity(0.0f);
  Biter a(world, {-1.95f, 0, 0});
  std::vector<Seen> biter_heard;  // the biter's logs go with it
  a.root->add_component<EventLog>()->copy_to = &biter_heard;
  a.jaw->add_component<EventLog>()->copy_to = &biter_heard;
  auto* victim_log = victim->add_component<EventLog>();
  // The first handler to hear the touch destroys the biter; more steps follow in the same frame.
  victim_log->on_enter = [&](const Contact& c) { world.destroy(&c.other_body->node()); };
  world.step_frame(3 * world.time().fixed_delta);
  EXPECT_EQ(world.fixed_steps_last_frame(), 3);
  EXPECT_EQ(victim_log->count("contact_enter"), 1);
  EXPECT_TRUE(biter_heard.empty()) << biter_heard.size();
  EXPECT_EQ(world.find_node("root"), nullptr);
  EXPECT_EQ(victim_log->count("contact_stay"), 2);  // the biter is still there until the frame ends
  // Gone at the end of the frame; the victim hears the separation without a collider to name.
  step(world, 2);
  EXPECT_EQ(victim_log->count("contact_exit"), 1);
  EXPECT_EQ(victim_log->seen.back().other, "-");
}

TEST(Contacts, HandlerDisablingCollidersAndNodesIsSafe) {
  World world;
  Node* victim = box_node(world, "victim", {0, 0, 0}, {1, 1, 1});
  free_body(victim)->set_max_depenetration_velocity(0.0f);
  Biter a(world, {-1.95f, 0, 0});
  auto* root_log = a.root->add_component<EventLog>();
  auto* victim_log = victim->add_component<EventLog>();
  victim_log->on_enter = [&](const Contact& c) {
    c.other_collider->set_enabled(false);
    c.collider->node().set_active(false);
  };
  step(world, 3);
  EXPECT_EQ(victim_log->count("contact_enter"), 1);
  EXPECT_TRUE(root_log->seen.empty());
  EXPECT_FALSE(a.jaw->get_component<Collider>()->registered());
  EXPECT_FALSE(victim->get_component<Collider>()->registered());
}

TEST(Contacts, BoneTriggersFollowTheirBoneAndMeetStaticColliders) {
  World world;
  Node* root = box_node(world, "animal", {0, 5, 0}, {1, 1, 1});
  Node* foot = sphere_node(world, "foot", {0, 5, 0}, 0.3f, root);
  foot->transform().set_local_position({0, -1.0f, 0});
  foot->get_component<Collider>()->set_trigger(true);
  Body* body = free_body(root);
  Node* ground = box_node(world, "ground", {0, -0.5f, 0}, {10, 1, 10});
  auto* animal_log = root->add_component<EventLog>();
  auto* foot_log = foot->add_component<EventLog>();
  auto* ground_log = ground->add_component<EventLog>();
  EXPECT_EQ(body->parts().size(), 1u);  // the trigger is an object of its own

  body->set_velocity({0, -5.0f, 0});  // the foot reaches the ground after about 0.74 s
  for (int i = 0; i < 60 && ground_log->count("trigger_enter") == 0; ++i) step(world);
  ASSERT_EQ(ground_log->count("trigger_enter"), 1);
  EXPECT_EQ(ground_log->seen[0].other, "foot");
  EXPECT_EQ(ground_log->seen[0].other_body, "animal");
  EXPECT_EQ(foot_log->count("trigger_enter"), 1);
  EXPECT_EQ(animal_log->count("trigger_enter"), 1);
  EXPECT_EQ(animal_log->seen[0].other, "ground");
  EXPECT_EQ(animal_log->count("contact_enter"), 0);

  body->set_velocity({0, 5.0f, 0});
  for (int i = 0; i < 20 && ground_log->count("trigger_exit") == 0; ++i) step(world);
  EXPECT_EQ(ground_log->count("trigger_exit"), 1);
  EXPECT_EQ(animal_log->count("trigger_exit"), 1);
}

TEST(Contacts, FilteringRulesDecideWhetherBodiesMeet) {
  enum How { kPlain, kIgnoredPair, kLayerMatrix, kCollisionsOff };
  struct Case {
    const char* label;
    How how;
    bool collide;
  };
  const Case cases[] = {{"plain", kPlain, true},
                        {"ignored pair", kIgnoredPair, false},
                        {"layer matrix", kLayerMatrix, false},
                        {"collisions off", kCollisionsOff, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    World world;
    PhysicsWorld& physics = PhysicsWorld::of(world);
    Node* mover = box_node(world, "mover", {-3, 0, 0}, {1, 1, 1});
    mover->set_layer(kLayerPlayer);
    Body* body = free_body(mover);
    Node* wall = box_node(world, "wall", {0, 0, 0}, {1, 4, 4});
    wall->set_layer(kLayerWater);
    auto* log = mover->add_component<EventLog>();
    if (c.how == kIgnoredPair)
      physics.ignore_collision(*mover->get_component<Collider>(), *wall->get_component<Collider>());
    if (c.how == kLayerMatrix) physics.set_layers_collide(kLayerPlayer, kLayerWater, false);
    if (c.how == kCollisionsOff) body->set_detect_collisions(false);
    body->set_velocity({5, 0, 0});
    step(world, 50);
    EXPECT_EQ(log->count("contact_enter") > 0, c.collide);
    EXPECT_EQ(mover->transform().position().x < 0.0f, c.collide);  // stopped at the wall or passed through
    if (c.collide) {
      EXPECT_NEAR(log->seen[0].relative_velocity.x, 5.0f, 1e-4f);  // the mover's velocity, the wall's is 0
      EXPECT_NEAR(log->seen[0].normal.x, -1.0f, 1e-4f);
    }
  }
}

TEST(Contacts, LayerChangeWhileTouchingTakesEffectAtTheNextStep) {
  World world;
  PhysicsWorld& physics = PhysicsWorld::of(world);
  physics.set_layers_collide(kLayerTrees, kLayerWater, false);
  Node* mover = box_node(world, "mover", {-1.5f, 0, 0}, {1, 1, 1});
  Body* body = free_body(mover);
  Node* wall = box_node(world, "wall", {0, 0, 0}, {1, 4, 4});
  wall->set_layer(kLayerWater);
  auto* log = mover->add_component<EventLog>();
  mover->add_component<StepScript>()->each_step = [&] { body->add_force({10, 0, 0}, PushMode::Acceleration); };
  step(world, 30);
  ASSERT_EQ(log->count("contact_enter"), 1);
  EXPECT_LT(mover->transform().position().x, -0.9f);  // pressed against the wall
  mover->set_layer(kLayerTrees);
  step(world, 30);
  EXPECT_EQ(log->count("contact_exit"), 1);
  EXPECT_GT(mover->transform().position().x, 0.0f);
}

}  // namespace

TEST(Contacts, AThrowingHandlerIsLoggedAndPhysicsGoesOn) {
  LogCapture capture;
  World world;
  Node* mover = box_node(world, "mover", {-1.5f, 0, 0}, {1, 1, 1});
  Body* body = free_body(mover);
  box_node(world, "wall", {0, 0, 0}, {1, 4, 4});
  auto* log = mover->add_component<EventLog>();
  log->on_enter = [](const Contact&) { throw std::runtime_error("handler failed"); };
  body->set_velocity({5, 0, 0});
  step(world, 20);
  EXPECT_TRUE(capture.contains("on_contact_enter of 'EventLog' on node 'mover' threw: handler failed"));
  // Later steps still run and raise their events (a dispatch flag left set would refuse them all).
  EXPECT_GT(log->count("contact_stay"), 0);
  EXPECT_EQ(capture.count_containing("a step was asked for"), 0u);
  body->set_velocity({0, 5, 0});
  const float y = mover->transform().position().y;
  step(world, 5);
  EXPECT_GT(mover->transform().position().y, y);
}
