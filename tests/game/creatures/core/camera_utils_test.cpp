// The camera helpers: the pinch zoom and its settling time, the home base's view triggers and the
// turntable.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/animation/controller.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/image_effect.hpp"
#include "engine/render/material.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/camera_utils.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// Sets up a main camera and a CameraFov and drives them with touch events. The app is declared
// before the world so that it is built first and destroyed last, and input refers to the world's
// own input system, so it must come after the world.
struct Pinch : ::testing::Test {
  zevo_test::FreshApp app;
  engine::World world;
  engine::InputSystem& input = engine::InputSystem::of(world);
  engine::Camera* camera = nullptr;

  Pinch() {
    engine::Node* cam = world.create_node("Main Camera");
    // CameraFov is never handed this camera, so the tag is the only link between them that the
    // fixture sets up.
    cam->set_tag(engine::Camera::kMainCameraTag);
    camera = cam->add_component<engine::Camera>();
    camera->fov = 60.0f;
    world.create_node("Zoom")->add_component<CameraFov>();
    // Steps one frame so the new components have run before a test sends its first touch.
    Frame();
  }
  void Frame() { world.step_frame(1.0 / 60.0); }
  // Steps whole frames of 1/60 second. Because t adds up rounding errors, the count may be off by
  // one, so tests should keep clear of the exact end of a wait.
  void Seconds(double s) {
    for (double t = 0.0; t < s; t += 1.0 / 60.0) Frame();
  }
  // Two fingers `gap` pixels apart about the screen's middle.
  void Fingers(float gap, bool down) {
    const engine::Vec2 a{640.0f - gap / 2.0f, 360.0f}, b{640.0f + gap / 2.0f, 360.0f};
    // Both touches are queued before the single frame, so the zoom sees the two fingers change
    // together. A gap of 100 puts them at x = 590 and 690.
    input.push(down ? engine::InputEvent::touch_down(1, a) : engine::InputEvent::touch_move(1, a));
    input.push(down ? engine::InputEvent::touch_down(2, b) : engine::InputEvent::touch_move(2, b));
    Frame();
  }
  void Lift() {
    input.push(engine::InputEvent::touch_up(1, {}));
    input.push(engine::InputEvent::touch_up(2, {}));
    Frame();
  }
};

// The opening 1.2 seconds outlast the settling time, so the first pinch counts at once. Putting
// the fingers down only sets the starting spread.
TEST_F(Pinch, SpreadingNarrowsTheViewTenDegreesPerHundredPixelsDownToFifteen) {
  Seconds(1.2);
  Fingers(100.0f, true);
  // The spread grows by 100 pixels, which takes 10 degrees off the initial 60.
  Fingers(200.0f, false);
  EXPECT_NEAR(camera->fov, 50.0f, 1e-4f);
  Fingers(150.0f, false);  // pinching widens again
  EXPECT_NEAR(camera->fov, 55.0f, 1e-4f);
  // 1000 more pixels would take 100 degrees off 55, so the lower limit of 15 applies. Closing the
  // gap fully afterwards would add 115, and the upper limit of 60 holds.
  Fingers(150.0f + 1000.0f, false);
  EXPECT_FLOAT_EQ(camera->fov, 15.0f);
  Fingers(0.0f, false);
  EXPECT_FLOAT_EQ(camera->fov, 60.0f) << "never wider than 60";
}

// The wait of 1.2 seconds is already over when the drag begins, so it is the one-finger drag that
// starts the settling time again.
TEST_F(Pinch, APinchRightAfterADragWaitsASecond) {
  Seconds(1.2);
  input.push(engine::InputEvent::touch_down(1, {600.0f, 360.0f}));
  Frame();
  input.push(engine::InputEvent::touch_move(1, {700.0f, 360.0f}));
  Frame();
  input.push(engine::InputEvent::touch_down(2, {800.0f, 360.0f}));
  Frame();
  // Finger 1 stays at x = 700, so gap is the real spread. It goes from 100 to 390 in 30 frames,
  // all inside the settling second, and none of it may change the view.
  for (float gap = 100.0f; gap < 400.0f; gap += 10.0f) {
    input.push(engine::InputEvent::touch_move(2, {700.0f + gap, 360.0f}));
    Frame();  // about half a second of spreading
  }
  EXPECT_FLOAT_EQ(camera->fov, 60.0f);
  // Once settled the pinch starts from where the fingers are then, not from a spread of nothing.
  Seconds(0.6);
  EXPECT_FLOAT_EQ(camera->fov, 60.0f);
  input.push(engine::InputEvent::touch_move(2, {1200.0f, 360.0f}));  // spread 390 -> 500
  Frame();
  // The spread grew by 110 pixels since settling, so 60 becomes 49. Counting from a spread of 0
  // would have taken off 50 degrees and hit the lower limit.
  EXPECT_NEAR(camera->fov, 49.0f, 1e-3f);
  input.push(engine::InputEvent::touch_move(2, {1300.0f, 360.0f}));
  Frame();
  EXPECT_NEAR(camera->fov, 39.0f, 1e-3f);
  Lift();
}

TEST(CameraViews, TheManagerFiresTheViewTriggersAndFramesThePartner) {
  engine::World world;
  engine::Node* rig = world.create_node("CameraStates");
  auto* anm = rig->add_component<engine::Animator>();
  // Both transitions start from any state and have a duration of 0, so one frame after a trigger
  // is enough to see the new state. It also lets Egg fire while the map view is showing.
  anm->set_controller(engine::AnimationGraph::parse(std::string_view(R"({
    "parameters": [{"name": "Map", "type": "trigger"}, {"name": "Egg", "type": "trigger"}],
    "default_state": "Cam|Home",
    "states": [{"name": "Cam|Home", "length": 1}, {"name": "Cam|Map", "length": 1}, {"name": "Cam|Egg", "length": 1}],
    "any_state_transitions": [
      {"to": "Cam|Map", "duration": 0, "conditions": [{"parameter": "Map"}]},
      {"to": "Cam|Egg", "duration": 0, "conditions": [{"parameter": "Egg"}]}]})"),
                                                     "Controllers/CameraStates"));
  auto* shot = world.create_node("PartnerShot")->add_component<engine::CameraShot>();
  auto* views = world.create_node("Views")->add_component<CameraStateManager>();
  views->CameraStateAni = anm;
  views->VirtualCamera = shot;
  // Instance is already set once the component has been added, before any frame has run.
  EXPECT_EQ(CameraStateManager::Instance.get(), views);
  world.step_frame(1.0 / 60.0);

  views->SetMapCameraVisible();
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(anm->current_state().is_name("Cam|Map"));
  engine::Node* partner = world.create_node("Partner");
  // Besides firing the Egg trigger, this call gives the shot the partner both to follow and to
  // look at.
  views->SetPartnerCameraVisible(partner);
  world.step_frame(1.0 / 60.0);
  EXPECT_TRUE(anm->current_state().is_name("Cam|Egg"));
  EXPECT_EQ(shot->follow(), partner);
  EXPECT_EQ(shot->look_at(), partner);
}

TEST(Turntable, SpinsAboutItsOwnXAndYAtItsRate) {
  engine::World world;
  engine::Node* n = world.create_node("Egg");
  auto* spin = n->add_component<AutoRotate>();
  spin->m_Speed = 30.0f;
  world.step_frame(0.5);  // start step
  // Read after the first step, so the comparison covers exactly one later step of 0.5 seconds,
  // whatever the start step does.
  const engine::Quat before = n->transform().rotation();
  world.step_frame(0.5);
  // 30 degrees per second for half a second is 15 degrees. Multiplying on the right applies the
  // turn in the node's own axes rather than the world's.
  const engine::Quat expected = before * engine::Quat::euler(15.0f, 15.0f, 0.0f);
  // A quaternion and its negative are the same rotation, so the sign of the dot product is
  // dropped.
  EXPECT_GT(std::abs(engine::dot(n->transform().rotation(), expected)), 0.99999f);
}

// A pass that hands out a known frame: pixel (x, y) has red x mod 256 and green y mod 256.
class KnownFrame : public engine::ImageEffectPass {
 public:
  KnownFrame(int w, int h) {
    width_ = w;
    height_ = h;
  }
  bool draws() const override { return true; }
  // Only records the source and destination, so a test can check which copies were asked for.
  void copy(engine::EffectImage s, engine::EffectImage d) override { copies.emplace_back(s, d); }
  void bloom(engine::EffectImage, engine::EffectImage, const engine::BloomParams&) override {}
  void smooth_edges(engine::EffectImage, engine::EffectImage, int) override {}
  void correct_colors(engine::EffectImage, engine::EffectImage, const engine::ColorCorrectionParams&) override {}
  // Ignores which image is asked for and always returns the same pattern at the pass's size, so
  // expected means can be worked out by hand.
  bool read(engine::EffectImage, engine::Image& out) override {
    out = engine::Image(width_, height_);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        out.set_pixel(x, y, engine::Rgba8{static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(y % 256), 0, 255});
      }
    }
    return true;
  }
  std::vector<std::pair<int, int>> copies;
};

TEST(ScreenCopy, EachHalvingStepHalvesTheCopyAndItsPixelsAreBlockMeans) {
  engine::World world;
  auto* copy = world.create_node("Main Camera")->add_component<ScreenCopy>();
  struct Case {
    int downsample, width, height;
  };
  // The same component goes through all sizes, from small to full and then half, so its texture
  // has to follow each change. Each step halves both sides: 1280 by 720 becomes 320 by 180 at 2
  // and stays whole at 0.
  for (const Case& c : {Case{2, 320, 180}, Case{0, 1280, 720}, Case{1, 640, 360}}) {
    SCOPED_TRACE(c.downsample);
    copy->downsample = c.downsample;
    // This pass is given only a size, and the copy must still have the right dimensions and be
    // published as the global texture.
    engine::NoImagePass headless(1280, 720);
    copy->render_image(headless, 0, 1);
    ASSERT_NE(copy->rt, nullptr);
    EXPECT_EQ(copy->rt->width(), c.width);
    EXPECT_EQ(copy->rt->height(), c.height);
    EXPECT_EQ(engine::ShaderGlobals::instance().texture(engine::Name("_ScreenCopyTex")), copy->rt);
  }
  // Two halvings turn 64 by 32 into 16 by 8, so each copied pixel stands for a block of 4 by 4
  // source pixels.
  copy->downsample = 2;
  KnownFrame frame(64, 32);
  copy->render_image(frame, 1, 0);
  ASSERT_EQ(copy->rt->width(), 16);
  // The block of columns 20..23 and rows 8..11: means 21.5 and 9.5, truncated.
  EXPECT_EQ(copy->rt->pixel32(5, 2).r, 21);
  EXPECT_EQ(copy->rt->pixel32(5, 2).g, 9);
  EXPECT_EQ(frame.copies, (std::vector<std::pair<int, int>>{{1, 0}})) << "the frame goes on unchanged";

  // Disabling must release the texture and also clear the shader global, or shaders would go on
  // pointing at a copy that is no longer kept up.
  copy->set_enabled(false);
  EXPECT_EQ(copy->rt, nullptr);
  EXPECT_EQ(engine::ShaderGlobals::instance().texture(engine::Name("_ScreenCopyTex")), nullptr);
}

}  // namespace
