#pragma once
// A screen-space element that follows a world node (health bars over animals). Every frame, just
// before the cameras draw, the bar moves its interface node to where Target's position plus Offset
// (world units) appears through the camera (ViewCamera, else the main camera), on its parent's
// rectangle. While that point is behind the camera (or nearer than its near plane), or there is no
// target or camera, the bar is hidden: a group on its node goes to alpha 0 and stops taking taps.
// The bar keeps its own scale and layout otherwise; the element needs a UiRect under a canvas.

#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace engine {

class Camera;
class UiGroup;

class FollowBar : public Component {
  ZEVO_COMPONENT(FollowBar, Component)
  static void describe(TypeBuilder<FollowBar>& t);

  Handle<Node> target_;
  Vec3 offset_;
  Handle<Camera> view_camera;

  Node* target() const { return target_.get(); }
  void set_target(Node* target) { target_ = target; }
  Vec3 offset() const { return offset_; }
  void set_offset(Vec3 offset) { offset_ = offset; }

  // As of the last placement: whether the point is in front of the camera, and where it is on screen
  // (pixels from the bottom left; z is the depth along the view).
  bool on_screen() const { return on_screen_; }
  Vec3 screen_point() const { return screen_; }
  Event<bool> visibility_changed;

  // Places the bar now (the frame does it before rendering).
  void follow();

  void on_create() override;
  void on_enable() override;
  void on_disable() override;

 private:
  void set_shown(bool on);
  Handle<UiGroup> group_;  // content or code may remove the group while the bar lives
  float shown_alpha_ = 1.0f;
  bool on_screen_ = true;
  bool warned_ = false;
  Vec3 screen_;
};

// Places every enabled follow bar in the render phase, before the render system draws.
class FollowBarSystem : public WorldSystem {
 public:
  int order() const override { return -100; }
  void render(World& world) override;

 private:
  friend class FollowBar;
  std::vector<FollowBar*> bars_;
  bool placing_ = false;
};

void register_follow_bar_types();

}  // namespace engine
