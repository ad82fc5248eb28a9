#pragma once
// The camera rig: virtual cameras that each want a pose, and a brain on the real camera that follows
// the live one (the enabled virtual camera with the highest priority; among equals the one enabled
// or re-prioritised last), blending over `default_blend` seconds when the live camera changes.
//
// OrbitCamera is the orbiting follow camera: three orbits around the follow target (0 top,
// 1 middle, 2 bottom), each a height above the target, a radius around it and an aim offset added
// to the look-at point. The Y axis (0..1) slides between them: 0 sits on the bottom orbit, 0.5 on
// the middle one, 1 on the top one, linearly in between. The X axis is the heading in degrees round
// the target: 0 puts the camera behind the target's +Z (at -radius on Z), 90 at -radius on X.
// Over a terrain the orbit camera keeps clear of the ground, see OrbitCamera::terrain_clearance.
//
// CameraStateSwitch picks a virtual camera by the animation state a node is in: it raises the
// chosen camera's priority and lowers the others'. It polls a state query (installed with the
// engine's types, see set_state_query) once per frame, so the kit knows nothing of animators.
//
// The rig runs in the render phase, just before the cameras render, after every step of the frame
// has moved the targets.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/core/name.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace engine {

class Camera;

struct CameraPose {
  Vec3 position;
  Quat rotation;
  float field_of_view = 0.0f;  // 0: leave the camera's own
};

class CameraShot : public Component {
  ZEVO_COMPONENT(CameraShot, Component)
  static void describe(TypeBuilder<CameraShot>& t);

  int priority() const { return priority_; }
  // Also counts as the latest activation, so among equal priorities this camera wins.
  void set_priority(int p);
  Node* follow() const { return follow_.get(); }
  void set_follow(Node* n) { follow_ = n; }
  Node* look_at() const { return look_at_.get(); }
  void set_look_at(Node* n) { look_at_ = n; }
  // The camera the brain follows now.
  bool is_live() const;

  // The pose this camera wants this frame. The base camera sits at its follow target plus
  // follow_offset (or at its own node without one) and faces its look-at target (or along its node).
  virtual CameraPose evaluate(double dt);

  int priority_ = 10;
  Handle<Node> follow_;
  Handle<Node> look_at_;
  Vec3 follow_offset;
  float fov = 0.0f;  // 0: the real camera keeps its own

  void on_enable() override;
  void on_disable() override;

 protected:
  Quat aim(Vec3 from, Vec3 target, Quat fallback) const;
  // The brain starts following this camera (drop any smoothing state).
  virtual void on_live() {}

 private:
  friend class CameraRigSystem;
  friend class ShotBlender;
  std::uint64_t activation_ = 0;
};

struct OrbitRig {
  ZEVO_RECORD(OrbitRig)
  static void describe(TypeBuilder<OrbitRig>& t);
  float height = 0.0f;
  float radius = 1.0f;
  Vec3 aim_offset;
};

enum class OrbitBinding {
  World,         // the X axis is a heading in the world
  TargetHeading  // the X axis is relative to the follow target's heading
};

class OrbitCamera : public CameraShot {
  ZEVO_COMPONENT(OrbitCamera, CameraShot)
  static void describe(TypeBuilder<OrbitCamera>& t);

  OrbitCamera();

  int orbit_count() const { return static_cast<int>(orbits.size()); }
  // The orbit's values; reads of a missing orbit give a default orbit, writes to one are ignored.
  OrbitRig orbit(int i) const;
  float radius(int i) const { return orbit(i).radius; }
  float height(int i) const { return orbit(i).height; }
  void set_radius(int i, float r);
  void set_height(int i, float h);

  // X in degrees; wrapped into [-180, 180) when x_wrap, else clamped to x_min..x_max.
  float x_axis() const { return x_axis_; }
  void set_x_axis(float deg);
  void add_x_axis(float deg) { set_x_axis(x_axis_ + deg); }
  // Y clamped to 0..1.
  float y_axis() const { return y_axis_; }
  void set_y_axis(float v) { y_axis_ = clamp01(v); }

  // Height, radius and aim offset at the current Y value.
  OrbitRig blended() const;
  // Where the camera stands relative to the follow target at the current axis values.
  Vec3 orbit_offset() const;

  CameraPose evaluate(double dt) override;
  // Jumps to the wanted pose on the next evaluation (no damping), e.g. after a teleport.
  void snap() { has_last_ = false; }

 protected:
  void on_live() override { snap(); }

 public:

  std::vector<OrbitRig> orbits;
  float x_axis_ = 0.0f;
  float y_axis_ = 0.5f;
  bool x_wrap = true;
  float x_min = -180.0f;
  float x_max = 180.0f;
  OrbitBinding binding = OrbitBinding::World;
  // Seconds to close most of the gap to the wanted position (0: none).
  float position_damping = 0.0f;
  // Height the camera keeps above the terrain, and the sight line from the look-at point to it,
  // rising from nothing at the look-at point to this at the camera: where the hillside would come
  // between them or under the camera, the camera rises over it (0: the terrain is ignored).
  float terrain_clearance = 0.5f;

 private:
  // `camera` raised as far as the terrain needs to keep the clearance (see terrain_clearance).
  Vec3 clear_of_terrain(Vec3 look_point, Vec3 camera) const;

  Vec3 last_position_;
  bool has_last_ = false;
};

// On the node of the real camera: moves it to the live virtual camera's pose.
class ShotBlender : public Component {
  ZEVO_COMPONENT(ShotBlender, Component)
  static void describe(TypeBuilder<ShotBlender>& t);

  CameraShot* live() const { return live_.get(); }
  bool blending() const { return blend_left_ > 0.0f; }
  // Moves the camera now (the rig system calls this once per frame).
  void update(double dt);

  float default_blend = 2.0f;  // seconds; 0 cuts

  void on_enable() override;
  void on_disable() override;

 private:
  Handle<CameraShot> live_;
  CameraPose from_;      // where the blend started
  CameraPose output_;    // what the camera got last
  float blend_left_ = 0.0f;
  float blend_total_ = 0.0f;
  bool has_output_ = false;
};

struct CameraForState {
  ZEVO_RECORD(CameraForState)
  static void describe(TypeBuilder<CameraForState>& t);
  std::string state;  // full state name ("Cam|Map"); "" marks the camera used when nothing matches
  Handle<CameraShot> camera;  // content field "Camera"
  Name id;                       // state, resolved once
};

class CameraStateSwitch : public Component {
  ZEVO_COMPONENT(CameraStateSwitch, Component)
  static void describe(TypeBuilder<CameraStateSwitch>& t);

  // Reads the current state of the animation on a node; registering the engine's types installs one
  // that reads the node's animator.
  using StateQuery = std::function<Name(const Node&)>;
  static void set_state_query(StateQuery query);
  // A source for this switch alone (tests, or a state that is not an animator's).
  void set_state_source(std::function<Name()> source) { source_ = std::move(source); }

  // Reads the state and switches the cameras when it changed (the rig system calls this each frame).
  void poll();
  CameraShot* chosen() const { return chosen_.get(); }

  Handle<Node> animated;  // the node whose state is read; this node when unset
  std::vector<CameraForState> states;
  int live_priority = 100;
  int idle_priority = 0;

  void on_enable() override;
  void on_disable() override;

 private:
  std::function<Name()> source_;
  Name last_state_;
  bool polled_ = false;
  bool resolved_ = false;
  Handle<CameraShot> chosen_;
};

// Runs the switches, then the brains, in the render phase before the cameras render.
class CameraRigSystem : public WorldSystem {
 public:
  static CameraRigSystem& of(World& world) { return world.ensure_system<CameraRigSystem>(); }
  int order() const override { return -100; }
  void render(World& world) override;

  // The live camera's choice: the highest priority, then the latest activation.
  CameraShot* best() const;
  std::uint64_t next_activation() { return ++activation_clock_; }

  void add(CameraShot* c);
  void remove(CameraShot* c);
  void add(ShotBlender* b);
  void remove(ShotBlender* b);
  void add(CameraStateSwitch* s);
  void remove(CameraStateSwitch* s);

 private:
  std::vector<CameraShot*> cameras_;
  std::vector<ShotBlender*> brains_;
  std::vector<CameraStateSwitch*> switches_;
  std::uint64_t activation_clock_ = 0;
};

}  // namespace engine

ZEVO_ENUM(engine::OrbitBinding, {"World", 0}, {"TargetHeading", 1})
