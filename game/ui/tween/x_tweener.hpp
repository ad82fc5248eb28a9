#pragma once
// The interface's own tweens: XTweener owns the timing (curve, duration, delay, play style and
// direction) and each kind drives one property of a UI element, a transform or a camera.
//
// A tween is played by enabling its component: with resetAndPlayOnEnable (the default) the enabling
// step captures the target, shows the start value at once and starts the run after startDelay. A
// tween of style Once disables itself when its run is over, so enabling it again replays it; callers
// (the toasts, the coin counter) rely on that. None of the play operations enables the component.

#include <string_view>

#include "engine/animation/curve.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/type.hpp"

namespace GameUI {

class XTweener : public engine::Component {
  ZEVO_COMPONENT(XTweener, engine::Component)
  static void describe(engine::TypeBuilder<XTweener>& t);

  enum class Style : int { Once = 0, Loop = 1, PingPong = 2 };

  // A frame longer than this advances the run by this much only, so a hitch does not skip a tween.
  static constexpr float kMaxFrameStep = 0.2f;
  // A backward run starts this far before the end, so its first frame is not taken for an ended run.
  static constexpr float kTurnMargin = 0.01f;

  Style playStyle = Style::Once;
  engine::Curve animationCurve = engine::Curve::linear(0.0f, 0.0f, 1.0f, 1.0f);
  float duration = 1.0f;
  float startDelay = 0.0f;
  // When false the tween stands still whenever the game runs slower than real time (paused).
  bool ignoreTimescale = true;
  // Seconds into the run; negative while a start delay counts down.
  float tweenTimer = 0.0f;
  // -1 while running backwards; 0 or 1 while running forwards.
  int reverse = 0;
  bool playing = true;
  bool resetAndPlayOnEnable = true;

  // --- play operations (bound to buttons and events by name) ---
  void Play();
  void PlayForward();
  void ResetToBegin() { PlayForward(); }
  void PlayReverse();
  // Turns the run around, restarting from the end it is leaving.
  void PlayBack();
  void Stop() { playing = false; }
  // Shows one point of the run and stops there.
  void Sample(float factor);
  void SetActive(bool on) { set_enabled(on); }
  void SetPlayStyle(Style style) { playStyle = style; }

  void on_enable() override;
  void on_start() override;
  void on_frame() override;

 protected:
  // Capture the target and its current value; set the run's ends from the configured ones.
  virtual void SetValue() {}
  // Compute the value for a factor of the run and apply it.
  virtual void ChangeValue(float /*factor*/) {}
  // Write the current value into the target.
  virtual void ObjectType() {}
  // Make the current value the start of the next forward run.
  virtual void SetStartValue() {}
  // Make the current value the end of the next backward run.
  virtual void SetEndValue() {}

  // The frame's real (unscaled) time, uncapped.
  float FrameTime() const;

 private:
  void SetPlayStyleNumber(int style) { playStyle = static_cast<Style>(style); }
  void EndRun();

  // The enabling step captured the target in this activation; the start step, which follows before
  // any frame, would capture it again from the start value the enabling step applied (a relative
  // position tween would then add its offset twice).
  bool capturedOnEnable_ = false;
};

}  // namespace GameUI

ZEVO_ENUM(GameUI::XTweener::Style, {"Once", 0}, {"Loop", 1}, {"PingPong", 2})
