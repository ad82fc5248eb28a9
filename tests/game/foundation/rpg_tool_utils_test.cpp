/*
 * Tries the static helpers in small worlds that each test builds for itself: colliders for casts
 * and distances, pushed events for input, a canvas for the cursor check and a terrain for
 * navigation. The order is the same wherever a world is used: build or push, step a frame, then
 * ask, since the helpers answer for the state of the last frame. The navigation settings outlive a
 * world, so NavField restores them when it is destroyed.
 */
#include "game/foundation/rpg_tool_utils.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/navigation.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/ui/ui.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

TEST(RpgToolUtils, PrettySecondsFormatsEachPart) {
  struct Case {
    double seconds;
    const char* text;
  };
  // 93784 is 86400 + 2 * 3600 + 3 * 60 + 4. Parts that are zero are left out, and hours, minutes
  // and seconds each bring their own leading space, so 90 starts with one and 86400 has none.
  // Fractions are cut to one digit, not rounded: 59.99 gives 59.9. Zero and negative times give
  // plain 0s.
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
  // The result is scaled so that w is 1, which makes x the tangent of half the pitch. Twice its
  // arc tangent, turned from radians into degrees, is the angle: for 45 degrees x is about 0.414.
  EXPECT_FLOAT_EQ(clamped.w, 1.0f);
  EXPECT_NEAR(2.0f * std::atan(clamped.x) * 57.2957795f, 45.0f, 1e-3f);

  // Within the limits, so the pitch must come back unchanged, sign included.
  const engine::Quat mild = engine::Quat::angle_axis(-20.0f, {1.0f, 0.0f, 0.0f});
  const engine::Quat kept = RPGTool::Utils::ClampRotationAroundXAxis(mild, -45.0f, 45.0f);
  EXPECT_NEAR(2.0f * std::atan(kept.x) * 57.2957795f, -20.0f, 1e-3f);
}

TEST(RpgToolUtils, CastsWithoutTheCasterMissItsChildrenAndRestoreLayers) {
  engine::World world;
  engine::Node* caster = world.create_node("Caster");
  caster->add_component<engine::SphereCollider>()->set_radius(1.0f);
  // The child lies on the ray between the caster and the target, so leaving out the caster's own
  // node alone would hit the jaw. The three nodes of this family have different layers, so giving
  // all of them one common layer afterwards would be noticed.
  engine::Node* jaw = world.create_node("Jaw", caster);
  jaw->set_layer(engine::kLayerPlayer);
  jaw->transform().set_local_position({0.0f, 0.0f, 2.0f});
  jaw->add_component<engine::SphereCollider>()->set_radius(0.5f);
  engine::Node* hidden = world.create_node("Hidden", caster);
  hidden->set_layer(engine::kLayerWater);
  // An inactive child can't be hit, but its layer must still be right afterwards.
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
    // A plain function pointer accepts only lambdas without captures, so the casts below spell out
    // their points instead of using from and ahead.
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
    // Checked after every cast, since the helpers change the layers for the length of a cast and
    // the next one starts from what was restored.
    EXPECT_EQ(caster->layer(), engine::kLayerDefault) << c.what;
    EXPECT_EQ(jaw->layer(), engine::kLayerPlayer) << c.what;
    EXPECT_EQ(hidden->layer(), engine::kLayerWater) << c.what;
  }
  // The list is shared and has one entry each for the caster, the jaw and the hidden child.
  // Entries piling up over the three casts would give nine.
  EXPECT_EQ(Utils::castBackups.size(), 3u);
}

TEST(RpgToolUtils, AnyKeyOfAList) {
  engine::World world;
  engine::InputSystem& input = engine::InputSystem::of(world);
  using RPGTool::Utils;
  const engine::Key keys[] = {engine::Key::Q, engine::Key::E};
  // A list without the pressed key, so that a helper answering for any key at all would fail.
  const engine::Key others[] = {engine::Key::W};

  input.push(engine::InputEvent::key_down(static_cast<int>(engine::Key::E)));
  world.step_frame(0.02);
  EXPECT_TRUE(Utils::AnyKeyDown(keys));
  EXPECT_TRUE(Utils::AnyKeyPressed(keys));
  EXPECT_FALSE(Utils::AnyKeyUp(keys));
  EXPECT_FALSE(Utils::AnyKeyDown(others) || Utils::AnyKeyPressed(others));

  // A frame without events: the down state lasts for one frame, the pressed state until the key is
  // released.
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
  // The centres are 5 apart, less a radius of 1 on each side.
  EXPECT_NEAR(RPGTool::Utils::ClosestDistance(*a, *b), 3.0f, 1e-4f);
  // These centres are about 2.12 apart, so the spheres themselves leave a gap of 0.12. The result
  // is 0 because the bounding boxes are what is measured.
  EXPECT_EQ(RPGTool::Utils::ClosestDistance(*a, *c), 0.0f);
}

TEST(RpgToolUtils, ScrollSignAndPinch) {
  engine::World world;
  engine::InputSystem& input = engine::InputSystem::of(world);
  using RPGTool::Utils;
  const float scrolls[] = {2.5f, -0.1f, 0.0f};
  const float signs[] = {1.0f, -1.0f, 0.0f};
  // Only the sign of the scroll is reported. The last round pushes nothing, so it also shows that
  // a scroll does not linger into the next frame.
  for (int i = 0; i < 3; ++i) {
    if (scrolls[i] != 0.0f) input.push(engine::InputEvent::scroll({0.0f, scrolls[i]}));
    world.step_frame(0.02);
    EXPECT_EQ(Utils::GetAxisRawScrollUniversal(), signs[i]) << scrolls[i];
  }

  input.push(engine::InputEvent::touch_down(1, {100.0f, 100.0f}));
  world.step_frame(0.02);
  EXPECT_EQ(Utils::GetPinch(), 0.0f);  // one touch
  input.push(engine::InputEvent::touch_down(2, {200.0f, 100.0f}));
  // Both fingers need a frame in which they rest, or there would be no earlier distance to compare
  // with.
  world.step_frame(0.02);
  input.push(engine::InputEvent::touch_move(2, {230.0f, 100.0f}));
  input.push(engine::InputEvent::touch_move(1, {90.0f, 100.0f}));
  world.step_frame(0.02);
  EXPECT_NEAR(Utils::GetPinch(), 40.0f, 1e-3f);  // 100 apart, now 140
  input.push(engine::InputEvent::touch_down(3, {300.0f, 300.0f}));
  world.step_frame(0.02);
  // Exactly two touches make a pinch; a third finger ends it.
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
  // Reaches from z = -5.5 to -4.5 and is wider and taller than the other boxes, so no straight
  // line from Me to Behind gets past it.
  engine::BoxCollider* wall = box("Wall", {0, 1, -5}, {6, 10, 1});
  engine::BoxCollider* behind = box("Behind", {0, 1, -10}, {2, 2, 2});
  world.step_frame(0.02);
  using RPGTool::Utils;
  EXPECT_TRUE(Utils::IsReachableVertically(*me, *ledge, 20.0f));
  EXPECT_FALSE(Utils::IsReachableVertically(*me, *ledge, 8.0f));  // the near face is 9 away
  EXPECT_FALSE(Utils::IsReachableVertically(*me, *behind, 50.0f));  // the wall is hit instead
  // The same wall counts as reachable when it is the target, because the first thing hit is then
  // the right one.
  EXPECT_TRUE(Utils::IsReachableVertically(*me, *wall, 50.0f));
}

TEST(RpgToolUtils, ZoomIsTheWheelWithAMouseElseThePinch) {
  engine::World world;
  engine::InputSystem& input = engine::InputSystem::of(world);
  using RPGTool::Utils;
  input.push(engine::InputEvent::scroll({0.0f, -3.0f}));
  input.push(engine::InputEvent::touch_down(1, {100.0f, 100.0f}));
  input.push(engine::InputEvent::touch_down(2, {200.0f, 100.0f}));
  world.step_frame(0.02);
  // The pinch alone would give 50 - 100 = -50 in this frame, so the 1 below can only come from the
  // wheel.
  input.push(engine::InputEvent::touch_move(2, {150.0f, 100.0f}));
  input.push(engine::InputEvent::scroll({0.0f, 1.0f}));
  world.step_frame(0.02);
  EXPECT_EQ(Utils::GetZoomUniversal(), 1.0f);  // the mouse wins over a pinch

  // With no mouse present the same call turns to the touches.
  input.push(engine::InputEvent::mouse_presence(false));
  input.push(engine::InputEvent::touch_move(2, {130.0f, 100.0f}));
  world.step_frame(0.02);
  EXPECT_NEAR(Utils::GetZoomUniversal(), -20.0f, 1e-3f);  // 50 apart, now 30

  input.push(engine::InputEvent::touch_up(1, {100.0f, 100.0f}));
  input.push(engine::InputEvent::touch_up(2, {130.0f, 100.0f}));
  world.step_frame(0.02);
  // The second frame makes sure that the released touches are gone and not merely reported as
  // ended.
  world.step_frame(0.02);
  EXPECT_EQ(Utils::GetZoomUniversal(), 0.0f);
}

TEST(RpgToolUtils, CursorOverUserInterfaceByTheMouseOrAnyTouch) {
  zevo_test::FreshApp app;
  engine::app().set_screen_size(1280, 720);
  engine::World world;
  engine::InputSystem& input = engine::InputSystem::of(world);
  using RPGTool::Utils;
  world.step_frame(0.02);
  EXPECT_FALSE(Utils::IsCursorOverUserInterface());  // no event system: nothing is over UI

  engine::UiEvents::of(world);
  engine::Node* canvas = world.create_node("Canvas");
  canvas->add_component<engine::UiCanvas>();
  engine::Node* button = world.create_node("Button", canvas);
  auto* rect = button->add_component<engine::UiRect>();
  // Anchors and pivot at zero make the position the button's corner, so it covers 100 to 300
  // across and 100 to 200 up. The image is enough to be hit; no button component is needed.
  rect->set_anchors({0.0f, 0.0f}, {0.0f, 0.0f});
  rect->set_pivot({0.0f, 0.0f});
  rect->set_anchored_position({100.0f, 100.0f});
  rect->set_size_delta({200.0f, 100.0f});
  button->add_component<engine::UiImage>();

  input.push(engine::InputEvent::mouse_move({150.0f, 150.0f}));
  world.step_frame(0.02);
  EXPECT_TRUE(Utils::IsCursorOverUserInterface());

  // The mouse has to leave the button first, or it would answer for the touches as well.
  input.push(engine::InputEvent::mouse_move({900.0f, 500.0f}));
  input.push(engine::InputEvent::touch_down(4, {800.0f, 600.0f}));
  world.step_frame(0.02);
  EXPECT_FALSE(Utils::IsCursorOverUserInterface());

  // Finger 4 stays down beside the button, so a check of the first touch alone would miss this
  // one.
  input.push(engine::InputEvent::touch_down(7, {250.0f, 120.0f}));  // a second finger, on the button
  world.step_frame(0.02);
  EXPECT_TRUE(Utils::IsCursorOverUserInterface());
}

// A flat walkable field with a plateau 2 high from x = 62.5 on, whose edge is too steep to walk.
struct NavField {
  engine::World world;
  NavField() {
    // Global settings, made before the terrain. The destructor puts back the defaults, including
    // min_height, which the test changes near its end.
    engine::navigation_settings().max_slope = 20.0f;
    auto* terrain = world.create_node("Terrain")->add_component<engine::Terrain>();
    terrain->set_size({100.0f, 40.0f, 100.0f});
    terrain->set_resolution(65);
    // 65 samples over 100 units are 1.5625 apart, so column 40 lies at 62.5, and 0.05 of the
    // height 40 is 2. The edge rises 2 within one step, about 52 degrees against the limit of 20.
    const std::vector<float> plateau(25 * 65, 0.05f);
    terrain->set_heights(40, 0, 25, 65, plateau);
    world.step_frame(0.02);
  }
  ~NavField() { engine::navigation_settings() = {}; }
};

TEST(RpgToolUtils, RandomNavMeshPointsNearAPositionAndTheReachableOnes) {
  NavField field;
  using RPGTool::Utils;
  // A radius of 20 reaches x = 70, past the plateau's edge, so draws can land on both levels.
  const engine::Vec3 from{50.0f, 0.0f, 50.0f};
  constexpr float kRadius = 20.0f;
  int onPlateau = 0;
  for (int i = 0; i < 100; ++i) {
    const engine::Vec3 p = Utils::RandomUnitCircleOnNavMesh(from, kRadius);
    // The extra 2 leaves room for a drawn point being moved to walkable ground nearby.
    EXPECT_LE(engine::distance(engine::Vec2{p.x, p.z}, engine::Vec2{from.x, from.z}), kRadius + 2.0f);
    EXPECT_TRUE(engine::nav_is_walkable(p));
    if (p.y > 1.0f) ++onPlateau;
  }
  EXPECT_GT(onPlateau, 0);  // the plain draw does not care whether the point can be walked to

  int moved = 0;
  for (int i = 0; i < 100; ++i) {
    const engine::Vec3 p = Utils::ReachableRandomUnitCircleOnNavMesh(from, kRadius, 10);
    engine::NavHit edge;
    // No edge lies between start and point, so it can be walked to in a straight line.
    EXPECT_FALSE(engine::nav_raycast(from, p, edge)) << p.x << " " << p.z;
    EXPECT_LT(p.y, 1.0f);
    // The start is also what comes back when no attempt succeeds. Requiring more than 90 real
    // moves keeps a helper that always gives up from passing.
    if (p != from) ++moved;
  }
  EXPECT_GT(moved, 90);

  // The last argument is the number of attempts; with none, the start is returned.
  EXPECT_EQ(Utils::ReachableRandomUnitCircleOnNavMesh(from, kRadius, 0), from);
  const engine::Vec3 outside{-5.0f, 0.0f, 50.0f};  // off the field: nothing is reachable from there
  EXPECT_EQ(Utils::ReachableRandomUnitCircleOnNavMesh(outside, kRadius, 10), outside);
  // Comes last because from here on nothing in this world is walkable. With no point to find, the
  // plain draw also falls back to the start.
  engine::navigation_settings().min_height = 100.0f;  // nothing walkable
  EXPECT_EQ(Utils::RandomUnitCircleOnNavMesh(from, kRadius), from);
}

}  // namespace
