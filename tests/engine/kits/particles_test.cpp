#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/kits/particles.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace {

using engine::ParticleEmitter;
using engine::Vec3;

struct HitLog : engine::Component {
  ZEVO_COMPONENT(HitLog, engine::Component)
  struct Call {
    std::string other;
    std::vector<engine::ParticleContact> events;
    std::int64_t frame;
  };
  std::vector<Call> calls;
  void on_particle_hit(const engine::ParticleHit& hit) override {
    calls.push_back({hit.other->name(), {hit.events.begin(), hit.events.end()}, world().time().frame_count});
    EXPECT_EQ(hit.intersection, hit.events.front().intersection);
    EXPECT_EQ(hit.system, get_component<ParticleEmitter>());
  }
};

class ParticleHits : public ::testing::Test {
 protected:
  engine::Node* box(const char* name, Vec3 pos, Vec3 size) {
    engine::Node* n = world.create_node(name);
    n->transform().set_position(pos);
    n->add_component<engine::BoxCollider>()->set_size(size);
    return n;
  }
  ParticleEmitter* falling_system() {
    engine::Node* n = world.create_node("Sparks");
    n->transform().set_position({0.0f, 6.0f, 0.0f});
    auto* ps = n->add_component<ParticleEmitter>();
    ps->stop(true, true);  // only what the test emits
    ps->space = engine::SimulationSpace::World;
    ps->collision = true;
    ps->initial_lifetime = 10.0f;
    log = n->add_component<HitLog>();
    return ps;
  }
  engine::World world;
  HitLog* log = nullptr;
};

TEST_F(ParticleHits, EachParticleReportsItsHitPointAndNormalOnce) {
  box("Left", {-3.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f});   // top face at y = 0.5
  box("Right", {3.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f});
  ParticleEmitter* ps = falling_system();
  const float xs[] = {-3.5f, -2.5f, -3.0f, 2.6f, 3.4f};
  for (float x : xs) {
    engine::EmitParams p;
    p.position = Vec3{x, 6.0f, 0.25f};
    p.velocity = Vec3{0.0f, -12.0f, 0.0f};
    ps->emit(p);
  }
  ps->emit(engine::EmitParams{.position = Vec3{0.0f, 6.0f, 0.0f}, .velocity = Vec3{0.0f, -12.0f, 0.0f}});  // misses
  ASSERT_EQ(ps->particle_count(), 6);
  for (int i = 0; i < 90; ++i) world.step_frame(1.0 / 60.0);

  std::map<std::string, std::vector<engine::ParticleContact>> by_node;
  for (const HitLog::Call& c : log->calls) {
    auto& list = by_node[c.other];
    list.insert(list.end(), c.events.begin(), c.events.end());
  }
  // Both boxes were hit in one frame, Left by three particles, Right by two: one call each.
  ASSERT_EQ(log->calls.size(), 2u);
  EXPECT_EQ(log->calls[0].frame, log->calls[1].frame);
  ASSERT_EQ(by_node["Left"].size(), 3u);
  ASSERT_EQ(by_node["Right"].size(), 2u);
  for (const auto& [name, events] : by_node) {
    const float top = 0.5f;
    for (const auto& e : events) {
      EXPECT_NEAR(e.intersection.y, top, 1e-3f) << name;
      EXPECT_NEAR(e.intersection.z, 0.25f, 1e-4f);
      EXPECT_TRUE(engine::near(e.normal, Vec3::up(), 1e-4f)) << e.normal;
      EXPECT_TRUE(engine::near(e.velocity, {0.0f, -12.0f, 0.0f}, 1e-4f));
      EXPECT_NE(e.collider, nullptr);
    }
  }
  std::vector<float> hit_x;
  for (const auto& [name, events] : by_node) {
    for (const auto& e : events) hit_x.push_back(e.intersection.x);
  }
  std::sort(hit_x.begin(), hit_x.end());
  const std::vector<float> expect_x = {-3.5f, -3.0f, -2.5f, 2.6f, 3.4f};
  ASSERT_EQ(hit_x.size(), expect_x.size());
  for (std::size_t i = 0; i < hit_x.size(); ++i) EXPECT_NEAR(hit_x[i], expect_x[i], 1e-4f);
  // The hits ended their particles; the one that missed falls on.
  EXPECT_EQ(ps->particle_count(), 1);
}

TEST_F(ParticleHits, APartOfABodyReportsAsTheBodysNode) {
  // An animal: the body on its root, colliders on a part below it, and a loose box without a body.
  engine::Node* animal = world.create_node("Animal");
  auto* body = animal->add_component<engine::Body>();
  body->set_use_gravity(false);
  body->set_kinematic(true);
  engine::Node* part = world.create_node("Leg", animal);
  part->transform().set_local_position({-3.0f, 0.0f, 0.0f});
  part->add_component<engine::BoxCollider>()->set_size({2.0f, 1.0f, 2.0f});
  box("Rock", {3.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 2.0f});
  ParticleEmitter* ps = falling_system();
  for (float x : {-3.0f, 3.0f}) {
    ps->emit(engine::EmitParams{.position = Vec3{x, 6.0f, 0.0f}, .velocity = Vec3{0.0f, -12.0f, 0.0f}});
  }
  for (int i = 0; i < 90; ++i) world.step_frame(1.0 / 60.0);
  ASSERT_EQ(log->calls.size(), 2u);
  std::vector<std::string> names = {log->calls[0].other, log->calls[1].other};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Animal", "Rock"}));
  // The events are found under the node the hit named; the struck collider stays in each event.
  for (const HitLog::Call& c : log->calls) {
    if (c.other != "Animal") continue;
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_EQ(c.events[0].collider, part->get_component<engine::BoxCollider>());
  }
}

TEST_F(ParticleHits, BouncingParticleReportsOncePerContact) {
  box("Floor", {0.0f, 0.0f, 0.0f}, {10.0f, 1.0f, 10.0f});
  ParticleEmitter* ps = falling_system();
  ps->lifetime_loss = 0.0f;
  ps->bounce = 0.5f;
  ps->emit(engine::EmitParams{.position = Vec3{0.0f, 3.0f, 0.0f}, .velocity = Vec3{0.0f, -6.0f, 0.0f}});
  for (int i = 0; i < 60; ++i) world.step_frame(1.0 / 60.0);
  ASSERT_EQ(log->calls.size(), 1u);
  ASSERT_EQ(ps->particle_count(), 1);
  EXPECT_NEAR(ps->particles()[0].velocity.y, 3.0f, 1e-4f);  // away from the floor at half speed
  EXPECT_NEAR(ps->particles()[0].position.y, 0.5f + 3.0f * (1.0f - 2.5f / 6.0f), 0.06f);
}

TEST(Particles, PlayStopEmitAndStartValues) {
  engine::World world;
  auto* ps = world.create_node("Spit")->add_component<ParticleEmitter>();
  // Plays on awake; a one-shot system with a burst.
  EXPECT_TRUE(ps->is_playing());
  ps->stop(true, true);
  ps->looping = false;
  ps->duration = 0.5f;
  ps->emission_rate = 0.0f;
  ps->initial_lifetime = 0.3f;
  ps->initial_size = 2.5f;
  ps->initial_rotation_3d = true;
  ps->initial_rotation = {10.0f, 20.0f, 30.0f};
  ps->bursts = {{0.0f, 4}, {0.25f, 3}};
  ps->play();
  EXPECT_TRUE(ps->is_playing());
  world.step_frame(0.1);
  EXPECT_EQ(ps->particle_count(), 4);
  EXPECT_EQ(ps->particles()[0].size, 2.5f);
  EXPECT_EQ(ps->particles()[0].rotation, (Vec3{10.0f, 20.0f, 30.0f}));
  world.step_frame(0.2);
  EXPECT_EQ(ps->particle_count(), 7);
  for (int i = 0; i < 4; ++i) world.step_frame(0.1);
  // The cycle ended and every particle died: it stops playing by itself.
  EXPECT_EQ(ps->particle_count(), 0);
  EXPECT_FALSE(ps->is_playing());

  // Emit by hand with a position and a rotation, while stopped.
  engine::EmitParams p;
  p.position = Vec3{1.0f, 2.0f, 3.0f};
  p.rotation = Vec3{0.0f, 45.0f, 0.0f};
  ps->emit(p, 2);
  ASSERT_EQ(ps->particle_count(), 2);
  EXPECT_EQ(ps->particles()[1].position, (Vec3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(ps->particles()[1].rotation, (Vec3{0.0f, 45.0f, 0.0f}));
  EXPECT_FALSE(ps->is_playing());

  // A looping system with a rate keeps its count near rate x lifetime, never above the maximum.
  ps->clear();
  ps->looping = true;
  ps->emission_rate = 100.0f;
  ps->initial_lifetime = 1.0f;
  ps->max_particles = 50;
  ps->play();
  for (int i = 0; i < 120; ++i) world.step_frame(1.0 / 60.0);
  EXPECT_EQ(ps->particle_count(), 50);
  EXPECT_TRUE(ps->is_alive());
  ps->stop();
  EXPECT_FALSE(ps->is_playing());
  EXPECT_GT(ps->particle_count(), 0);  // living particles run out
  world.run_for(1.5);
  EXPECT_EQ(ps->particle_count(), 0);
}

}  // namespace
