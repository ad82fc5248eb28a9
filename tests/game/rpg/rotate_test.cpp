// The preview rotators: drags of the first touch turn a displayed animal one degree per pixel, to
// the left for a drag to the right; where the press starts decides whether it turns; a short tap on
// the lobby model starts an idle action with its sound.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/controller.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui.hpp"
#include "game/rpg/rotate_player.hpp"
#include "game/rpg/rotate_ui_player.hpp"
#include "game/rpg/rotate_zevo.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

constexpr engine::Vec2 kCentre{640.0f, 360.0f};

const char* const kLobbyController = R"({
  "parameters": [{"name": "Idle", "type": "int"}],
  "default_state": "Dilo|IdleA",
  "states": [
    {"name": "Dilo|IdleA", "length": 1.0, "transitions": [
      {"to": "Dilo|Action", "duration": 0, "conditions": [{"parameter": "Idle", "mode": "greater", "value": 0}]}
    ]},
    {"name": "Dilo|Action", "length": 0.5, "loop": false, "transitions": [
      {"to": "Dilo|IdleA", "exit_time": 1.0, "duration": 0}
    ]}
  ]
})";

bool SameRotation(engine::Quat a, engine::Quat b) {
  return std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) > 1.0f - 1e-5f;
}

struct PointerWorld {
  zevo_test::FreshApp app;
  engine::World world;
  engine::InputSystem& input = engine::InputSystem::of(world);

  PointerWorld() {
    engine::app().set_screen_size(1280, 720);
    input.push(engine::InputEvent::mouse_presence(false));
  }
  void Frame(double dt = 1.0 / 60.0) { world.step_frame(dt); }
  void Down(engine::Vec2 p) { input.push(engine::InputEvent::touch_down(0, p)); }
  void MoveTo(engine::Vec2 p) { input.push(engine::InputEvent::touch_move(0, p)); }
  void Up(engine::Vec2 p) { input.push(engine::InputEvent::touch_up(0, p)); }
};

// The lobby: a main camera at the origin looking along +Z and the model's root "PlayerPos" with a
// box collider ten units ahead; the rotator sits on the model below the root.
struct Lobby : PointerWorld {
  engine::Node* root = nullptr;
  engine::Node* model = nullptr;
  RotatePlayer* rotator = nullptr;
  engine::Animator* anm = nullptr;
  engine::AudioSource* audio = nullptr;

  Lobby() {
    engine::Node* camera = world.create_node("Main Camera");
    camera->set_tag(engine::Camera::kMainCameraTag);
    camera->add_component<engine::Camera>();
    root = world.create_node("PlayerPos");
    root->transform().set_position({0.0f, 0.0f, 10.0f});
    root->add_component<engine::BoxCollider>();
    model = world.create_node("Model", root);
    anm = model->add_component<engine::Animator>();
    anm->set_controller(engine::AnimationGraph::parse(std::string_view(kLobbyController), "Dilo"));
    audio = model->add_component<engine::AudioSource>();
    rotator = model->add_component<RotatePlayer>();
    rotator->Clips.resize(2);
    rotator->Clips[0].asset = engine::AudioClip::make("Short", 0.5f);
    rotator->Clips[1].asset = engine::AudioClip::make("Long", 3.0f);
    Frame();
  }
  float Yaw() const { return root->transform().euler_angles().y; }
};

TEST(RotatePlayer, ADragStartedOnTheModelTurnsItsParent) {
  Lobby s;
  s.Down(kCentre);
  s.Frame();
  EXPECT_TRUE(s.rotator->CanRotate);
  s.MoveTo(kCentre + engine::Vec2{30.0f, 0.0f});
  s.Frame();
  EXPECT_NEAR(s.Yaw(), 330.0f, 1e-3f) << "30 px to the right turn it 30 degrees to the left";
  s.MoveTo(kCentre + engine::Vec2{20.0f, 5.0f});
  s.Frame();
  EXPECT_NEAR(s.Yaw(), 340.0f, 1e-3f);
  s.Up(kCentre);
  s.Frame();
  EXPECT_FALSE(s.rotator->CanRotate);

  // A drag that starts beside the model turns nothing.
  s.Down({40.0f, 40.0f});
  s.Frame();
  EXPECT_FALSE(s.rotator->CanRotate);
  s.MoveTo({140.0f, 40.0f});
  s.Frame();
  EXPECT_NEAR(s.Yaw(), 340.0f, 1e-3f);
  s.Up({140.0f, 40.0f});
  s.Frame();

  // Nor does one that starts on a button in front of the model.
  engine::Node* canvas = s.world.create_node("Canvas");
  canvas->add_component<engine::UiCanvas>();
  engine::Node* button = s.world.create_node("Button", canvas);
  auto* rect = button->add_component<engine::UiRect>();
  rect->set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect->set_size_delta({200.0f, 200.0f});
  button->add_component<engine::UiImage>();
  s.Frame();
  s.Down(kCentre);
  s.Frame();
  EXPECT_FALSE(s.rotator->CanRotate);
  s.MoveTo(kCentre + engine::Vec2{30.0f, 0.0f});
  s.Frame();
  EXPECT_NEAR(s.Yaw(), 340.0f, 1e-3f);
}

TEST(RotatePlayer, AShortTapWhileIdlingStartsAnActionWithItsSound) {
  Lobby s;
  s.Down(kCentre);
  s.Frame();
  s.Up(kCentre);
  s.Frame();
  const int action = s.anm->get_int("Idle");
  ASSERT_TRUE(action == 2 || action == 3) << action;
  EXPECT_TRUE(s.audio->is_playing());

  s.Frame();
  ASSERT_TRUE(s.anm->current_state().is_name("Dilo|Action"));
  // A tap while the action plays does nothing.
  s.anm->set_int("Idle", 0);
  s.Down(kCentre);
  s.Frame();
  s.Up(kCentre);
  s.Frame();
  EXPECT_EQ(s.anm->get_int("Idle"), 0);

  // The sound is the action's own: the long clip still plays a second later only for action 3.
  for (int i = 0; i < 60; ++i) s.Frame();
  EXPECT_EQ(s.audio->is_playing(), action == 3);
}

TEST(RotatePlayer, AnActionEndsAfterMostOfItsAnimationAndALongPressPlaysNothing) {
  Lobby s;
  s.anm->set_int("Idle", 3);
  s.Frame();
  ASSERT_TRUE(s.anm->current_state().is_name("Dilo|Action"));
  for (int i = 0; i < 27 && s.anm->get_int("Idle") != 0; ++i) s.Frame();  // 0.8 of 0.5 s is 24 frames
  EXPECT_EQ(s.anm->get_int("Idle"), 0);
  for (int i = 0; i < 20; ++i) s.Frame();
  ASSERT_TRUE(s.anm->current_state().is_name("Dilo|IdleA"));

  s.Down(kCentre);
  for (int i = 0; i < 15; ++i) s.Frame();  // 0.25 s
  s.Up(kCentre);
  s.Frame();
  EXPECT_EQ(s.anm->get_int("Idle"), 0);
  EXPECT_FALSE(s.audio->is_playing());
}

// A screen with the preview's raw image and a button beside it.
struct PreviewScreen : PointerWorld {
  engine::Node* model = nullptr;
  RotateUIPlayer* rotator = nullptr;

  PreviewScreen() {
    engine::Node* canvas = world.create_node("Canvas");
    canvas->add_component<engine::UiCanvas>();
    Image(canvas, "RawPlayer", {400.0f, 100.0f, 400.0f, 500.0f});
    Image(canvas, "Button", {900.0f, 100.0f, 200.0f, 100.0f});
    model = world.create_node("Preview");
    engine::Node* holder = world.create_node("Holder");
    holder->set_active(false);
    rotator = holder->add_component<RotateUIPlayer>();
    rotator->PlayerTrans = model;
    holder->set_active(true);
    Frame();
  }
  engine::Node* Image(engine::Node* parent, const char* name, engine::Rect r) {
    engine::Node* n = world.create_node(name, parent);
    auto* rect = n->add_component<engine::UiRect>();
    rect->set_anchors({0.0f, 0.0f}, {0.0f, 0.0f});
    rect->set_pivot({0.0f, 0.0f});
    rect->set_anchored_position({r.x, r.y});
    rect->set_size_delta({r.width, r.height});
    n->add_component<engine::UiImage>();
    return n;
  }
  void Drag(engine::Vec2 from, float dx) {
    Down(from);
    Frame();
    MoveTo(from + engine::Vec2{dx, 0.0f});
    Frame();
    Up(from + engine::Vec2{dx, 0.0f});
    Frame();
  }
  engine::Quat At(float angle) const { return engine::Quat::euler(-90.0f, -180.0f, angle); }
};

TEST(RotateUIPlayer, EnablingResetsThePreviewAndPressesDecideTurning) {
  PreviewScreen s;
  EXPECT_TRUE(SameRotation(s.model->transform().rotation(), s.At(125.0f)));

  s.Drag({100.0f, 650.0f}, 30.0f);  // empty space: no element is hit
  EXPECT_TRUE(s.rotator->CanRotate);
  EXPECT_TRUE(SameRotation(s.model->transform().rotation(), s.At(95.0f)));

  s.Drag({1000.0f, 150.0f}, 30.0f);  // on the button: no turning until the next press on the preview
  EXPECT_FALSE(s.rotator->CanRotate);
  EXPECT_TRUE(SameRotation(s.model->transform().rotation(), s.At(95.0f)));

  s.Drag({600.0f, 300.0f}, -10.0f);
  EXPECT_TRUE(s.rotator->CanRotate) << "a release does not clear it";
  EXPECT_TRUE(SameRotation(s.model->transform().rotation(), s.At(105.0f)));

  s.rotator->node().set_active(false);
  s.rotator->node().set_active(true);
  EXPECT_TRUE(SameRotation(s.model->transform().rotation(), s.At(125.0f)));
}

TEST(RotateZevo, APressOnTheModelThroughTheInterfaceCameraTurnsIt) {
  PointerWorld s;
  engine::Node* cameraNode = s.world.create_node("UICamera");
  auto* camera = cameraNode->add_component<engine::Camera>();
  engine::Node* holder = s.world.create_node("ZevoHolder");
  engine::Node* model = s.world.create_node("PlayerZevo", holder);
  model->set_layer(engine::kLayerUi);
  model->transform().set_position({0.0f, 0.0f, 10.0f});
  model->add_component<engine::BoxCollider>();
  auto* rotator = holder->add_component<RotateZevo>();
  rotator->UICamera = camera;
  s.Frame();
  ASSERT_EQ(rotator->PlayerTrans.get(), model) << "the first child by default";

  s.Down(kCentre);
  s.Frame();
  EXPECT_TRUE(rotator->CanRotate);
  s.MoveTo(kCentre + engine::Vec2{30.0f, 0.0f});
  s.Frame();
  EXPECT_NEAR(model->transform().euler_angles().y, 330.0f, 1e-3f);
  s.Up(kCentre);
  s.Frame();
  EXPECT_FALSE(rotator->CanRotate);

  // The model off the interface layer is not hit.
  model->set_layer(engine::kLayerDefault);
  s.Down(kCentre);
  s.Frame();
  EXPECT_FALSE(rotator->CanRotate);
  s.Up(kCentre);
  s.Frame();

  rotator->SetRotate(true, 40.0f);
  EXPECT_TRUE(rotator->CanRotate);
  EXPECT_TRUE(SameRotation(model->transform().rotation(), engine::Quat::euler(-90.0f, -180.0f, 40.0f)));
}

}  // namespace
