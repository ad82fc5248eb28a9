// The water surface: the reflection's tint by the clock, the overlay at the camera's height, and the
// splashes and ripples of the animals that cross it.

#include <gtest/gtest.h>

#include <memory>

#include "engine/data/template.hpp"
#include "engine/kits/pool.hpp"
#include "engine/kits/sky.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/material.hpp"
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
  lake.water->waterQuality = WaterQuality::Low;
  lake.water->EdgeBlend = false;
  lake.Frames(1);
  EXPECT_EQ(lake.material->shader_level(), 201);
  EXPECT_TRUE(lake.material->is_keyword_enabled("WATER_EDGEBLEND_OFF"));
  EXPECT_FALSE(lake.material->is_keyword_enabled("WATER_EDGEBLEND_ON"));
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

}  // namespace
