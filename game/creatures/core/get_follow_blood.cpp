/*
 * Ties an animal to a health bar made by a shared factory. on_start asks for the bar and keeps it
 * in BloodFollow; Show, Hide and SetBloodProgress work through that handle and do nothing while it
 * is empty, as when no factory exists. Dead destroys the bar, and on_destroy calls it so the bar
 * goes with its animal.
 */
#include "game/creatures/core/get_follow_blood.hpp"

#include "engine/core/log.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/blood_progress_control.hpp"

namespace {

// Remembers, per world, the last scene whose missing bar factory was reported, so a scene full of
// animals reports it once.
class MissingBarFactoryNote : public engine::WorldSystem {
 public:
  int reportedScene = -1;
};

}  // namespace

void GetFollowBlood::describe(engine::TypeBuilder<GetFollowBlood>& t) {
  t.field("Parent", &GetFollowBlood::Parent);
  t.field("Offset", &GetFollowBlood::Offset);
  t.field("Size", &GetFollowBlood::Size);
  t.method("Show", &GetFollowBlood::Show);
  t.method("Hide", &GetFollowBlood::Hide);
  t.method("SetBloodProgress", &GetFollowBlood::SetBloodProgress);
  t.method("Dead", &GetFollowBlood::Dead);
}

void GetFollowBlood::on_start() {
  // A height of zero asks for one from the mesh: extents.y of 0.8 gives 1.6. Any other height is
  // kept.
  if (Offset.y == 0.0f) {
    if (const auto* r = node().get_component<engine::SkinnedMeshDrawer>()) Offset.y = r->bounds().extents.y * 2.0f;
  }
  BloodProgressControl* factory = BloodProgressControl::Instance.get();
  if (!factory) {
    auto& note = world().ensure_system<MissingBarFactoryNote>();
    if (note.reportedScene != node().scene()) {
      note.reportedScene = node().scene();
      engine::log_warning("no health bar factory (BloodProgressControl) in the scene: '{}' and its kind show no bar",
                          node().name());
    }
    return;
  }
  BloodFollow = factory->GetBloodFollow(Parent.get(), Offset, Size);
  if (BloodBarFollow* bar = BloodFollow.get()) bar->Hide();
}

void GetFollowBlood::on_destroy() { Dead(); }

void GetFollowBlood::Show() {
  BloodBarFollow* bar = BloodFollow.get();
  if (!bar) return;
  if (!bar->enabled()) bar->Show();
  static const engine::Name kHide("Hide");
  // A hide left from an earlier call would cut this one short, so the delay is counted again from
  // the latest Show.
  if (is_call_pending("Hide")) cancel_calls();
  call_later(kHide, kHideDelay);
}

void GetFollowBlood::Hide() {
  if (BloodBarFollow* bar = BloodFollow.get()) bar->Hide();
}

void GetFollowBlood::SetBloodProgress(float Percent) {
  if (BloodBarFollow* bar = BloodFollow.get()) bar->SetProgress(Percent);
}

void GetFollowBlood::Dead() {
  if (BloodBarFollow* bar = BloodFollow.get()) bar->Destroy();
  // Clearing the handle lets Dead run again from on_destroy without a second Destroy.
  BloodFollow.reset();
}
