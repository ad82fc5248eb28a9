// The window renderer honours the render settings: the sun's shadow by quality level, point and spot
// lights by range, cone and the pixel light count. Each case renders a small scene in a real window
// (Xvfb, Mesa's software GL) and samples known pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/kits/effects.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/image.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/gl/gl_renderer.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/scene_lighting.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/water_plane.hpp"
#include "engine/scene/world.hpp"
#include "engine/window/skinned_tube.hpp"
#include "engine/window/window.hpp"
#include "tests/engine/window/xvfb_display.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using namespace engine;

// The window size of each shot. Sampled pixels are counted in it, and the colour test reads its
// centre at 160, 90.
constexpr int kW = 320, kH = 180;

// Puts the process-wide quality settings back after a test changed them.
struct QualityGuard {
  // Being a destructor, it also runs when a failed ASSERT leaves the test early.
  ~QualityGuard() { GraphicsQuality::instance().reset(); }
};

// Clears to opaque black, so a pixel that nothing covers has a brightness of 0. Tests that need
// another background set it on the returned camera, which belongs to its node.
Camera* add_camera(World& w, Vec3 at, Quat rot) {
  Node* n = w.create_node("Camera");
  n->set_tag(Camera::kMainCameraTag);
  n->transform().set_position(at);
  n->transform().set_rotation(rot);
  auto* c = n->add_component<Camera>();
  c->set_clear_flags(ClearKind::SolidColor);
  c->set_background({0.0f, 0.0f, 0.0f, 1.0f});
  return c;
}

// The box is centred on the given point and its size is the full edge length: the floors at y =
// -0.5 with a height of 1 have their top at y = 0, where the tests sample. Each box gets a
// material of its own, so colouring or texturing one leaves the others alone.
MeshDrawer* add_box(World& w, const char* name, Vec3 at, Vec3 size, Color c) {
  Node* n = w.create_node(name);
  n->transform().set_position(at);
  auto* r = n->add_component<MeshDrawer>();
  r->set_mesh(Mesh::box(size));
  auto m = std::make_shared<Material>(name);
  m->set_color(c);
  r->set_shared_material(m);
  return r;
}

// The rotation aims directional and spot lights; a pitch of 90 degrees points straight down.
// Range, intensity and the rest keep their defaults until the caller sets them.
Light* add_light(World& w, const char* name, LightType kind, Vec3 at, Quat rot) {
  Node* n = w.create_node(name);
  n->transform().set_position(at);
  n->transform().set_rotation(rot);
  auto* l = n->add_component<Light>();
  l->kind = kind;
  return l;
}

// Runs the world for a few frames in a window and returns the last frame.
Image shoot(World& world, const zevo_test::FreshApp& fresh, const char* name,
            std::function<void(World&, std::int64_t)> on_frame = {}) {
  WindowOptions o;
  o.on_frame = std::move(on_frame);
  o.width = kW;
  o.height = kH;
  // Time for two frames at 60 a second. The tests rely on it: a setting switched at frame 1 still
  // has a frame left to show in the screenshot, and the copy effect is expected to have run twice.
  o.seconds = 2.0 / 60.0;
  o.paced = false;
  o.screenshot = fresh.folder() / name;
  const WindowRun run = run_window(world, o);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns an image.
  EXPECT_EQ(run.status, WindowStatus::Finished) << run.error;
  auto img = load_image_file(o.screenshot);
  return img ? *img : Image(1, 1);
}

// Projects a world point through the camera and reads the pixel it falls in, dropping the
// fraction. It holds only for an image taken by that camera in its present pose, and it reads
// whatever is in front if something covers the point.
Color sample(const Image& img, const Camera& cam, Vec3 world_point) {
  const Vec3 p = cam.world_to_screen_point(world_point);
  return to_color(img.pixel(static_cast<int>(p.x), static_cast<int>(p.y)));
}

// The weights add up to 1, so white gives 1 and black 0, while full blue alone gives only 0.0722.
float luma(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// A skinned body lying along x, 3 m over a grey floor, under a sun straight above.
struct ShadowScene {
  // The world owns what these point to, so the struct must not be used after it. The body spans x
  // -2 to 2, which puts the first floor point under its middle and the second, at x = 5, well
  // clear of its end.
  Camera* camera = nullptr;
  SkinnedMeshDrawer* body = nullptr;
  MeshDrawer* floor = nullptr;
  Light* sun = nullptr;
  Vec3 under{0.0f, 0.0f, 0.0f}, open{5.0f, 0.0f, 0.0f};
};

ShadowScene build_shadow_scene(World& w) {
  ShadowScene s;
  RenderSystem::of(w).settings().ambient_light = {0.3f, 0.3f, 0.3f, 1.0f};
  // The pitch is the angle whose tangent is 8/10, so the view's centre falls on the floor point
  // under the body. That line of sight passes in front of the body: where it is 3 m high it is
  // still at z = -3.75, and the body is only 0.7 m thick to each side.
  s.camera = add_camera(w, {0.0f, 8.0f, -10.0f}, Quat::euler(38.66f, 0.0f, 0.0f));
  s.floor = add_box(w, "Floor", {0.0f, -0.5f, 0.0f}, {30.0f, 1.0f, 30.0f}, {0.8f, 0.8f, 0.8f, 1.0f});
  s.sun = add_light(w, "Sun", LightType::Directional, Vec3::zero(), Quat::euler(90.0f, 0.0f, 0.0f));
  s.sun->shadows = ShadowKind::Soft;

  Node* animal = w.create_node("Animal");
  animal->transform().set_position({-2.0f, 3.0f, 0.0f});
  Node* hips = w.create_node("Hips", animal);
  Node* chest = w.create_node("Chest", hips);
  // Places the second bone over the middle of the tube, 2 m from the first. The bones have to
  // stand in their rest places before the bind pose is taken below, or the skin would be bent from
  // the start.
  chest->transform().set_local_position({2.0f, 0.0f, 0.0f});
  s.body = animal->add_component<SkinnedMeshDrawer>();
  s.body->bones = {hips, chest};
  auto mesh = std::make_shared<Mesh>();
  // Ring centres are relative to the animal, so x 0, 2 and 4 become -2, 0 and 2 in the world. The
  // end rings follow one bone each and the middle ring follows both by half, so the shadow comes
  // from a mesh with blended weights.
  const TubeRing rings[] = {{{0.0f, 0.0f, 0.0f}, 0.7f, 0}, {{2.0f, 0.0f, 0.0f}, 0.7f, 0, 1, 0.5f}, {{4.0f, 0.0f, 0.0f}, 0.7f, 1}};
  append_skinned_tube(*mesh, rings);
  bind_rest_pose(*mesh, *animal, s.body->bones);
  s.body->set_mesh(mesh);
  s.body->set_root_bone(hips);
  s.body->set_local_bounds(Bounds{{2.0f, 0.0f, 0.0f}, {2.5f, 1.0f, 1.0f}});
  auto mat = std::make_shared<Material>("Body");
  mat->set_color("_Color2", {0.9f, 0.6f, 0.2f, 1.0f});
  s.body->set_shared_material(mat);
  return s;
}

TEST(RenderSettings, TheSunsShadowFollowsTheQualityAndTheFlags) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  QualityGuard guard;
  // A shadow needs four things at once: a quality level that has shadows, a sun that casts them, a
  // body that casts and a floor that receives. The first two cases have them all, and each of the
  // others takes away one.
  struct Case {
    const char* name;
    int level;
    ShadowKind kind;
    bool cast, receive;
    bool shadowed;
  };
  const Case cases[] = {
      {"quality 2, a soft sun", 2, ShadowKind::Soft, true, true, true},
      {"quality 5, a hard sun", 5, ShadowKind::Hard, true, true, true},
      {"quality 0: no shadows", 0, ShadowKind::Soft, true, true, false},
      {"the light casts none", 5, ShadowKind::None, true, true, false},
      {"the body does not cast", 5, ShadowKind::Soft, false, true, false},
      {"the floor does not receive", 5, ShadowKind::Soft, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsQuality::instance().set_level(c.level);
    World world;
    ShadowScene s = build_shadow_scene(world);
    // Replaces the soft shadow that the scene builder sets, so it has to come after the build.
    s.sun->shadows = c.kind;
    s.body->cast_shadows = c.cast;
    s.floor->receive_shadows = c.receive;
    const Image img = shoot(world, fresh, "shadow.png");
    const float under = luma(sample(img, *s.camera, s.under)), open = luma(sample(img, *s.camera, s.open));
    // Without this an entirely black picture would pass the cases that expect no difference
    // between the two points.
    EXPECT_GT(open, 0.6f);
    if (c.shadowed) {
      // Compared with the open floor rather than with black, since ambient light still reaches the
      // shadow.
      EXPECT_LT(under, open * 0.5f) << under << " vs " << open;
    } else {
      EXPECT_NEAR(under, open, 0.03f);
    }
  }
}

TEST(RenderSettings, PointAndSpotLightsReachTheirRangeAndCone) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  QualityGuard guard;
  // Two walls side by side facing the camera, no sun, little ambient light.
  struct Case {
    const char* name;
    LightType kind;
    int pixel_lights;
    float spot_angle;
    bool left_lit, right_lit;
  };
  const Case cases[] = {
      {"a point light lights the near wall only", LightType::Point, 2, 30.0f, true, false},
      {"no pixel lights: neither", LightType::Point, 0, 30.0f, false, false},
      {"a wide spot at the near wall", LightType::Spot, 2, 100.0f, true, false},
      {"a narrow spot pointed past the wall's sample", LightType::Spot, 2, 4.0f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the world is drawn. At 0 the lamp may light no pixels, so even the near wall is
    // left with ambient light.
    GraphicsQuality::instance().pixel_light_count = c.pixel_lights;
    World world;
    RenderSystem::of(world).settings().ambient_light = {0.05f, 0.05f, 0.05f, 1.0f};
    Camera* cam = add_camera(world, {0.0f, 2.0f, -12.0f}, Quat::identity());
    add_box(world, "Left", {-3.0f, 2.0f, 0.0f}, {4.0f, 4.0f, 0.5f}, Color::white());
    add_box(world, "Right", {3.0f, 2.0f, 0.0f}, {4.0f, 4.0f, 0.5f}, Color::white());
    // In front of the left wall, aimed at a point 1.5 m right of its sample.
    const Vec3 at{-3.0f, 2.0f, -2.0f};
    // The wall's face is 1.75 m from the lamp and the aim is 1.5 m to the side, so the wall's
    // sample lies about 41 degrees off the axis. That is inside half of the 100 degree cone and
    // far outside the 4 degree one.
    const Vec3 aim = Vec3{-1.5f, 2.0f, -0.25f} - at;
    Light* l = add_light(world, "Lamp", c.kind, at, Quat::look_rotation(aim, Vec3::up()));
    l->range = 4.0f;
    l->intensity = 2.0f;
    l->spot_angle = c.spot_angle;
    l->color = {1.0f, 0.9f, 0.8f, 1.0f};
    const Image img = shoot(world, fresh, "lights.png");
    const float left = luma(sample(img, *cam, {-3.0f, 2.0f, -0.25f}));
    const float right = luma(sample(img, *cam, {3.0f, 2.0f, -0.25f}));
    // 0.25 lies well above the 0.05 of ambient light, so it tells a wall reached by the lamp from
    // one that is not.
    EXPECT_EQ(left > 0.25f, c.left_lit) << left;
    EXPECT_EQ(right > 0.25f, c.right_lit) << right;
    EXPECT_LT(right, 0.1f);  // 6 m from a 4 m light: ambient only
  }
}

// Pixels between dark and light: what smoothing leaves along an edge.
int partial_pixels(const Image& img) {
  // Meant for a white shape on black: with hard edges nearly every pixel is close to 0 or 1 and
  // the count stays near zero, while smoothing adds pixels all along the outline.
  int n = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const float l = luma(to_color(img.pixel(x, y)));
      if (l > 0.15f && l < 0.85f) ++n;
    }
  }
  return n;
}

// A flat white box, unlit but by ambient light, tilted on a black background.
Camera* build_flat_scene(World& w, float ambient) {
  // With no lamp in the scene the ambient value alone sets the patch's brightness: 1 draws it
  // plain white, 3 makes it brighter than white for the bloom. The 20 degree tilt makes its edges
  // cross the pixel grid, where steps and smoothing show.
  RenderSystem::of(w).settings().ambient_light = {ambient, ambient, ambient, 1.0f};
  Camera* cam = add_camera(w, {0.0f, 0.0f, -10.0f}, Quat::identity());
  MeshDrawer* box = add_box(w, "Patch", Vec3::zero(), {2.0f, 2.0f, 0.2f}, Color::white());
  box->transform().set_rotation(Quat::euler(0.0f, 0.0f, 20.0f));
  return cam;
}

TEST(RenderSettings, BloomSpreadsLightAroundABrightPatch) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  const Vec3 beside{2.0f, 0.0f, 0.0f};  // off the patch, which ends within 1.4 m of its centre
  struct Case {
    const char* name;
    bool bloom, enabled;
  };
  const Case cases[] = {{"no bloom", false, false}, {"bloom", true, true}, {"bloom switched off", true, false}};
  // The brightness beside the patch without bloom. The plain case has to stay first in the list,
  // because the bloom case is measured against what it stores here.
  float dark = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Camera* cam = build_flat_scene(world, 3.0f);
    if (c.bloom) {
      auto* b = cam->node().add_component<BloomEffect>();
      // Only light above 1 spreads, and the patch has it because its ambient light is 3. At an
      // ambient light of 1 the patch would not pass the threshold.
      b->threshold = 1.0f;
      b->intensity = 1.0f;
      b->radius = 80.0f;
      b->set_enabled(c.enabled);
    }
    const Image img = shoot(world, fresh, "bloom.png");
    const float l = luma(sample(img, *cam, beside));
    // Holds in all three cases: bloom may add light around the patch but must not dim it.
    EXPECT_GT(luma(sample(img, *cam, Vec3::zero())), 0.99f);
    if (c.bloom && c.enabled) {
      EXPECT_GT(l, dark + 0.05f);
    } else {
      EXPECT_LT(l, 0.02f);
      dark = l;
    }
  }
}

TEST(RenderSettings, ColourCorrectionAndTheEffectOrder) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  const Color bg{0.2f, 0.4f, 0.6f, 1.0f};
  // These are never attached to a node. They carry the settings for the cameras' own effects, and
  // their apply works out the expected colour on the CPU, so the test compares the drawn result
  // with that calculation.
  ColorCorrectionEffect grey, red;
  grey.saturation = 0.0f;
  red.tint = {1.0f, 0.0f, 0.0f, 1.0f};
  ColorCorrectionEffect punchy;
  punchy.brightness = 0.1f;
  punchy.contrast = 1.5f;
  punchy.saturation = 1.4f;
  struct Case {
    const char* name;
    std::vector<const ColorCorrectionEffect*> effects;
    Color expected;
  };
  // The last two cases hold the same effects in opposite order. Turning grey first and tinting
  // after leaves only red, while tinting first and turning grey after leaves equal channels, so a
  // renderer that ignored the order would fail one of them.
  const Case cases[] = {
      {"none", {}, bg},
      {"brightness, contrast, saturation", {&punchy}, punchy.apply(bg)},
      {"grey, then red", {&grey, &red}, red.apply(grey.apply(bg))},
      {"red, then grey", {&red, &grey}, grey.apply(red.apply(bg))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Camera* cam = add_camera(world, Vec3::zero(), Quat::identity());
    cam->set_background(bg);
    for (const ColorCorrectionEffect* e : c.effects) {
      // The effects run in the order they are added, so this loop keeps the order of the case.
      auto* cc = cam->node().add_component<ColorCorrectionEffect>();
      cc->brightness = e->brightness;
      cc->contrast = e->contrast;
      cc->saturation = e->saturation;
      cc->tint = e->tint;
    }
    // Added last, so that it copies the picture after the corrections rather than before them.
    auto* copy = cam->node().add_component<ScreenCopyEffect>();
    const Image img = shoot(world, fresh, "colour.png");
    const Color got = to_color(img.pixel(kW / 2, kH / 2));
    // 0.02 is about five steps of an 8-bit channel, room for rounding but not for a skipped
    // effect.
    EXPECT_NEAR(got.r, c.expected.r, 0.02f) << got;
    EXPECT_NEAR(got.g, c.expected.g, 0.02f) << got;
    EXPECT_NEAR(got.b, c.expected.b, 0.02f) << got;
    // The copy at the end of the list holds what the screen shows.
    EXPECT_EQ(copy->copies(), 2);
    ASSERT_EQ(copy->image().width(), kW);
    EXPECT_EQ(copy->image().pixel(kW / 2, kH / 2), img.pixel(kW / 2, kH / 2));
  }
}

TEST(RenderSettings, AntiAliasingByQualityAndEffectSwitchesAtRunTime) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  QualityGuard guard;
  struct Case {
    const char* name;
    int samples;          // the quality level's anti-aliasing
    bool effect;          // an anti-aliasing effect on the camera
    int switch_to = -1;   // the anti-aliasing set after the first frame
    // What the last frame should look like, after any switch. The fourth case starts without
    // samples and still expects smooth edges.
    bool smooth;
  };
  const Case cases[] = {
      {"none", 0, false, -1, false},
      {"multisampled", 4, false, -1, true},
      {"edge smoothing by the effect", 0, true, -1, true},
      {"multisampling switched on while running", 0, false, 4, true},
      {"multisampling switched off while running", 4, false, 0, false},
  };
  // The count from the latest hard-edged case, which the smooth cases must beat by more than 40.
  // An unsmoothed case therefore has to come first.
  int hard = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsQuality::instance().anti_aliasing = c.samples;
    World world;
    Camera* cam = build_flat_scene(world, 1.0f);
    if (c.effect) cam->node().add_component<AntiAliasingEffect>()->quality = 2;
    const int to = c.switch_to;
    const Image img = shoot(world, fresh, "aa.png", [to](World&, std::int64_t frame) {
      // A negative value means no switch. Otherwise the setting changes while the window is open,
      // so the renderer has to take it up without a restart.
      if (frame == 1 && to >= 0) GraphicsQuality::instance().anti_aliasing = to;
    });
    const int partial = partial_pixels(img);
    if (!c.smooth) {
      hard = partial;
      EXPECT_LT(partial, 20);
    } else {
      EXPECT_GT(partial, hard + 40) << partial;
    }
  }
}

TEST(RenderSettings, AMirrorCameraIntoATextureClipsBelowTheWaterAndAMaterialShowsIt) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  constexpr int kScreenLayer = 5;
  const Color red{1.0f, 0.0f, 0.0f, 1.0f}, green{0.0f, 1.0f, 0.0f, 1.0f}, blue{0.0f, 0.0f, 1.0f, 1.0f};
  for (const bool oblique : {true, false}) {
    SCOPED_TRACE(oblique ? "clipped at the water" : "not clipped");
    World world;
    RenderSystem::of(world).settings().ambient_light = Color::white();  // colours exactly as given
    Camera* cam = add_camera(world, {0.0f, 3.0f, -10.0f}, Quat::euler(10.0f, 0.0f, 0.0f));
    // The main camera draws only layer 5, so the boxes can reach its picture only by way of the
    // reflection texture.
    cam->set_culling_mask(static_cast<int>(1u << kScreenLayer));
    // Above the water at y = 0, and below it.
    add_box(world, "Above", {0.0f, 1.0f, 5.0f}, {2.0f, 1.0f, 2.0f}, red);
    add_box(world, "Below", {0.0f, -1.0f, 5.0f}, {2.0f, 1.0f, 2.0f}, green);

    // The reflection: the main view through a mirror at y = 0, drawn before the main camera.
    Node* mn = world.create_node("Reflection");
    auto* mirror = mn->add_component<Camera>();
    mirror->set_depth(-1.0f);
    mirror->set_clear_flags(ClearKind::SolidColor);
    mirror->set_background(blue);
    // Every layer but the screen's. The screen shows the texture this camera draws into, and
    // reading a texture while drawing into it is undefined in OpenGL.
    mirror->set_culling_mask(~static_cast<int>(1u << kScreenLayer));
    auto target = std::make_shared<RenderTarget>(128, 128);
    mirror->set_target_texture(target);
    // The flip applies to the world point first and the main view second: a point at height 1 is
    // seen as if it were at height -1.
    const Mat4 view = cam->world_to_camera_matrix() * Mat4::scaling({1.0f, -1.0f, 1.0f});
    mirror->set_world_to_camera_matrix(view);
    // Mirroring one axis reverses the winding of every triangle, so without this the front faces
    // would be culled and the back faces drawn.
    mirror->invert_culling = true;
    if (oblique) {
      // The water plane in the mirror's camera space: its normal by the inverse transpose.
      const Vec4 plane = transpose(inverse(view)) * Vec4{0.0f, 1.0f, 0.0f, -0.01f};
      mirror->set_projection_matrix(mirror->calculate_oblique_matrix(plane));
    }

    // A screen showing the reflection texture, which only the main camera sees.
    MeshDrawer* screen = add_box(world, "Screen", {0.0f, 3.0f, -5.0f}, {1.0f, 1.0f, 0.01f}, Color::white());
    screen->node().set_layer(kScreenLayer);
    screen->drawn_material(0);
    screen->material(0)->set_main_texture(target);

    bool read = false;
    Image reflection(1, 1);
    const Image img = shoot(world, fresh, "mirror.png", [&](World& w, std::int64_t frame) {
      // Read during the run, while the GL renderer still holds the texture. If the backend is
      // another renderer the cast gives null, the flag stays false and the test stops at the
      // ASSERT below.
      if (frame != 1) return;
      auto* gl = dynamic_cast<GlRenderer*>(&RenderSystem::of(w).backend());
      read = gl && gl->read_back(*target);
      reflection = target->color();
    });
    ASSERT_TRUE(read);
    // Projects through the mirror camera, so the result counts pixels of the 128 by 128 target and
    // not of the window.
    auto at = [&](Vec3 p) {
      const Vec3 q = mirror->world_to_screen_point(p);
      return to_color(reflection.pixel(static_cast<int>(q.x), static_cast<int>(q.y)));
    };
    // The box above the water shows in the reflection upside down: its top nearer the bottom.
    const Vec3 above_top = mirror->world_to_screen_point({0.0f, 1.5f, 5.0f});
    const Vec3 above_bottom = mirror->world_to_screen_point({0.0f, 0.5f, 5.0f});
    EXPECT_LT(above_top.y, above_bottom.y);
    // The boxes are 2 m deep around z = 5, so z = 4 is the face towards the camera.
    EXPECT_GT(at({0.0f, 1.0f, 4.0f}).r, 0.9f);
    const Color below = at({0.0f, -1.0f, 4.0f});
    if (oblique) {
      EXPECT_GT(below.b, 0.9f) << below;  // cut away: the background
    } else {
      EXPECT_GT(below.g, 0.9f) << below;
    }
    // The screen's middle shows the texture's middle (the colours around it; filtering blends them).
    const Color screen_mid = sample(img, *cam, {0.0f, 3.0f, -5.01f});
    // The bounds start the wrong way round, lowest at white and highest at black, so the first
    // pixel sets both. The loop covers 13 by 13 pixels around the centre at 64.
    Color lo = Color::white(), hi = Color::black();
    for (int y = 58; y <= 70; ++y) {
      for (int x = 58; x <= 70; ++x) {
        const Color t = to_color(reflection.pixel(x, y));
        lo = {std::min(lo.r, t.r), std::min(lo.g, t.g), std::min(lo.b, t.b), 1.0f};
        hi = {std::max(hi.r, t.r), std::max(hi.g, t.g), std::max(hi.b, t.b), 1.0f};
      }
    }
    // A screen drawn without its texture would be plain white, and this names that failure apart
    // from a wrong colour.
    EXPECT_FALSE(screen_mid.r > 0.95f && screen_mid.g > 0.95f && screen_mid.b > 0.95f) << "untextured white";
    EXPECT_TRUE(screen_mid.r >= lo.r - 0.03f && screen_mid.r <= hi.r + 0.03f && screen_mid.g >= lo.g - 0.03f &&
                screen_mid.g <= hi.g + 0.03f && screen_mid.b >= lo.b - 0.03f && screen_mid.b <= hi.b + 0.03f)
        << screen_mid << " outside " << lo << " .. " << hi;
  }
}

TEST(RenderSettings, TextureQualityDrawsALowerMipLevelAndSwitchesAtRunTime) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  QualityGuard guard;
  // A red and blue checkerboard of single texels: half resolution averages it to purple.
  auto checker = std::make_shared<ImageTexture>(8, 8);
  for (int y = 0; y < 8; ++y) {
    // Texels with an even x + y are red, the others blue. Any 2 by 2 block holds two of each, so
    // the next mip level is 0.5 red and 0.5 blue throughout.
    for (int x = 0; x < 8; ++x) checker->set_pixel(x, y, ((x + y) & 1) ? Color{0.0f, 0.0f, 1.0f, 1.0f} : Color{1.0f, 0.0f, 0.0f, 1.0f});
  }
  checker->apply();
  // Keeps neighbouring texels from blending, so at full resolution a sample is pure red or pure
  // blue.
  checker->filter_mode = FilterMode::Point;
  struct Case {
    const char* name;
    // How many mip levels are skipped from the top: 0 is full resolution and 1 is half. The
    // expectation is for the last frame, so the case that starts at 2 and switches to 0 must show
    // single texels again.
    int quality;
    int switch_to = -1;
    bool averaged;
  };
  const Case cases[] = {
      {"full resolution", 0, -1, false},
      {"half resolution", 1, -1, true},
      {"switched to half while running", 0, 1, true},
      {"switched back to full while running", 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsQuality::instance().texture_quality = c.quality;
    World world;
    RenderSystem::of(world).settings().ambient_light = Color::white();
    Camera* cam = add_camera(world, {0.0f, 0.0f, -3.0f}, Quat::identity());
    MeshDrawer* board = add_box(world, "Board", Vec3::zero(), {4.0f, 4.0f, 0.01f}, Color::white());
    board->material(0)->set_main_texture(checker);
    const int to = c.switch_to;
    const Image img = shoot(world, fresh, "texture.png", [to](World&, std::int64_t frame) {
      if (frame == 1 && to >= 0) GraphicsQuality::instance().texture_quality = to;
    });
    // Eight texels over 4 m make each 0.5 m wide, so 0.3 falls inside one. The board's centre
    // would lie on a corner where four of them meet.
    const Color mid = sample(img, *cam, {0.3f, 0.3f, -0.01f});
    if (c.averaged) {
      EXPECT_NEAR(mid.r, 0.5f, 0.1f) << mid;
      EXPECT_NEAR(mid.b, 0.5f, 0.1f) << mid;
    } else {
      EXPECT_TRUE(std::abs(mid.r - mid.b) > 0.9f) << mid;  // one texel's colour, red or blue
    }
  }
}

}  // namespace

// The water mirrors from shader level 301: its reflection texture, by the tint's alpha, where the
// fragment lies on screen; a plainer level, or a view from under the surface, shows none of it.
TEST(RenderSettings, WaterShowsItsReflectionTextureByShaderLevelAndOnlyFromAbove) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  struct Case {
    int level;
    // The eye is 4 m above or below the surface and the pitch turns it towards the water, so the
    // same two points are in view from both sides.
    float eyeY, pitch;
    bool mirrored;
  };
  for (const Case& c : {Case{501, 4.0f, 25.0f, true}, Case{301, 4.0f, 25.0f, true}, Case{201, 4.0f, 25.0f, false},
                        Case{501, -4.0f, -25.0f, false}}) {
    SCOPED_TRACE(testing::Message() << c.level << " from " << c.eyeY);
    World world;
    RenderSystem::of(world).settings().ambient_light = Color::white();
    Camera* cam = add_camera(world, {0.0f, c.eyeY, -6.0f}, Quat::euler(c.pitch, 0.0f, 0.0f));
    Node* n = world.create_node("Lake");
    auto* water = n->add_component<WaterPlane>();
    water->size = {40.0f, 40.0f};
    auto m = std::make_shared<Material>("Water");
    m->set_color(Color{0.0f, 0.0f, 1.0f, 1.0f});
    m->set_color("_ReflectionColor", Color{1.0f, 1.0f, 1.0f, 0.5f});
    // Red on the left half of the screen, green on the right.
    auto image = std::make_shared<ImageTexture>(2, 2, Rgba8{255, 0, 0, 255});
    for (int y = 0; y < 2; ++y) image->set_pixel(1, y, Rgba8{0, 255, 0, 255});
    // With wrapping, filtering at the screen's left and right borders would mix in the colour of
    // the opposite side.
    image->wrap_mode = WrapMode::Clamp;
    image->apply();
    m->set_texture("_ReflectionTex", image);
    m->set_shader_level(c.level);
    water->set_shared_material(m);
    const Image img = shoot(world, fresh, "water.png");
    const Color left = sample(img, *cam, {-3.0f, 0.0f, 2.0f}), right = sample(img, *cam, {3.0f, 0.0f, 2.0f});
    if (c.mirrored) {
      EXPECT_GT(left.r, 0.3f) << left;
      EXPECT_GT(left.r, left.g + 0.2f) << left;
      EXPECT_GT(right.g, right.r + 0.2f) << right;
    } else {
      // Little red or green means no reflection, and the blue shows that the surface was still
      // drawn, from below as well.
      for (const Color& p : {left, right}) {
        EXPECT_LT(p.r + p.g, 0.05f) << p;
        EXPECT_GT(p.b, 0.3f) << p << " the surface itself";
      }
    }
  }
}

TEST(RenderSettings, TheSunProjectsItsCookieAcrossItsBeam) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  World world;
  RenderSystem::of(world).settings().ambient_light = Color::black();
  Camera* cam = add_camera(world, {0.0f, 12.0f, -0.01f}, Quat::euler(90.0f, 0.0f, 0.0f));
  add_box(world, "Floor", {0.0f, -0.5f, 0.0f}, {30.0f, 1.0f, 30.0f}, {0.8f, 0.8f, 0.8f, 1.0f});
  Light* sun = add_light(world, "Sun", LightType::Directional, Vec3::zero(), Quat::euler(90.0f, 0.0f, 0.0f));
  // Two columns, light and dark, one tile every 4 m: the floor under x 0..2 m takes one, under
  // 2..4 m the other.
  auto cookie = std::make_shared<ImageTexture>(2, 2, Rgba8{255, 255, 255, 255});
  for (int y = 0; y < 2; ++y) cookie->set_pixel(1, y, Rgba8{0, 0, 0, 255});
  cookie->filter_mode = FilterMode::Point;
  cookie->apply();
  // Two columns over 4 m are 2 m each, so x = 1 and x = 3 fall in different columns, and x = 5 is
  // one whole tile on from x = 1.
  const Vec3 a{1.0f, 0.0f, 1.0f}, b{3.0f, 0.0f, 1.0f}, a_next{5.0f, 0.0f, 1.0f};
  // Taken before the cookie is set. It shows the two points equally bright under the bare sun, so
  // a difference in the second picture comes from the cookie.
  const Image plain = shoot(world, fresh, "plain.png");
  sun->cookie = cookie;
  sun->cookie_size = 4.0f;
  const Image cast = shoot(world, fresh, "cookie.png");
  EXPECT_NEAR(luma(sample(plain, *cam, a)), luma(sample(plain, *cam, b)), 0.05f);
  const float lit_a = luma(sample(cast, *cam, a)), lit_b = luma(sample(cast, *cam, b));
  // Takes the brighter and the darker of the two, so the test does not depend on which column
  // falls on which point.
  EXPECT_GT(std::max(lit_a, lit_b), 0.5f) << "one column lets the sun through";
  EXPECT_LT(std::min(lit_a, lit_b), 0.05f) << "the other stops it";
  EXPECT_NEAR(luma(sample(cast, *cam, a_next)), lit_a, 0.05f) << "the cookie repeats every tile";
}

TEST(RenderSettings, SoftWaterEdgesFadeTheSurfaceOverShallowGroundWhenTheCameraKeepsDepth) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  World world;
  RenderSystem::of(world).settings().ambient_light = Color::white();
  Camera* cam = add_camera(world, {0.0f, 8.0f, -8.0f}, Quat::euler(45.0f, 0.0f, 0.0f));
  // Red ground just under the surface on the left, far down on the right.
  add_box(world, "Shallow", {-10.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 30.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
  // The water lies at y = 0.2. The left ground's top is at 0, only 0.2 m under it, and this one's
  // is at -20.
  add_box(world, "Deep", {10.0f, -20.5f, 0.0f}, {20.0f, 1.0f, 30.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
  Node* n = world.create_node("Lake");
  n->transform().set_position({0.0f, 0.2f, 0.0f});
  auto* water = n->add_component<WaterPlane>();
  water->size = {40.0f, 40.0f};
  auto m = std::make_shared<Material>("Water");
  // At an alpha of 0.9 the water hides most of the red ground, so blue wins wherever the surface
  // is not faded.
  m->set_color(Color{0.0f, 0.0f, 1.0f, 0.9f});
  m->enable_keyword("WATER_EDGEBLEND_ON");
  // A level below the mirroring ones, so no reflection mixes into the colours compared here.
  m->set_shader_level(201);
  water->set_shared_material(m);
  const Vec3 shallow{-3.0f, 0.2f, 0.0f}, deep{3.0f, 0.2f, 0.0f};
  QualityGuard restore;
  struct Case {
    bool keep_depth;
    int samples;  // a multisampled scene has its depth resolved for the copy
    bool soft;
  };
  // The first case has the keyword on but no depth texture, and its edge must stay hard: the fade
  // needs both. World, camera and material are shared, so each pass sets the depth mode and the
  // sample count anew.
  for (const Case& c : {Case{false, 0, false}, Case{true, 0, true}, Case{true, 4, true}}) {
    SCOPED_TRACE(testing::Message() << c.keep_depth << " " << c.samples);
    cam->depth_texture_mode = c.keep_depth ? Camera::kDepthTexture : Camera::kDepthTextureNone;
    GraphicsQuality::instance().anti_aliasing = c.samples;
    const Image img = shoot(world, fresh, "edge.png");
    const Color s = sample(img, *cam, shallow), d = sample(img, *cam, deep);
    EXPECT_GT(d.b, d.r + 0.3f) << d << " deep water stays water";
    if (c.soft) {
      EXPECT_GT(s.r, s.b + 0.3f) << s << " the ground shows through the last of the water";
    } else {
      EXPECT_GT(s.b, s.r + 0.3f) << s;
    }
  }
  // The camera still keeps its depth and the four samples from the last case, so the keyword is
  // the only thing that differs from a picture with a soft edge.
  m->disable_keyword("WATER_EDGEBLEND_ON");
  const Color s = sample(shoot(world, fresh, "hard.png"), *cam, shallow);
  EXPECT_GT(s.b, s.r + 0.3f) << s << " a material without soft edges keeps them hard";
}
