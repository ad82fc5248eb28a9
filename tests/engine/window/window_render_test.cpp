// Renders a small scene in a real window (a private Xvfb, Mesa's software GL) to a PNG and checks
// what lands at known pixels: sky, terrain, water, a skinned body, a particle, a camera rendered on demand into a
// texture shown by the UI, and UI images, text, fill, masks and group alpha.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/kits/particles.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/image.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/gl/gl_renderer.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/water_plane.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_group.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_mask.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_text.hpp"
#include "engine/window/skinned_tube.hpp"
#include "engine/window/window.hpp"
#include "tests/engine/window/xvfb_display.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using namespace engine;

// Builds one scene with known colours at known places, renders it through run_window and compares
// pixels. The first test reads the saved PNG; the second reads the on-demand camera's target while
// the GL backend is alive, then steps the same world on the headless backend. World points are
// projected through the scene's camera to find their pixels, while UI pixels follow from the sizes
// given in build(). Image, screen and UI coordinates share one origin at the bottom left, so no y
// needs flipping.
constexpr int kW = 640, kH = 360;

// Renders a camera kept for on-demand use into its texture every frame.
class RenderByHand : public Component {
  ZEVO_COMPONENT(RenderByHand, Component)
  Handle<Camera> camera;
  // One render per frame is what lets the tests compare the target's render count with the number
  // of frames. The handle is checked first, so a camera that is gone is skipped.
  void on_frame() override {
    if (Camera* c = camera.get()) c->render();
  }
};

// With both anchors and the pivot at (0, 0), the anchored position is the box's bottom left corner
// inside its parent and the size delta is its full size. The button at (20, 20) with size 200 x 60
// covers x 20 to 220 and y 20 to 80.
UiRect* ui_box(World& w, Node* parent, const char* name, Vec2 corner, Vec2 size) {
  Node* n = w.create_node(name, parent);
  auto* r = n->add_component<UiRect>();
  r->set_anchors({0.0f, 0.0f}, {0.0f, 0.0f});
  r->set_pivot({0.0f, 0.0f});
  r->set_anchored_position(corner);
  r->set_size_delta(size);
  return r;
}

// The image sits on the same node as its rect, so callers can hang children under the returned
// image's node.
UiImage* ui_image(World& w, Node* parent, const char* name, Vec2 corner, Vec2 size, Color c) {
  UiRect* r = ui_box(w, parent, name, corner, size);
  auto* img = r->node().add_component<UiImage>();
  img->set_color(c);
  return img;
}

// What the checks need after the run. The camera belongs to the world, so the pointer must not
// outlive it; the points are world positions that still have to be projected.
struct Scene {
  Camera* camera = nullptr;
  std::shared_ptr<RenderTarget> mirror_target;
  Vec3 body_mid, water_point, terrain_point, particle_point;
};

// Places things so that the sampled points do not cover one another. Moving or resizing anything
// here means checking the pixel positions in the tests again.
Scene build(World& w) {
  Scene s;
  SceneLighting& rs = RenderSystem::of(w).settings();
  rs.ambient_light = {0.5f, 0.5f, 0.5f, 1.0f};

  Node* cam_node = w.create_node("Camera");
  cam_node->set_tag(Camera::kMainCameraTag);
  cam_node->transform().set_position({0.0f, 6.0f, -14.0f});
  cam_node->transform().set_rotation(Quat::euler(12.0f, 0.0f, 0.0f));
  s.camera = cam_node->add_component<Camera>();
  s.camera->set_background({0.15f, 0.35f, 0.9f, 1.0f});

  Node* sun = w.create_node("Sun");
  sun->transform().set_rotation(Quat::euler(60.0f, 20.0f, 0.0f));
  sun->add_component<Light>()->intensity = 0.6f;

  // A flat terrain 1 m high from z = -20 to 60.
  Node* tn = w.create_node("Terrain");
  // The node marks the terrain's corner, not its centre: 80 m from here reaches x = 40 and z = 60.
  tn->transform().set_position({-40.0f, 0.0f, -20.0f});
  auto* terrain = tn->add_component<Terrain>();
  terrain->set_size({80.0f, 10.0f, 80.0f});
  terrain->set_resolution(33);
  // Heights are fractions of the terrain's 10 m, so 0.1 gives the 1 m surface that terrain_point
  // lies on.
  std::vector<float> flat(33 * 33, 0.1f);
  terrain->set_heights(0, 0, 33, 33, flat);

  Node* water = w.create_node("Water");
  // Half a metre above the terrain, so the green ground lies beneath the water.
  water->transform().set_position({8.0f, 1.5f, 14.0f});
  auto* plane = water->add_component<WaterPlane>();
  plane->size = {12.0f, 12.0f};
  // Alpha 0.8 lets a fifth of the ground's colour through, which the water check looks for in
  // green.
  plane->water_color = {0.05f, 0.2f, 0.95f, 0.8f};

  // A skinned column of two bones, built here.
  Node* creature = w.create_node("Creature");
  creature->transform().set_position({-7.0f, 1.0f, 8.0f});
  Node* hips = w.create_node("Hips", creature);
  Node* chest = w.create_node("Chest", hips);
  chest->transform().set_local_position({0.0f, 2.0f, 0.0f});
  auto* skin = creature->add_component<SkinnedMeshDrawer>();
  skin->bones = {hips, chest};
  auto column = std::make_shared<Mesh>();
  // The rings stand at 0, 2 and 4 m. The lowest follows bone 0 and the highest bone 1, while the
  // middle one, level with the chest, is shared half and half.
  const TubeRing rings[] = {{{0.0f, 0.0f, 0.0f}, 0.5f, 0}, {{0.0f, 2.0f, 0.0f}, 0.5f, 0, 1, 0.5f}, {{0.0f, 4.0f, 0.0f}, 0.5f, 1}};
  append_skinned_tube(*column, rings);
  // Comes after the bones are placed and listed, because the rest pose is taken from where they
  // stand.
  bind_rest_pose(*column, *creature, skin->bones);
  skin->set_mesh(column);
  skin->set_root_bone(hips);
  auto mat = std::make_shared<Material>("Body");
  mat->set_color("_Color2", {1.0f, 0.85f, 0.1f, 1.0f});
  skin->set_shared_material(mat);
  // Half way up the column: the creature stands at y = 1 and the column is 4 m tall, so 1 + 2 = 3.
  s.body_mid = {-7.0f, 3.0f, 8.0f};
  s.water_point = {8.0f, 1.5f, 14.0f};
  s.terrain_point = {3.0f, 1.0f, 2.0f};

  // One particle held still in the air: a magenta ball.
  Node* sparks = w.create_node("Sparks");
  sparks->transform().set_position({4.0f, 4.0f, 6.0f});
  auto* ps = sparks->add_component<ParticleEmitter>();
  // Without autoplay the particle emitted by hand is the one on screen. It has no velocity and a
  // lifetime of 100 seconds, so it stays at the node's position throughout the run.
  ps->autoplay = false;
  ps->emit(EmitParams{.position = Vec3::zero(), .velocity = Vec3::zero(), .size = 1.5f, .lifetime = 100.0f,
                      .color = Color{1.0f, 0.0f, 1.0f, 1.0f}});
  s.particle_point = {4.0f, 4.0f, 6.0f};

  // A camera that only renders on demand, into a 64 x 64 texture, clearing to magenta.
  Node* mirror = w.create_node("Mirror Camera");
  auto* mc = mirror->add_component<Camera>();
  mc->set_render_on_demand(true);
  mc->set_clear_flags(ClearKind::SolidColor);
  mc->set_background({1.0f, 0.0f, 1.0f, 1.0f});
  // A mask of 0 draws no layer, so the texture holds nothing but the background and its colour is
  // known exactly.
  mc->set_culling_mask(0);
  s.mirror_target = std::make_shared<RenderTarget>(64, 64);
  mc->set_target_texture(s.mirror_target);
  // An on-demand camera is not drawn by itself; this component asks for its render.
  mirror->add_component<RenderByHand>()->camera = mc;

  // --- UI (an overlay in screen pixels) ---
  Node* canvas = w.create_node("Canvas");
  canvas->add_component<UiCanvas>();
  UiImage* button = ui_image(w, canvas, "Button", {20.0f, 20.0f}, {200.0f, 60.0f}, {0.9f, 0.1f, 0.1f, 1.0f});
  Node* label = w.create_node("Label", &button->node());
  auto* lr = label->add_component<UiRect>();
  // Anchors stretched from corner to corner with no size delta give the label the button's own
  // rect, so centred text lands in the middle of the button.
  lr->set_anchors({0.0f, 0.0f}, {1.0f, 1.0f});
  lr->set_size_delta({0.0f, 0.0f});
  auto* text = label->add_component<UiText>();
  text->set_text("PLAY");
  text->set_font_size(40);
  text->set_alignment(UiAlign::MiddleCenter);

  // The mirror camera's texture, top right.
  UiRect* raw = ui_box(w, canvas, "Mirror", {540.0f, 260.0f}, {80.0f, 80.0f});
  // The target is shown at 80 x 80 from (540, 260), which puts its centre at (580, 300), the pixel
  // checked later.
  raw->node().add_component<UiRawImage>()->set_texture(s.mirror_target);

  // Half a bar filled from the left.
  UiImage* bar = ui_image(w, canvas, "Bar", {260.0f, 20.0f}, {100.0f, 20.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
  bar->set_image_type(UiImageType::Filled);
  bar->set_fill_method(UiFillMethod::Horizontal);
  bar->set_fill_origin(0);
  // Half of 100 pixels from the left fills x 260 to 310, so 280 lies in the filled part and 340 in
  // the empty one.
  bar->set_fill_amount(0.5f);

  // A 40 x 40 mask over a 120 x 120 white child.
  UiRect* mask = ui_box(w, canvas, "Mask", {400.0f, 20.0f}, {40.0f, 40.0f});
  mask->node().add_component<UiImage>()->set_color({0.0f, 0.0f, 0.0f, 1.0f});
  // The image still gives the mask its shape, but its black is not drawn.
  mask->node().add_component<UiMask>()->set_show_mask_graphic(false);
  ui_image(w, &mask->node(), "Masked", {0.0f, 0.0f}, {120.0f, 120.0f}, Color::white());

  // White at group alpha 0.5 over black.
  ui_image(w, canvas, "Backing", {20.0f, 280.0f}, {60.0f, 60.0f}, Color::black());
  // Made after the black backing and in the same place, so it is drawn over it. White at alpha 0.5
  // over black should then come out near 0.5.
  UiRect* faded = ui_box(w, canvas, "Faded", {20.0f, 280.0f}, {60.0f, 60.0f});
  faded->node().add_component<UiGroup>()->set_alpha(0.5f);
  ui_image(w, &faded->node(), "FadedImage", {0.0f, 0.0f}, {60.0f, 60.0f}, Color::white());
  return s;
}

// The position is cut down to whole pixels and the bytes are turned into floats, so the checks can
// use the same 0 to 1 colours as build().
Color at(const Image& img, Vec2 p) { return to_color(img.pixel(static_cast<int>(p.x), static_cast<int>(p.y))); }

TEST(WindowRender, SceneAndUiLandWhereTheyShould) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  World world;
  Scene s = build(world);
  WindowOptions o;
  o.width = kW;
  o.height = kH;
  o.seconds = 0.1;
  o.paced = false;
  o.screenshot = fresh.folder() / "shot.png";
  const WindowRun run = run_window(world, o);
  ASSERT_EQ(run.status, WindowStatus::Finished) << run.error;
  EXPECT_EQ(run.frames, 6);
  // The sizes are asserted first because the projected points and fixed UI positions below hold
  // for 640 x 360 alone.
  ASSERT_EQ(app().screen_width(), kW);
  ASSERT_EQ(app().screen_height(), kH);
  auto img = load_image_file(o.screenshot);
  ASSERT_TRUE(img.has_value());
  ASSERT_EQ(img->width(), kW);
  ASSERT_EQ(img->height(), kH);

  {
    SCOPED_TRACE("sky: blue at the top");
    const Color c = at(*img, {320.0f, 350.0f});
    EXPECT_GT(c.b, 0.6f) << c;
    EXPECT_GT(c.b, c.r + 0.3f) << c;
  }
  {
    SCOPED_TRACE("terrain: grass green");
    const Vec3 p = s.camera->world_to_screen_point(s.terrain_point);
    const Color c = at(*img, to_vec2(p));
    EXPECT_GT(c.g, c.r) << c;
    EXPECT_GT(c.g, c.b) << c;
  }
  {
    SCOPED_TRACE("water: translucent blue over the terrain");
    const Vec3 p = s.camera->world_to_screen_point(s.water_point);
    const Color c = at(*img, to_vec2(p));
    EXPECT_GT(c.b, c.g) << c;
    EXPECT_GT(c.b, c.r + 0.2f) << c;
    EXPECT_GT(c.g, 0.05f) << c;  // some of the green beneath shows through
  }
  {
    SCOPED_TRACE("skinned body: a yellow column along the bones");
    const Vec3 p = s.camera->world_to_screen_point(s.body_mid);
    const Color c = at(*img, to_vec2(p));
    EXPECT_GT(c.r, 0.5f) << c;
    EXPECT_GT(c.g, 0.4f) << c;
    EXPECT_LT(c.b, 0.2f) << c;
    // Beside the column the sky or the terrain shows, not yellow.
    const Color side = at(*img, to_vec2(p) + Vec2{40.0f, 0.0f});
    // 40 pixels to the side must not be yellow; without this a yellow area much wider than the
    // column would pass too.
    EXPECT_FALSE(side.r > 0.5f && side.b < 0.2f) << side;
  }
  {
    SCOPED_TRACE("particle: a magenta ball where it floats, nothing of it beside");
    const Vec3 p = s.camera->world_to_screen_point(s.particle_point);
    const Color c = at(*img, to_vec2(p));
    EXPECT_GT(c.r, 0.4f) << c;
    EXPECT_GT(c.b, 0.4f) << c;
    EXPECT_LT(c.g, 0.2f) << c;
    const Color side = at(*img, to_vec2(p) + Vec2{60.0f, 0.0f});
    EXPECT_FALSE(side.r > 0.4f && side.b > 0.4f && side.g < 0.2f) << side;
  }
  {
    SCOPED_TRACE("button: its colour, with white text pixels in the middle");
    // Four pixels in from the button's corner, well away from the centred text.
    const Color c = at(*img, {24.0f, 24.0f});
    EXPECT_NEAR(c.r, 0.9f, 0.02f);
    EXPECT_NEAR(c.g, 0.1f, 0.02f);
    EXPECT_NEAR(c.b, 0.1f, 0.02f);
    int text_pixels = 0;
    for (int y = 20; y < 80; ++y) {
      for (int x = 20; x < 220; ++x) {
        const Color p = to_color(img->pixel(x, y));
        // The button has 0.1 in green and blue, so a pixel high in both belongs to the white
        // letters.
        if (p.g > 0.8f && p.b > 0.8f) ++text_pixels;
      }
    }
    EXPECT_GT(text_pixels, 150);
    // The upper bound is 6000 of the button's 12000 pixels: more white than that would be a block,
    // not letters.
    EXPECT_LT(text_pixels, 200 * 60 / 2);
  }
  {
    SCOPED_TRACE("on-demand camera: rendered into its texture, shown by the UI");
    EXPECT_EQ(s.mirror_target->render_count(), 6);
    const Color c = at(*img, {580.0f, 300.0f});
    EXPECT_NEAR(c.r, 1.0f, 0.02f);
    EXPECT_NEAR(c.g, 0.0f, 0.02f);
    EXPECT_NEAR(c.b, 1.0f, 0.02f);
  }
  {
    SCOPED_TRACE("fill: the left half of the bar only");
    const Color left = at(*img, {280.0f, 30.0f}), right = at(*img, {340.0f, 30.0f});
    EXPECT_NEAR(left.g, 1.0f, 0.02f);
    EXPECT_LT(left.r, 0.05f);
    // What lies behind the empty half depends on the scene, so the check rules out the bar's green
    // instead of expecting a set colour.
    EXPECT_FALSE(right.g > 0.95f && right.r < 0.05f) << right;
  }
  {
    SCOPED_TRACE("mask: the child shows inside the mask only; the mask's own graphic is hidden");
    // The child reaches from (400, 20) to (520, 140) but the mask ends at (440, 60), so (480, 100)
    // is inside the child and outside the mask.
    const Color inside = at(*img, {420.0f, 40.0f}), outside = at(*img, {480.0f, 100.0f});
    EXPECT_GT(inside.r, 0.98f);
    EXPECT_GT(inside.b, 0.98f);
    EXPECT_FALSE(outside.r > 0.98f && outside.g > 0.98f && outside.b > 0.98f) << outside;
  }
  {
    SCOPED_TRACE("group alpha: white at half alpha over black");
    const Color c = at(*img, {50.0f, 310.0f});
    EXPECT_NEAR(c.r, 0.5f, 0.03f);
    EXPECT_NEAR(c.g, 0.5f, 0.03f);
  }
}

TEST(WindowRender, TargetsReadBackAndTheHeadlessBackendReturns) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  World world;
  Scene s = build(world);
  WindowOptions o;
  o.width = 320;
  o.height = 200;
  o.seconds = 2.0 / 60.0;
  o.paced = false;
  bool read = false;
  Rgba8 during{};
  o.on_frame = [&](World& w, std::int64_t frame) {
    // One reading is enough, and it has to happen during the run, while the GL backend is in
    // place.
    if (frame != 1) return;
    auto* gl = dynamic_cast<GlRenderer*>(&RenderSystem::of(w).backend());
    // Brings the rendered pixels into the target's own image, which the next line reads. With
    // another backend the cast gives null and read stays false.
    read = gl && gl->read_back(*s.mirror_target);
    during = s.mirror_target->color().pixel(10, 10);
  };
  const WindowRun run = run_window(world, o);
  ASSERT_EQ(run.status, WindowStatus::Finished) << run.error;
  ASSERT_TRUE(read);
  EXPECT_EQ(during, (Rgba8{255, 0, 255, 255}));

  // With the window gone the world renders headless again: targets are only cleared.
  EXPECT_NE(dynamic_cast<HeadlessBackend*>(&RenderSystem::of(world).backend()), nullptr);
  // Wiped first, so magenta found after the step must come from the headless clear and not from
  // the earlier read-back.
  s.mirror_target->color().fill({0, 0, 0, 0});
  world.step_frame(1.0 / 60.0);
  EXPECT_EQ(s.mirror_target->color().pixel(10, 10), (Rgba8{255, 0, 255, 255}));
  // Two frames in the window and one headless step.
  EXPECT_EQ(s.mirror_target->render_count(), 3);
}

}  // namespace
