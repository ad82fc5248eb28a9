#pragma once
// Animals on real ground: a terrain on the walkable layer, walkable boxes for ray sensing, and an
// animal that runs its steps as a land species does (medium handling and locomotion in the physics
// step, ground sensing after the pose).

#include <cmath>
#include <functional>
#include <vector>

#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/terrain/terrain.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"

namespace zevo_test {

// The species frame's medium and locomotion around the test creature's status update.
class GroundCreature : public TestCreature {
  ZEVO_COMPONENT(GroundCreature, TestCreature)

  IkType plan = IkType::None;
  // Lower bones of the feet (right hind, left hind, right front, left front); null ones sense under
  // the root.
  engine::Transform* rightHind = nullptr;
  engine::Transform* leftHind = nullptr;
  engine::Transform* rightFront = nullptr;
  engine::Transform* leftFront = nullptr;
  engine::Vec3 pushDir;  // in the body's axes
  float pushForce = 0.0f;
  bool guardTerrain = false;

  void on_fixed_step() override {
    const int before = simulatedSteps;
    TestCreature::on_fixed_step();
    if (simulatedSteps == before) return;
    engine::Body* b = body.get();
    if (IsOnGround) {
      b->set_linear_damping(4.0f);
      b->set_angular_damping(4.0f);
      ApplyYPos();
    } else if (IsInWater || IsOnWater) {
      b->set_linear_damping(1.0f);
      b->set_angular_damping(1.0f);
      ApplyYPos();
    } else {
      ApplyGravity(1.0f);
    }
    Move(transform().transform_direction(pushDir), pushForce, false);
    if (guardTerrain) PreventTerrainTunneling();
  }

  void on_after_animation() override {
    if (IsActive) Sense();
  }

  void Sense() {
    GetGroundPos(plan, nullptr, nullptr, rightHind, nullptr, nullptr, leftHind, nullptr, nullptr, rightFront, nullptr,
                 nullptr, leftFront, 0.0f);
  }
};

inline bool finite(engine::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(engine::Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The angle in degrees between two directions.
inline float angle_between(engine::Vec3 a, engine::Vec3 b) {
  const float c = engine::clamp(engine::dot(a.normalized(), b.normalized()), -1.0f, 1.0f);
  return std::acos(c) * engine::kRad2Deg;
}

struct GroundScene : CreatureScene {
  engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world);
  engine::Terrain* terrain = nullptr;

  // The camera (with the settings) comes after the terrain, as in a game scene.
  explicit GroundScene(bool withTerrain = true, bool useRaycast = false) : CreatureScene(false) {
    if (withTerrain) MakeTerrain();
    MakeCamera();
    manager->UseRaycast = useRaycast;
    manager->RealtimeGame = true;
    manager->WaterAlt = -1000.0f;  // dry land unless a test floods it
  }

  // 200 x 100 x 200 with its corner at (-100, 0, -100), flat at `height` unless shaped.
  void MakeTerrain(float height = 0.0f) {
    engine::Node* n = world.create_node("Terrain");
    n->set_layer(engine::kLayerWalk);
    n->transform().set_position({-100.0f, 0.0f, -100.0f});
    terrain = n->add_component<engine::Terrain>();
    terrain->set_size({200.0f, 100.0f, 200.0f});
    terrain->set_resolution(65);
    n->add_component<engine::TerrainCollider>();
    Shape([height](float, float) { return height; });
  }

  // Heights by world x and z.
  void Shape(const std::function<float(float, float)>& h) {
    const int r = terrain->resolution();
    std::vector<float> v;
    v.reserve(static_cast<std::size_t>(r * r));
    for (int z = 0; z < r; ++z) {
      for (int x = 0; x < r; ++x) {
        const float wx = -100.0f + static_cast<float>(x) * terrain->spacing_x();
        const float wz = -100.0f + static_cast<float>(z) * terrain->spacing_z();
        v.push_back(h(wx, wz) / terrain->size().y);
      }
    }
    terrain->set_heights(0, 0, r, r, v);
  }

  // A flat walkable slab whose top face passes through `top` with the given up direction.
  engine::Node* Slab(engine::Vec3 top, engine::Vec3 up = engine::Vec3::up(), engine::Vec3 extent = {100, 1, 100},
                     int layer = engine::kLayerWalk) {
    engine::Node* n = world.create_node("Slab");
    n->set_layer(layer);
    n->transform().set_position(top);
    n->transform().set_rotation(engine::Quat::from_to_rotation(engine::Vec3::up(), up));
    auto* box = n->add_component<engine::BoxCollider>();
    box->set_size(extent);
    box->set_center({0.0f, -extent.y * 0.5f, 0.0f});
    return n;
  }

  // An animal with a unit ball for a body (centre of mass 1 above the root at size 1), standing on
  // its root; withers 2 above the root at size 1.
  GroundCreature* Animal(engine::Vec3 position, float scale = 1.0f,
                         const std::function<void(GroundCreature&)>& configure = {}) {
    engine::Node* root = world.create_node("Carn");
    root->set_active(false);
    root->set_tag("Creature");
    root->transform().set_position(position);
    root->transform().set_local_scale(engine::Vec3::one() * scale);
    engine::Node* model = world.create_node("Carn", root);
    engine::Node* hips = world.create_node("Root", model);
    hips->transform().set_local_position({0.0f, kHipHeight, 0.0f});
    auto* b = root->add_component<engine::Body>();
    b->set_use_gravity(false);
    b->set_linear_damping(4.0f);
    auto* ball = root->add_component<engine::SphereCollider>();
    ball->set_center({0.0f, 1.0f, 0.0f});
    ball->set_radius(1.0f);
    auto* anm = root->add_component<engine::Animator>();
    auto* c = root->add_component<GroundCreature>();
    c->body = b;
    c->anm = anm;
    c->IsAlwaysVisible = true;
    if (configure) configure(*c);
    root->set_active(true);
    return c;
  }

  // A bone below the root at a world offset from it (a foot).
  engine::Transform* Bone(Creature& c, const char* name, engine::Vec3 worldOffset) {
    engine::Node* n = world.create_node(name, &c.node());
    n->transform().set_position(c.transform().position() + worldOffset);
    return &n->transform();
  }

  void Step(int frames) {
    for (int i = 0; i < frames; ++i) world.step_frame(0.02);
  }
};

}  // namespace zevo_test
