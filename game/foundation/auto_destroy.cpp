/*
 * Schedules the removal of its node after DestroyTime, by destroying it or by handing it to a
 * pool. The start step schedules the first removal and later enablings schedule the following
 * ones, with Isfirst keeping the first enabling from doing it twice.
 */
#include "game/foundation/auto_destroy.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

void AutoDestroy::describe(engine::TypeBuilder<AutoDestroy>& t) {
  t.field("IsDespawn", &AutoDestroy::IsDespawn);
  t.field("DestroyTime", &AutoDestroy::DestroyTime);
  t.field("Isfirst", &AutoDestroy::Isfirst);
  t.field("EffectPool", &AutoDestroy::EffectPool);
}

void AutoDestroy::on_enable() {
  // The first enabling is followed by the start step, which schedules the removal itself.
  if (Isfirst) {
    Isfirst = false;
    return;
  }
  ScheduleRemoval();
}

void AutoDestroy::on_start() { ScheduleRemoval(); }

void AutoDestroy::ScheduleRemoval() {
  if (!IsDespawn) {
    world().destroy(&node(), DestroyTime);
    return;
  }
  // Looked up on first need and kept; an empty handle triggers a new search.
  if (!EffectPool) {
    static const engine::Name kEffectPool("EffectPool");
    EffectPool = engine::Pool::find(world(), kEffectPool);
  }
  engine::Pool* pool = EffectPool.get();
  if (!pool) {
    engine::log_warning_once("AutoDestroy:no-pool", "AutoDestroy: no pool \"EffectPool\"; the effect stays");
    return;
  }
  pool->despawn(&node(), DestroyTime);
}
