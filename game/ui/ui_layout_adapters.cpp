/*
 * Fits scene objects to the device and its content. Screen size and the stored safe area are read
 * in start steps and turned into a container position, a background scale and the stick's
 * geometry, so the safe area must be stored before those steps run. The results then stand; only
 * the container has a call that recomputes them. The content-sized box works the other way,
 * comparing sizes each frame and writing on a change. The shader keyword is set at creation, and
 * the button sound waits for a call.
 */
#include "game/ui/ui_layout_adapters.hpp"

#include "engine/platform/application.hpp"
#include "engine/render/material.hpp"
#include "engine/ui/ui_layout.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_stick.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"

// ---------------------------------------------------------------- safe area

void UIPosition::describe(engine::TypeBuilder<UIPosition>& t) {
  t.field("RectCavas", &UIPosition::RectCavas);
  t.field("ContainerUGUI", &UIPosition::ContainerUGUI);
  t.field("Offset", &UIPosition::Offset);
}

void UIPosition::on_start() {
  if (!RectCavas) RectCavas = node().transform().root().node().get_component<engine::UiRect>();
  SetUGUI();
}

// Positions are computed from Offset and not from where the container is now, so repeated calls do
// not add the inset twice.
void UIPosition::SetUGUI() {
  engine::UiRect* container = ContainerUGUI.get();
  if (!container) return;
  const float screenWidth = static_cast<float>(engine::app().screen_width());
  const engine::UiRect* canvas = RectCavas.get();
  const float canvasWidth = canvas ? canvas->width() : 0.0f;
  const engine::Rect safe = PlayerPrefsKey::SafeArea;
  // Insets are converted from screen pixels to canvas units. With a 2000 pixel screen, a safe area
  // at x 100 that is 1850 wide and a canvas 1600 wide, left is 80 and right is 40. Without a
  // canvas both are 0 and Offset applies alone.
  const float left = screenWidth > 0.0f ? safe.x / screenWidth * canvasWidth : 0.0f;
  const float right = screenWidth > 0.0f ? (screenWidth - (safe.x + safe.width)) / screenWidth * canvasWidth : 0.0f;
  const engine::Vec2 lo = container->anchor_min(), hi = container->anchor_max();
  // The anchors pick the side to clear, by exact comparison: pinned to the right edge uses the
  // right inset, stretched across uses both, anything else uses the left. When stretched, Offset.x
  // shifts only the left edge and the vertical offsets are kept.
  if (lo.x == 1.0f && hi.x == 1.0f) {
    SetVec = {Offset.x - right, Offset.y};
    container->set_anchored_position(SetVec);
  } else if (lo.x == 0.0f && hi.x == 1.0f) {
    SetVec = {left + Offset.x, container->offset_min().y};
    SetVec2 = {-right, container->offset_max().y};
    container->set_offset_min(SetVec);
    container->set_offset_max(SetVec2);
  } else {
    SetVec = {left + Offset.x, Offset.y};
    container->set_anchored_position(SetVec);
  }
}

// ---------------------------------------------------------------- background aspect

void BGAdjust::describe(engine::TypeBuilder<BGAdjust>& t) {
  t.field("width", &BGAdjust::width);
  t.field("height", &BGAdjust::height);
  t.field("IsSetBg", &BGAdjust::IsSetBg);
  t.field("BgTrans", &BGAdjust::BgTrans);
  t.field("StartScale", &BGAdjust::StartScale);
}

void BGAdjust::on_start() {
  const engine::Application& a = engine::app();
  rate1 = height != 0.0f ? width / height : 1.0f;
  rate2 = a.screen_height() > 0 ? static_cast<float>(a.screen_width()) / static_cast<float>(a.screen_height()) : rate1;
  engine::Node* background = BgTrans.get();
  // A design width of 0 gives a rate of 0, which the division below could not take.
  if (!IsSetBg || !background || rate1 == 0.0f) return;
  // On a 1280 x 720 screen the default 5:3 design gives 1.778 / 1.667, so StartScale grows by
  // about 1.067 on its axes.
  background->transform().set_local_scale(StartScale * (rate2 / rate1));
}

// ---------------------------------------------------------------- stick

void TouchStickPosition::describe(engine::TypeBuilder<TouchStickPosition>& t) {
  t.field("StickControl", &TouchStickPosition::StickControl);
  t.field("OffsetPercent", &TouchStickPosition::OffsetPercent);
  t.field("AreaPercent", &TouchStickPosition::AreaPercent);
}

void TouchStickPosition::on_start() {
  const float w = static_cast<float>(engine::app().screen_width());
  const float h = static_cast<float>(engine::app().screen_height());
  // Half of the total width outside the safe area, whichever side it lies on: 2000 pixels with
  // 1800 safe gives 100. An OffsetPercent.x of 0.1 then rests the stick at 300.
  const float inset = (w - PlayerPrefsKey::SafeArea.width) * 0.5f;
  ScreenSize = {inset + OffsetPercent.x * w, OffsetPercent.y * h};
  // The area begins at the screen corner, so touches inside the inset strip count too.
  AreaRect = {0.0f, 0.0f, inset + AreaPercent.x * w, AreaPercent.y * h};
  if (engine::UiTouchStick* stick = StickControl.get()) {
    stick->set_rest_position(ScreenSize);
    stick->set_touch_area(AreaRect);
  }
}

// ---------------------------------------------------------------- content-sized box

void AdaptContentSize::describe(engine::TypeBuilder<AdaptContentSize>& t) {
  t.field("TargetRect", &AdaptContentSize::TargetRect);
  t.field("ContainRect", &AdaptContentSize::ContainRect);
  t.field("Element", &AdaptContentSize::Element);
  t.field("IsEditX", &AdaptContentSize::IsEditX);
  t.field("Offset", &AdaptContentSize::Offset);
}

void AdaptContentSize::on_frame() {
  engine::UiRect* target = TargetRect.get();
  const engine::UiRect* content = ContainRect.get();
  if (!target || !content) return;
  SetVec = content->size() + Offset;
  // Taking over the target's own width leaves it unchanged, while a width set elsewhere still
  // counts as a change and reaches the layout element.
  if (!IsEditX) SetVec.x = target->width();
  // Writing a rectangle marks the layout dirty: an unchanged size writes nothing.
  if (SetVec.x == currentX && SetVec.y == currentY) return;
  currentX = SetVec.x;
  currentY = SetVec.y;
  target->set_size(SetVec);
  if (engine::UiLayoutElement* element = Element.get()) {
    element->set_preferred_width(SetVec.x);
    element->set_preferred_height(SetVec.y);
  }
}

// ---------------------------------------------------------------- shader quality

std::string_view InitShaderQuality::KeywordFor(std::string_view graphicsVersion) {
  // Only the prefix decides: "OpenGL ES 2.0" gets the low keyword, while "OpenGL ES 3.2", other
  // graphics interfaces and an empty text get the medium one.
  return graphicsVersion.starts_with("OpenGL ES 2") ? kLowQuality : kMediumQuality;
}

void InitShaderQuality::on_create() {
  engine::ShaderGlobals::instance().enable_keyword(engine::Name(KeywordFor(engine::app().device().graphics_version)));
}

// ---------------------------------------------------------------- button sound

void UIPlaySound::describe(engine::TypeBuilder<UIPlaySound>& t) {
  t.field("clipSound", &UIPlaySound::clipSound);
  t.method("PlaySound", &UIPlaySound::PlaySound);
}

void UIPlaySound::PlaySound() {
  AudioManager* audio = AudioManager::Instance.get();
  // Without an audio manager or a clip the press stays silent.
  if (audio && clipSound) audio->PlaySound(clipSound.asset);
}
