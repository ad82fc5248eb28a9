// Rectangles on canvases: anchors, pivots and scaling give the screen corners; safe areas; camera
// canvases; layout groups.

#include <gtest/gtest.h>

#include "engine/render/camera.hpp"
#include "ui_fixture.hpp"

namespace {

using engine::Rect;
using engine::UiRect;
using engine::Vec2;
using ui_test::UiFixture;

struct Placement {
  const char* name;
  int parent;  // index of an earlier row, or -1 for the canvas
  Vec2 anchor_min, anchor_max, pivot, position, size_delta;
  Rect at_1280x720;   // expected screen rectangle in pixels
  Rect at_2400x1080;  // the same layout on a taller-resolution screen (canvas scale 1.5, 1600 x 720 units)
};

// Canvas: 1280 x 720 reference, matched on the height.
const Placement kPlacements[] = {
    {"lower-left", -1, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}, {15, 30, 150, 75}},
    {"upper-right", -1, {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1170, 650, 100, 50}, {2235, 975, 150, 75}},
    {"stretched", -1, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10, 1260, 700}, {15, 15, 2370, 1050}},
    {"centre",
     -1,
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {200, 100},
     {540, 310, 200, 100},
     {1050, 465, 300, 150}},
    {"bottom-centre", -1, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {300, 80}, {490, 40, 300, 80}, {975, 60, 450, 120}},
    {"in-stretched", 2, {1, 0.5f}, {1, 0.5f}, {0, 0.5f}, {5, 0}, {50, 20}, {1275, 350, 50, 20}, {2392.5f, 525, 75, 30}},
    {"top-band", -1, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}, {0, 660, 1280, 60}, {0, 990, 2400, 90}},
};

void expect_rect(const Rect& got, const Rect& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 0.01f) << what;
  EXPECT_NEAR(got.y, want.y, 0.01f) << what;
  EXPECT_NEAR(got.width, want.width, 0.01f) << what;
  EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

TEST_F(UiFixture, AnchorsAndPivotsGiveTheScreenCornersOnBothScreens) {
  std::vector<UiRect*> rects;
  for (const Placement& p : kPlacements) {
    engine::Node* parent = p.parent < 0 ? canvas : &rects[static_cast<std::size_t>(p.parent)]->node();
    auto* r = world.create_node(p.name, parent)->add_component<UiRect>();
    r->set_anchors(p.anchor_min, p.anchor_max);
    r->set_pivot(p.pivot);
    r->set_anchored_position(p.position);
    r->set_size_delta(p.size_delta);
    rects.push_back(r);
  }
  struct Screen {
    int w, h;
    Rect Placement::*expected;
  };
  for (const Screen& s : {Screen{1280, 720, &Placement::at_1280x720}, Screen{2400, 1080, &Placement::at_2400x1080}}) {
    engine::app().set_screen_size(s.w, s.h);
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    EXPECT_NEAR(canvas->get_component<engine::UiCanvas>()->size().y, 720.0f, 1e-3f);
    for (std::size_t i = 0; i < rects.size(); ++i)
      expect_rect(rects[i]->screen_rect(), kPlacements[i].*s.expected, kPlacements[i].name);
  }

  // Corners run bottom-left, top-left, top-right, bottom-right; screen and local points round-trip.
  const auto corners = rects[0]->world_corners();
  EXPECT_NEAR(corners[0].x, 15.0f, 1e-3f);
  EXPECT_NEAR(corners[1].y, 105.0f, 1e-3f);
  EXPECT_NEAR(corners[2].x, 165.0f, 1e-3f);
  EXPECT_NEAR(corners[3].y, 30.0f, 1e-3f);
  Vec2 local;
  ASSERT_TRUE(rects[3]->screen_to_local({1200.0f + 30.0f, 540.0f - 15.0f}, local));
  EXPECT_NEAR(local.x, 20.0f, 1e-3f);
  EXPECT_NEAR(local.y, -10.0f, 1e-3f);
  const Vec2 back = rects[3]->local_to_screen(local);
  EXPECT_NEAR(back.x, 1230.0f, 1e-3f);
  EXPECT_NEAR(back.y, 525.0f, 1e-3f);

  // Offsets edit the edges relative to the anchors.
  rects[2]->set_offset_min({30.0f, 0.0f});
  expect_rect(rects[2]->screen_rect(), {45, 0, 2340, 1065}, "stretched after offset_min");
}

TEST_F(UiFixture, MovingTheTransformMovesTheAnchoredPositionAndReparentingKeepsTheWorldPlace) {
  engine::Node* panel = make_rect(canvas, "Panel", {100, 100, 400, 300});
  engine::Node* item = make_rect(panel, "Item", {10, 10, 50, 50});
  auto* r = item->get_component<UiRect>();
  EXPECT_NEAR(r->screen_rect().x, 110.0f, 1e-3f);

  // A tween or a drag writes the world position; the rectangle follows it from then on.
  item->transform().set_position({300.0f, 200.0f, 0.0f});
  EXPECT_NEAR(r->anchored_position().x, 200.0f, 1e-3f);
  EXPECT_NEAR(r->screen_rect().x, 300.0f, 1e-3f);
  panel->get_component<UiRect>()->set_anchored_position({150.0f, 100.0f});
  EXPECT_NEAR(r->screen_rect().x, 350.0f, 1e-3f);

  item->transform().set_parent(&canvas->transform(), true);
  EXPECT_NEAR(r->screen_rect().x, 350.0f, 1e-3f);
  EXPECT_NEAR(r->screen_rect().y, 200.0f, 1e-3f);
}

// A rectangle built dormant and placed before its first layout (a pooled effect spawned at a screen
// point) stands where it was placed; one never placed stands at its anchored position.
TEST_F(UiFixture, APlaceGivenBeforeTheFirstLayoutWins) {
  engine::Node* layer = make_rect(canvas, "Layer", {0, 0, 1280, 720});
  const engine::Vec3 centre = layer->get_component<UiRect>()->transform().transform_point({640.0f, 360.0f, 0.0f});
  for (const bool placed : {true, false}) {
    SCOPED_TRACE(placed ? "placed" : "never placed");
    engine::Node* n = world.create_dormant_node("Number", layer);
    auto* r = n->add_component<UiRect>();  // centred on the layer, as content leaves it
    const engine::Vec3 spot = centre + engine::Vec3{-200.0f, 100.0f, 0.0f};
    if (placed) n->transform().set_position(spot);
    world.wake(n);
    frame();
    r->refresh();
    const engine::Vec3 at = n->transform().position();
    EXPECT_NEAR(at.x, placed ? spot.x : centre.x, 1e-2f);
    EXPECT_NEAR(at.y, placed ? spot.y : centre.y, 1e-2f);
    // The place is taken into the anchored position: the layout keeps it from then on.
    EXPECT_EQ(r->anchored_position().y > 1.0f, placed);
  }
}

TEST_F(UiFixture, SafeAreaInsetsKeepContentOffTheNotch) {
  engine::app().set_screen_size(2400, 1080);
  engine::app().set_safe_area({80.0f, 0.0f, 2240.0f, 1080.0f});
  engine::Node* safe = world.create_node("Safe", canvas);
  safe->add_component<engine::UiSafeArea>();
  engine::Node* left = make_rect(safe, "Left", {0, 0, 100, 100});
  auto* right = world.create_node("Right", safe)->add_component<UiRect>();
  right->set_anchors({1, 1}, {1, 1});
  right->set_pivot({1, 1});
  right->set_size_delta({100, 100});
  events.update_layout();
  EXPECT_NEAR(left->get_component<UiRect>()->screen_rect().x, 80.0f, 1e-2f);
  EXPECT_NEAR(right->screen_rect().xmax(), 2320.0f, 1e-2f);
  EXPECT_NEAR(right->screen_rect().ymax(), 1080.0f, 1e-2f);

  // No insets: the safe rectangle is the whole screen again at the next pass.
  engine::app().set_safe_area({0.0f, 0.0f, 2400.0f, 1080.0f});
  frame();
  EXPECT_NEAR(left->get_component<UiRect>()->screen_rect().x, 0.0f, 1e-2f);
  EXPECT_NEAR(right->screen_rect().xmax(), 2400.0f, 1e-2f);
}

TEST_F(UiFixture, CameraCanvasMapsLikeTheScreenAndRoundTrips) {
  engine::Node* cam_node = world.create_node("UICamera");
  auto* cam = cam_node->add_component<engine::Camera>();
  cam->set_orthographic(true);
  cam->set_orthographic_size(5.0f);
  cam_node->transform().set_position({3.0f, -2.0f, -50.0f});

  auto* c = canvas->get_component<engine::UiCanvas>();
  c->set_render_mode(engine::UiRenderMode::ScreenCamera);
  c->set_camera(cam);
  c->set_plane_distance(10.0f);
  auto* r = world.create_node("Centre", canvas)->add_component<UiRect>();
  r->set_size_delta({200.0f, 100.0f});
  r->set_anchored_position({100.0f, 0.0f});
  expect_rect(r->screen_rect(), {640, 310, 200, 100}, "camera canvas");
  // The canvas stands in front of the camera, 10 units out, 10 world units high for 720 canvas units.
  EXPECT_NEAR(canvas->transform().position().z, -40.0f, 1e-3f);
  EXPECT_NEAR(canvas->transform().world_scale().y, 10.0f / 720.0f, 1e-6f);
  Vec2 local;
  ASSERT_TRUE(r->screen_to_local({700.0f, 340.0f}, local));
  EXPECT_NEAR(local.x, -40.0f, 1e-2f);
  EXPECT_NEAR(local.y, -20.0f, 1e-2f);

  // Any rectangle converts through a given camera, or through none (the screen itself).
  engine::Vec2 via;
  ASSERT_TRUE(r->screen_to_local({700.0f, 340.0f}, cam, via));
  EXPECT_NEAR(via.x, -40.0f, 1e-2f);
  const Vec2 s = r->local_to_screen({-40.0f, -20.0f}, cam);
  EXPECT_NEAR(s.x, 700.0f, 1e-2f);
  EXPECT_NEAR(s.y, 340.0f, 1e-2f);

  // Taps find it through the camera too.
  r->node().add_component<engine::UiImage>();
  EXPECT_EQ(events.raycast_top({700.0f, 340.0f}), &r->node());
  EXPECT_EQ(events.raycast_top({600.0f, 340.0f}), nullptr);
}

TEST_F(UiFixture, LayoutGroupsPlaceAndSizeTheirChildren) {
  // A column of three with padding and spacing, heights from layout elements, widths stretched.
  engine::Node* column = make_rect(canvas, "Column", {0, 0, 200, 400});
  auto* v = column->add_component<engine::UiVerticalLayout>();
  v->set_padding({10, 10, 20, 0});
  v->set_spacing(5.0f);
  v->set_child_control_size(true, true);
  v->set_child_force_expand(true, false);
  std::vector<UiRect*> items;
  for (int i = 0; i < 3; ++i) {
    engine::Node* n = make_rect(column, "Item" + std::to_string(i), {0, 0, 10, 10});
    auto* le = n->add_component<engine::UiLayoutElement>();
    le->set_preferred_height(40.0f + 10.0f * static_cast<float>(i));
    items.push_back(n->get_component<UiRect>());
  }
  // A hidden child takes no room.
  make_rect(column, "Hidden", {0, 0, 10, 10})->set_active(false);

  // A grid of five 50 x 30 cells, two columns, filled row by row from the top left.
  engine::Node* grid = make_rect(canvas, "Grid", {400, 0, 300, 300});
  auto* g = grid->add_component<engine::UiGridLayout>();
  g->set_cell_size({50.0f, 30.0f});
  g->set_spacing({4.0f, 6.0f});
  g->set_constraint(engine::UiGridConstraint::FixedColumnCount, 2);
  auto* fit = grid->add_component<engine::UiContentFit>();
  fit->set_vertical_fit(engine::UiFitMode::PreferredSize);
  std::vector<UiRect*> cells;
  for (int i = 0; i < 5; ++i)
    cells.push_back(make_rect(grid, "Cell" + std::to_string(i), {0, 0, 1, 1})->get_component<UiRect>());

  events.update_layout();
  // Column: top at 400 - 20 padding; heights 40, 50, 60 with 5 between; widths 200 - 20.
  const float ys[3] = {340.0f, 285.0f, 220.0f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    expect_rect(items[static_cast<std::size_t>(i)]->screen_rect(),
                {10, ys[i], 180, 40.0f + 10.0f * static_cast<float>(i)}, "item");
  }
  // Grid: three rows of 30 with 6 between -> 102 high; the fit resizes it about its pivot (lower left).
  EXPECT_NEAR(grid->get_component<UiRect>()->size().y, 102.0f, 1e-3f);
  expect_rect(cells[0]->screen_rect(), {400, 72, 50, 30}, "cell 0");
  expect_rect(cells[1]->screen_rect(), {454, 72, 50, 30}, "cell 1");
  expect_rect(cells[4]->screen_rect(), {400, 0, 50, 30}, "cell 4");

  // Removing a child re-flows at the next pass.
  items[0]->node().set_active(false);
  frame();
  expect_rect(items[1]->screen_rect(), {10, 330, 180, 50}, "item 1 moved up");
}

}  // namespace
