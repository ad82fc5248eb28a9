/*
 * Drives a health bar's two images and its following through null-checked handles, so a bar with
 * one image unassigned still works with the other.
 */
#include "game/creatures/core/blood_bar_follow.hpp"

#include "engine/scene/world.hpp"

void BloodBarFollow::describe(engine::TypeBuilder<BloodBarFollow>& t) {
  t.field("BloodImage", &BloodBarFollow::BloodImage);
  t.field("Blood", &BloodBarFollow::Blood);
  t.method("SetProgress", &BloodBarFollow::SetProgress);
  t.method("Hide", &BloodBarFollow::Hide);
  t.method("Show", &BloodBarFollow::Show);
}

void BloodBarFollow::SetProgress(float p) {
  if (engine::UiImage* fill = BloodImage.get()) fill->set_fill_amount(p);
}

void BloodBarFollow::Hide() {
  if (engine::UiImage* frame = Blood.get()) frame->set_enabled(false);
  if (engine::UiImage* fill = BloodImage.get()) fill->set_enabled(false);
  set_enabled(false);
}

void BloodBarFollow::Show() {
  set_enabled(true);
  if (engine::UiImage* frame = Blood.get()) frame->set_enabled(true);
  if (engine::UiImage* fill = BloodImage.get()) fill->set_enabled(true);
}

void BloodBarFollow::Destroy() {
  // The target is released before the object is destroyed; callers must not use the bar after this
  // call.
  set_target(nullptr);
  world().destroy(&node());
}
