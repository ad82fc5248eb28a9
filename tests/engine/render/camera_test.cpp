#include "engine/render/camera.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/application.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/screen.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace {

using engine::Camera;
using engine::Mat4;
using engine::MeshDrawer;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::reset_app();
    engine::Screen::set_size(1280, 720);
  }
  void TearDown() override { engine::reset_app(); }

  Camera* make_camera(Vec3 pos, Vec3 euler, const char* tag = "MainCamera") {
    engine::Node* n = world.create_node("Camera");
    n->set_tag(tag);
    n->transform().set_position_and_rotation(pos, Quat::euler(euler));
    return n->add_component<Camera>();
  }
  MeshDrawer* make_box(Vec3 pos, int layer = 0) {
    engine::Node* n = world.create_node("Box");
    n->set_layer(layer);
    n->transform().set_position(pos);
    auto* r = n->add_component<MeshDrawer>();
    r->set_mesh(engine::Mesh::box());
    return r;
  }

  engine::World world;
};

TEST_F(CameraTest, WorldScreenAndRayRoundTrip) {
  Camera* persp = make_camera({1.0f, 2.0f, -10.0f}, {10.0f, 20.0f, 0.0f});
  Camera* ortho = make_camera({-3.0f, 5.0f, 2.0f}, {30.0f, -40.0f, 5.0f}, "Untagged");
  ortho->set_orthographic(true);
  ortho->set_orthographic_size(7.0f);
  ortho->set_viewport_rect({0.5f, 0.25f, 0.5f, 0.5f});  // a corner of the screen

  // Straight ahead lands in the middle of the screen, z being the distance along the view.
  const Vec3 ahead = persp->transform().position() + persp->transform().forward() * 25.0f;
  const Vec3 centre = persp->world_to_screen_point(ahead);
  EXPECT_NEAR(centre.x, 640.0f, 1e-2f);
  EXPECT_NEAR(centre.y, 360.0f, 1e-2f);
  EXPECT_NEAR(centre.z, 25.0f, 1e-3f);
  // The top of the field of view is the top edge.
  const Vec3 up_edge = persp->transform().rotation() * Vec3{0.0f, std::tan(30.0f * engine::kDeg2Rad) * 25.0f, 25.0f};
  EXPECT_NEAR(persp->world_to_screen_point(persp->transform().position() + up_edge).y, 720.0f, 0.05f);

  const Vec3 points[] = {{0.0f, 0.0f, 0.0f}, {4.0f, -1.0f, 3.0f}, {-6.0f, 8.0f, 20.0f}, {2.5f, 2.0f, 100.0f}};
  for (Camera* cam : {persp, ortho}) {
    for (Vec3 p : points) {
      SCOPED_TRACE(testing::Message() << (cam->orthographic() ? "ortho " : "persp ") << p);
      const Vec3 s = cam->world_to_screen_point(p);
      EXPECT_TRUE(engine::near(cam->screen_to_world_point(s), p, 2e-3f)) << cam->screen_to_world_point(s);
      const Vec3 v = cam->world_to_viewport_point(p);
      EXPECT_TRUE(engine::near(cam->viewport_to_world_point(v), p, 2e-3f));
      EXPECT_TRUE(engine::near(cam->viewport_to_screen_point(v), s, 1e-2f));
      // The ray through the screen point passes through p, starting on the near plane.
      const engine::Ray ray = cam->screen_point_to_ray({s.x, s.y});
      EXPECT_NEAR(ray.direction.length(), 1.0f, 1e-5f);
      const float along = dot(p - ray.origin, ray.direction);
      EXPECT_TRUE(engine::near(ray.point(along), p, 2e-3f)) << ray.point(along);
      EXPECT_NEAR(cam->world_to_camera_matrix().multiply_point3x4(ray.origin).z, cam->near_clip(), 1e-3f);
    }
  }
  // The corner viewport's pixel rectangle.
  EXPECT_EQ(ortho->pixel_width(), 640);
  EXPECT_EQ(ortho->pixel_height(), 360);
  EXPECT_NEAR(ortho->aspect(), 640.0f / 360.0f, 1e-6f);
}

TEST_F(CameraTest, VisibilityFollowsTheFrustumAsTheCameraTurns) {
  Camera* cam = make_camera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  MeshDrawer* front = make_box({0.0f, 0.0f, 10.0f});
  MeshDrawer* behind = make_box({0.0f, 0.0f, -10.0f});
  MeshDrawer* far_left = make_box({-40.0f, 0.0f, 10.0f});
  MeshDrawer* beyond_far = make_box({0.0f, 0.0f, 1200.0f});
  MeshDrawer* other_layer = make_box({1.0f, 0.0f, 12.0f}, 9);
  MeshDrawer* edge = make_box({0.0f, 0.0f, 0.0f});  // straddles the near plane
  cam->set_culling_mask(~(1 << 9));

  EXPECT_FALSE(front->is_visible());  // nothing has rendered yet
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(front->is_visible());
  EXPECT_FALSE(behind->is_visible());
  EXPECT_FALSE(far_left->is_visible());
  EXPECT_FALSE(beyond_far->is_visible());
  EXPECT_FALSE(other_layer->is_visible());
  EXPECT_TRUE(edge->is_visible());

  cam->transform().set_rotation(Quat::euler(0.0f, 180.0f, 0.0f));
  world.step_frame(1.0 / 60.0);
  EXPECT_FALSE(front->is_visible());
  EXPECT_TRUE(behind->is_visible());

  cam->transform().set_rotation(Quat::euler(0.0f, -75.0f, 0.0f));  // toward -X
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(far_left->is_visible());
  EXPECT_FALSE(front->is_visible());

  // A disabled renderer, or one whose node is inactive, is never visible.
  far_left->set_enabled(false);
  EXPECT_FALSE(far_left->is_visible());
  world.step_frame(1.0 / 60.0);
  EXPECT_FALSE(far_left->is_visible());
  far_left->set_enabled(true);
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(far_left->is_visible());

  // Without a rendering camera nothing is seen.
  cam->set_enabled(false);
  world.step_frame(1.0 / 60.0);
  EXPECT_FALSE(far_left->is_visible());
}

TEST_F(CameraTest, SkinnedBoundsFollowTheRootBone) {
  Camera* cam = make_camera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  (void)cam;
  engine::Node* body = world.create_node("Body");
  engine::Node* bone = world.create_node("Root", body);
  auto* skin = body->add_component<engine::SkinnedMeshDrawer>();
  skin->set_root_bone(bone);
  skin->set_local_bounds({{0.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.5f}});
  bone->transform().set_position({0.0f, 0.0f, 20.0f});
  EXPECT_TRUE(engine::near(skin->bounds().center, {0.0f, 1.0f, 20.0f}, 1e-5f));
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(skin->is_visible());
  bone->transform().set_position({0.0f, 0.0f, -20.0f});  // the bone walks behind the camera
  world.step_frame(1.0 / 60.0);
  EXPECT_FALSE(skin->is_visible());
}

TEST_F(CameraTest, OnDemandCameraRendersIntoATextureWithAnObliqueProjection) {
  // A viewing camera elsewhere, so the frame's own pass runs; the on-demand camera is not part of it.
  make_camera({1000.0f, 100.0f, 0.0f}, {90.0f, 0.0f, 0.0f});
  Camera* refl = make_camera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, "Untagged");
  refl->set_render_on_demand(true);
  refl->set_clear_flags(engine::ClearKind::SolidColor);
  refl->set_background({0.0f, 0.5f, 1.0f, 1.0f});
  auto target = std::make_shared<engine::RenderTarget>(256, 256, 16);
  refl->set_target_texture(target);
  EXPECT_EQ(refl->pixel_width(), 256);
  EXPECT_EQ(refl->aspect(), 1.0f);

  MeshDrawer* before_plane = make_box({0.0f, 0.0f, 3.0f});
  MeshDrawer* past_plane = make_box({0.0f, 0.0f, 10.0f});

  // A mirror view (a reflection flips the view's handedness) with the near plane moved onto z = 5.
  const Mat4 mirror = Mat4::scaling({1.0f, -1.0f, 1.0f});
  refl->set_world_to_camera_matrix(mirror * refl->world_to_camera_matrix());
  refl->invert_culling = true;
  const Vec4 plane{0.0f, 0.0f, 1.0f, -5.0f};
  const Mat4 oblique = refl->calculate_oblique_matrix(plane);
  refl->set_projection_matrix(oblique);

  // Points on the clip plane land on the near plane of clip space; the far plane's far corner stays.
  for (Vec3 q : {Vec3{0.0f, 0.0f, 5.0f}, Vec3{1.5f, -2.0f, 5.0f}}) {
    EXPECT_NEAR(oblique.multiply_point(q).z, -1.0f, 1e-4f) << q;
  }
  const float f = refl->far_clip(), t = std::tan(30.0f * engine::kDeg2Rad) * f;
  EXPECT_NEAR(oblique.multiply_point({t, t, f}).z, 1.0f, 1e-3f);
  EXPECT_LT(oblique.multiply_point({0.0f, 0.0f, 4.0f}).z, -1.0f);  // in front of the plane: clipped

  world.step_frame(1.0 / 60.0);
  EXPECT_EQ(target->render_count(), 0);
  EXPECT_FALSE(past_plane->is_visible());  // only the top-down camera rendered, and it looks elsewhere

  refl->render();
  ASSERT_EQ(target->render_count(), 1);
  const engine::RenderRecord& r = target->last_render();
  EXPECT_EQ(r.projection, oblique);
  EXPECT_EQ(r.world_to_camera, refl->world_to_camera_matrix());
  EXPECT_TRUE(r.invert_culling);
  EXPECT_EQ(r.drawn, 1);
  EXPECT_EQ(target->color().pixel(17, 200), (engine::Rgba8{0, 128, 255, 255}));
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(past_plane->is_visible());  // seen by the render by hand
  EXPECT_FALSE(before_plane->is_visible());

  // A zero projection draws nothing.
  refl->set_projection_matrix(Mat4{});
  refl->render();
  EXPECT_EQ(target->last_render().drawn, 0);
}

TEST_F(CameraTest, MainCameraIsTheFirstEnabledTaggedOne) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* other = make_camera({}, {}, "Untagged");
  Camera* a = make_camera({}, {});
  Camera* b = make_camera({}, {});
  (void)other;
  EXPECT_EQ(Camera::main(), a);
  a->node().set_active(false);
  EXPECT_EQ(Camera::main(), b);
  a->node().set_active(true);
  EXPECT_EQ(Camera::main(), b);  // re-enabled cameras go to the back
  b->node().set_tag("Untagged");
  EXPECT_EQ(Camera::main(), a);
  world.destroy(&a->node());
  world.step_frame(0.02);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, RenderersLeavingAndComingBackKeepTheEnablingOrder) {
  engine::RenderSystem& rs = engine::RenderSystem::of(world);
  std::vector<MeshDrawer*> boxes;
  for (int i = 0; i < 30; ++i) boxes.push_back(make_box({static_cast<float>(i), 0.0f, 10.0f}));
  for (std::size_t i = 0; i < boxes.size(); i += 3) boxes[i]->set_enabled(false);
  boxes[3]->set_enabled(true);  // back, at the end
  world.destroy(&boxes[1]->node());
  world.step_frame(0.02);
  std::vector<MeshDrawer*> expected;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (i % 3 != 0 && i != 1) expected.push_back(boxes[i]);
  }
  expected.push_back(boxes[3]);
  const auto listed = rs.renderers();
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(listed[i], expected[i]) << i;

  // Visibility is still set for those left, and a camera seeing them all renders exactly those.
  Camera* cam = make_camera({15.0f, 0.0f, -30.0f}, {});
  world.step_frame(0.02);
  EXPECT_EQ(cam->last_render().drawn, static_cast<int>(expected.size()));
  EXPECT_TRUE(boxes[2]->is_visible());
  EXPECT_FALSE(boxes[0]->is_visible());
}

}  // namespace
