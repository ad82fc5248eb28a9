#pragma once
// The loading screens and the overlays that hide scene changes: UILoading runs each loading scene's
// bar and holds the next scene back until the bar is full, LoadingMask is a full-screen mask kept
// for the whole run and hidden after every load, and UILoadAnimator fades an overlay in and out
// around loads and timed screen changes.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/data/scenes.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/routine.hpp"
#include "engine/scene/type.hpp"

namespace engine {
class Animator;
class Node;
class UiImage;
class UiRect;
class UiText;
}  // namespace engine

class UILoading : public engine::Component {
  ZEVO_COMPONENT(UILoading, engine::Component)
  static void describe(engine::TypeBuilder<UILoading>& t);

  static constexpr const char* kGameScene = "GameScene";

  engine::Handle<engine::UiImage> LoadingImage;
  engine::Handle<engine::UiRect> ZevoPos;
  float StartPosX = 0.0f;
  float LengthX = 0.0f;
  engine::Vec3 SetVec{};
  float ProgressBarSpeed = 2.0f;
  engine::Handle<engine::UiText> ProgressText;
  engine::Handle<engine::UiText> PointsText;
  std::vector<std::string> PointString{"Sliding screen to rotate camera", "Use props in time"};
  std::string _sceneToLoad = kGameScene;
  float _fillTarget = 0.0f;
  std::shared_ptr<engine::SceneLoad> _asyncOperation;

  void on_start() override;
  void on_frame() override;

  // The scene a loading screen with `sceneToLoad` leads to: the game scene becomes the selected
  // map's own scene when the build holds one, anything else stays as it is.
  static std::string ResolveTarget(engine::World& world, const std::string& sceneToLoad, int mapId);
  // `from` moved toward `to` by `amount`, never past it.
  static float Approach(float from, float to, float amount);

  engine::Routine LoadAsynchronously(std::string scene);

  // The bar's fill now, 0 .. 1.
  float Fill() const { return fill_; }

 private:
  void ShowFill();

  float fill_ = 0.0f;
};

class LoadingMask : public engine::Component {
  ZEVO_COMPONENT(LoadingMask, engine::Component)
  static void describe(engine::TypeBuilder<LoadingMask>& t);

  static inline engine::Handle<LoadingMask> Instance;

  engine::Handle<engine::Node> MaskPanel;

  void on_create() override;
  void on_start() override;
  void on_destroy() override;

  void OnSceneLoaded(const engine::SceneInfo& scene);
  void Hide();
  void Show();

 private:
  engine::Connection loaded_;
};

class UILoadAnimator : public engine::Component {
  ZEVO_COMPONENT(UILoadAnimator, engine::Component)
  static void describe(engine::TypeBuilder<UILoadAnimator>& t);

  static inline engine::Handle<UILoadAnimator> Instance;
  // The fade length without a fade clip, and what is added to a clip's length.
  static constexpr float kFadeMargin = 0.5f;

  engine::Handle<engine::Animator> Ani;
  engine::Handle<engine::Node> Panel_Load;
  bool isAutoFadeOut = false;
  std::shared_ptr<engine::SceneLoad> asyn;

  void on_create() override;
  void on_destroy() override;

  void FadeInAction(bool autoFadeOut, float delayTime);
  void FadeOutAction();
  void AutoHide();
  void LoadScene(std::string sceneName, bool autoHide);
  engine::Routine DelayLoad(float hideTime, bool isHide);
  void ActiveSceneChanged(const engine::SceneInfo& previous, const engine::SceneInfo& changed);
  float GetAnimationClipLength() const;

 private:
  void ShowPanel();
  engine::Connection sceneChanged_;
};
