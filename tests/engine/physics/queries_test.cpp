// Rays, line casts, sphere casts and overlaps: masks, trigger policies, ignored nodes and bad input.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "tests/engine/physics/physics_fixtures.hpp"

namespace {

using namespace physics_test;

// Along +x: a wall box (Default) at 0, a trigger box at 10, a body sphere on "Player" at 20, and a far
// box at 5000 to show unlimited rays keep their precision.
struct Lane {
  // The world must stay the first member: members are initialised in declaration order, and the
  // physics reference and the nodes below are all made from it.
  World world;
  PhysicsWorld& physics = PhysicsWorld::of(world);
  // A size of 2 means the box spans -1 to 1, so its near face is at x = -1. The distances expected
  // below are measured to such faces, not to centres.
  Node* wall = box_node(world, "wall", {0, 0, 0}, {2, 2, 2});
  Node* trigger = box_node(world, "trigger", {10, 0, 0}, {2, 2, 2});
  Node* player = sphere_node(world, "player", {20, 0, 0}, 1.0f);
  Node* far = box_node(world, "far", {5000, 0, 0}, {2, 2, 2});
  Lane() {
    trigger->get_component<Collider>()->set_trigger(true);
    player->set_layer(kLayerPlayer);
    // Without gravity the sphere stays at x = 20 when a test steps the world, until that test
    // gives it a velocity.
    free_body(player);
  }
};

// The collider is read only after a hit, because a miss may leave the RayHit without one.
std::string hit_name(bool hit, const RayHit& h) { return hit ? h.collider->name() : "none"; }

TEST(PhysicsQueries, RaysHonourMasksTriggerPoliciesLengthsAndStartsInside) {
  Lane lane;
  const LayerMask player_only = layer_bit(kLayerPlayer);
  const LayerMask no_player = kAllLayers & ~player_only;
  struct Case {
    const char* label;
    Vec3 origin;
    float max_distance;
    QueryFilter filter;
    const char* expected;
    float distance;
  };
  // Distances run from the origin to the near face. From -5 the wall is -1 + 5 = 4 away and the
  // player 19 + 5 = 24; from 15 the far box is 4999 - 15 = 4984. A ray that starts inside the wall
  // does not report it and goes on to the trigger's face at 9.
  const Case cases[] = {
      {"default mask hits the wall", {-5, 0, 0}, kInfinity, {}, "wall", 4.0f},
      {"too short", {-5, 0, 0}, 3.9f, {}, "none", 0.0f},
      {"start inside the wall", {0, 0, 0}, kInfinity, {}, "trigger", 9.0f},
      {"triggers ignored", {0, 0, 0}, kInfinity, {kDefaultQueryLayers, TriggerHits::Ignore}, "player", 19.0f},
      {"player layer only", {-5, 0, 0}, kInfinity, player_only, "player", 24.0f},
      {"player outside the mask", {15, 0, 0}, kInfinity, no_player, "far", 4984.0f},
      {"mask 0", {-5, 0, 0}, kInfinity, kNoLayers, "none", 0.0f},
      {"wall ignored by node",
       {-5, 0, 0},
       kInfinity,
       {kDefaultQueryLayers, TriggerHits::Collide, lane.wall},
       "trigger",
       14.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RayHit hit;
    const bool got = lane.physics.raycast(c.origin, {1, 0, 0}, hit, c.max_distance, c.filter);
    EXPECT_EQ(hit_name(got, hit), c.expected);
    // Rows that expect "none" carry a distance of 0 only to fill the field; it is not compared.
    if (got) {
      EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
      // The direction is the unit vector along +x, so the hit lies at the origin's x plus the
      // distance, and the face it meets points back along -x.
      EXPECT_NEAR(hit.point.x, c.origin.x + c.distance, 1e-3f);
      EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
      EXPECT_EQ(hit.layer(), hit.node()->layer());
    }
  }
}

TEST(PhysicsQueries, ZeroLengthAndNonFiniteRaysHitNothing) {
  Lane lane;
  LogCapture log;
  EXPECT_FALSE(lane.physics.raycast({-5, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(lane.physics.linecast({-5, 0, 0}, {-5, 0, 0}));
  EXPECT_FALSE(lane.physics.raycast({-5, 0, 0}, {1, 0, 0}, 0.0f));
  RayHit hit;
  EXPECT_FALSE(lane.physics.sphere_cast({-5, 0, 0}, 0.5f, {0, 0, 0}, hit));
  EXPECT_FALSE(lane.physics.raycast({std::nanf(""), 0, 0}, {1, 0, 0}));
  // Only the NaN origin is worth a warning. The zero directions, the line of no length and the
  // zero maximum distance are quiet misses.
  EXPECT_EQ(log.count(LogLevel::Warning), 1u);
}

TEST(PhysicsQueries, RaycastAllListsEachColliderOnceByDistance) {
  Lane lane;
  std::vector<RayHit> hits;
  EXPECT_EQ(lane.physics.raycast_all({-5, 0, 0}, {1, 0, 0}, hits), 4);
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].collider->name(), "wall");
  EXPECT_EQ(hits[1].collider->name(), "trigger");
  EXPECT_EQ(hits[2].collider->name(), "player");
  EXPECT_EQ(hits[3].collider->name(), "far");
  // The limit of 30 ends the ray at x = 25, short of the far box, and the trigger is ignored,
  // which leaves the wall and the player.
  EXPECT_EQ(lane.physics.raycast_all({-5, 0, 0}, {1, 0, 0}, hits, 30.0f, {kAllLayers, TriggerHits::Ignore}), 2);
}

TEST(PhysicsQueries, LinecastStopsAtItsEnd) {
  Lane lane;
  RayHit hit;
  // The trigger's near face is at x = 9: a line ending at 8.5 stops short, and one ending at 9.5
  // crosses it after 9 - 2 = 7.
  EXPECT_FALSE(lane.physics.linecast({2, 0, 0}, {8.5f, 0, 0}, hit));
  ASSERT_TRUE(lane.physics.linecast({2, 0, 0}, {9.5f, 0, 0}, hit));
  EXPECT_EQ(hit.collider->name(), "trigger");
  EXPECT_NEAR(hit.distance, 7.0f, 1e-3f);
}

TEST(PhysicsQueries, SphereCastSkipsWhatItStartsInAndTravelsToTheFirstTouch) {
  Lane lane;
  RayHit hit;
  ASSERT_TRUE(lane.physics.sphere_cast({-5, 0, 0}, 0.5f, {1, 0, 0}, hit));
  EXPECT_EQ(hit.collider->name(), "wall");
  // The distance is the centre's travel: the face is 4 away and the radius takes off 0.5. The hit
  // point is on the wall's face at -1, not at the sphere's centre.
  EXPECT_NEAR(hit.distance, 3.5f, 1e-2f);
  EXPECT_NEAR(hit.point.x, -1.0f, 1e-2f);
  // Starting inside the wall, and starting with the wall's face cutting the sphere.
  for (float start : {0.8f, -1.3f}) {
    SCOPED_TRACE(start);
    // At 0.8 the centre is inside the wall. At -1.3 it is outside, but the sphere reaches to -0.8,
    // past the face at -1. In both cases the wall must be skipped and the cast must go on to the
    // trigger.
    ASSERT_TRUE(lane.physics.sphere_cast({start, 0, 0}, 0.5f, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->name(), "trigger");
    ASSERT_TRUE(
        lane.physics.sphere_cast({start, 0, 0}, 0.5f, {1, 0, 0}, hit, kInfinity, {kAllLayers, TriggerHits::Ignore}));
    EXPECT_EQ(hit.collider->name(), "player");
  }
}

TEST(PhysicsQueries, SphereCastDistanceIsHowFarTheCentreTravelledAndStopsAtTheMaximum) {
  Lane lane;
  struct Case {
    float start;
    float radius;
    float max_distance;
    const char* expected;
    float distance;
  };
  // The wall's near face is at x = -1; the trigger's at 9.
  const Case cases[] = {
      {-5, 0.5f, kInfinity, "wall", 3.5f},  {-5, 0.5f, 3.9f, "wall", 3.5f},  {-5, 0.5f, 3.51f, "wall", 3.5f},
      {-5, 0.5f, 3.4f, "none", 0.0f},       {-5, 0.5f, 3.0f, "none", 0.0f},  {-5, 1.0f, 3.2f, "wall", 3.0f},
      {-5, 1.0f, 2.5f, "none", 0.0f},       {-5, 2.0f, 1.5f, "none", 0.0f},  {-5, 2.0f, 2.1f, "wall", 2.0f},
      {2, 0.5f, 6.4f, "none", 0.0f},        {2, 0.5f, 6.6f, "trigger", 6.5f}, {-5, 0.0f, 3.9f, "none", 0.0f},
      {-5, 0.0f, 4.1f, "wall", 4.0f},
  };
  // The expected travel is the gap to the face less the radius: from -5 with radius 1 it is 4 - 1
  // = 3, so a maximum of 3.2 hits and 2.5 misses. From 2 with radius 0.5 it is 7 - 0.5 = 6.5,
  // which 6.6 allows and 6.4 does not. Radius 0 acts as a plain ray and travels the full 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.start << " radius " << c.radius << " max " << c.max_distance);
    RayHit hit;
    const bool got = lane.physics.sphere_cast({c.start, 0, 0}, c.radius, {1, 0, 0}, hit, c.max_distance);
    EXPECT_EQ(hit_name(got, hit), c.expected);
    if (got) {
      EXPECT_NEAR(hit.distance, c.distance, 1e-2f);
      // This bound has no tolerance, unlike the one above: in the 3.51 row a result of 3.515 would
      // be near enough to 3.5 but beyond the maximum.
      EXPECT_LE(hit.distance, c.max_distance);
      // The touched point is one radius ahead of the stopped centre, for example -5 + 3.5 + 0.5 =
      // -1.
      EXPECT_NEAR(hit.point.x, c.start + c.distance + c.radius, 1e-2f);
    }
  }
}

TEST(PhysicsQueries, OverlapsFilterByMaskAndTriggerPolicy) {
  Lane lane;
  std::vector<Collider*> found;
  // The sphere's lowest point is at y = 0.5, below the trigger's top at y = 1, so they overlap
  // although the centre is outside the box.
  EXPECT_EQ(lane.physics.overlap_sphere({10, 1.5f, 0}, 1.0f, found), 1);
  EXPECT_EQ(found[0]->name(), "trigger");
  EXPECT_EQ(lane.physics.overlap_sphere({10, 1.5f, 0}, 1.0f, found, {kAllLayers, TriggerHits::Ignore}), 0);
  // The sphere spans x from 9 to 21, enough for the trigger and the player but not for the wall,
  // which ends at 1.
  EXPECT_EQ(lane.physics.overlap_sphere({15, 0, 0}, 6.0f, found), 2);
  EXPECT_EQ(lane.physics.overlap_sphere({15, 0, 0}, 6.0f, found, layer_bit(kLayerPlayer)), 1);
  // The query centre is 1.5 from the player's centre, so 0.5 from its surface: a radius of 0.6
  // reaches it and 0.4 does not.
  EXPECT_TRUE(lane.physics.check_sphere({20, 0, 1.5f}, 0.6f));
  EXPECT_FALSE(lane.physics.check_sphere({20, 0, 1.5f}, 0.4f));
  EXPECT_FALSE(lane.physics.check_sphere({20, 0, 0}, 3.0f, kNoLayers));
}

TEST(PhysicsQueries, BoundsTouchingABoxFollowTheFilterAndHoldWhatTheCastsHit) {
  Lane lane;
  std::vector<Bounds> found;
  struct Case {
    const char* label;
    Bounds box;
    QueryFilter filter;
    int count;
  };
  const Case cases[] = {
      {"nothing there", Bounds::from_min_max({3, -1, -1}, {8, 1, 1}), {}, 0},
      {"the wall's face touches", Bounds::from_min_max({1, -1, -1}, {8, 1, 1}), {}, 1},
      {"wall and trigger", Bounds::from_min_max({-1, -1, -1}, {10, 1, 1}), {}, 2},
      {"triggers left out", Bounds::from_min_max({-1, -1, -1}, {10, 1, 1}), {kAllLayers, TriggerHits::Ignore}, 1},
      {"the wall's node left out", Bounds::from_min_max({-1, -1, -1}, {10, 1, 1}), {kAllLayers, TriggerHits::Collide, lane.wall}, 1},
      {"a body by its part's layer", Bounds::from_min_max({15, -5, -5}, {25, 5, 5}), layer_bit(kLayerPlayer), 1},
      {"a body whose part the mask leaves out", Bounds::from_min_max({15, -5, -5}, {25, 5, 5}), kAllLayers & ~layer_bit(kLayerPlayer), 0},
      {"mask 0", Bounds::from_min_max({-1, -1, -1}, {10, 1, 1}), kNoLayers, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(lane.physics.bounds_touching(c.box, found, c.filter), c.count);
    // The same vector serves every row, so its size matches the count only if each call drops the
    // results of the call before.
    EXPECT_EQ(found.size(), static_cast<std::size_t>(c.count));
  }
  // The body moved by the physics step: its box holds the shape where the casts hit it now.
  lane.player->get_component<Body>()->set_velocity({0, 0, 150});
  step(lane.world);
  RayHit hit;
  ASSERT_TRUE(lane.physics.raycast({20, 0, -5}, {0, 0, 1}, hit, kInfinity, layer_bit(kLayerPlayer)));
  ASSERT_EQ(lane.physics.bounds_touching(Bounds::from_min_max({15, -5, -5}, {25, 5, 5}), found, layer_bit(kLayerPlayer)), 1);
  // The ray meets the near side of a sphere of radius 1, so a hit beyond z = 1.5 means that the
  // centre has moved more than 2.5 in the single step.
  EXPECT_GT(hit.point.z, 1.5f);
  EXPECT_TRUE(found[0].contains(hit.point));
  EXPECT_TRUE(found[0].contains(hit.point + Vec3{0, 0, 2}));  // the far side of the sphere
}

TEST(PhysicsQueries, LayerChangeAppliesToTheNextQuery) {
  Lane lane;
  lane.wall->set_layer(kLayerIgnoreRaycast);
  RayHit hit;
  // No step runs between the layer change and this ray, so the query itself must see the new
  // layer. The default mask leaves out Ignore Raycast, while kAllLayers below still finds the
  // wall.
  ASSERT_TRUE(lane.physics.raycast({-5, 0, 0}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.collider->name(), "trigger");
  ASSERT_TRUE(lane.physics.raycast({-5, 0, 0}, {1, 0, 0}, hit, kInfinity, kAllLayers));
  EXPECT_EQ(hit.collider->name(), "wall");
}

TEST(PhysicsQueries, BodyPartsAreFilteredOneByOne) {
  // A body whose root collider is on "Player" and whose jaw bone is on "Default".
  World world;
  PhysicsWorld& physics = PhysicsWorld::of(world);
  Node* root = box_node(world, "root", {0, 0, 0}, {2, 2, 2});
  root->set_layer(kLayerPlayer);
  Node* jaw = sphere_node(world, "jaw", {0, 0, 0}, 0.5f, root);
  // The jaw is a child of the root, so this local offset puts it at z = 3, clear of the root box
  // that ends at z = 1.
  jaw->transform().set_local_position({0, 0, 3});
  jaw->set_layer(kLayerDefault);
  free_body(root);
  // The body is added to the root alone, yet it takes in the child's collider as a second part.
  ASSERT_EQ(root->get_component<Body>()->parts().size(), 2u);
  RayHit hit;
  // Coming from z = 10 the ray reaches the jaw first, at z = 3.5. Filtering must work per part for
  // it to pass through and find the root behind.
  ASSERT_TRUE(physics.raycast({0, 0, 10}, {0, 0, -1}, hit, kInfinity, layer_bit(kLayerPlayer)));
  EXPECT_EQ(hit.collider->name(), "root");
  ASSERT_TRUE(physics.raycast({0, 0, 10}, {0, 0, -1}, hit, kInfinity, layer_bit(kLayerDefault)));
  EXPECT_EQ(hit.collider->name(), "jaw");
  EXPECT_EQ(hit.body(), root->get_component<Body>());
  EXPECT_EQ(hit.root(), root);
  // Casting while ignoring the animal never hits any of its parts.
  EXPECT_FALSE(physics.raycast({0, 0, 10}, {0, 0, -1}, 100.0f, {kAllLayers, TriggerHits::Collide, root}));
}

// Bone parts follow their bones: a moved bone's part is hit and boxed where the bone went, and never where
// it was; an unmoved bone's part stays where it is. Awake and sleeping bodies alike.
TEST(PhysicsQueries, MovedBonePartsAreHitAndBoxedWhereTheyWent) {
  for (const bool sleeping : {false, true}) {
    SCOPED_TRACE(sleeping ? "sleeping body" : "awake body");
    World world;
    PhysicsWorld& physics = PhysicsWorld::of(world);
    Node* root = box_node(world, "root", {0, 0, 0}, {2, 2, 2});
    Node* jaw = sphere_node(world, "jaw", {0, 0, 0}, 0.5f, root);
    jaw->transform().set_local_position({0, 0, 3});
    Node* tail = sphere_node(world, "tail", {0, 0, 0}, 0.5f, root);
    tail->transform().set_local_position({0, 0, -3});
    Body* body = free_body(root);
    // This step runs with the bones in their first pose, so the later move has to update parts
    // that were already simulated.
    step(world);
    if (sleeping) body->sleep();
    jaw->transform().set_local_position({0, 6, 3});
    step(world);
    // Moving a bone must neither wake a sleeping body nor put an awake one to sleep, or the two
    // rounds would no longer cover different cases.
    EXPECT_EQ(body->is_sleeping(), sleeping);
    RayHit hit;
    ASSERT_TRUE(physics.raycast({0, 6, 10}, {0, 0, -1}, hit));
    EXPECT_EQ(hit.collider->name(), "jaw");
    // The jaw's centre is still at z = 3, and its radius of 0.5 puts the near surface at 3.5.
    EXPECT_NEAR(hit.point.z, 3.5f, 1e-4f);
    ASSERT_TRUE(physics.raycast({0, 0, 10}, {0, 0, -1}, hit));
    EXPECT_EQ(hit.collider->name(), "root");  // nothing left where the jaw was
    ASSERT_TRUE(physics.raycast({0, 0, -10}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->name(), "tail");
    EXPECT_NEAR(hit.point.z, -3.5f, 1e-4f);
    // The body's one box holds the jaw up there and no longer reaches out to where it was.
    std::vector<Bounds> found;
    ASSERT_EQ(physics.bounds_touching(Bounds::from_min_max({-9, -9, -9}, {9, 9, 9}), found), 1);
    // These two points lie just inside opposite ends of the box: the raised jaw reaches y = 6.5
    // and z = 3.5, the root reaches down to y = -1 and the tail back to z = -3.5.
    EXPECT_TRUE(found[0].contains({0, 6.4f, 3.4f}));
    EXPECT_TRUE(found[0].contains({0, -0.9f, -3.4f}));
    // The limits here and on the next line allow 0.1 of slack beyond the jaw's edges at 3.5 and
    // 6.5.
    EXPECT_LT(found[0].max().z, 3.6f);
    EXPECT_LT(found[0].max().y, 6.6f);
    // The point lies within the body's overall box but in none of its shapes, so an overlap has to
    // test the parts themselves.
    EXPECT_FALSE(physics.check_sphere({0, 0, 3}, 0.3f));
  }
}

TEST(PhysicsQueries, CollidersReportBoundsAndClosestPoints) {
  World world;
  Node* n = box_node(world, "b", {1, 2, 3}, {2, 4, 6});
  n->transform().set_local_scale({2, 1, 1});
  auto* box = n->get_component<BoxCollider>();
  step(world);
  const Bounds b = box->bounds();
  EXPECT_TRUE(near(b.center, {1, 2, 3}, 1e-5f));
  // The scale of 2 along x widens the box from 2 to 4, so its half size there is 2 and its right
  // face is at 1 + 2 = 3.
  EXPECT_TRUE(near(b.extents, {2, 2, 3}, 1e-5f));
  EXPECT_TRUE(near(box->closest_point({10, 2, 3}), {3, 2, 3}, 1e-5f));
  // A point inside the shape is its own closest point; it is not pushed out to the surface.
  EXPECT_TRUE(near(box->closest_point({1.5f, 2, 3}), {1.5f, 2, 3}, 1e-5f));
  Node* s = sphere_node(world, "s", {0, 10, 0}, 1.0f);
  auto* capsule = s->add_component<CapsuleCollider>();
  capsule->set_height(4.0f);
  EXPECT_TRUE(near(s->get_component<SphereCollider>()->closest_point({0, 10, 5}), {0, 10, 1}, 1e-5f));
  // The height of 4 includes the round caps, so the top is at 10 + 2 = 12.
  EXPECT_TRUE(near(capsule->closest_point({0, 20, 0}), {0, 12.0f, 0}, 1e-5f));
  // With caps of radius 0.5 the straight side runs from y = 8.5 to 11.5. At y = 11 the nearest
  // point is therefore straight across at x = 0.5, with y unchanged.
  EXPECT_TRUE(near(capsule->closest_point({3, 11, 0}), {0.5f, 11, 0}, 1e-5f));
}

}  // namespace
