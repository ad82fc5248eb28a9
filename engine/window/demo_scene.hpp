#pragma once
// A small scene to try the window by hand and to test it: rolling terrain with grass, a lake, a
// light, fog, a capsule moved by the controller layer's stick (W A S D, the arrows, a gamepad's left
// stick), a creature with a small skinned body that walks on the spot and turns its head, a camera that orbits the
// capsule when the mouse drags (either button) and zooms with the wheel, and a UI button with text
// that counts its clicks.

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace engine {

class UiText;

// Moves its node over the ground with the controller layer's stick, relative to the camera's yaw.
class DemoStickMover : public Component {
  ZEVO_COMPONENT(DemoStickMover, Component)
  float speed = 6.0f;  // metres per second at full stick
  Handle<Node> camera;
  void on_frame() override;
};

// Orbits a target: a mouse drag turns (yaw and pitch), the wheel changes the distance.
class DemoOrbitCamera : public Component {
  ZEVO_COMPONENT(DemoOrbitCamera, Component)
  Handle<Node> target;
  float yaw = 0.0f;      // degrees
  float pitch = 20.0f;   // degrees, positive looks down
  float distance = 12.0f;
  float degrees_per_pixel = 0.3f;
  float zoom_per_notch = 1.0f;
  void on_start() override;
  void on_after_animation() override;

 private:
  void place();
};

// Walks a skeleton's legs on the spot and turns its head, so poses show in the window.
class DemoSkeletonWalk : public Component {
  ZEVO_COMPONENT(DemoSkeletonWalk, Component)
  Handle<Node> hips, leg_left, leg_right, neck;
  float head_turn = 0.0f;  // degrees, read back by tests
  void on_frame() override;
};

// Counts clicks of the button on its node into a text.
class DemoClickCounter : public Component {
  ZEVO_COMPONENT(DemoClickCounter, Component)
  Handle<UiText> label;
  int clicks = 0;
  void on_start() override;
};

struct DemoScene {
  Node* camera = nullptr;
  Node* player = nullptr;    // the capsule the stick moves
  Node* creature = nullptr;  // the skinned creature
  Node* water = nullptr;
  Node* terrain = nullptr;
  Node* button = nullptr;
};

// Builds the demo into `world` (a 200 x 200 m terrain with its corner at (-100, 0, -100)).
DemoScene build_demo_scene(World& world);

}  // namespace engine
