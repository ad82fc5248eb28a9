#pragma once
// Developer tool: the plain walking and jumping test character. It walks along the camera's heading
// with the "Horizontal" and "Vertical" axes, turns smoothly toward where it walks, jumps with "Jump"
// from the ground and falls under its own gravity, through a kinematic character controller.

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/layers.hpp"
#include "engine/scene/node.hpp"

class ThirdPersonController : public engine::Component {
  ZEVO_COMPONENT(ThirdPersonController, engine::Component)
  static void describe(engine::TypeBuilder<ThirdPersonController>& t);

  engine::Handle<engine::CharacterController> controller;
  engine::Handle<engine::Node> cam;
  float speed = 6.0f;
  float turnSmoothTime = 0.1f;
  float turnSmoothVelocity = 0.0f;
  float gravity = -9.81f;
  float jumpHeight = 1.5f;
  engine::Vec3 velocity;
  engine::Handle<engine::Node> groundCheck;
  float groundDistance = 0.4f;
  int groundMask = static_cast<int>(engine::kDefaultQueryLayers);
  bool isGrounded = false;

  void on_frame() override;
};
