/*
 * Makes a health bar on request by instantiating the template under this object, scaling it, then
 * pointing its follow component at the animal. The caller gets that component back, or null when
 * no usable bar could be made, so the result needs a check.
 */
#include "game/creatures/core/blood_progress_control.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/blood_bar_follow.hpp"

void BloodProgressControl::describe(engine::TypeBuilder<BloodProgressControl>& t) {
  t.field("BloodProgress", &BloodProgressControl::BloodProgress);
}

// A factory created later replaces an earlier one here.
void BloodProgressControl::on_create() { Instance = this; }

BloodBarFollow* BloodProgressControl::GetBloodFollow(engine::Node* target, engine::Vec3 offset, engine::Vec3 size) {
  const engine::Template* bar = BloodProgress.get();
  if (!bar || bar->empty()) {
    // Every animal of the scene asks: one line is enough.
    engine::log_warning_once("health-bar-template:" + BloodProgress.path,
                             fmt::format("health bar factory on '{}' has no bar template ('{}'); animals show no bar",
                                         node().name(), BloodProgress.path));
    return nullptr;
  }
  engine::Node* made = engine::instantiate(world(), *bar, &node());
  if (!made) return nullptr;
  made->transform().set_local_scale(size);
  auto* follow = made->get_component<BloodBarFollow>();
  if (!follow) {
    engine::log_warning("health bar template '{}' has no BloodBarFollow on its root", bar->path());
    // The instance was already added under this object, so it is removed again instead of staying
    // behind with no component to move it.
    world().destroy(made);
    return nullptr;
  }
  follow->set_target(target);
  follow->set_offset(offset);
  return follow;
}
