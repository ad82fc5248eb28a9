#pragma once
// The lobby model turned by a finger: a drag that starts on the model turns the model's parent, a
// short tap while it idles plays one of its idle actions with a sound.

#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/name.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

class RotatePlayer : public engine::Component {
  ZEVO_COMPONENT(RotatePlayer, engine::Component)
  static void describe(engine::TypeBuilder<RotatePlayer>& t);

  // The model; its parent is what turns. This component's own node when unset.
  engine::Handle<engine::Node> PlayerTrans;
  // The root object a touch must hit to start turning.
  std::string RotateName = "PlayerPos";
  // The animator state in which a tap may start an action.
  std::string IdleName = "Dilo|IdleA";
  bool CanRotate = false;
  engine::Handle<engine::Animator> anm;
  engine::StateInfo CurrAnm, NextAnm;
  float TouchBeginTime = 0.0f;
  engine::Handle<engine::AudioSource> AudioSet;
  // The two idle action numbers a tap can start, and the sound of each, by the same index.
  std::vector<int> ActionIndex{2, 3};
  std::vector<engine::AssetRef<engine::AudioClip>> Clips;
  engine::Handle<engine::Camera> _mainCamera;

  void on_start() override;
  void on_frame() override;

  // Starts a random idle action while the model idles in IdleName.
  void TapAction();

 private:
  engine::Name idleId_;
};
