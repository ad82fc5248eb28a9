// The water surface: the reflection's tint by the clock, the overlay at the camera's height, and the
// splashes and ripples of the animals that cross it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/data/template.hpp"
#include "engine/kits/pool.hpp"
#include "engine/kits/sky.hpp"
#include "engine/physics/collider.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/scene_lighting.hpp"
#include "game/creatures/core/vosk_water.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"
#include "tests/support/animation_rig.hpp"

namespace {

using zevo_test::CreatureScene;
using zevo_test::TestCreature;

std::shared_ptr<const engine::Template> Effect(const char* name) {
  engine::NodeTree tree;
  tree.nodes.push_back(engine::CompiledNode{.name = name});
  return std::make_shared<engine::Template>(std::string("Effects/") + name, tree);
}

struct Lake {
  CreatureScene scene;  // the main camera at the origin, looking along +z
  engine::Node* overlay = nullptr;
  engine::SkySystem* sky = nullptr;
  engine::Pool* pool = nullptr;
  VoskWater* water = nullptr;
  std::shared_ptr<engine::Material> material = std::make_shared<engine::Material>();

  Lake() {
    overlay = scene.world.create_node("UnderWater", scene.cameraNode);
    overlay->set_active(false);
    sky = scene.world.create_node("Sky")->add_component<engine::SkySystem>();
    sky->set_time_progression(false);
    engine::Node* p = scene.world.create_node("EffectPool");
    p->set_active(false);
    pool = p->add_component<engine::Pool>();
    pool->pool_name_ = "EffectPool";
    p->set_active(true);
    material->set_color("_ReflectionColor", engine::Color{0.2f, 0.4f, 0.6f, 1.0f});

    engine::Node* lake = scene.world.create_node("Lake");
    lake->set_active(false);
    lake->transform().set_position({0.0f, 0.5f, 40.0f});
    auto* plane = lake->add_component<engine::WaterPlane>();
    plane->set_shared_material(material);
    auto* box = lake->add_component<engine::BoxCollider>();
    box->set_trigger(true);
    water = lake->add_component<VoskWater>();
    water->SkySystem = sky;
    water->ripples = {"Effects/Ripples", Effect("Ripples")};
    water->splash = {"Effects/Splash", Effect("Splash")};
    lake->set_active(true);
    Frames(2);
  }
  void Frames(int n) { scene.Frames(n); }
  float Alpha() const { return material->color("_ReflectionColor").a; }

  // An animal standing in the shallows, its body box from 0 to 3 high across the surface.
  TestCreature* Wader() {
    TestCreature* a = scene.Spawn({0.0f, 0.0f, 40.0f}, [](TestCreature& c) {
      c.UseAI = true;
      c.anm->set_controller(zevo_test::test_biped_controller());
    });
    a->rend[0]->set_local_bounds({{0.0f, 1.5f, 0.0f}, {1.0f, 1.5f, 2.0f}});
    a->node().add_component<engine::BoxCollider>();
    a->IsVisible = true;
    a->IsOnGround = true;
    a->loop = 0;
    return a;
  }
  int Spawned(const char* name) const {
    const engine::SubPool* sub = pool->sub_pool(engine::Name(name));
    return sub ? sub->spawned_count() : 0;
  }
};

TEST(Water, TheReflectionTintFollowsTheClockOncePerMinute) {
  Lake lake;
  struct Case {
    float hours;
    float alpha;
  };
  // The tint moves when the minute does: 18:00 to 12:00 would keep it.
  for (const Case& c : {Case{6.5f, 0.5f * 390.0f / 720.0f}, Case{18.0f, 0.25f}, Case{11.5f, 0.5f * 690.0f / 720.0f}}) {
    SCOPED_TRACE(c.hours);
    lake.sky->set_time_of_day(c.hours);
    lake.Frames(1);
    EXPECT_NEAR(lake.Alpha(), c.alpha, 1e-4f);
    EXPECT_NEAR(lake.material->color("_ReflectionColor").g, 0.4f, 1e-6f) << "only the alpha changes";
  }
  lake.sky->set_time_of_day(12.0f);  // minute 0 after 30: the tint moves to noon's
  lake.Frames(1);
  EXPECT_NEAR(lake.Alpha(), 0.5f, 1e-4f);
  EXPECT_EQ(lake.material->shader_level(), 501);
  // Soft edges read the scene's depth: the main camera keeps it while they are on.
  const auto depth_kept = [&] { return (lake.scene.camera->depth_texture_mode & engine::Camera::kDepthTexture) != 0; };
  EXPECT_TRUE(lake.material->is_keyword_enabled("WATER_EDGEBLEND_ON"));
  EXPECT_TRUE(depth_kept());
  lake.water->waterQuality = WaterQuality::Low;
  lake.water->EdgeBlend = false;
  lake.Frames(1);
  EXPECT_EQ(lake.material->shader_level(), 201);
  EXPECT_TRUE(lake.material->is_keyword_enabled("WATER_EDGEBLEND_OFF"));
  EXPECT_FALSE(lake.material->is_keyword_enabled("WATER_EDGEBLEND_ON"));
  EXPECT_FALSE(depth_kept()) << "the depth is not kept for edges that are off";
  lake.water->EdgeBlend = true;
  lake.Frames(1);
  EXPECT_TRUE(depth_kept());
  lake.water->node().set_active(false);
  EXPECT_FALSE(depth_kept()) << "a water switched off lets the camera drop its depth";
  EXPECT_TRUE(lake.material->is_keyword_enabled("WATER_VERTEX_DISPLACEMENT_ON"));
}

TEST(Water, TheOverlayIsOnFromTheSurfaceDown) {
  Lake lake;
  EXPECT_TRUE(lake.overlay->active_self()) << "the camera starts below the surface";
  lake.scene.cameraNode->transform().set_position({0.0f, 3.0f, 0.0f});
  lake.Frames(2);
  EXPECT_FALSE(lake.overlay->active_self());
  lake.scene.cameraNode->transform().set_position({0.0f, 0.5f, 0.0f});  // exactly at the surface
  lake.Frames(2);
  EXPECT_TRUE(lake.overlay->active_self());
  lake.scene.cameraNode->transform().set_position({0.0f, 3.0f, 0.0f});
  lake.Frames(2);
  EXPECT_FALSE(lake.overlay->active_self());
}

TEST(Water, AWalkingAnimalRipplesTheSurfaceAndAStillOneDoesNot) {
  Lake lake;
  TestCreature* a = lake.Wader();
  lake.Frames(1);
  engine::Collider* body = a->node().get_component_in_children<engine::Collider>();
  ASSERT_NE(body, nullptr);
  a->IsVisible = true;  // in the camera's view
  a->waterY = -100.0f;
  lake.water->on_trigger_stay(*body);
  EXPECT_FLOAT_EQ(a->waterY, 0.5f) << "told the water's height either way";
  EXPECT_EQ(lake.Spawned("Ripples"), 0);

  a->anm->set_int("Move", 1);
  lake.water->on_trigger_stay(*body);
  EXPECT_EQ(lake.Spawned("Ripples"), 1);
  // Entering on the ground ripples too; a jump in splashes.
  lake.water->on_trigger_enter(*body);
  EXPECT_EQ(lake.Spawned("Ripples"), 2);
  EXPECT_EQ(lake.Spawned("Splash"), 0);
  a->OnJump = true;
  lake.water->on_trigger_enter(*body);
  EXPECT_EQ(lake.Spawned("Splash"), 1);

  // Without the effects the steps do nothing at all.
  lake.water->ParticlesEffect = false;
  a->waterY = -100.0f;
  lake.water->on_trigger_enter(*body);
  lake.water->on_trigger_stay(*body);
  EXPECT_FLOAT_EQ(a->waterY, -100.0f);
  EXPECT_EQ(lake.Spawned("Splash"), 1);
  EXPECT_EQ(lake.Spawned("Ripples"), 2);
}

// Clip-space depth over w of a world point as the camera's recorded render saw it.
float NdcZ(const engine::RenderRecord& r, engine::Vec3 p) {
  const engine::Vec4 c = r.projection * (r.world_to_camera * engine::Vec4::point(p));
  return c.z / c.w;
}

TEST(Water, TheReflectionCameraSeesTheSceneMirroredAboutTheSurface) {
  Lake lake;  // the surface at 0.5
  lake.scene.cameraNode->transform().set_position({0.0f, 3.0f, 0.0f});
  lake.scene.cameraNode->transform().set_rotation(engine::Quat::euler(20.0f, 30.0f, 0.0f));
  engine::GraphicsQuality::instance().pixel_light_count = 3;
  lake.Frames(2);
  engine::Camera* mirror = lake.water->ReflectionCameraFor(*lake.scene.camera);
  ASSERT_NE(mirror, nullptr);

  // The mirror lies 0.07 over the surface (at 0.57): the eye at 3 goes to -1.86, pitched up as much
  // as the view is pitched down.
  const engine::Vec3 at = mirror->transform().position();
  EXPECT_NEAR(at.x, 0.0f, 1e-5f);
  EXPECT_NEAR(at.y, -1.86f, 1e-5f);
  EXPECT_NEAR(at.z, 0.0f, 1e-5f);
  const engine::Vec3 angles = mirror->transform().rotation().euler_angles();
  EXPECT_NEAR(angles.x, 340.0f, 1e-3f);
  EXPECT_NEAR(angles.y, 30.0f, 1e-3f);

  // Its view is that of a camera at the mirrored pose with the up axis turned over.
  const engine::Quat q = engine::Quat::euler(-20.0f, 30.0f, 0.0f);
  const engine::Mat4 posed = engine::Mat4::scaling({1.0f, -1.0f, 1.0f}) * engine::Mat4::rotation(engine::inverse(q)) *
                             engine::Mat4::translation(-engine::Vec3{0.0f, -1.86f, 0.0f});
  const engine::Mat4 view = mirror->world_to_camera_matrix();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(view.m[i], posed.m[i], 1e-4f) << i;

  // It rendered into the texture the water samples, with faces turned round, without the water.
  const std::shared_ptr<engine::Texture> sampled = lake.material->texture("_ReflectionTex");
  ASSERT_NE(sampled, nullptr);
  ASSERT_EQ(sampled, mirror->target_texture());
  const engine::RenderTarget& target = *mirror->target_texture();
  EXPECT_EQ(target.width(), 256);
  EXPECT_EQ(target.height(), 256);
  EXPECT_GE(target.render_count(), 2);
  const engine::RenderRecord& r = target.last_render();
  EXPECT_TRUE(r.invert_culling);
  EXPECT_FALSE(mirror->invert_culling);
  EXPECT_EQ(mirror->visible_layers(), ~(1 << 4));
  EXPECT_TRUE(mirror->render_on_demand());
  EXPECT_FALSE(VoskWater::s_InsideWater);
  EXPECT_EQ(engine::GraphicsQuality::instance().pixel_light_count, 3) << "pixel lights come back after the render";

  // The near plane is the offset surface: a point on it sits at the near depth, the mirror image of
  // a tree top is in view, and what lies under the water (in front of the mirror) is cut away.
  EXPECT_NEAR(NdcZ(r, {2.0f, 0.57f, 20.0f}), -1.0f, 1e-3f);
  const float tree = NdcZ(r, {2.0f, 6.0f, 20.0f});
  EXPECT_GT(tree, -1.0f);
  EXPECT_LT(tree, 1.0f);
  EXPECT_LT(NdcZ(r, {2.0f, -3.0f, 20.0f}), -1.0f);

  // A new size makes a new texture; disabling frees the camera and the texture.
  lake.water->ReflectionSize = 128;
  lake.Frames(1);
  EXPECT_EQ(mirror->target_texture()->width(), 128);
  EXPECT_EQ(lake.material->texture("_ReflectionTex"), mirror->target_texture());
  lake.water->set_enabled(false);
  lake.Frames(1);
  EXPECT_EQ(lake.water->ReflectionCameraFor(*lake.scene.camera), nullptr);
  EXPECT_EQ(lake.water->m_ReflectionTexture, nullptr);
  engine::GraphicsQuality::instance().reset();
}

TEST(Water, ScreenWaterYMeasuresTheViewUnderTheSurface) {
  zevo_test::CreatureScene scene;  // near plane 0.3 at 60 degrees: 0.3 tan 30 above and below the eye
  const float half = 0.3f * std::tan(30.0f * engine::kDeg2Rad);
  struct Case {
    float eyeY, pitch, expected;
  };
  const Case cases[] = {
      {0.5f, 0.0f, 0.5f},                        // the surface through the middle of the view
      {0.5f + half, 0.0f, 0.0f},                 // at the bottom edge
      {0.5f - half, 0.0f, 1.0f},                 // at the top edge
      {0.0f, 0.0f, (0.5f + half) / (2 * half)},  // fully under
      {10.0f, 0.0f, -16.0f},                     // far above: clamped
      {10.0f, 90.0f, -16.0f},                    // looking straight down from above: a level near plane
      {-1.0f, 90.0f, 16.0f},                     // ... and from below
      {-1.0f, -90.0f, 16.0f},                    // looking straight up from below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.eyeY << " " << c.pitch);
    scene.cameraNode->transform().set_position({0.0f, c.eyeY, 0.0f});
    scene.cameraNode->transform().set_rotation(engine::Quat::euler(c.pitch, 0.0f, 0.0f));
    const float y = VoskWater::ScreenWaterY(*scene.camera, 0.5f);
    EXPECT_FALSE(std::isnan(y));
    EXPECT_NEAR(y, c.expected, 1e-3f);
  }
}

TEST(Water, UnderTheSurfaceTheViewTurnsToFogSoundAndASunFromAbove) {
  Lake lake;
  lake.water->SkySystem = nullptr;
  lake.water->defaultFogColor = engine::Color{0.5f, 0.6f, 0.7f, 1.0f};
  lake.water->defaultRefleColor = engine::Color{1.0f, 1.0f, 1.0f, 0.4f};
  lake.water->UnderwaterDensity = 0.08f;
  lake.material->set_color("_BaseColor", engine::Color{0.0f, 0.2f, 0.4f, 1.0f});
  engine::Node* sunNode = lake.scene.world.create_node("Sun");
  sunNode->transform().set_rotation(engine::Quat::euler(50.0f, -30.0f, 0.0f));
  auto* sun = sunNode->add_component<engine::Light>();
  lake.water->DirectionalLight = sun;
  lake.water->defaultLightDir = sun->forward();
  auto* sound = lake.scene.world.create_node("Underwater")->add_component<engine::AudioSource>();
  sound->set_clip(engine::AudioClip::from_samples("hum", std::vector<float>(44100, 0.1f), 44100, 1));
  sound->set_loop(true);
  lake.water->Underwater = sound;
  std::vector<std::shared_ptr<engine::Texture>> frames;
  for (int i = 0; i < 4; ++i) frames.push_back(std::make_shared<engine::ImageTexture>(2, 2));
  lake.water->LightCookie = frames;
  engine::SceneLighting& lighting = engine::RenderSystem::of(lake.scene.world).settings();

  lake.scene.cameraNode->transform().set_position({0.0f, -5.0f, 0.0f});  // fully under
  lake.Frames(1);
  EXPECT_GT(lake.water->screenWaterY, 1.0f);
  EXPECT_TRUE(lighting.fog);
  EXPECT_NEAR(lighting.fog_density, 0.08f, 1e-6f);
  // The fog goes all the way to the blend of the reflection colour and the water's, at screenWaterY / 16.
  const engine::Rgba8 c1 = engine::lerp(engine::to_color32(lake.water->defaultRefleColor),
                                        engine::to_color32(engine::Color{0.0f, 0.2f, 0.4f, 1.0f}),
                                        lake.water->screenWaterY / 16.0f);
  EXPECT_EQ(engine::to_color32(lighting.fog_color), c1);
  EXPECT_EQ(engine::to_color32(lake.scene.camera->background()), c1);
  EXPECT_EQ(engine::to_color32(lake.material->color("_ReflectionColor")), c1);
  EXPECT_EQ(lake.scene.camera->clear_kind(), engine::ClearKind::SolidColor);
  EXPECT_TRUE(sound->is_playing());
  EXPECT_NEAR(engine::dot(sun->forward(), engine::Vec3::down()), 1.0f, 1e-5f);
  const double t = lake.scene.world.time().fixed_time;
  EXPECT_EQ(sun->cookie, frames[static_cast<std::size_t>(std::fmod(t * 16.0, 4.0))]);
  lake.Frames(3);
  EXPECT_EQ(sun->cookie, frames[static_cast<std::size_t>(std::fmod(lake.scene.world.time().fixed_time * 16.0, 4.0))]);

  lake.scene.cameraNode->transform().set_position({0.0f, 5.0f, 0.0f});
  lake.Frames(1);
  EXPECT_LT(lake.water->screenWaterY, 0.0f);
  EXPECT_FALSE(lighting.fog) << "a scene without fog of its own has none above the water";
  EXPECT_EQ(engine::to_color32(lighting.fog_color), engine::to_color32(lake.water->defaultFogColor));
  EXPECT_EQ(engine::to_color32(lake.material->color("_ReflectionColor")), engine::to_color32(lake.water->defaultRefleColor));
  EXPECT_EQ(lake.scene.camera->clear_kind(), engine::ClearKind::Skybox);
  EXPECT_FALSE(sound->is_playing());
  EXPECT_EQ(sun->cookie, nullptr);
  EXPECT_NEAR(engine::dot(sun->forward(), lake.water->defaultLightDir), 1.0f, 1e-5f);
}

TEST(Water, CausticFramesAreMadeOnceForTheWatersThatAskForThem) {
  Lake lake;
  EXPECT_TRUE(lake.water->LightCookie.empty()) << "none unless asked for";
  auto water = [&](int frames) {
    engine::Node* n = lake.scene.world.create_node("Sea");
    n->set_active(false);
    n->add_component<engine::WaterPlane>();
    auto* w = n->add_component<VoskWater>();
    w->CausticFrames = frames;
    n->set_active(true);
    return w;
  };
  VoskWater* sea = water(16);
  VoskWater* bay = water(16);
  lake.Frames(1);
  ASSERT_EQ(sea->LightCookie.size(), 16u);
  EXPECT_NE(sea->LightCookie[0], sea->LightCookie[1]);
  EXPECT_EQ(bay->LightCookie, sea->LightCookie) << "one set shared";
}

}  // namespace
