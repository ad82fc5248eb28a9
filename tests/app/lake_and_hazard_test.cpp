// The game scene's lake, hazard and camera content as the game loads it: the water mirrors the
// scene into its material at the levels that ask for it and turns the view under its surface into
// the underwater view; the stationary hazard stands on the ground away from the start; the display
// animal growls once a loop and stands at the home base; the home camera rig gives the egg view and
// hands back to the home base's own camera.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/game_run.hpp"
#include "engine/audio/audio_backend.hpp"
#include "engine/app/session.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/water_plane.hpp"
#include "engine/scene/layers.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/camera_utils.hpp"
#include "game/creatures/core/elongata.hpp"
#include "game/creatures/core/get_follow_blood.hpp"
#include "game/creatures/core/vosk_water.hpp"
#include "game/creatures/core/zevo_idle.hpp"
#include "game/foundation/quality_set.hpp"
#include "game/rpg/player.hpp"
#include "tests/app/game_scene_fixture.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using zevo_test::GameScene;

// The steps build on one another in a single scene: the start view, the quality levels, then the
// camera moved under and back over the surface. The material and mirror fetched near the start are
// reused throughout, so changing the quality must update them in place.
TEST(LakeContent, TheLakeMirrorsTheSceneAndDivingTurnsTheViewUnderwater) {
  GameScene g;
  ASSERT_TRUE(g.loaded) << g.error;
  engine::World& w = *g.world;
  auto* water = w.find_first<VoskWater>();
  ASSERT_NE(water, nullptr);
  auto* quality = w.find_first<QualitySet>();
  ASSERT_NE(quality, nullptr);
  ASSERT_TRUE(water->Largesplash) << "the splash sound";
  ASSERT_TRUE(water->Underwater);
  ASSERT_TRUE(water->Underwater->clip());
  // The scene runs before UnderEffect is read, so the check sees the overlay in its settled state
  // and not as first loaded.
  g.Seconds(0.5);
  engine::Node* overlay = water->UnderEffect.get();
  ASSERT_NE(overlay, nullptr) << "the main camera's UnderWater overlay";
  EXPECT_FALSE(overlay->active_self()) << "the start camera is above the lake";

  // The start view looks across the lake, so the mirror renders for it.
  std::shared_ptr<engine::Material> m = water->waterRender->shared_material(0);
  ASSERT_NE(m, nullptr);
  engine::Camera* main = engine::Camera::main();
  ASSERT_NE(main, nullptr);
  // The mirror is looked up for the main camera, and the material must hold that camera's own
  // target texture. A reflection rendered for another view would fail the comparison.
  engine::Camera* mirror = water->ReflectionCameraFor(*main);
  ASSERT_NE(mirror, nullptr);
  EXPECT_EQ(m->texture("_ReflectionTex"), mirror->target_texture());
  // Each row pairs a quality level with the shader level expected on the water material and
  // whether the walk layer shows in the mirror. Levels 2 and 3 share shader level 501 and differ
  // only in that layer, so the two settings are checked independently.
  struct Level {
    int level, shader;
    bool terrainReflected;
  };
  for (const Level& l : {Level{0, 201, false}, Level{2, 501, false}, Level{3, 501, true}}) {
    SCOPED_TRACE(l.level);
    quality->SetQuality(l.level);
    // A few frames pass so the new quality level reaches the material and the mirror's layer mask
    // before they are read.
    g.Seconds(0.1);
    EXPECT_EQ(m->shader_level(), l.shader);
    EXPECT_EQ(mirror->sees_layer(engine::kLayerWalk), l.terrainReflected);
    // The water layer stays out of the mirror at each level tested; otherwise the lake would be
    // drawn into its own reflection.
    EXPECT_FALSE(mirror->sees_layer(engine::kLayerWater));
  }

  // Under the surface: the overlay, fog, the underwater sound.
  main->node().get_component<engine::ShotBlender>()->set_enabled(false);
  const float surface = water->transform().position().y;
  // The camera goes 4 units below the lake's origin. The shot blender is switched off first
  // because it drives this camera and could overwrite the position set here.
  main->transform().set_position(water->transform().position() + engine::Vec3{0.0f, -4.0f, 0.0f});
  // A level view makes the result depend on height alone. The same rotation is kept for the later
  // pose above the lake.
  main->transform().set_rotation(engine::Quat::identity());
  g.Seconds(0.2);
  // screenWaterY has to pass 1 when the camera is 4 units under and drop below 0 when it is 6
  // units over, so the two poses fall on opposite sides of the 0 to 1 range.
  EXPECT_GT(water->screenWaterY, 1.0f);
  EXPECT_TRUE(overlay->active_self());
  EXPECT_TRUE(water->Underwater->is_playing());
  EXPECT_TRUE(engine::RenderSystem::of(w).settings().fog);
  // The sun casts the lake's caustics.
  ASSERT_EQ(water->LightCookie.size(), 16u);
  ASSERT_TRUE(water->DirectionalLight);
  // Any of the sixteen cookies is accepted, so the check does not depend on which one is showing
  // at this moment.
  EXPECT_NE(std::find(water->LightCookie.begin(), water->LightCookie.end(), water->DirectionalLight->cookie),
            water->LightCookie.end());
  // Only the height changes, from 4 under to 6 over. The overlay, the sound and the cookie must
  // all be undone by the water itself, as nothing else is reset here.
  main->transform().set_position(water->transform().position() + engine::Vec3{0.0f, 6.0f, 0.0f});
  g.Seconds(0.2);
  EXPECT_LT(water->screenWaterY, 0.0f);
  EXPECT_FALSE(overlay->active_self());
  EXPECT_FALSE(water->Underwater->is_playing());
  EXPECT_EQ(water->DirectionalLight->cookie, nullptr);
  // Confirms the camera is still where it was put, so the checks above were made from over the
  // surface.
  EXPECT_GT(main->transform().position().y, surface);
}

TEST(HazardContent, TheHazardStandsOnTheGroundAwayFromTheStart) {
  GameScene g;
  ASSERT_TRUE(g.loaded) << g.error;
  auto* hazard = g.world->find_first<Elongata>();
  ASSERT_NE(hazard, nullptr);
  g.Seconds(0.2);
  const engine::Vec3 at = hazard->transform().position();
  const engine::Terrain* terrain = engine::Terrain::active();
  ASSERT_NE(terrain, nullptr);
  // The ground height is sampled at the hazard's own position, so the check holds wherever the
  // scene places it.
  EXPECT_NEAR(at.y, terrain->world_height(at), 0.3f) << "on the ground";
  ASSERT_TRUE(Player::Instance);
  EXPECT_GT(engine::distance(at, Player::Instance->node().transform().position()), 60.0f)
      << "the player does not start within its reach";
  EXPECT_TRUE(hazard->AniSet);
  EXPECT_TRUE(hazard->FollowBlood);
  EXPECT_FALSE(hazard->IsAttacking()) << "waits for a target";
}

// The animal is loaded into an otherwise empty world, so the recorded sounds can be counted
// without other creatures adding to them.
TEST(DisplayContent, TheDisplayAnkylosaurusGrowlsOncePerIdleLoop) {
  zevo_test::FreshApp app;
  prepare_game_content();
  engine::World world;
  auto display = engine::assets().load<engine::Template>("Display/AnkyDisplay");
  ASSERT_NE(display, nullptr);
  engine::Node* n = engine::instantiate(*display, {0.0f, 0.0f, 0.0f}, engine::Quat::identity());
  ASSERT_NE(n, nullptr);
  auto* idle = n->get_component<ZevoIdle>();
  ASSERT_NE(idle, nullptr);
  ASSERT_TRUE(idle->anm);
  ASSERT_TRUE(idle->Sound1);
  ASSERT_TRUE(idle->Sniff1);
  engine::RecordingAudioBackend& plays = *world.ensure_system<engine::AudioSystem>().recording();
  // Each pass through the idle cycle (back to its first idle) has three growling idles (1B, 1C,
  // 2B) and one sniffing one (2C).
  const engine::Name first("Anky|Idle1A");
  // The counts are never cleared between passes, so the expected totals grow: 3 roars and 1 sniff
  // after the first cycle, 6 and 2 after the second.
  for (std::size_t cycle = 1; cycle <= 2; ++cycle) {
    SCOPED_TRACE(cycle);
    // A pass ends only on a return to the first idle. Without this flag the loop would stop at
    // once whenever it begins in that state, as the second pass does.
    bool left = false;
    // 1800 steps of a sixtieth of a second cap each pass at 30 simulated seconds, so a stuck
    // animation cannot hang the test.
    for (int i = 0; i < 60 * 30; ++i) {
      world.step_frame(1.0 / 60.0);
      const bool home = idle->anm->current_state().is_name(first);
      if (!home) left = true;
      if (left && home) break;
    }
    ASSERT_TRUE(left);
    EXPECT_EQ(plays.count("Roar"), 3 * cycle);
    EXPECT_EQ(plays.count("Sniff"), cycle);
  }
}

TEST(HomeCameraContent, TheEggViewTakesOverFromTheHomeCameraAndGivesItBack) {
  GameScene g;
  ASSERT_TRUE(g.loaded) << g.error;
  engine::World world;
  engine::Node* camNode = world.create_node("Main Camera");
  camNode->set_tag(engine::Camera::kMainCameraTag);
  camNode->add_component<engine::Camera>();
  // A zero blend makes each change of shot a cut, so the few frames stepped later are enough for
  // the camera to arrive.
  camNode->add_component<engine::ShotBlender>()->default_blend = 0.0f;
  // The home base's own camera: the orbit round the player's animal.
  engine::Node* player = world.create_node("Player");
  auto* orbit = world.create_node("FreeLookCameraRig")->add_component<engine::OrbitCamera>();
  orbit->set_follow(player);
  orbit->set_look_at(player);
  auto rig = engine::assets().load<engine::Template>("Scene/HomeCameras");
  ASSERT_NE(rig, nullptr);
  engine::Node* root = engine::instantiate(*rig, {0.0f, 0.0f, 0.0f}, engine::Quat::identity());
  ASSERT_NE(root, nullptr);
  auto* views = root->get_component<CameraStateManager>();
  ASSERT_NE(views, nullptr);
  // The shared instance must already point at this rig before the first frame is stepped.
  EXPECT_EQ(CameraStateManager::Instance.get(), views);
  auto* egg = root->find("PartnerShot")->get_component<engine::CameraShot>();
  ASSERT_NE(egg, nullptr);
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(orbit->is_live()) << "the home view is the scene's own camera";

  engine::Node* partner = world.create_node("Partner");
  // This spot is about 20.6 units from the origin, so a camera within 10 of it must have left the
  // area around the origin.
  partner->transform().set_position({20.0f, 0.0f, 5.0f});
  views->SetPartnerCameraVisible(partner);
  for (int i = 0; i < 3; ++i) world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(egg->is_live());
  EXPECT_EQ(egg->follow(), partner);
  EXPECT_LT(engine::distance(camNode->transform().position(), partner->transform().position()), 10.0f)
      << "the camera went to the partner";

  // The orbit camera is not touched here; it has to become live again through this call alone.
  views->SetMapCameraVisible();
  for (int i = 0; i < 3; ++i) world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(orbit->is_live()) << "the map trigger brings the normal home camera back";
}

TEST(HomeCameraContent, TheHomeBaseHasTheCameraViewsAndTheDisplayAnimal) {
  zevo_test::FreshApp app;
  engine::World world;
  engine::AppSession session(world);
  prepare_game_content();
  std::string error;
  ASSERT_TRUE(load_game_scene(world, "HomeScene", &error)) << error;
  world.run_for(0.5, 1.0 / 60.0);
  ASSERT_TRUE(CameraStateManager::Instance);
  // Instance is static, so comparing its world shows that it belongs to the scene just loaded.
  EXPECT_EQ(&CameraStateManager::Instance->world(), &world);
  const ZevoIdle* idle = world.find_first<ZevoIdle>();
  ASSERT_NE(idle, nullptr);
  const engine::Terrain* terrain = engine::Terrain::active();
  ASSERT_NE(terrain, nullptr);
  const engine::Vec3 at = idle->transform().position();
  EXPECT_NEAR(at.y, terrain->world_height(at), 0.3f) << "the display animal stands on the ground";
  const engine::OrbitCamera* orbit = world.find_first<engine::OrbitCamera>();
  ASSERT_NE(orbit, nullptr);
  EXPECT_TRUE(orbit->is_live());
  ASSERT_NE(orbit->follow(), nullptr);
  // The distance is measured from the node the orbit camera follows, not from the camera itself.
  EXPECT_LT(engine::distance(orbit->follow()->transform().position(), at), 20.0f) << "the display animal is in view of home";
}

}  // namespace
