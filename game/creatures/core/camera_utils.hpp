#pragma once
// Small camera helpers: the two-finger zoom of the main camera, the home base's camera views chosen
// through an animator of camera states, a turntable spin for decorations and a copy of the screen
// for screen-space materials.

#include <memory>

#include "engine/animation/animator.hpp"
#include "engine/core/handle.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/image_effect.hpp"
#include "engine/render/texture.hpp"
#include "engine/platform/image.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

// Spreading two fingers narrows the main camera's view (pinching widens it), within 15..60 degrees.
// The pinch counts only a second after any other touch input, so a drag that turns into a pinch does
// not jump the view.
class CameraFov : public engine::Component {
  ZEVO_COMPONENT(CameraFov, engine::Component)
  static void describe(engine::TypeBuilder<CameraFov>& t);

  static constexpr float kMinFov = 15.0f, kMaxFov = 60.0f;
  static constexpr float kDegreesPerPixel = 0.1f;
  static constexpr double kSettle = 1.0;

  engine::Touch oldTouch1, oldTouch2, newTouch1, newTouch2;
  float BefireTime = 0.0f;  // the last time something other than a free pinch happened
  engine::Handle<engine::Camera> _mainCamera;

  void on_start() override;
  void on_frame() override;

 private:
  bool pinching_ = false;  // the old touches belong to the pinch going on now
};

// The home base's views (map, egg, partner): triggers on the animator whose states the scene's
// camera-state switch reads.
class CameraStateManager : public engine::Component {
  ZEVO_COMPONENT(CameraStateManager, engine::Component)
  static void describe(engine::TypeBuilder<CameraStateManager>& t);

  static inline engine::Handle<CameraStateManager> Instance;

  engine::Handle<engine::CameraShot> VirtualCamera;
  engine::Handle<engine::Animator> CameraStateAni;

  void on_create() override;
  void SetMapCameraVisible();
  void SetEggCameraVisible();
  void SetPartnerCameraVisible(engine::Node* partner);
};

// Spins its object about its own x and y axes, m_Speed degrees a second about each.
class AutoRotate : public engine::Component {
  ZEVO_COMPONENT(AutoRotate, engine::Component)
  static void describe(engine::TypeBuilder<AutoRotate>& t);

  float m_Speed = 30.0f;

  void on_frame() override;
};

// Copies each rendered frame, halved `downsample` times in width and height, into the shader-wide
// texture "_ScreenCopyTex" that screen-space materials sample; passes the image on unchanged.
class ScreenCopy : public engine::ImageEffect {
  ZEVO_COMPONENT(ScreenCopy, engine::ImageEffect)
  static void describe(engine::TypeBuilder<ScreenCopy>& t);

  static inline const engine::Name _ScreenCopyTexID{"_ScreenCopyTex"};

  int downsample = 0;  // 0..2
  std::shared_ptr<engine::ImageTexture> rt;

  void render_image(engine::ImageEffectPass& pass, engine::EffectImage source, engine::EffectImage destination) override;
  void on_disable() override;

 private:
  engine::Image frame_;  // the pass's pixels, kept between frames so reading allocates once
};
