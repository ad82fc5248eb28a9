#include "game/ui/tween/x_tweener.hpp"

#include "engine/scene/world.hpp"

namespace GameUI {

void XTweener::describe(engine::TypeBuilder<XTweener>& t) {
  t.field("playStyle", &XTweener::playStyle);
  t.field("animationCurve", &XTweener::animationCurve);
  t.field("duration", &XTweener::duration);
  t.field("startDelay", &XTweener::startDelay);
  t.field("ignoreTimescale", &XTweener::ignoreTimescale);
  t.field("tweenTimer", &XTweener::tweenTimer);
  t.field("reverse", &XTweener::reverse);
  t.field("playing", &XTweener::playing);
  t.field("resetAndPlayOnEnable", &XTweener::resetAndPlayOnEnable);
  t.method("Play", &XTweener::Play);
  t.method("PlayForward", &XTweener::PlayForward);
  t.method("ResetToBegin", &XTweener::ResetToBegin);
  t.method("PlayReverse", &XTweener::PlayReverse);
  t.method("PlayBack", &XTweener::PlayBack);
  t.method("Stop", &XTweener::Stop);
  t.method("Sample", &XTweener::Sample);
  t.method("SetActive", &XTweener::SetActive);
  t.method("SetPlayStyle", &XTweener::SetPlayStyleNumber);
}

float XTweener::FrameTime() const { return static_cast<float>(world().time().unscaled_delta); }

// ---------------------------------------------------------------- play operations

void XTweener::Play() {
  playing = true;
  SetStartValue();
}

void XTweener::PlayForward() {
  tweenTimer = 0.0f;
  reverse = 0;
  playing = true;
  SetStartValue();
}

void XTweener::PlayReverse() {
  playing = true;
  reverse = -1;
  tweenTimer = duration - kTurnMargin;
  SetEndValue();
}

void XTweener::PlayBack() {
  if (reverse == -1) {
    PlayForward();
  } else {
    PlayReverse();
  }
}

void XTweener::Sample(float factor) {
  playing = false;
  ChangeValue(factor);
}

// ---------------------------------------------------------------- steps

void XTweener::on_enable() {
  capturedOnEnable_ = false;
  if (!resetAndPlayOnEnable) return;
  SetValue();
  // Not playing while the start value is applied: kinds with their own timing (the blink) must not
  // count this as a frame.
  playing = false;
  ChangeValue(0.0f);
  playing = true;
  tweenTimer = -startDelay;
  capturedOnEnable_ = true;
}

void XTweener::on_start() {
  if (!capturedOnEnable_) SetValue();
  capturedOnEnable_ = false;
  if (reverse == -1) return;
  if (startDelay < 0.0f) startDelay = -startDelay;
  tweenTimer = -startDelay;
}

void XTweener::on_frame() {
  capturedOnEnable_ = false;
  if (!ignoreTimescale && world().time().time_scale < 1.0) return;
  if (!playing) return;
  const float dt = engine::min(FrameTime(), kMaxFrameStep);
  if (tweenTimer < 0.0f) {
    tweenTimer += dt;
    return;
  }
  // A tween of no length holds its end value every frame and never finishes.
  if (duration == 0.0f) {
    ChangeValue(reverse == -1 ? 0.0f : 1.0f);
    return;
  }
  if (tweenTimer >= duration) return;
  tweenTimer += reverse == -1 ? -dt : dt;
  ChangeValue(animationCurve.evaluate(tweenTimer / duration));
  if (tweenTimer < 0.0f || tweenTimer >= duration) EndRun();
}

void XTweener::EndRun() {
  switch (playStyle) {
    case Style::Once:
      playing = false;
      tweenTimer = duration;
      set_enabled(false);
      break;
    case Style::Loop:
      tweenTimer = reverse == -1 ? duration - kTurnMargin : 0.0f;
      break;
    case Style::PingPong:
      if (reverse == 0) reverse = 1;
      reverse = -reverse;
      // At the near end the timer keeps its small overshoot below 0, which the next frames count
      // back up like a start delay before the forward run resumes.
      if (tweenTimer >= duration) tweenTimer = duration - kTurnMargin;
      break;
  }
}

}  // namespace GameUI
