/*
 * Moves a node along a straight line between two local positions, paced by a curve. StartMove sets
 * the whole flight state, on_frame advances it, and Arrive ends it by handing the node to the pool
 * or destroying it.
 */
#include "game/foundation/effect_move.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

void EffectMove::describe(engine::TypeBuilder<EffectMove>& t) {
  t.field("animationCurve", &EffectMove::animationCurve);
  t.field("duration", &EffectMove::duration);
}

void EffectMove::StartMove(engine::Vec3 startPos, engine::Vec3 endPos, float dur, std::string nameset) {
  pickName = std::move(nameset);
  startPosition = startPos;
  endPosition = endPos;
  duration = dur;
  // A pooled icon still carries its last flight, so the timer has to restart here.
  tweenTimer = 0.0f;
  transform().set_local_position(startPos);
  isMove = true;
}

void EffectMove::on_frame() {
  if (!isMove) return;
  const float dt = engine::min(static_cast<float>(world().time().unscaled_delta), kMaxStep);
  tweenTimer += dt;
  // A zero duration arrives at once instead of dividing by zero.
  const float t = duration > 0.0f ? engine::clamp01(tweenTimer / duration) : 1.0f;
  // At 0.5 s of a 2 s flight t is 0.25, and the curve turns that into the share of the way
  // covered.
  value = startPosition + (endPosition - startPosition) * animationCurve.evaluate(t);
  transform().set_local_position(value);
  // Has to be the last step, because Arrive gives the node away.
  if (tweenTimer >= duration) Arrive();
}

void EffectMove::Arrive() {
  tweenTimer = duration;
  isMove = false;
  // TODO(U5): UIMainScene::UIAnimation(pickName), the arrival animation of the heads-up element,
  // once the game screen has it.
  if (!EffectPool) {
    static const engine::Name kEffectPool("EffectPool");
    EffectPool = engine::Pool::find(world(), kEffectPool);
  }
  if (engine::Pool* pool = EffectPool.get()) {
    pool->despawn(&node());
  } else {
    engine::log_warning_once("EffectMove:no-pool", "EffectMove: no pool \"EffectPool\"; the icon is destroyed");
    world().destroy(&node());
  }
}
