// Skinned bodies in a real window (a private Xvfb, Mesa's software GL): a tube of two bones built
// in code, skinned on the GPU. Pixels are sampled where the bones put the body, never compared with
// a stored image.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/platform/image.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/gl/gl_renderer.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/world.hpp"
#include "engine/window/skinned_tube.hpp"
#include "engine/window/window.hpp"
#include "tests/engine/window/xvfb_display.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using namespace engine;

// Both the window's size and the size each grabbed picture must have.
constexpr int kW = 480, kH = 320;
constexpr Color kBackground{0.1f, 0.1f, 0.3f, 1.0f};
// Body and belly differ mostly in red, and both differ from the bluish background, so the colour
// tests below can tell the three apart by channel ratios under any brightness of light.
constexpr Color kBody{0.2f, 0.75f, 0.25f, 1.0f};
constexpr Color kBelly{0.95f, 0.85f, 0.15f, 1.0f};

// Reads the screen after the cameras of the frames it is asked for, with the renderer's counts.
class ScreenGrab : public Component {
  ZEVO_COMPONENT(ScreenGrab, Component)
 public:
  Image* into = nullptr;  // set for one frame
  std::vector<GlFrameStats> stats;  // every frame's counts
  // Counts are stored every frame, picture or not, so the index into `stats` is the frame number.
  // Clearing `into` afterwards makes each request good for one picture. With a backend other than
  // GlRenderer nothing is recorded.
  void on_after_render() override {
    auto* gl = dynamic_cast<GlRenderer*>(&RenderSystem::of(world()).backend());
    if (!gl) return;
    stats.push_back(gl->stats());
    if (into) gl->read_screen(*into);
    into = nullptr;
  }
};

// The second bone's node is a child of the first, so turning the first carries both, while turning
// the second bends only the far half.
struct Tube {
  Node* first = nullptr;   // bone 0, from x = -2 to 0
  Node* second = nullptr;  // bone 1, from x = 0 to 2
  SkinnedMeshDrawer* drawer = nullptr;
};

// A tube of radius 0.35 along +X through `at`, bent at its middle, moved by its two bones.
Tube add_tube(World& w, const char* name, Vec3 at, const std::shared_ptr<Mesh>& mesh,
              const std::shared_ptr<Material>& material) {
  Tube t;
  Node* n = w.create_node(name);
  n->transform().set_position(at);
  t.first = w.create_node("First", n);
  t.first->transform().set_local_position({-2.0f, 0.0f, 0.0f});
  t.second = w.create_node("Second", t.first);
  // Local to the first bone, which sits at x = -2, so this bone lands at x = 0, the middle of the
  // tube.
  t.second->transform().set_local_position({2.0f, 0.0f, 0.0f});
  t.drawer = n->add_component<SkinnedMeshDrawer>();
  t.drawer->bones = {t.first, t.second};
  t.drawer->set_root_bone(t.first);
  // The centre is given from the root bone: 2 along from x = -2 is the tube's middle. The box is
  // roomy enough to hold the tube when it is bent.
  t.drawer->set_local_bounds({{2.0f, 0.0f, 0.0f}, {3.0f, 3.0f, 3.0f}});
  if (mesh) {
    // Bind poses live in the mesh, which several tubes may share, so only the first tube fills
    // them in. The bones must still be at rest here; a bone turned earlier would be taken as the
    // rest pose.
    if (mesh->bind_poses.empty()) bind_rest_pose(*mesh, *n, t.drawer->bones);
    t.drawer->set_mesh(mesh, false);
  }
  t.drawer->set_shared_material(material);
  return t;
}

// Rings run along X from -2.2 to 2.2. Those left of the middle follow bone 0 and those right of it
// bone 1; the ring at 0 is shared half and half, so the bend is confined to the stretch between
// -0.2 and 0.2. Bind poses stay empty until the first add_tube.
std::shared_ptr<Mesh> tube_mesh() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "TwoBoneTube";
  const TubeRing rings[] = {
      {{-2.2f, 0.0f, 0.0f}, 0.35f, 0}, {{-1.0f, 0.0f, 0.0f}, 0.35f, 0}, {{-0.2f, 0.0f, 0.0f}, 0.35f, 0},
      {{0.0f, 0.0f, 0.0f}, 0.35f, 0, 1, 0.5f}, {{0.2f, 0.0f, 0.0f}, 0.35f, 1}, {{1.0f, 0.0f, 0.0f}, 0.35f, 1},
      {{2.2f, 0.0f, 0.0f}, 0.35f, 1},
  };
  append_skinned_tube(*mesh, rings, 16);
  return mesh;
}

// The pointers refer to nodes and components made in the World passed to build. `rigid` and
// `broken` stay null unless the setup asks for them.
struct Scene {
  Camera* camera = nullptr;
  Tube tube, twin;  // the twin shares the tube's mesh, further back
  Node* crate = nullptr;     // a box collider with nothing drawn
  Tube bare;                 // a skinned drawer without a mesh
  // With `faulty`: drawers whose mesh is rigid, or names a bone past its bind poses.
  Tube rigid, broken;
  ScreenGrab* grab = nullptr;
};

struct Setup {
  bool second_camera = false;
  bool faulty = false;
};

// Builds the same scene for both tests, so the points they sample stay the same. The tube and its
// twin lie parallel, one behind the other, and the other objects stand clear of the sampled
// points.
Scene build(World& w, Setup setup) {
  Scene s;
  SceneLighting& rs = RenderSystem::of(w).settings();
  rs.ambient_light = {0.5f, 0.5f, 0.5f, 1.0f};
  Node* cam = w.create_node("Camera");
  cam->set_tag(Camera::kMainCameraTag);
  // Looking down at 40 degrees, so the tube's upper side faces the camera.
  cam->transform().set_position({0.0f, 6.0f, -6.0f});
  // The angle aims at the tube's middle: from (0, 6, -6) to (0, 1, 0) is 5 down and 6 forward, and
  // atan(5 / 6) is 39.8 degrees.
  cam->transform().set_rotation(Quat::euler(39.8f, 0.0f, 0.0f));
  s.camera = cam->add_component<Camera>();
  s.camera->set_clear_flags(ClearKind::SolidColor);
  s.camera->set_background(kBackground);
  s.grab = cam->add_component<ScreenGrab>();
  if (setup.second_camera) {
    // A small view in the top right corner, drawn after the main one, seeing the same tubes.
    Node* corner = w.create_node("Corner Camera");
    corner->transform().set_position({0.0f, 3.0f, -9.0f});
    corner->transform().set_rotation(Quat::euler(10.0f, 0.0f, 0.0f));
    auto* c = corner->add_component<Camera>();
    c->set_depth(1.0f);
    c->set_clear_flags(ClearKind::SolidColor);
    // On a 480 by 320 window this covers x from 384 and y from 256 upwards. Points sampled through
    // the main camera must stay out of that corner, since this view is drawn over it.
    c->set_viewport_rect({0.8f, 0.8f, 0.2f, 0.2f});
  }
  Node* sun = w.create_node("Sun");
  sun->transform().set_rotation(Quat::euler(50.0f, 10.0f, 0.0f));
  sun->add_component<Light>()->intensity = 0.7f;

  auto material = std::make_shared<Material>("Tube");
  material->set_color("_Color2", kBody);
  material->set_color("_Color1", kBelly);
  // One mesh object goes to both tubes; the upload count in the first test depends on this
  // sharing.
  const auto mesh = tube_mesh();
  s.tube = add_tube(w, "Tube", {0.0f, 1.0f, 0.0f}, mesh, material);
  s.twin = add_tube(w, "Twin", {0.0f, 1.0f, 5.0f}, mesh, material);

  s.crate = w.create_node("Crate");
  s.crate->transform().set_position({-2.5f, 1.0f, -2.5f});
  s.crate->add_component<BoxCollider>()->set_size({1.0f, 1.0f, 1.0f});
  auto magenta = std::make_shared<Material>("Bare");
  magenta->set_color("_Color1", {1.0f, 0.1f, 1.0f, 1.0f});
  s.bare = add_tube(w, "Bare", {2.5f, 1.0f, -2.5f}, nullptr, magenta);
  s.bare.drawer->bones.clear();  // the skeleton is every node below the root bone
  // Turns the bone's +X upwards, so the second bone, 2 along it, stands 2 above the first. With
  // the first bone moved onto its parent node, the skeleton is a column from y = 1 to y = 3.
  s.bare.first->transform().set_local_rotation(Quat::from_to_rotation(Vec3::right(), Vec3::up()));
  s.bare.first->transform().set_local_position(Vec3::zero());
  s.bare.drawer->set_local_bounds({Vec3::zero(), {3.0f, 3.0f, 3.0f}});
  if (setup.faulty) {
    // Copied after the first tube was added, so the copy already holds two bind poses and add_tube
    // leaves them alone. Without skin weights no bone can move it.
    auto rigid = std::make_shared<Mesh>(*mesh);
    rigid->skin.clear();
    rigid->mark_modified();
    s.rigid = add_tube(w, "Rigid", {-4.0f, 1.0f, 2.0f}, rigid, magenta);
    auto broken = std::make_shared<Mesh>(*mesh);
    // Bone 7 does not exist among the two bind poses, so the whole mesh must be refused, not just
    // this vertex.
    broken->skin[0].bone[0] = 7;
    broken->mark_modified();
    s.broken = add_tube(w, "Broken", {4.0f, 1.0f, 2.0f}, broken, magenta);
  }
  return s;
}

// The run length is set in engine time at 60 frames a second: 8 frames are 8 / 60 s. Without
// pacing the run does not wait for real time to pass.
WindowOptions options(int frames) {
  WindowOptions o;
  o.width = kW;
  o.height = kH;
  o.seconds = frames / 60.0;
  o.paced = false;
  return o;
}

// Projects the point with the camera as it is now, long after the picture was taken, so the camera
// must not move during a run. A point off the screen reads the nearest edge pixel.
Color at(const Image& img, const Camera& cam, Vec3 world_point) {
  const Vec3 p = cam.world_to_screen_point(world_point);
  const int x = std::clamp(static_cast<int>(p.x), 0, img.width() - 1);
  const int y = std::clamp(static_cast<int>(p.y), 0, img.height() - 1);
  return to_color(img.pixel(x, y));
}

// The slack of 0.03 a channel is several steps of an 8-bit colour, enough for rounding but far
// less than any drawn colour differs.
bool near_background(Color c) {
  return std::fabs(c.r - kBackground.r) < 0.03f && std::fabs(c.g - kBackground.g) < 0.03f &&
         std::fabs(c.b - kBackground.b) < 0.03f;
}
// Compares channels with each other because lighting scales them together. Unlit, the body has
// 0.75 green against 0.2 red, a ratio of 3.75 where 1.8 is asked; the background has equal red and
// green and fails.
bool body_coloured(Color c) { return c.g > c.r * 1.8f && c.g > c.b * 1.8f && c.g > 0.2f; }
bool belly_coloured(Color c) { return c.r > c.b * 2.5f && c.g > c.b * 2.5f && c.r > 0.3f; }
// The lower bound on the sum keeps a black pixel from dividing by zero.
float red_share(Color c) { return c.r / std::max(c.r + c.g + c.b, 1e-3f); }

// With the variable unset or empty nothing is written.
void keep(const Image& img, const std::string& name) {
  // ZEVO_KEEP_SCREENSHOT_DIR=<folder> keeps the grabbed frames to look at.
  if (const char* dir = std::getenv("ZEVO_KEEP_SCREENSHOT_DIR"); dir && *dir) {
    save_png_file(std::filesystem::path(dir) / name, img);
  }
}

// Every picture was grabbed; each is kept when asked for.
template <std::size_t N>
void expect_grabbed(const std::array<Image, N>& shots, const std::string& name) {
  // Failures here do not stop the loop, so the pictures that were grabbed are still kept. Callers
  // must check HasFailure before sampling, since a missing picture has no pixels to read.
  for (std::size_t i = 0; i < N; ++i) {
    EXPECT_EQ(shots[i].width(), kW) << "picture " << i << " was not grabbed";
    keep(shots[i], name + "-" + std::to_string(i) + ".png");
  }
}

// Queues a full tap, press then release, through SDL's own event queue, so the window's event loop
// reads it like a real key.
void push_key(SDL_Keycode key) {
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
  }
}

TEST(SkinnedRender, BodyFollowsItsBonesKeepsItsColoursAndShowsWounds) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  World world;
  Scene s = build(world, {.second_camera = true});
  const Vec3 left{-1.2f, 1.0f, 0.0f}, right{1.2f, 1.0f, 0.0f};
  Vec3 bent_point;
  std::array<Image, 4> shots;  // straight, bent up, rolled over, wounded
  WindowOptions o = options(8);
  // Frames count from 0, and a picture asked for here is taken at the end of the same frame. Pose
  // changes are made in the frame that is photographed, so each picture shows its own pose.
  o.on_frame = [&](World&, std::int64_t frame) {
    Transform& second = s.tube.second->transform();
    if (frame == 1) s.grab->into = &shots[0];
    if (frame == 3) {
      second.set_local_rotation(Quat::from_to_rotation(Vec3::right(), Vec3::up()));
      // Worked out while the bone is bent, because later frames turn it again: 1.2 along the
      // raised bone from (0, 1, 0) is (0, 2.2, 0).
      bent_point = second.transform_point({1.2f, 0.0f, 0.0f});
      s.grab->into = &shots[1];
    }
    if (frame == 5) {
      // Rolled half a turn about its own length: its belly faces up.
      second.set_local_rotation(Quat::angle_axis(180.0f, Vec3::right()));
      s.grab->into = &shots[2];
    }
    if (frame == 7) {
      second.set_local_rotation(Quat::identity());
      // The tint goes to this drawer's own material, not to the shared one; the twin's colour is
      // checked later to prove it.
      s.tube.drawer->material(0)->set_float("_Trans5", 0.8f);
      s.tube.drawer->material(0)->set_float("_Alpth5", 0.8f);
      s.grab->into = &shots[3];
    }
  };
  const WindowRun run = run_window(world, o);
  ASSERT_EQ(run.status, WindowStatus::Finished) << run.error;
  expect_grabbed(shots, "skinned");
  // Stops before any pixel is read if a picture is missing.
  ASSERT_FALSE(HasFailure());
  const Camera& cam = *s.camera;
  {
    SCOPED_TRACE("straight: the body colour along the whole tube, background where the bend will go");
    EXPECT_TRUE(body_coloured(at(shots[0], cam, left))) << at(shots[0], cam, left);
    EXPECT_TRUE(body_coloured(at(shots[0], cam, right))) << at(shots[0], cam, right);
    EXPECT_TRUE(near_background(at(shots[0], cam, bent_point))) << at(shots[0], cam, bent_point);
  }
  {
    SCOPED_TRACE("bent up: the second half's pixels moved with its bone, the first half stayed");
    EXPECT_TRUE(body_coloured(at(shots[1], cam, left))) << at(shots[1], cam, left);
    EXPECT_TRUE(near_background(at(shots[1], cam, right))) << at(shots[1], cam, right);
    EXPECT_TRUE(body_coloured(at(shots[1], cam, bent_point))) << at(shots[1], cam, bent_point);
  }
  {
    SCOPED_TRACE("rolled over: the belly colour turned up with the second half");
    EXPECT_TRUE(body_coloured(at(shots[2], cam, left))) << at(shots[2], cam, left);
    EXPECT_TRUE(belly_coloured(at(shots[2], cam, right))) << at(shots[2], cam, right);
  }
  {
    SCOPED_TRACE("wound tint 0.8: redder and darker than unhurt, on this drawer only");
    for (const Vec3 p : {left, right}) {
      // The same point in the unhurt picture is the yardstick, so light and viewing angle cancel
      // out.
      const Color hurt = at(shots[3], cam, p), whole = at(shots[0], cam, p);
      EXPECT_GT(red_share(hurt), red_share(whole) + 0.15f) << hurt << " vs " << whole;
      EXPECT_LT(hurt.r + hurt.g + hurt.b, (whole.r + whole.g + whole.b) * 0.8f) << hurt << " vs " << whole;
    }
    const Vec3 twin{0.0f, 1.0f, 5.0f};
    EXPECT_TRUE(body_coloured(at(shots[3], cam, twin))) << at(shots[3], cam, twin);
  }
  {
    SCOPED_TRACE("counts: the shared mesh went up once; bones once per drawer and frame, two cameras");
    // A hard stop, since the lines below index into the counts.
    ASSERT_EQ(s.grab->stats.size(), 8u);
    EXPECT_EQ(s.grab->stats[0].mesh_uploads, 1);
    for (std::size_t f = 0; f < s.grab->stats.size(); ++f) {
      const GlFrameStats& st = s.grab->stats[f];
      SCOPED_TRACE(f);
      EXPECT_EQ(st.cameras, 2);
      // Two drawers seen by two cameras make 4 draws, and two bones in each of two drawers make 4
      // matrices. Bones go up once per drawer, 2 in all, and the second camera reuses them. The
      // drawer without a mesh adds nothing.
      EXPECT_EQ(st.skinned_draws, 4);
      EXPECT_EQ(st.bone_matrices, 4);
      EXPECT_EQ(st.bone_uploads, 2);
      if (f > 0) {
        EXPECT_EQ(st.mesh_uploads, 0);
      }
    }
  }
}

TEST(SkinnedRender, NoUsableMeshDrawsNothingAndTheDebugViewShowsCollidersAndSkeletons) {
  ZEVO_REQUIRE_DISPLAY();
  zevo_test::FreshApp fresh;
  // Must exist before the run, so that the warning about the broken mesh is caught.
  LogCapture log;
  World world;
  Scene s = build(world, {.faulty = true});
  std::array<Image, 3> shots;  // normal view, debug view, normal view again
  WindowOptions o = options(6);
  o.on_frame = [&](World&, std::int64_t frame) {
    if (frame == 1) s.grab->into = &shots[0];
    // The first tap turns the debug view on for frame 3 and the second turns it off for frame 5.
    if (frame == 2 || frame == 4) push_key(SDLK_F3);  // read in this frame's events
    if (frame == 3) s.grab->into = &shots[1];
    if (frame == 5) s.grab->into = &shots[2];
  };
  const WindowRun run = run_window(world, o);
  ASSERT_EQ(run.status, WindowStatus::Finished) << run.error;
  expect_grabbed(shots, "debug");
  ASSERT_FALSE(HasFailure());
  const Camera& cam = *s.camera;
  const Vec3 crate = s.crate->transform().position();
  const Vec3 bone = s.bare.first->transform().transform_point({1.0f, 0.0f, 0.0f});  // along the bare bone
  // Halfway up the column, at y = 2. This guards the set-up: a bone that did not stand up would
  // make the samples below meaningless.
  ASSERT_GT(bone.y, 1.5f);
  for (const int i : {0, 2}) {
    SCOPED_TRACE(i == 0 ? "normal view" : "normal view again");
    EXPECT_TRUE(near_background(at(shots[i], cam, bone))) << at(shots[i], cam, bone);
    for (const Tube* t : {&s.rigid, &s.broken}) {
      const Vec3 p = t->drawer->transform().position();
      // Both faulty tubes would be magenta if anything of them were drawn.
      EXPECT_TRUE(near_background(at(shots[i], cam, p))) << t->drawer->node().name() << " " << at(shots[i], cam, p);
    }
    EXPECT_TRUE(near_background(at(shots[i], cam, crate))) << at(shots[i], cam, crate);
    EXPECT_TRUE(body_coloured(at(shots[i], cam, {-1.2f, 1.0f, 0.0f})));
    // Pictures 0 and 2 were taken in frames 1 and 5, and the counts are indexed by frame.
    EXPECT_EQ(s.grab->stats[static_cast<std::size_t>(i == 0 ? 1 : 5)].colliders, 0);
  }
  {
    SCOPED_TRACE("debug view: the collider in translucent green, the bare skeleton in its colour");
    const Color c = at(shots[1], cam, crate);
    // The box is see-through, so the test asks for clearly more green than the background, not for
    // a fixed colour.
    EXPECT_GT(c.g, kBackground.g + 0.2f) << c;
    EXPECT_GT(c.g, c.r) << c;
    const Color b = at(shots[1], cam, bone);
    EXPECT_GT(b.r, 0.4f) << b;
    EXPECT_GT(b.b, 0.4f) << b;
    EXPECT_LT(b.g, b.r * 0.5f) << b;
    // Frame 3, the one pictured with the debug view on. Skinned bodies are not drawn in it; their
    // skeletons take their place.
    const GlFrameStats& st = s.grab->stats[3];
    EXPECT_EQ(st.colliders, 1);
    EXPECT_EQ(st.skinned_draws, 0);
    // Tube, twin, rigid and broken give one segment each, from first to second bone, and the bare
    // skeleton gives the fifth. A faulty mesh does not hide its skeleton.
    EXPECT_EQ(st.bones, 5);  // the bare column's segment and every tube's second bone
  }
  // Once for the whole run, although the broken drawer is there in every frame.
  EXPECT_EQ(log.count_containing("names bones past its 2 bind poses"), 1u);
}

}  // namespace
