/*
 * Builds a small world from the content templates, runs it in steps of 0.02 and checks how animals
 * behave in it. One test holds the controller's stick in fixed positions and measures the player's
 * motion against the camera's heading; the other empties an AI animal's food and polls its
 * behaviour until it hunts. Both tests build their own ContentScene, so no animal carries over,
 * but the PlayerPrefsKey values are static and outlive a scene. Spawned animals have to be stepped
 * before their set-up state or motion can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/animation_types.hpp"
#include "engine/audio/audio_types.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/renderer.hpp"
#include "engine/physics/layers.hpp"
#include "engine/render/camera.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/steps_manager.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
#include "game/creatures/large_bipeds/carn.hpp"

namespace {

// Flat terrain, the main camera following an orbit rig, a player Carnotaurus and AI ones, all from
// the content templates.
struct ContentScene {
  engine::World world;
  // Bound to the world in its initializer, so it has to stay declared after it: members are built
  // in declaration order.
  engine::InputSystem& input = engine::InputSystem::of(world);
  engine::Node* camNode = nullptr;
  engine::OrbitCamera* orbit = nullptr;
  CarnMove* player = nullptr;

  ContentScene() {
    // The registrations and the type_of calls come before the first template is instantiated. The
    // type_of results are dropped, so the calls are there for their effect alone.
    engine::register_animation_types();
    engine::register_audio_types();
    (void)engine::type_of<engine::AudioSource>();
    (void)engine::type_of<engine::Body>();
    (void)engine::type_of<engine::SphereCollider>();
    (void)engine::type_of<engine::CapsuleCollider>();
    (void)engine::type_of<engine::MeshDrawer>();
    (void)engine::type_of<engine::Material>();
    (void)engine::type_of<engine::Animator>();
    (void)engine::type_of<engine::SkinnedMeshDrawer>();
    // The player's Carnotaurus prints its steps.
    (void)engine::type_of<StepsManager>();
    (void)engine::type_of<StepTrigger>();
    (void)engine::type_of<engine::ParticleEmitter>();
    (void)engine::type_of<Carn>();
    (void)engine::type_of<CarnMove>();
    engine::Node* t = world.create_node("Terrain");
    t->set_layer(engine::kLayerWalk);
    // Shifted by half its 200 size, so the ground spans -100 to 100 on x and z and the origin,
    // where the player stands, is in its middle.
    t->transform().set_position({-100.0f, 0.0f, -100.0f});
    auto* terrain = t->add_component<engine::Terrain>();
    terrain->set_size({200.0f, 100.0f, 200.0f});
    terrain->set_resolution(65);
    t->add_component<engine::TerrainCollider>();
    camNode = world.create_node("Main Camera");
    camNode->set_tag(engine::Camera::kMainCameraTag);
    camNode->add_component<engine::Camera>();
    camNode->add_component<engine::ShotBlender>()->default_blend = 0.0f;
    auto* manager = camNode->add_component<Manager>();
    manager->RealtimeGame = true;
    // Far below the ground at height 0, which keeps water out of these tests.
    manager->WaterAlt = -1000.0f;
    orbit = world.create_node("Orbit")->add_component<engine::OrbitCamera>();
    orbit->orbits = {{4.0f, 3.0f, {}}, {2.0f, 6.0f, {}}, {0.5f, 9.0f, {}}};

    engine::Node* p = engine::instantiate(world, *engine::assets().load<engine::Template>("Dinos/CarnMove"),
                                          {0.0f, 0.0f, 0.0f}, engine::Quat::identity());
    player = p->get_component<CarnMove>();
    p->add_component<Player>();
    orbit->set_follow(p);
    orbit->set_look_at(p);
    input.push(engine::InputEvent::mouse_presence(false));
  }

  // The animal returned belongs to the world and has not been stepped yet; run the scene before
  // asking whether it is set up.
  Carn* Ai(engine::Vec3 at) {
    engine::Node* n = engine::instantiate(world, *engine::assets().load<engine::Template>("Dinos/Carn"), at,
                                          engine::Quat::identity());
    Carn* c = n->get_component<Carn>();
    c->UseAI = true;
    c->IsAlwaysVisible = true;
    return c;
  }
  void Seconds(double s) { world.run_for(s, 0.02); }
};

}  // namespace

TEST(CarnContentScene, ScriptedStickDrivesThePlayerAndTheRigFollows) {
  PlayerPrefsKey::MoveControlType = 1;  // camera-relative: the stick points where to go
  PlayerPrefsKey::sensitivity = 50;
  ContentScene s;
  ASSERT_NE(s.player, nullptr);
  Carn* ai = s.Ai({8.0f, 0.0f, 0.0f});
  s.Seconds(0.5);
  ASSERT_TRUE(s.player->IsSetUp());
  ASSERT_TRUE(s.player->IsControlled());
  ASSERT_TRUE(ai->IsSetUp());

  const engine::Vec3 start = s.player->transform().position();
  const float camYaw = s.camNode->transform().euler_angles().y;
  // Unit vector of the camera's heading on the ground plane: yaw 0 gives (0, 0, 1) and yaw 90
  // gives (1, 0, 0). It is taken once, before the stick moves, so later camera motion does not
  // shift the reference.
  const engine::Vec3 ahead{std::sin(camYaw * engine::kDeg2Rad), 0.0f, std::cos(camYaw * engine::kDeg2Rad)};
  s.input.controller().set_stick({0.0f, 1.0f});
  s.Seconds(3.0);
  const engine::Vec3 run = s.player->transform().position() - start;
  // The dot product counts only travel along the heading, so a sideways run would not pass. Over 3
  // seconds, 5 units means averaging above about 1.7 per second.
  EXPECT_GT(engine::dot(run, ahead), 5.0f) << "the player animal ran ahead";
  EXPECT_LT((s.camNode->transform().position() - s.player->transform().position()).length(), 15.0f)
      << "the camera rig follows";

  // Stick to the right: the body turns toward the camera's right.
  s.input.controller().set_stick({1.0f, 0.0f});
  s.Seconds(2.0);
  // A quarter turn of the heading: (0, 0, 1) becomes (1, 0, 0).
  const engine::Vec3 right{ahead.z, 0.0f, -ahead.x};
  // 0.7 is about the cosine of 45 degrees, so the body may still be that far short of facing
  // right.
  EXPECT_GT(engine::dot(s.player->transform().forward(), right), 0.7f);

  // Stick centred: horizontal motion stops.
  s.input.controller().set_stick({0.0f, 0.0f});
  s.Seconds(1.0);
  const engine::Vec3 v = s.player->body->velocity();
  EXPECT_LT(std::hypot(v.x, v.z), 0.5f);

  // Meanwhile the AI animal roamed by itself.
  EXPECT_GT((ai->transform().position() - engine::Vec3{8.0f, 0.0f, 0.0f}).length(), 0.5f);
  // Static, so it would otherwise carry over to later tests in the same process.
  PlayerPrefsKey::MoveControlType = 0;
}

TEST(CarnContentScene, StarvingAiCarnHunts) {
  ContentScene s;
  Carn* prey = s.Ai({0.0f, 0.0f, 20.0f});
  Carn* hungry = s.Ai({10.0f, 0.0f, 10.0f});
  // At zero food a carnivore takes its own kind too, which matters here because the scene holds
  // nothing but Carnotaurus. The prey and the player are equally far away, about 14.1 units, so
  // the test accepts a hunt without checking its target.
  hungry->Food = 0.0f;
  bool hunted = false;
  // At most 300 steps of 0.02, or 6 seconds. Looking after each step catches a hunting behaviour
  // even if it is soon replaced.
  for (int i = 0; i < 300 && !hunted; ++i) {
    s.Seconds(0.02);
    hunted = hungry->behavior.str() == "ToHunt" || hungry->behavior.str() == "Hunt";
  }
  EXPECT_TRUE(hunted) << "last behaviour " << hungry->behavior.str();
  EXPECT_TRUE(prey->IsSetUp());
}
