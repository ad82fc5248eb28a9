#pragma once
// A model seen through the user-interface camera, turned by a drag that starts on it.

#include <string>

#include "engine/core/handle.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

class RotateZevo : public engine::Component {
  ZEVO_COMPONENT(RotateZevo, engine::Component)
  static void describe(engine::TypeBuilder<RotateZevo>& t);

  // The model; the first child of this node when unset.
  engine::Handle<engine::Node> PlayerTrans;
  // The user-interface camera; the panel registry's when unset at enabling.
  engine::Handle<engine::Camera> UICamera;
  // The collider a press must hit (or an object tagged "Creature") to start turning.
  std::string RotateName = "PlayerZevo";
  bool CanRotate = false;

  void on_enable() override;
  void on_frame() override;

  // Sets the turning flag and the model's world rotation to (-90, -180, angle) degrees.
  void SetRotate(bool isRotate, float angle);
};
