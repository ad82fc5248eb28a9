#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/kits/camera_rig.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/terrain.hpp"

namespace {

using engine::ShotBlender;
using engine::Node;
using engine::OrbitCamera;
using engine::Quat;
using engine::Vec3;
using engine::CameraShot;

class RigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Node* cam = world.create_node("Main Camera");
    cam->set_tag("MainCamera");
    camera = cam->add_component<engine::Camera>();
    brain = cam->add_component<ShotBlender>();
    brain->default_blend = 0.0f;
    target = world.create_node("Animal");
    orbit = world.create_node("FreeLook")->add_component<OrbitCamera>();
    orbit->set_follow(target);
    orbit->set_look_at(target);
  }
  Vec3 camera_position() const { return camera->transform().position(); }

  engine::World world;
  engine::Camera* camera = nullptr;
  ShotBlender* brain = nullptr;
  Node* target = nullptr;
  OrbitCamera* orbit = nullptr;
};

TEST_F(RigTest, AxesMoveTheCameraOnTheBlendedOrbitAroundAMovingTarget) {
  struct Case {
    float x, y;
    float height, radius;  // expected blend of top (4.5, 1.75), middle (2.5, 3), bottom (0.4, 1.3)
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.4f, 1.3f},     {0.0f, 0.5f, 2.5f, 3.0f},     {0.0f, 1.0f, 4.5f, 1.75f},
      {90.0f, 0.25f, 1.45f, 2.15f}, {-90.0f, 0.75f, 3.5f, 2.375f}, {180.0f, 0.5f, 2.5f, 3.0f},
  };
  Vec3 pos{10.0f, 0.0f, -4.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
    pos += Vec3{1.5f, 0.25f, 2.0f};  // the animal walks on between frames
    target->transform().set_position(pos);
    orbit->set_x_axis(c.x);
    orbit->set_y_axis(c.y);
    world.step_frame(1.0 / 60.0);
    const float yaw = c.x * engine::kDeg2Rad;
    const Vec3 expected = pos + Vec3{-std::sin(yaw) * c.radius, c.height, -std::cos(yaw) * c.radius};
    EXPECT_TRUE(engine::near(camera_position(), expected, 1e-4f)) << camera_position() << " vs " << expected;
    // It looks at the target.
    EXPECT_TRUE(engine::near(camera->transform().forward(), normalize(pos - expected), 1e-4f));
  }
  // Writing the bottom orbit's radius (the zoom) moves the camera when Y sits on it.
  orbit->set_y_axis(-3.0f);
  EXPECT_EQ(orbit->y_axis(), 0.0f);  // clamped
  orbit->set_x_axis(0.0f);
  orbit->set_radius(2, 6.0f);
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(engine::near(camera_position(), pos + Vec3{0.0f, 0.4f, -6.0f}, 1e-4f));
  // X adds up and wraps.
  orbit->set_x_axis(170.0f);
  orbit->add_x_axis(20.0f);
  EXPECT_NEAR(orbit->x_axis(), -170.0f, 1e-4f);
}

TEST_F(RigTest, PriorityChoosesTheLiveCameraAndBlends) {
  Node* home = world.create_node("HomeView");
  home->transform().set_position({0.0f, 50.0f, 0.0f});
  auto* map = home->add_component<CameraShot>();
  map->set_priority(5);
  map->fov = 30.0f;
  target->transform().set_position({0.0f, 0.0f, 0.0f});
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(orbit->is_live());
  map->set_priority(20);
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(map->is_live());
  EXPECT_TRUE(engine::near(camera_position(), {0.0f, 50.0f, 0.0f}));
  EXPECT_FLOAT_EQ(camera->field_of_view(), 30.0f);

  // Back to the orbit with a 1 s blend: half way after 0.5 s (eased), there after 1 s.
  brain->default_blend = 1.0f;
  map->set_priority(0);
  const Vec3 orbit_pos = orbit->orbit_offset();
  world.step_frame(0.25);
  world.step_frame(0.25);
  EXPECT_TRUE(brain->blending());
  EXPECT_TRUE(engine::near(camera_position(), (Vec3{0.0f, 50.0f, 0.0f} + orbit_pos) * 0.5f, 1e-3f)) << camera_position();
  world.step_frame(0.5);
  EXPECT_FALSE(brain->blending());
  EXPECT_TRUE(engine::near(camera_position(), orbit_pos, 1e-4f));

  // Equal priorities: the one raised last wins; a disabled camera never does.
  map->set_priority(orbit->priority());
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(map->is_live());
  map->set_enabled(false);
  EXPECT_TRUE(orbit->is_live());
}

TEST_F(RigTest, StateSwitchPicksTheCameraOfTheCurrentState) {
  auto* map = world.create_node("MapCam")->add_component<CameraShot>();
  auto* egg = world.create_node("EggCam")->add_component<CameraShot>();
  auto* sw = world.create_node("CameraState")->add_component<engine::CameraStateSwitch>();
  sw->states.push_back({.state = "Cam|Map", .camera = map});
  sw->states.push_back({.state = "Cam|Egg", .camera = egg});
  sw->states.push_back({.state = "", .camera = orbit});
  engine::Name state("Cam|Map");
  int polls = 0;
  sw->set_state_source([&] {
    ++polls;
    return state;
  });
  world.step_frame(1.0 / 60.0);
  EXPECT_EQ(brain->live(), map);
  EXPECT_EQ(polls, 1);
  state = engine::Name("Cam|Egg");
  world.step_frame(1.0 / 60.0);
  EXPECT_EQ(brain->live(), egg);
  EXPECT_EQ(map->priority(), sw->idle_priority);
  state = engine::Name("Cam|Other");  // unlisted: the default entry
  world.step_frame(1.0 / 60.0);
  EXPECT_EQ(brain->live(), orbit);

  // Without a source of its own the switch asks the installed query about its node.
  sw->set_state_source({});
  engine::CameraStateSwitch::set_state_query([](const Node& n) {
    return n.name() == "CameraState" ? engine::Name("Cam|Map") : engine::Name();
  });
  world.step_frame(1.0 / 60.0);
  engine::CameraStateSwitch::set_state_query({});
  EXPECT_EQ(brain->live(), map);
}

// A ridge 6 high along x at z = -3 to -2 between the target (on flat ground at the origin) and a camera
// on the low orbit behind it, and a hill under the camera's own spot on the other side.
TEST_F(RigTest, TheOrbitCameraKeepsClearOfTheTerrain) {
  Node* t = world.create_node("Terrain");
  t->transform().set_position({-50.0f, 0.0f, -50.0f});
  auto* terrain = t->add_component<engine::Terrain>();
  terrain->set_size({100.0f, 10.0f, 100.0f});
  terrain->set_resolution(101);  // one sample per unit
  std::vector<float> h(101 * 101, 0.0f);
  for (int x = 0; x <= 100; ++x) {
    h[static_cast<std::size_t>(47 * 101 + x)] = 0.6f;  // the ridge from z = -3 ...
    h[static_cast<std::size_t>(48 * 101 + x)] = 0.6f;  // ... to -2
    h[static_cast<std::size_t>(54 * 101 + x)] = 0.3f;  // the hill at z = +4 ...
    h[static_cast<std::size_t>(55 * 101 + x)] = 0.3f;  // ... and +5
  }
  ASSERT_TRUE(terrain->set_heights(0, 0, 101, 101, h));
  orbit->orbits = {{1.0f, 5.0f, {0.0f, 1.0f, 0.0f}}};
  orbit->terrain_clearance = 0.5f;

  auto sight_clear = [&](Vec3 from, Vec3 to) {
    float worst = 1e9f;
    for (int i = 3; i <= 20; ++i) {  // from 15 % of the way
      const Vec3 p = engine::lerp_unclamped(from, to, static_cast<float>(i) / 20.0f);
      worst = std::min(worst, p.y - terrain->world_height(p));
    }
    return worst;
  };
  struct Case {
    float x_axis;
    const char* what;
  };
  for (const Case c : {Case{0.0f, "behind the ridge"}, Case{180.0f, "over the hill"}}) {
    SCOPED_TRACE(c.what);
    orbit->set_x_axis(c.x_axis);
    world.step_frame(1.0 / 60.0);
    const Vec3 cam = camera_position();
    EXPECT_GE(cam.y - terrain->world_height(cam), 0.5f - 1e-3f) << cam;
    EXPECT_GE(sight_clear({0.0f, 1.0f, 0.0f}, cam), -1e-3f) << "the hillside comes between target and camera";
    EXPECT_NEAR(std::hypot(cam.x, cam.z), 5.0f, 1e-3f) << "it rises; it keeps to its orbit round the target";
  }

  // Without clearance it would sit at 1 above the target, inside the ridge's slope.
  orbit->terrain_clearance = 0.0f;
  orbit->set_x_axis(0.0f);
  world.step_frame(1.0 / 60.0);
  EXPECT_NEAR(camera_position().y, 1.0f, 1e-4f);
}

}  // namespace
