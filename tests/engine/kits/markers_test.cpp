/*
 * Checks how a marker layer turns markers in the world into views for the minimap, radar and
 * compass, measured from the player's position and facing. Stepping a frame or calling refresh()
 * rebuilds the views, which are then looked up by marker. Inactive markers get no view, while a
 * hidden layer keeps its views with their flags off.
 */
#include <gtest/gtest.h>

#include "engine/kits/markers.hpp"

using namespace engine;

namespace {

struct MarkerFixture : ::testing::Test {
  World world;
  Node* player = world.create_node("Player");
  Node* hud = world.create_node("Hud");
  Node* minimap = world.create_node("MiniMap", hud);
  MarkerLayer* layer = hud->add_component<MarkerLayer>();

  // The marker sits on a child of the named node, as the tests read the animal's name from the
  // marker's parent.
  MapMarker* marker_at(const char* name, Vec3 p) {
    Node* animal = world.create_node(name);
    animal->transform().set_position(p);
    Node* pivot = world.create_node("HUD Element Pivot", animal);
    return pivot->add_component<MapMarker>();
  }

  void SetUp() override {
    player->transform().set_rotation(Quat::euler(0.0f, 90.0f, 0.0f));  // facing +X; its right is -Z
    layer->set_player(player->transform());
    layer->minimap_root = minimap;
  }
};

TEST_F(MarkerFixture, ViewsPlaceMarkersAroundThePlayer) {
  MapMarker* ahead = marker_at("Ahead", {10.0f, 0.0f, 0.0f});
  MapMarker* right = marker_at("Right", {0.0f, 5.0f, -50.0f});
  MapMarker* behind = marker_at("Behind", {-300.0f, 0.0f, 0.0f});
  behind->clamp_to_minimap_edge = true;
  MapMarker* left = marker_at("AheadLeft", {10.0f, 0.0f, 10.0f});
  left->show_on_compass = true;
  world.step_frame(1.0 / 60.0);

  struct Case {
    MapMarker* m;
    float distance, bearing;
    Vec2 minimap;
    bool on_minimap, on_radar, on_compass;
  };
  // Minimap x is to the player's right and y is ahead, with 100 units as 1: 50 gives 0.5, and 300
  // would give 3 but is held at 1. The marker at height 5 is still 50 away, so height does not
  // count. AheadLeft is 10 ahead and 10 to the left, which makes -45 degrees.
  const Case cases[] = {
      {ahead, 10.0f, 0.0f, {0.0f, 0.1f}, true, true, false},
      {right, 50.0f, 90.0f, {0.5f, 0.0f}, true, true, false},
      {behind, 300.0f, 180.0f, {0.0f, -1.0f}, true, false, false},  // held on the rim, beyond the radar
      {left, std::sqrt(200.0f), -45.0f, {-0.1f, 0.1f}, true, true, true},
  };
  ASSERT_EQ(layer->views().size(), 4u);
  for (const Case& c : cases) {
    const MarkerView* v = layer->view_of(c.m);
    ASSERT_NE(v, nullptr) << c.m->node().parent_node()->name();
    SCOPED_TRACE(c.m->node().parent_node()->name());
    EXPECT_NEAR(v->distance, c.distance, 1e-3f);
    EXPECT_NEAR(std::fabs(v->bearing), std::fabs(c.bearing), 1e-3f);
    // Straight behind may come out as 180 or -180, so the sign is checked only for the other
    // bearings.
    if (std::fabs(c.bearing) < 179.0f) {
      EXPECT_NEAR(v->bearing, c.bearing, 1e-3f);
    }
    EXPECT_TRUE(near(v->minimap, c.minimap, 1e-4f)) << v->minimap;
    EXPECT_EQ(v->on_minimap, c.on_minimap);
    EXPECT_EQ(v->on_radar, c.on_radar);
    EXPECT_EQ(v->on_compass, c.on_compass);
  }
  EXPECT_NEAR(layer->view_of(left)->compass, -0.5f, 1e-4f);

  layer->minimap_rotates = false;  // north up: world +X is to the right
  // Changing the field alone does not rebuild the views.
  layer->refresh();
  EXPECT_TRUE(near(layer->view_of(ahead)->minimap, Vec2{0.1f, 0.0f}, 1e-4f));
}

TEST_F(MarkerFixture, DeactivatingTheMarkerNodeTakesItOffTheMaps) {
  MapMarker* a = marker_at("A", {5.0f, 0.0f, 0.0f});
  MapMarker* b = marker_at("B", {6.0f, 0.0f, 0.0f});
  a->node().set_active(false);  // as a dead animal's marker element is switched off
  world.step_frame(1.0 / 60.0);
  ASSERT_EQ(layer->views().size(), 1u);
  EXPECT_EQ(layer->views()[0].marker, b);
  // b is invalid after this, so the rest of the test uses only a.
  world.destroy(&b->node());
  a->node().set_active(true);
  world.step_frame(1.0 / 60.0);
  world.step_frame(1.0 / 60.0);
  ASSERT_EQ(layer->views().size(), 1u);
  EXPECT_EQ(layer->views()[0].marker, a);
}

TEST_F(MarkerFixture, MinimapAndLayerHide) {
  MapMarker* a = marker_at("A", {5.0f, 0.0f, 0.0f});
  layer->set_minimap_visible(false);
  EXPECT_FALSE(minimap->active_self());
  // No frame is stepped in this test, so hiding has to show in the views at once.
  EXPECT_FALSE(layer->view_of(a)->on_minimap);
  EXPECT_TRUE(layer->view_of(a)->on_radar);

  layer->set_minimap_visible(true);
  EXPECT_TRUE(minimap->active_self());
  layer->set_visible(false);
  EXPECT_FALSE(minimap->active_self());
  // The view is still there while the layer is hidden; only its flags are cleared.
  const MarkerView* v = layer->view_of(a);
  EXPECT_FALSE(v->on_minimap || v->on_radar || v->on_compass || v->indicator);
}

}  // namespace
