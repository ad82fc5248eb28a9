/*
 * Checks that a bar on a UI canvas stays over a node in the world, by comparing the centre of its
 * screen rectangle with the camera's own projection of the same point. Each frame step lets the
 * bar place itself again; when its target is behind the camera or destroyed it goes off screen,
 * fades its UiGroup to zero and signals the change. Every test here runs once per canvas scale,
 * since the comparison is in screen pixels and must hold at any of them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/kits/follow_bar.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_group.hpp"
#include "engine/ui/ui_rect.hpp"

using namespace engine;

namespace {

struct FollowBarFixture : ::testing::TestWithParam<float> {
  World world;
  Node* cam_node = world.create_node("Main Camera");
  Camera* cam = nullptr;
  Node* animal = world.create_node("Raptor");
  Node* bar_node = nullptr;
  UiRect* bar_rect = nullptr;
  FollowBar* bar = nullptr;
  std::vector<bool> shown;
  Connection c;

  void SetUp() override {
    Screen::set_size(1280, 720);
    // The bar is never handed a camera, so the tag is what marks this one as the main camera.
    cam_node->set_tag(Camera::kMainCameraTag);
    cam = cam_node->add_component<Camera>();
    animal->transform().set_position({0.0f, 0.0f, 10.0f});
    Node* canvas = world.create_node("Canvas");
    canvas->add_component<UiCanvas>()->set_scale_factor(GetParam());
    // Dormant until the target, the offset and the listener are in place, so that waking the bar
    // cannot signal unheard.
    bar_node = world.create_dormant_node("BloodBar", canvas);
    bar_rect = bar_node->add_component<UiRect>();
    bar_rect->set_size_delta({100.0f, 10.0f});
    bar = bar_node->add_component<FollowBar>();
    bar->set_target(animal);
    bar->set_offset({0.0f, 2.0f, 0.0f});
    c = bar->visibility_changed.connect([this](bool on) { shown.push_back(on); });
    world.wake(bar_node);
  }

  // The bar's centre on screen against the projected point above the animal.
  void expect_over_target() {
    // The 2 units of height repeat the offset given in SetUp and must change with it.
    const Vec3 s = cam->world_to_screen_point(animal->transform().position() + Vec3{0.0f, 2.0f, 0.0f});
    // A point behind the camera has no usable projection. A failed ASSERT leaves only this helper;
    // the calling test goes on.
    ASSERT_GT(s.z, 0.0f);
    EXPECT_TRUE(bar->on_screen());
    EXPECT_FLOAT_EQ(ui_group_alpha(*bar_node), 1.0f);
    EXPECT_TRUE(near(bar_rect->screen_rect().center(), Vec2{s.x, s.y}, 1e-2f))
        << bar_rect->screen_rect().center() << " vs " << Vec2{s.x, s.y};
  }
};

TEST_P(FollowBarFixture, StaysOverItsNodeAsTheCameraMovesAndHidesBehindIt) {
  world.step_frame(1.0 / 60.0);
  expect_over_target();
  // The animal is straight ahead, so x is half of the 1280 pixels set in SetUp.
  EXPECT_FLOAT_EQ(bar->screen_point().x, 640.0f);
  EXPECT_GT(bar->screen_point().y, 360.0f);  // above the animal's centre

  struct Pose {
    Vec3 position;
    Vec3 euler;
  };
  const Pose poses[] = {
      {{3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},      // sideways: the bar slides left
      {{0.0f, 5.0f, -4.0f}, {20.0f, 0.0f, 0.0f}},    // up and looking down
      {{-6.0f, 1.0f, 2.0f}, {0.0f, 30.0f, 0.0f}},    // turned toward the animal
  };
  float last_x = bar->screen_point().x;
  for (const Pose& p : poses) {
    cam_node->transform().set_position(p.position);
    cam_node->transform().set_euler_angles(p.euler);
    world.step_frame(1.0 / 60.0);
    SCOPED_TRACE(p.position);
    expect_over_target();
    // Each pose moves the point: left of 640, back to 640, then right of it, as the animal lies
    // about 37 degrees to the side and the camera turns only 30.
    EXPECT_NE(bar->screen_point().x, last_x);
    last_x = bar->screen_point().x;
  }
  // The bar was in view from the start, and starting visible is not signalled as a change.
  EXPECT_TRUE(shown.empty());

  cam_node->transform().set_position(Vec3::zero());
  cam_node->transform().set_euler_angles({0.0f, 180.0f, 0.0f});  // the animal is behind the camera
  world.step_frame(1.0 / 60.0);
  EXPECT_FALSE(bar->on_screen());
  EXPECT_FLOAT_EQ(ui_group_alpha(*bar_node), 0.0f);
  EXPECT_FALSE(ui_group_blocks_raycasts(*bar_node));
  // A second hidden frame must not signal again, hence the single false below.
  world.step_frame(1.0 / 60.0);
  EXPECT_EQ(shown, std::vector<bool>{false});

  cam_node->transform().set_euler_angles(Vec3::zero());
  world.step_frame(1.0 / 60.0);
  expect_over_target();
  EXPECT_TRUE(ui_group_blocks_raycasts(*bar_node));
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));

  world.destroy(animal);  // a bar whose animal is gone hides
  world.step_frame(1.0 / 60.0);
  world.step_frame(1.0 / 60.0);
  EXPECT_FALSE(bar->on_screen());
}

TEST_P(FollowBarFixture, KeepsWorkingWhenItsGroupIsRemoved) {
  world.step_frame(1.0 / 60.0);
  // The fixture adds no UiGroup; the bar brings its own.
  world.destroy(bar_node->get_component<UiGroup>());
  world.step_frame(1.0 / 60.0);
  ASSERT_EQ(bar_node->get_component<UiGroup>(), nullptr);
  cam_node->transform().set_euler_angles({0.0f, 180.0f, 0.0f});  // hiding would have touched the group
  world.step_frame(1.0 / 60.0);
  EXPECT_FALSE(bar->on_screen());
  EXPECT_EQ(shown, std::vector<bool>{false});
}

INSTANTIATE_TEST_SUITE_P(CanvasScale, FollowBarFixture, ::testing::Values(1.0f, 2.0f));

}  // namespace
