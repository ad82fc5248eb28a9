#pragma once
// The animator: runs an animator controller's state machine on one node, once per frame, and
// re-poses the node's skeleton to its rest pose so bends made after animation never accumulate.
//
// One frame of an animator (the animation pass, after the frame steps and due routines):
//   1. Nothing at all while the animator is disabled, has no controller, or culls completely and
//      none of the renderers under its node was visible in the last render.
//   2. Time: dt x speed() advances the current state (and, during a transition, the destination
//      state and the transition). A state's normalised time grows by that time x its speed x its
//      speed parameter / its clip length, and is never wrapped (a non-looping state holds its last
//      frame while the number keeps growing). A transition that reaches its end makes its
//      destination the current state (the source's exit step is queued).
//   3. Transitions, only when no transition is running (transitions are never interrupted):
//      any-state transitions in authored order, then the current state's in authored order; the
//      first whose conditions all hold and whose exit time (if any) is met starts. Its triggers are
//      consumed. A zero duration switches at once. An exit time below 1 is met each loop when the
//      state's time crosses it, an exit time of 1 or more once, when the time crosses it; in a
//      non-looping state (which holds its last frame) whenever the time is at or past it.
//   4. Pose: every bone of the skeleton goes back to its rest pose, then the procedural bone turns
//      of the current (and, weighted by the transition, the destination) state are applied. Then
//      the value tracks: the current state's curves write their interface values, and during a
//      transition the destination's move them toward its own by the transition's weight.
//   5. State behaviours: queued exit steps, queued enter steps, then the update step of the
//      current state and, during a transition, of the destination state.
// After the pass come the after-animation steps, whose bends hold until the next frame's pose.
//
// Parameters are set and read by name, by interned Name or by a handle resolved once
// (parameter("Move")); the handle form is what per-frame code should use. An unknown parameter
// or a parameter of another type logs a warning once per name and changes nothing.

#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/animation/controller.hpp"
#include "engine/animation/skeleton.hpp"
#include "engine/animation/state_behaviour.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/world.hpp"

namespace engine {

class Renderer;
class AnimationSystem;
class UiGroup;
class UiRect;

enum class CullingMode : int {
  AlwaysAnimate = 0,
  CullCompletely = 1,  // no evaluation at all while none of the node's renderers is visible
};

// A state of layer 0 as it plays: which state, how far, how fast.
struct StateInfo {
  const StateDef* def = nullptr;  // null: no state (no controller, or no transition running)
  int index = -1;
  float normalized_time = 0.0f;  // not wrapped: 2.3 is 30 % into the third loop
  float speed_multiplier = 1.0f;  // the speed parameter's value (1 without one)

  bool valid() const { return def != nullptr; }
  // Tests by a pre-hashed name: the full name ("Carn|Run") or the short one ("Run").
  bool is_name(Name name) const { return def && (name == def->id || name == def->short_id); }
  // The text forms intern the text on every call; per-frame code keeps Names.
  bool is_name(std::string_view name) const { return is_name(Name(name)); }
  bool has_tag(Name tag) const;
  bool has_tag(std::string_view tag) const { return has_tag(Name(tag)); }
  Name full_name() const { return def ? def->id : Name(); }
  float length() const { return def ? def->length : 0.0f; }
  float speed() const { return def ? def->speed : 0.0f; }
  bool loop() const { return def && def->loop; }
  bool has_clip() const { return def && def->has_clip; }
};

struct TransitionInfo {
  const TransitionDef* def = nullptr;  // null: no transition running
  float normalized_time = 0.0f;        // 0 at the start, 1 at the end of the cross-fade
  float duration = 0.0f;               // seconds of animator time
  bool valid() const { return def != nullptr; }
};

// A parameter resolved once. Carries its name and controller, so a handle that did not resolve can
// still warn and one kept across a controller change resolves again (by id, not by text).
struct AnimatorParam {
  int index = -1;
  Name name;
  const AnimationGraph* controller = nullptr;
  bool valid() const { return index >= 0; }
};

class Animator : public Component {
  ZEVO_COMPONENT(Animator, Component)
  static void describe(TypeBuilder<Animator>& t);

  Animator();
  ~Animator() override;

  // Content fields: "controller" (asset path), "culling_mode", "speed", "keep_state_on_disable"
  // (default false: an animator disabled or on a deactivated node starts again from its default
  // state with default parameters when it is enabled again, as a pooled animal must), and
  // "skeleton": the path of the skeleton's root; the bones are every node below it ("": below this
  // node, which itself is left to the body and the game). Every bone goes back to its rest pose
  // each frame, so children that code places and that must keep their placement belong outside the
  // skeleton. "pose_skeleton" (default true): false leaves every node below alone, for an animator
  // that only drives interface values through value tracks (the layout owns those transforms).

  // --- controller ---
  // Binds a controller: parameters take their defaults, the default state starts at time 0 (its
  // enter step runs in the next update), state behaviours are made and bone paths resolved. Null
  // unbinds. Not from inside a state behaviour.
  void set_controller(std::shared_ptr<const AnimationGraph> controller);
  const AnimationGraph* controller() const { return controller_.get(); }

  // --- layer 0 ---
  const StateInfo& current_state() const { return current_; }
  // The destination during a transition; invalid otherwise.
  const StateInfo& next_state() const { return next_; }
  bool has_current_clip() const { return current_.has_clip(); }
  bool has_next_clip() const { return next_.has_clip(); }
  bool in_transition() const { return transition_.valid(); }
  const TransitionInfo& transition() const { return transition_; }
  float transition_time() const { return transition_.normalized_time; }
  // Jumps to a state at once (no cross-fade) at the given normalised time; a running transition is
  // dropped. Returns false for an unknown state.
  bool play(Name state, float normalized_time = 0.0f);
  bool play(std::string_view state, float normalized_time = 0.0f) { return play(Name(state), normalized_time); }

  // --- parameters ---
  AnimatorParam parameter(std::string_view name) const;
  AnimatorParam parameter(Name name) const;
  void set_int(AnimatorParam p, int value);
  void set_float(AnimatorParam p, float value);
  void set_bool(AnimatorParam p, bool value);
  void set_trigger(AnimatorParam p);
  void reset_trigger(AnimatorParam p);
  int get_int(AnimatorParam p) const;
  float get_float(AnimatorParam p) const;
  bool get_bool(AnimatorParam p) const;  // bools and triggers
  template <class K>
  void set_int(const K& name, int v) { set_int(parameter(name), v); }
  template <class K>
  void set_float(const K& name, float v) { set_float(parameter(name), v); }
  template <class K>
  void set_bool(const K& name, bool v) { set_bool(parameter(name), v); }
  template <class K>
  void set_trigger(const K& name) { set_trigger(parameter(name)); }
  template <class K>
  void reset_trigger(const K& name) { reset_trigger(parameter(name)); }
  template <class K>
  int get_int(const K& name) const { return get_int(parameter(name)); }
  template <class K>
  float get_float(const K& name) const { return get_float(parameter(name)); }
  template <class K>
  bool get_bool(const K& name) const { return get_bool(parameter(name)); }

  // --- playback ---
  float speed() const { return speed_; }
  void set_speed(float s) { speed_ = s; }
  CullingMode culling_mode() const { return culling_; }
  void set_culling_mode(CullingMode mode) { culling_ = mode; }
  bool keep_state_on_disable() const { return keep_state_on_disable_; }
  void set_keep_state_on_disable(bool keep) { keep_state_on_disable_ = keep; }
  bool pose_skeleton() const { return pose_skeleton_; }
  // Binds the skeleton again with the new choice.
  void set_pose_skeleton(bool pose);
  // Whether the last pass skipped this animator because it was culled.
  bool culled() const { return culled_; }
  // Length in seconds of a clip of the controller by name; -1 when absent.
  float clip_length(std::string_view clip) const;
  std::span<const ClipInfo> clips() const;

  // --- state behaviours ---
  // This animator's instances on a state (made when the controller was bound).
  std::span<const std::shared_ptr<StateBehaviour>> behaviours(int state) const;
  // The first behaviour of type T on any state, in state order; null when none.
  template <class T>
  T* get_behaviour() const {
    for (const auto& b : behaviours_) {
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    }
    return nullptr;
  }

  // --- skeleton ---
  // Binds the skeleton again (bones added or replaced; known bones keep their rest pose), finds the
  // renderers again and re-resolves the procedural bone paths.
  void rebind();
  Skeleton& skeleton() { return skeleton_; }
  const Skeleton& skeleton() const { return skeleton_; }
  int renderer_count() const { return static_cast<int>(renderers_.size()); }

  // One update of the state machine (the animation pass calls it once per frame).
  void update(float dt);

  void on_create() override;
  void on_enable() override;
  void on_disable() override;

 private:
  friend class AnimationSystem;
  struct Value {
    int integer = 0;
    float number = 0.0f;
    bool flag = false;
  };
  enum class EventKind : std::uint8_t { Enter, Exit };
  struct Event {
    EventKind kind;
    int state;
    float normalized_time;
  };
  struct BoneCurve {
    int bone = -1;
    const BoneCurveDef* def = nullptr;
  };
  struct ValueTrack {
    Handle<UiGroup> group;  // alpha tracks
    Handle<UiRect> rect;    // anchored position tracks
    const ValueTrackDef* def = nullptr;
  };

  // The value slot of p when it names a parameter of type a or b; -1 (after a warning) otherwise.
  int checked(AnimatorParam p, ParamType a, ParamType b, const char* op) const;
  void warn_unknown(Name name, const char* op) const;
  bool conditions_hold(const TransitionDef& t) const;
  bool exit_time_met(const TransitionDef& t, float before, float after) const;
  const TransitionDef* pick_transition(float before, float after) const;
  void start_transition(const TransitionDef& t);
  void enter_state(StateInfo& slot, int state, float normalized_time);
  float state_rate(const StateInfo& s) const;
  void queue(EventKind kind, int state, float normalized_time);
  void apply_bone_curves(const StateInfo& s, float weight);
  void apply_value_tracks(const StateInfo& s, float weight);
  void resolve_values();
  void run_behaviours();
  void reset_state();
  void bind_skeleton();
  void resolve_bones();
  bool any_renderer_visible() const;

  AssetRef<AnimationGraph> controller_asset_;
  CullingMode culling_ = CullingMode::AlwaysAnimate;
  std::string skeleton_path_;
  bool keep_state_on_disable_ = false;
  bool pose_skeleton_ = true;
  bool was_disabled_ = false;
  std::shared_ptr<const AnimationGraph> controller_;
  std::vector<Value> values_;
  StateInfo current_;
  StateInfo next_;
  TransitionInfo transition_;
  float transition_elapsed_ = 0.0f;
  float speed_ = 1.0f;
  bool culled_ = false;
  bool updating_ = false;
  Skeleton skeleton_;
  std::vector<Handle<Renderer>> renderers_;
  // Per state, its behaviour instances: behaviours_[behaviour_begin_[s] .. behaviour_begin_[s+1]).
  std::vector<std::shared_ptr<StateBehaviour>> behaviours_;
  std::vector<std::uint32_t> behaviour_begin_;
  // Per state, its resolved bone curves: bone_curves_[bone_begin_[s] .. bone_begin_[s+1]).
  std::vector<BoneCurve> bone_curves_;
  std::vector<std::uint32_t> bone_begin_;
  // Per state, its resolved value tracks: value_tracks_[value_begin_[s] .. value_begin_[s+1]).
  std::vector<ValueTrack> value_tracks_;
  std::vector<std::uint32_t> value_begin_;
  std::array<Event, 8> events_{};
  int event_count_ = 0;
  int system_slot_ = -1;
};

// The animation pass: every enabled animator, once per frame, in the order they were enabled.
class AnimationSystem : public WorldSystem {
 public:
  void animate(World& world, double dt) override;
  void add(Animator* a);
  void remove(Animator* a);
  std::size_t animator_count() const { return animators_.size() - free_; }

 private:
  std::vector<Animator*> animators_;
  std::size_t free_ = 0;
};

// The sound-event slot of a state's time: the fractional part of its normalised time times
// `slots`, rounded half to even (0..slots). 2.3 in 15 slots is slot 4 (4.5 goes to 4), 2.5 is 8.
int frame_slot(const StateInfo& state, int slots);

}  // namespace engine

ZEVO_ENUM(engine::CullingMode, {"AlwaysAnimate", 0}, {"CullCompletely", 1})
