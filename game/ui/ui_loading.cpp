/*
 * Covers scene changes in three ways. The loading screen starts a load with activation held back;
 * its routine turns load progress into a fill target, the frame step moves the shown fill toward
 * it, and the scene is activated once the shown fill is full. The mask hides itself whenever a
 * scene has loaded. The fade overlay triggers an animation and times its next step by the clip
 * length. Mask and overlay publish themselves through a static Instance and clear it on
 * destruction only if it still points to them.
 */
#include "game/ui/ui_loading.hpp"

#include <cmath>

#include "engine/animation/animator.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/foundation/player_prefs_key.hpp"

// ---------------------------------------------------------------- loading screen

void UILoading::describe(engine::TypeBuilder<UILoading>& t) {
  t.field("LoadingImage", &UILoading::LoadingImage);
  t.field("ZevoPos", &UILoading::ZevoPos);
  t.field("StartPosX", &UILoading::StartPosX);
  t.field("LengthX", &UILoading::LengthX);
  t.field("SetVec", &UILoading::SetVec);
  t.field("ProgressBarSpeed", &UILoading::ProgressBarSpeed);
  t.field("ProgressText", &UILoading::ProgressText);
  t.field("PointsText", &UILoading::PointsText);
  t.field("PointString", &UILoading::PointString);
  t.field("_sceneToLoad", &UILoading::_sceneToLoad);
}

std::string UILoading::ResolveTarget(engine::World& world, const std::string& sceneToLoad, int mapId) {
  if (sceneToLoad != kGameScene) return sceneToLoad;
  // Map 3 gives "GameAsset/Scenes/Scene_3/GameScene". A negative build index means the build does
  // not hold that scene, and the plain game scene is used.
  const std::string perMap = "GameAsset/Scenes/Scene_" + std::to_string(mapId) + "/GameScene";
  return engine::scenes(world).build_index(perMap) >= 0 ? perMap : std::string(kGameScene);
}

// The clamp returns the target value itself, so the fill ends exactly equal to it: 0.95 moved by
// 0.1 toward 1 gives 1. LoadAsynchronously depends on this when it compares the two floats.
float UILoading::Approach(float from, float to, float amount) {
  if (from < to) return std::min(from + amount, to);
  if (from > to) return std::max(from - amount, to);
  return to;
}

void UILoading::on_start() {
  // The bar continues from the fill set in the scene, so its first frame does not jump.
  if (engine::UiImage* image = LoadingImage.get()) fill_ = image->fill_amount();
  ShowFill();
  const std::string target = ResolveTarget(world(), _sceneToLoad, PlayerPrefsKey::SceneId());
  if (target.empty()) {
    engine::log_warning("UILoading: no scene to load; the loading screen stays");
  } else {
    start_routine(LoadAsynchronously(target));
  }
  engine::UiText* tip = PointsText.get();
  if (tip && !PointString.empty()) {
    // The size is passed as the upper bound, so the index is valid only because the range leaves
    // that bound out.
    const int i = world().random().range(0, static_cast<int>(PointString.size()));
    tip->set_text(PointString[static_cast<std::size_t>(i)]);
  }
}

void UILoading::on_frame() {
  // At the default speed of 2 an empty bar needs at least half a second to fill, however fast the
  // load is.
  fill_ = Approach(fill_, _fillTarget, ProgressBarSpeed * static_cast<float>(world().time().delta));
  ShowFill();
}

void UILoading::ShowFill() {
  if (engine::UiImage* image = LoadingImage.get()) image->set_fill_amount(fill_);
  if (engine::UiText* text = ProgressText.get()) {
    // Truncated, not rounded: a fill of 0.999 reads 99%, so 100% does not show before the bar is
    // full.
    text->set_text(std::to_string(static_cast<int>(std::trunc(fill_ * 100.0f))) + "%");
  }
  if (engine::UiRect* marker = ZevoPos.get()) {
    engine::Transform& t = marker->node().transform();
    SetVec = engine::Vec3{StartPosX + LengthX * fill_, t.local_position().y, 0.0f};
    t.set_local_position(SetVec);
  }
}

// The scene name is taken by value because the routine outlives the local string in on_start.
engine::Routine UILoading::LoadAsynchronously(std::string scene) {
  _asyncOperation = engine::scenes(world()).load_async(scene, false);
  const std::shared_ptr<engine::SceneLoad> op = _asyncOperation;
  if (op->failed()) co_return;  // logged by the scene service; the screen stays
  // Progress of 0.9 counts as loaded, since activation is still held back; the target then jumps
  // to 1. A failure on the way ends the routine without activating anything.
  while (op->progress() < 0.9f) {
    if (op->failed()) co_return;
    _fillTarget = op->progress();
    co_await engine::next_frame();
  }
  // The frame step closes the remaining gap while the routine waits, so ProgressBarSpeed must be
  // above 0 for the scene to be activated.
  _fillTarget = 1.0f;
  while (fill_ != _fillTarget) co_await engine::next_frame();
  op->set_allow_activation(true);
}

// ---------------------------------------------------------------- mask

void LoadingMask::describe(engine::TypeBuilder<LoadingMask>& t) {
  t.field("MaskPanel", &LoadingMask::MaskPanel);
  t.method("Hide", &LoadingMask::Hide);
  t.method("Show", &LoadingMask::Show);
}

void LoadingMask::on_create() {
  // The first mask wins. A later copy, such as one from a scene loaded again, removes its own node
  // and leaves Instance alone.
  if (Instance && Instance.get() != this) {
    world().destroy(&node());
    return;
  }
  Instance = this;
  world().keep_across_loads(&node());
}

void LoadingMask::on_start() {
  // A copy being destroyed must not subscribe if its start step still runs.
  if (Instance.get() != this) return;
  const engine::Handle<LoadingMask> self(this);
  loaded_ = engine::scenes(world()).scene_loaded.connect([self](const engine::SceneInfo& scene) {
    if (LoadingMask* m = self.get()) m->OnSceneLoaded(scene);
  });
}

void LoadingMask::on_destroy() {
  loaded_.disconnect();
  // The check keeps a destroyed copy from clearing the surviving mask's Instance.
  if (Instance.get() == this) Instance.reset();
}

void LoadingMask::OnSceneLoaded(const engine::SceneInfo&) { Hide(); }

void LoadingMask::Hide() {
  engine::Node* panel = MaskPanel.get();
  if (panel && panel->active_in_hierarchy()) panel->set_active(false);
}

void LoadingMask::Show() {
  if (engine::Node* panel = MaskPanel.get()) panel->set_active(true);
}

// ---------------------------------------------------------------- fade overlay

void UILoadAnimator::describe(engine::TypeBuilder<UILoadAnimator>& t) {
  t.field("Ani", &UILoadAnimator::Ani);
  t.field("Panel_Load", &UILoadAnimator::Panel_Load);
  t.field("isAutoFadeOut", &UILoadAnimator::isAutoFadeOut);
  t.method("FadeInAction", &UILoadAnimator::FadeInAction);
  t.method("FadeOutAction", &UILoadAnimator::FadeOutAction);
  t.method("AutoHide", &UILoadAnimator::AutoHide);
  t.method("LoadScene", &UILoadAnimator::LoadScene);
}

void UILoadAnimator::on_create() {
  // Unlike the mask, the newest overlay takes over Instance, so an older one destroyed later must
  // not reset it.
  Instance = this;
  const engine::Handle<UILoadAnimator> self(this);
  sceneChanged_ = engine::scenes(world()).active_scene_changed.connect(
      [self](const engine::SceneInfo& previous, const engine::SceneInfo& changed) {
        if (UILoadAnimator* a = self.get()) a->ActiveSceneChanged(previous, changed);
      });
}

// The overlay belongs to its scene: once it is gone, scene changes no longer reach it.
void UILoadAnimator::on_destroy() {
  sceneChanged_.disconnect();
  if (Instance.get() == this) Instance.reset();
}

void UILoadAnimator::ShowPanel() {
  engine::Node* panel = Panel_Load.get();
  if (panel && !panel->active_self()) panel->set_active(true);
}

void UILoadAnimator::FadeInAction(bool autoFadeOut, float delayTime) {
  ShowPanel();
  if (engine::Animator* ani = Ani.get()) ani->set_trigger("FadeIn");
  // The follow-up is called by method name, so renaming the method means changing this text too. A
  // 1 second clip with a delay of 2 starts the fade-out after 3.5 seconds, margin included.
  if (autoFadeOut) call_later("FadeOutAction", static_cast<double>(GetAnimationClipLength() + delayTime));
}

void UILoadAnimator::FadeOutAction() {
  ShowPanel();
  if (engine::Animator* ani = Ani.get()) ani->set_trigger("FadeOut");
  call_later("AutoHide", static_cast<double>(GetAnimationClipLength()));
}

void UILoadAnimator::AutoHide() {
  if (engine::Node* panel = Panel_Load.get()) panel->set_active(false);
}

void UILoadAnimator::LoadScene(std::string sceneName, bool autoHide) {
  ShowPanel();
  if (engine::Animator* ani = Ani.get()) ani->set_trigger("FadeIn");
  asyn = engine::scenes(world()).load_async(sceneName, false);
  // With autoHide the routine hides the panel itself; otherwise this flag leaves the fade-out to
  // the active scene change. It is set before the routine can activate the scene.
  isAutoFadeOut = !autoHide;
  start_routine(DelayLoad(GetAnimationClipLength(), autoHide));
}

engine::Routine UILoadAnimator::DelayLoad(float hideTime, bool isHide) {
  co_await engine::wait_seconds(static_cast<double>(hideTime));
  // Activation waits out the fade-in, so the old scene is not replaced before the overlay covers
  // it.
  if (asyn) asyn->set_allow_activation(true);
  if (isHide) {
    if (engine::Node* panel = Panel_Load.get()) panel->set_active(false);
  }
}

void UILoadAnimator::ActiveSceneChanged(const engine::SceneInfo&, const engine::SceneInfo&) {
  if (!isAutoFadeOut) return;
  // Cleared first, so one request gives one fade-out and later scene changes pass unnoticed.
  isAutoFadeOut = false;
  FadeOutAction();
}

float UILoadAnimator::GetAnimationClipLength() const {
  float length = -1.0f;
  if (const engine::Animator* ani = Ani.get()) {
    for (const engine::ClipInfo& clip : ani->clips()) {
      // The last matching clip sets the length for both fades: FadeIn of 1 second followed by
      // FadeOut of 0.8 gives 1.3 with the margin. With neither clip the negative start value
      // remains and the margin alone is returned.
      if (clip.name == "FadeIn" || clip.name == "FadeOut") length = clip.length;
    }
  }
  return length < 0.0f ? kFadeMargin : length + kFadeMargin;
}
