/*
 * Projects a world point through a camera and puts an interface node there, or hides the node when
 * that can't be done. on_enable enters the bar in the system's list and on_disable takes it out.
 * The system's render calls follow() on each listed bar, and follow() ends in set_shown, which
 * raises the event when the state flips.
 */
#include "engine/kits/follow_bar.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/ui_group.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

void FollowBar::describe(TypeBuilder<FollowBar>& t) {
  t.field("target", &FollowBar::target_).field("offset", &FollowBar::offset_).field("view_camera", &FollowBar::view_camera);
}

void FollowBar::on_create() {
  UiGroup* group = node().get_component<UiGroup>();
  if (!group) group = node().add_component<UiGroup>();
  group_ = group;
  shown_alpha_ = group->alpha();
}

void FollowBar::on_enable() {
  auto& bars = world().ensure_system<FollowBarSystem>().bars_;
  if (std::find(bars.begin(), bars.end(), this) == bars.end()) bars.push_back(this);
  follow();
}

void FollowBar::on_disable() {
  auto* s = world().system<FollowBarSystem>();
  if (!s) return;
  // The walk in render goes by index up to a fixed count, so a bar leaving meanwhile must not
  // shift the others.
  if (s->placing_) {
    std::replace(s->bars_.begin(), s->bars_.end(), this, static_cast<FollowBar*>(nullptr));
  } else {
    std::erase(s->bars_, this);
  }
}

void FollowBar::set_shown(bool on) {
  if (on == on_screen_) return;
  on_screen_ = on;
  if (UiGroup* group = group_.get()) {
    // Remembered before it is zeroed, so a group hidden at alpha 0.8 comes back at 0.8.
    if (!on) shown_alpha_ = group->alpha();
    group->set_alpha(on ? shown_alpha_ : 0.0f);
    group->set_blocks_raycasts(on);
  }
  visibility_changed.raise(on);
}

void FollowBar::follow() {
  Node* target = target_.get();
  Camera* cam = view_camera ? view_camera.get() : Camera::main();
  if (!target || !cam) {
    set_shown(false);
    return;
  }
  screen_ = cam->world_to_screen_point(target->transform().position() + offset_);
  // Written as a negated test so that a NaN depth hides the bar too.
  if (!(screen_.z >= cam->near_clip())) {
    set_shown(false);  // behind the camera, or too close to be drawn
    return;
  }
  UiRect* rect = node().get_component<UiRect>();
  UiRect* parent = rect ? rect->parent_rect() : nullptr;
  Vec3 world_point;
  if (!parent || !parent->screen_to_world({screen_.x, screen_.y}, world_point)) {
    if (!warned_) log_warning("follow bar on '{}' is not an interface element under a canvas", node().name());
    warned_ = true;
    set_shown(false);
    return;
  }
  transform().set_position(world_point);
  set_shown(true);
}

void FollowBarSystem::render(World&) {
  // A listener of visibility_changed may disable bars meanwhile: they leave an empty slot until the
  // walk is over; bars enabled meanwhile are placed from the next frame on.
  placing_ = true;
  const std::size_t n = bars_.size();
  // Indices, since a bar enabled by a listener is appended to bars_ and may reallocate it.
  for (std::size_t i = 0; i < n; ++i) {
    if (FollowBar* b = bars_[i]) b->follow();
  }
  placing_ = false;
  std::erase(bars_, nullptr);
}

void register_follow_bar_types() { (void)type_of<FollowBar>(); }

}  // namespace engine
