#pragma once
// The icon of a picked-up item, coin or species flying to its heads-up element. It runs on unscaled
// time, so it also flies while the game is paused, and goes back to "EffectPool" when it arrives.

#include <string>

#include "engine/animation/curve.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/kits/pool.hpp"
#include "engine/scene/component.hpp"

class EffectMove : public engine::Component {
  ZEVO_COMPONENT(EffectMove, engine::Component)
  static void describe(engine::TypeBuilder<EffectMove>& t);

  // A long frame (a stall, a loading hitch) moves the icon by at most this much time.
  static constexpr float kMaxStep = 0.2f;

  engine::Handle<engine::Pool> EffectPool;
  engine::Vec3 startPosition;
  engine::Vec3 endPosition;
  engine::Vec3 value;
  bool isMove = false;
  float tweenTimer = 0.0f;
  float duration = 0.0f;
  // Progress over the normalised flight time 0..1.
  engine::Curve animationCurve = engine::Curve::linear(0.0f, 0.0f, 1.0f, 1.0f);
  std::string pickName;

  // Starts a flight in local coordinates; the icon jumps to startPos at once.
  void StartMove(engine::Vec3 startPos, engine::Vec3 endPos, float dur, std::string nameset);

  void on_frame() override;

 private:
  void Arrive();
};
