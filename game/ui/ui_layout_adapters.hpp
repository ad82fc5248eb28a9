#pragma once
// Small components the scene data attaches where the screen needs them: containers kept clear of
// notches (the safe area the splash stored), a background scaled to the screen's aspect, the
// on-screen stick placed in pixels of this screen, boxes that follow their content's size, the shader
// quality keyword for the graphics device, and a button's own sound. They assume an interface canvas
// 720 units high (1280 x 720 in landscape).

#include <string_view>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

namespace engine {
class UiRect;
class UiTouchStick;
class UiLayoutElement;
}  // namespace engine

// Moves one container in by the safe area's side insets, measured in canvas units.
class UIPosition : public engine::Component {
  ZEVO_COMPONENT(UIPosition, engine::Component)
  static void describe(engine::TypeBuilder<UIPosition>& t);

  // The canvas; the root of this object's hierarchy when left empty.
  engine::Handle<engine::UiRect> RectCavas;
  engine::Handle<engine::UiRect> ContainerUGUI;
  // The container's position on a screen without insets.
  engine::Vec3 Offset;
  // The values last written.
  engine::Vec2 SetVec;
  engine::Vec2 SetVec2;

  void on_start() override;
  // For layout changes after the start step.
  void ForceUpdate() { SetUGUI(); }
  void SetUGUI();
};

// Scales a background designed for one aspect to the screen's.
class BGAdjust : public engine::Component {
  ZEVO_COMPONENT(BGAdjust, engine::Component)
  static void describe(engine::TypeBuilder<BGAdjust>& t);

  // The design aspect, 800:480 (5:3).
  float width = 800.0f;
  float height = 480.0f;
  float rate1 = 1.0f;
  float rate2 = 0.0f;
  bool IsSetBg = false;
  engine::Handle<engine::Node> BgTrans;
  // The background's scale at the design aspect.
  engine::Vec3 StartScale;

  void on_start() override;
};

// Places the on-screen stick's resting point and touch area as fractions of this screen, clear of
// the side insets.
class TouchStickPosition : public engine::Component {
  ZEVO_COMPONENT(TouchStickPosition, engine::Component)
  static void describe(engine::TypeBuilder<TouchStickPosition>& t);

  engine::Handle<engine::UiTouchStick> StickControl;
  engine::Vec2 OffsetPercent;
  engine::Vec2 AreaPercent;
  // Computed, in pixels from the lower left corner.
  engine::Vec2 ScreenSize;
  engine::Rect AreaRect{0.0f, 0.0f, 200.0f, 300.0f};

  void on_start() override;
};

// Keeps a box the size of its content (plus an offset), optionally only in height.
class AdaptContentSize : public engine::Component {
  ZEVO_COMPONENT(AdaptContentSize, engine::Component)
  static void describe(engine::TypeBuilder<AdaptContentSize>& t);

  engine::Handle<engine::UiRect> TargetRect;
  engine::Handle<engine::UiRect> ContainRect;
  // Told the same size as its preferred width and height.
  engine::Handle<engine::UiLayoutElement> Element;
  bool IsEditX = true;
  engine::Vec2 Offset;
  engine::Vec2 SetVec;
  float currentX = 0.0f;
  float currentY = 0.0f;

  void on_frame() override;
};

// Picks the global shader quality keyword for the graphics device once.
class InitShaderQuality : public engine::Component {
  ZEVO_COMPONENT(InitShaderQuality, engine::Component)
  static void describe(engine::TypeBuilder<InitShaderQuality>&) {}

  static constexpr std::string_view kLowQuality = "_LOW_QUALITY";
  static constexpr std::string_view kMediumQuality = "_MEDIUM_QUALITY";
  // The keyword for a device whose graphics version reads so.
  static std::string_view KeywordFor(std::string_view graphicsVersion);

  void on_create() override;
};

// A button's own sound through the scene's audio manager.
class UIPlaySound : public engine::Component {
  ZEVO_COMPONENT(UIPlaySound, engine::Component)
  static void describe(engine::TypeBuilder<UIPlaySound>& t);

  engine::AssetRef<engine::AudioClip> clipSound;

  void PlaySound();
};
