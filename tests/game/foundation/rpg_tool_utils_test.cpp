#include "game/foundation/rpg_tool_utils.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/world.hpp"

namespace {

TEST(RpgToolUtils, PrettySecondsFormatsEachPart) {
  struct Case {
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0s"},          {93784.0, "1d 2h 3m 4s"}, {90.0, " 1m 30s"}, {2.5, " 2.5s"},
      {0.05, " 0.0s"},      {86400.0, "1d"},          {3600.0, " 1h"},   {86460.0, "1d 1m"},
      {-5.0, "0s"},         {59.99, " 59.9s"},
  };
  for (const Case& c : cases) EXPECT_EQ(RPGTool::Utils::PrettySeconds(c.seconds), c.text) << c.seconds;
}

TEST(RpgToolUtils, ClampRotationAroundXAxisLimitsPitch) {
  const engine::Quat steep = engine::Quat::angle_axis(80.0f, {1.0f, 0.0f, 0.0f});
  const engine::Quat clamped = RPGTool::Utils::ClampRotationAroundXAxis(steep, -45.0f, 45.0f);
  EXPECT_FLOAT_EQ(clamped.w, 1.0f);
  EXPECT_NEAR(2.0f * std::atan(clamped.x) * 57.2957795f, 45.0f, 1e-3f);

  const engine::Quat mild = engine::Quat::angle_axis(-20.0f, {1.0f, 0.0f, 0.0f});
  const engine::Quat kept = RPGTool::Utils::ClampRotationAroundXAxis(mild, -45.0f, 45.0f);
  EXPECT_NEAR(2.0f * std::atan(kept.x) * 57.2957795f, -20.0f, 1e-3f);
}

TEST(RpgToolUtils, CastsWithoutTheCasterMissItsChildrenAndRestoreLayers) {
  engine::World world;
  engine::Node* caster = world.create_node("Caster");
  caster->add_component<engine::SphereCollider>()->set_radius(1.0f);
  engine::Node* jaw = world.create_node("Jaw", caster);
  jaw->set_layer(engine::kLayerPlayer);
  jaw->transform().set_local_position({0.0f, 0.0f, 2.0f});
  jaw->add_component<engine::SphereCollider>()->set_radius(0.5f);
  engine::Node* hidden = world.create_node("Hidden", caster);
  hidden->set_layer(engine::kLayerWater);
  hidden->set_active(false);
  engine::Node* target = world.create_node("Target");
  target->transform().set_position({0.0f, 0.0f, 10.0f});
  target->add_component<engine::SphereCollider>()->set_radius(1.0f);
  world.step_frame(0.02);

  using RPGTool::Utils;
  const engine::Vec3 from{0.0f, 0.0f, -5.0f};
  const engine::Vec3 ahead{0.0f, 0.0f, 1.0f};
  engine::RayHit hit;
  ASSERT_TRUE(engine::PhysicsWorld::of(world).raycast(from, ahead, hit, 100.0f));
  EXPECT_EQ(hit.node(), caster);  // a plain cast hits the caster first

  struct Cast {
    const char* what;
    bool (*run)(engine::Node*, engine::RayHit&);
  };
  const Cast casts[] = {
      {"ray", [](engine::Node* c, engine::RayHit& h) {
         return Utils::RaycastWithout({0, 0, -5}, {0, 0, 1}, h, 100.0f, c, engine::kAllLayers);
       }},
      {"line", [](engine::Node* c, engine::RayHit& h) {
         return Utils::LinecastWithout({0, 0, -5}, {0, 0, 50}, h, c, engine::kAllLayers);
       }},
      {"sphere", [](engine::Node* c, engine::RayHit& h) {
         return Utils::SphereCastWithout({0, 0, -5}, 0.25f, {0, 0, 1}, h, 100.0f, c, engine::kAllLayers);
       }},
  };
  for (const Cast& c : casts) {
    engine::RayHit h;
    ASSERT_TRUE(c.run(caster, h)) << c.what;
    EXPECT_EQ(h.node(), target) << c.what;
    EXPECT_EQ(caster->layer(), engine::kLayerDefault) << c.what;
    EXPECT_EQ(jaw->layer(), engine::kLayerPlayer) << c.what;
    EXPECT_EQ(hidden->layer(), engine::kLayerWater) << c.what;
  }
  EXPECT_EQ(Utils::castBackups.size(), 3u);
}

TEST(RpgToolUtils, AnyKeyOfAList) {
  engine::World world;
  engine::InputSystem& input = engine::InputSystem::of(world);
  using RPGTool::Utils;
  const engine::Key keys[] = {engine::Key::Q, engine::Key::E};
  const engine::Key others[] = {engine::Key::W};

  input.push(engine::InputEvent::key_down(static_cast<int>(engine::Key::E)));
  world.step_frame(0.02);
  EXPECT_TRUE(Utils::AnyKeyDown(keys));
  EXPECT_TRUE(Utils::AnyKeyPressed(keys));
  EXPECT_FALSE(Utils::AnyKeyUp(keys));
  EXPECT_FALSE(Utils::AnyKeyDown(others) || Utils::AnyKeyPressed(others));

  world.step_frame(0.02);
  EXPECT_FALSE(Utils::AnyKeyDown(keys));  // pressed in an earlier frame
  EXPECT_TRUE(Utils::AnyKeyPressed(keys));

  input.push(engine::InputEvent::key_up(static_cast<int>(engine::Key::E)));
  world.step_frame(0.02);
  EXPECT_TRUE(Utils::AnyKeyUp(keys));
  EXPECT_FALSE(Utils::AnyKeyPressed(keys));
  EXPECT_FALSE(Utils::AnyKeyUp(std::span<const engine::Key>{}));
}

TEST(RpgToolUtils, ClosestDistanceBetweenColliders) {
  engine::World world;
  auto sphere = [&](engine::Vec3 at, float r) {
    engine::Node* n = world.create_node("S");
    n->transform().set_position(at);
    auto* c = n->add_component<engine::SphereCollider>();
    c->set_radius(r);
    return c;
  };
  engine::SphereCollider* a = sphere({0, 0, 0}, 1.0f);
  engine::SphereCollider* b = sphere({0, 0, 5}, 1.0f);
  engine::SphereCollider* c = sphere({1.5f, 0, 1.5f}, 1.0f);  // boxes overlap, spheres do not touch
  world.step_frame(0.02);
  EXPECT_NEAR(RPGTool::Utils::ClosestDistance(*a, *b), 3.0f, 1e-4f);
  EXPECT_EQ(RPGTool::Utils::ClosestDistance(*a, *c), 0.0f);
}

TEST(RpgToolUtils, ScrollSignAndPinch) {
  engine::World world;
  engine::InputSystem& input = engine::InputSystem::of(world);
  using RPGTool::Utils;
  const float scrolls[] = {2.5f, -0.1f, 0.0f};
  const float signs[] = {1.0f, -1.0f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    if (scrolls[i] != 0.0f) input.push(engine::InputEvent::scroll({0.0f, scrolls[i]}));
    world.step_frame(0.02);
    EXPECT_EQ(Utils::GetAxisRawScrollUniversal(), signs[i]) << scrolls[i];
  }

  input.push(engine::InputEvent::touch_down(1, {100.0f, 100.0f}));
  world.step_frame(0.02);
  EXPECT_EQ(Utils::GetPinch(), 0.0f);  // one touch
  input.push(engine::InputEvent::touch_down(2, {200.0f, 100.0f}));
  world.step_frame(0.02);
  input.push(engine::InputEvent::touch_move(2, {230.0f, 100.0f}));
  input.push(engine::InputEvent::touch_move(1, {90.0f, 100.0f}));
  world.step_frame(0.02);
  EXPECT_NEAR(Utils::GetPinch(), 40.0f, 1e-3f);  // 100 apart, now 140
  input.push(engine::InputEvent::touch_down(3, {300.0f, 300.0f}));
  world.step_frame(0.02);
  EXPECT_EQ(Utils::GetPinch(), 0.0f);  // three touches
}

TEST(RpgToolUtils, ReachableVerticallyNeedsAClearLineWithinReach) {
  engine::World world;
  auto box = [&](const char* name, engine::Vec3 at, engine::Vec3 size) {
    engine::Node* n = world.create_node(name);
    n->transform().set_position(at);
    auto* c = n->add_component<engine::BoxCollider>();
    c->set_size(size);
    return c;
  };
  engine::BoxCollider* me = box("Me", {0, 1, 0}, {2, 2, 2});
  engine::BoxCollider* ledge = box("Ledge", {0, 1, 10}, {2, 2, 2});
  engine::BoxCollider* wall = box("Wall", {0, 1, -5}, {6, 10, 1});
  engine::BoxCollider* behind = box("Behind", {0, 1, -10}, {2, 2, 2});
  world.step_frame(0.02);
  using RPGTool::Utils;
  EXPECT_TRUE(Utils::IsReachableVertically(*me, *ledge, 20.0f));
  EXPECT_FALSE(Utils::IsReachableVertically(*me, *ledge, 8.0f));  // the near face is 9 away
  EXPECT_FALSE(Utils::IsReachableVertically(*me, *behind, 50.0f));  // the wall is hit instead
  EXPECT_TRUE(Utils::IsReachableVertically(*me, *wall, 50.0f));
}

}  // namespace
