/*
 * Plays an animation graph's states on one node and writes the result to bones, interface values
 * and state behaviours, with a world system updating the enabled animators in turn. Binding
 * flattens the per-state lists into arrays with begin offsets, whose entries point into the graph
 * that the shared pointer keeps alive. An update then advances time, may start one transition,
 * poses, and runs the queued behaviour steps last. The skeleton must be bound before curves are
 * resolved, and parameter values filled before a state is entered, because each later step reads
 * what the earlier one made.
 */
#include "engine/animation/animator.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/animation/state_behaviour.hpp"
#include "engine/core/log.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/ui_group.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

bool StateInfo::has_tag(Name tag) const {
  if (!def) return false;
  for (Name t : def->tags) {
    if (t == tag) return true;
  }
  return false;
}

Node& StateContext::node() const { return animator.node(); }
float StateContext::normalized_time() const { return state.normalized_time; }
bool StateContext::in_transition() const { return animator.in_transition(); }

// The result can equal slots: 0.99 in 15 slots is 14.85, which rounds to 15, so an array indexed
// by it needs slots + 1 entries or a wrap.
int frame_slot(const StateInfo& state, int slots) {
  const float t = state.normalized_time;
  const float fraction = t - std::floor(t);
  return round_to_int(fraction * static_cast<float>(slots));
}

// ---------------------------------------------------------------- set-up

void Animator::describe(TypeBuilder<Animator>& t) {
  t.field("controller", &Animator::controller_asset_);
  t.field("culling_mode", &Animator::culling_);
  t.field("speed", &Animator::speed_);
  t.field("skeleton", &Animator::skeleton_path_);
  t.field("keep_state_on_disable", &Animator::keep_state_on_disable_);
  t.field("pose_skeleton", &Animator::pose_skeleton_);
}

Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::on_create() {
  // The skeleton comes first because both branches below look up bones in it.
  bind_skeleton();
  if (!controller_ && controller_asset_.asset) {
    set_controller(controller_asset_.asset);
  } else {
    // A controller bound before creation wins over the content field and keeps its state; only its
    // bones are looked up again, now that the skeleton is bound.
    resolve_bones();
  }
}

void Animator::on_enable() {
  world().ensure_system<AnimationSystem>().add(this);
  // The first enabling skips this, as was_disabled_ starts false, so a state chosen earlier with
  // play() survives it.
  if (was_disabled_ && !keep_state_on_disable_ && controller_) {
    reset_state();
    skeleton_.restore_rest_pose();
  }
  was_disabled_ = false;
}

void Animator::on_disable() {
  if (auto* s = world().system<AnimationSystem>()) s->remove(this);
  was_disabled_ = true;
}

void Animator::set_controller(std::shared_ptr<const AnimationGraph> controller) {
  // Behaviours run while updating_ is set, and a rebind would clear the vector that their loop is
  // walking.
  if (updating_) {
    log_error("Animator on '{}': a controller cannot be bound from inside its own update", node().name());
    return;
  }
  controller_ = std::move(controller);
  values_.clear();
  behaviours_.clear();
  behaviour_begin_.clear();
  current_ = {};
  next_ = {};
  transition_ = {};
  transition_elapsed_ = 0.0f;
  event_count_ = 0;
  if (!controller_) {
    resolve_bones();
    return;
  }
  const auto states = controller_->states();
  // Each state gets a begin offset even without behaviours, and one extra offset closes the last
  // range. Behaviour counts of 2, 0 and 1 give the offsets 0, 2, 2, 3.
  behaviour_begin_.reserve(states.size() + 1);
  for (const StateDef& s : states) {
    behaviour_begin_.push_back(static_cast<std::uint32_t>(behaviours_.size()));
    for (const BehaviourDef& b : s.behaviours) {
      try {
        behaviours_.push_back(b.make());
      } catch (const std::exception& e) {
        // A behaviour that throws while being made is left out, which only shortens its state's
        // range; the offsets of later states stay right.
        log_error("Animator on '{}': state '{}': behaviour '{}' not made: {}", node().name(), s.name,
                  b.type ? b.type->name : "?", e.what());
      }
    }
  }
  behaviour_begin_.push_back(static_cast<std::uint32_t>(behaviours_.size()));
  resolve_bones();
  // This has to follow the filling of behaviour_begin_, since entering the default state consults
  // it to decide whether to queue an enter step.
  reset_state();
}

// Needs a bound controller. Behaviour instances are kept, so their own members carry over a
// restart. Pending steps are dropped and the state being left gets no exit step; only the default
// state's enter step is queued.
void Animator::reset_state() {
  values_.clear();
  values_.reserve(controller_->parameters().size());
  for (const ParamDef& p : controller_->parameters()) {
    Value v;
    // The default is stored in each form, and the parameter's type later decides which one is
    // read. The integer drops the fraction, so 2.9 becomes 2.
    v.integer = static_cast<int>(p.number);
    v.number = p.number;
    v.flag = p.flag;
    values_.push_back(v);
  }
  current_ = {};
  next_ = {};
  transition_ = {};
  transition_elapsed_ = 0.0f;
  event_count_ = 0;
  culled_ = false;
  enter_state(current_, controller_->default_state(), 0.0f);
}

void Animator::set_pose_skeleton(bool pose) {
  pose_skeleton_ = pose;
  rebind();
}

void Animator::rebind() {
  bind_skeleton();
  resolve_bones();
}

void Animator::bind_skeleton() {
  Node* root = &node();
  if (!skeleton_path_.empty()) {
    if (Node* n = node().find(skeleton_path_)) {
      root = n;
    } else {
      log_warning("Animator on '{}': skeleton '{}' not found; using the whole hierarchy", node().name(),
                  skeleton_path_);
    }
  }
  if (pose_skeleton_) {
    skeleton_.bind(*root);
  } else {
    // An empty skeleton leaves the restore in each update with no nodes to touch.
    skeleton_ = Skeleton{};
  }
  renderers_.clear();
  // The search starts at the animator's own node, not at the skeleton root, so renderers outside
  // the skeleton also keep a culled animator running.
  for (Renderer* r : node().get_components_in_children<Renderer>(true)) renderers_.emplace_back(r);
}

// Rebuilds the bone curves and, through resolve_values, the value tracks, so both follow every
// rebind. With no controller the offset arrays stay empty, which is fine because update returns
// before reading them.
void Animator::resolve_bones() {
  bone_curves_.clear();
  bone_begin_.clear();
  resolve_values();
  if (!controller_) return;
  for (const StateDef& s : controller_->states()) {
    bone_begin_.push_back(static_cast<std::uint32_t>(bone_curves_.size()));
    for (const BoneCurveDef& b : s.bones) {
      const int bone = skeleton_.find(b.bone);
      if (bone < 0) {
        log_warning("Animator on '{}': state '{}': bone '{}' not found", node().name(), s.name, b.bone);
        // Skipping a missing bone costs only that curve; the state's remaining curves still play.
        continue;
      }
      // The pointer leads into the controller's own state list and is valid only while controller_
      // holds that graph, so a new controller requires resolving again.
      bone_curves_.push_back({bone, &b});
    }
  }
  bone_begin_.push_back(static_cast<std::uint32_t>(bone_curves_.size()));
}

void Animator::resolve_values() {
  value_tracks_.clear();
  value_begin_.clear();
  if (!controller_) return;
  for (const StateDef& s : controller_->states()) {
    value_begin_.push_back(static_cast<std::uint32_t>(value_tracks_.size()));
    for (const ValueTrackDef& v : s.values) {
      // An empty path means the animator's own node.
      Node* target = v.path.empty() ? &node() : node().find(v.path);
      if (!target) {
        log_warning("Animator on '{}': state '{}': value target '{}' not found", node().name(), s.name, v.path);
        continue;
      }
      ValueTrack track;
      track.def = &v;
      if (v.property == ValueProperty::Alpha) {
        track.group = Handle<UiGroup>(target->get_component<UiGroup>());
      } else {
        track.rect = Handle<UiRect>(target->get_component<UiRect>());
      }
      // Only the handle that suits the property was looked up, so both being empty means the
      // target lacks the needed component.
      if (!track.group && !track.rect) {
        log_warning("Animator on '{}': state '{}': '{}' has no {} for its {} track", node().name(), s.name, v.path,
                    v.property == ValueProperty::Alpha ? "UiGroup" : "UiRect", to_string(v.property));
        continue;
      }
      value_tracks_.push_back(track);
    }
  }
  value_begin_.push_back(static_cast<std::uint32_t>(value_tracks_.size()));
}

float Animator::clip_length(std::string_view clip) const {
  return controller_ ? controller_->clip_length(clip) : -1.0f;
}

std::span<const ClipInfo> Animator::clips() const {
  return controller_ ? controller_->clips() : std::span<const ClipInfo>();
}

bool Animator::play(Name state, float normalized_time) {
  if (!controller_) return false;
  const int s = controller_->find_state(state);
  if (s < 0) {
    log_warning("Animator on '{}': play: unknown state '{}'", node().name(), state.str());
    return false;
  }
  // Exits are queued while both slots still hold the states being left, as enter_state overwrites
  // the current one. A jump during a transition therefore sends two exits, source first, and then
  // the enter.
  if (current_.valid()) queue(EventKind::Exit, current_.index, current_.normalized_time);
  if (next_.valid()) queue(EventKind::Exit, next_.index, next_.normalized_time);
  next_ = {};
  transition_ = {};
  enter_state(current_, s, normalized_time);
  return true;
}

std::span<const std::shared_ptr<StateBehaviour>> Animator::behaviours(int state) const {
  // The offsets hold one entry more than there are states, so state + 1 must still be a valid
  // index. With no controller the array is empty and every index yields an empty span.
  if (state < 0 || static_cast<std::size_t>(state) + 1 >= behaviour_begin_.size()) return {};
  const auto s = static_cast<std::size_t>(state);
  return std::span<const std::shared_ptr<StateBehaviour>>(behaviours_).subspan(
      behaviour_begin_[s], behaviour_begin_[s + 1] - behaviour_begin_[s]);
}

// ---------------------------------------------------------------- parameters

AnimatorParam Animator::parameter(Name name) const {
  AnimatorParam p;
  p.name = name;
  p.controller = controller_.get();
  // The index stays -1 for an unknown name; the warning comes only when the handle is used.
  if (controller_) p.index = controller_->find_parameter(name);
  return p;
}

AnimatorParam Animator::parameter(std::string_view name) const { return parameter(Name(name)); }

void Animator::warn_unknown(Name name, const char* op) const {
  const std::string& controller = controller_ ? controller_->name() : std::string();
  // The key holds the controller and parameter names but not the node or operation, so many
  // animators sharing a controller produce one warning between them.
  log_warning_once(fmt::format("animator-parameter:{}:{}", controller, name.str()),
                   fmt::format("Animator on '{}': {}: controller '{}' has no parameter '{}'", node().name(), op,
                               controller, name.str()));
}

// All setters and getters pass through here. Callers that accept a single type pass it as both a
// and b.
int Animator::checked(AnimatorParam p, ParamType a, ParamType b, const char* op) const {
  int index = p.index;
  // A handle made for another controller, or for none, is looked up again by name. The handle is a
  // copy, so the new index is not kept and the lookup repeats on each call until the caller
  // fetches a fresh handle.
  if (controller_ && p.controller != controller_.get()) index = controller_->find_parameter(p.name);
  if (!controller_ || index < 0 || index >= static_cast<int>(values_.size())) {
    warn_unknown(p.name, op);
    return -1;
  }
  const ParamDef& d = controller_->parameters()[static_cast<std::size_t>(index)];
  if (d.type != a && d.type != b) {
    log_warning_once(fmt::format("animator-parameter-type:{}:{}:{}", controller_->name(), d.name, op),
                     fmt::format("Animator on '{}': {}: parameter '{}' of controller '{}' is a {}", node().name(),
                                 op, d.name, controller_->name(), to_string(d.type)));
    return -1;
  }
  return index;
}

void Animator::set_int(AnimatorParam p, int value) {
  if (const int i = checked(p, ParamType::Int, ParamType::Int, "set_int"); i >= 0) {
    values_[static_cast<std::size_t>(i)].integer = value;
  }
}

void Animator::set_float(AnimatorParam p, float value) {
  if (const int i = checked(p, ParamType::Float, ParamType::Float, "set_float"); i >= 0) {
    values_[static_cast<std::size_t>(i)].number = value;
  }
}

void Animator::set_bool(AnimatorParam p, bool value) {
  if (const int i = checked(p, ParamType::Bool, ParamType::Bool, "set_bool"); i >= 0) {
    values_[static_cast<std::size_t>(i)].flag = value;
  }
}

void Animator::set_trigger(AnimatorParam p) {
  if (const int i = checked(p, ParamType::Trigger, ParamType::Trigger, "set_trigger"); i >= 0) {
    values_[static_cast<std::size_t>(i)].flag = true;
  }
}

void Animator::reset_trigger(AnimatorParam p) {
  if (const int i = checked(p, ParamType::Trigger, ParamType::Trigger, "reset_trigger"); i >= 0) {
    values_[static_cast<std::size_t>(i)].flag = false;
  }
}

int Animator::get_int(AnimatorParam p) const {
  const int i = checked(p, ParamType::Int, ParamType::Int, "get_int");
  return i >= 0 ? values_[static_cast<std::size_t>(i)].integer : 0;
}

float Animator::get_float(AnimatorParam p) const {
  const int i = checked(p, ParamType::Float, ParamType::Float, "get_float");
  return i >= 0 ? values_[static_cast<std::size_t>(i)].number : 0.0f;
}

bool Animator::get_bool(AnimatorParam p) const {
  // A trigger shares the flag field with bools, so it reads true from being set until a transition
  // consumes it or it is reset.
  const int i = checked(p, ParamType::Bool, ParamType::Trigger, "get_bool");
  return i >= 0 && values_[static_cast<std::size_t>(i)].flag;
}

// ---------------------------------------------------------------- the state machine

float Animator::state_rate(const StateInfo& s) const { return s.def->speed * s.speed_multiplier / s.def->length; }

void Animator::queue(EventKind kind, int state, float normalized_time) {
  // No offsets exist without a controller, and the range test below would read past the end.
  if (behaviour_begin_.empty()) return;
  const auto s = static_cast<std::size_t>(state);
  if (behaviour_begin_[s] == behaviour_begin_[s + 1]) return;  // nobody listens
  if (event_count_ == static_cast<int>(events_.size())) {
    // Only many jumps within one frame get here; the oldest step is the one that matters least.
    std::move(events_.begin() + 1, events_.end(), events_.begin());
    // Moving the entries down by one frees the last slot and keeps the rest in the order they were
    // queued.
    --event_count_;
  }
  events_[static_cast<std::size_t>(event_count_++)] = {kind, state, normalized_time};
}

// Overwrites the slot without announcing what was in it, so a caller that replaces a playing state
// must queue its exit first. It reads values_, which must already match the controller's
// parameters.
void Animator::enter_state(StateInfo& slot, int state, float normalized_time) {
  const StateDef& d = controller_->states()[static_cast<std::size_t>(state)];
  slot.def = &d;
  slot.index = state;
  slot.normalized_time = normalized_time;
  slot.speed_multiplier =
      d.speed_parameter >= 0 ? values_[static_cast<std::size_t>(d.speed_parameter)].number : 1.0f;
  queue(EventKind::Enter, state, normalized_time);
}

// All conditions must hold, and an empty list holds at once, leaving the decision to the exit
// time. Testing does not consume triggers; that waits until a transition is actually started.
bool Animator::conditions_hold(const TransitionDef& t) const {
  for (const Condition& c : t.conditions) {
    const Value& v = values_[static_cast<std::size_t>(c.parameter)];
    bool ok = false;
    switch (c.mode) {
      case ConditionMode::Equals:
        ok = v.integer == static_cast<int>(c.threshold);
        break;
      case ConditionMode::NotEqual:
        ok = v.integer != static_cast<int>(c.threshold);
        break;
      case ConditionMode::Greater:
        // Integer parameters compare against the truncated threshold: with 2.9, Less tests against
        // 2, so a value of 2 does not pass.
        ok = controller_->parameters()[static_cast<std::size_t>(c.parameter)].type == ParamType::Int
                 ? v.integer > static_cast<int>(c.threshold)
                 : v.number > c.threshold;
        break;
      case ConditionMode::Less:
        ok = controller_->parameters()[static_cast<std::size_t>(c.parameter)].type == ParamType::Int
                 ? v.integer < static_cast<int>(c.threshold)
                 : v.number < c.threshold;
        break;
      case ConditionMode::IsTrue:
      case ConditionMode::TriggerSet:
        ok = v.flag;
        break;
      case ConditionMode::IsFalse:
        ok = !v.flag;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// Before and after are the current state's unwrapped times on either side of this update's step.
bool Animator::exit_time_met(const TransitionDef& t, float before, float after) const {
  if (!t.has_exit_time) return true;
  const float e = t.exit_time;
  if (!current_.def->loop) return after >= e;
  if (after < e) return false;
  // Unwrapped time passes a value of 1 or more only once, so this holds in the single update that
  // crosses it. If the other conditions fail then, the transition waits until the state is entered
  // again.
  if (e >= 1.0f) return before < e;
  // Some e + k (k = 0, 1, ...) lies in (before, after].
  return std::floor(after - e) > std::floor(before - e) || before < e;
}

const TransitionDef* Animator::pick_transition(float before, float after) const {
  const auto all = controller_->transitions();
  for (int i : controller_->any_state_transitions()) {
    const TransitionDef& t = all[static_cast<std::size_t>(i)];
    // Without this a lasting condition, such as a bool that stays true, would restart the state in
    // update after update.
    if (!t.can_transition_to_self && t.to == current_.index) continue;
    if (conditions_hold(t) && exit_time_met(t, before, after)) return &t;
  }
  for (int i : current_.def->transitions) {
    const TransitionDef& t = all[static_cast<std::size_t>(i)];
    if (conditions_hold(t) && exit_time_met(t, before, after)) return &t;
  }
  return nullptr;
}

void Animator::start_transition(const TransitionDef& t) {
  // Only the chosen transition's triggers are cleared, so a trigger that no started transition
  // used stays set for later updates.
  for (const Condition& c : t.conditions) {
    if (c.mode == ConditionMode::TriggerSet) values_[static_cast<std::size_t>(c.parameter)].flag = false;
  }
  // A normalised duration is a fraction of the source state's clip: 0.25 of a 2 second clip is 0.5
  // seconds.
  const float seconds = t.normalised_duration ? t.duration * current_.def->length : t.duration;
  if (seconds <= 0.0f) {
    // The exit must be queued before enter_state replaces the index and time it reports.
    queue(EventKind::Exit, current_.index, current_.normalized_time);
    enter_state(current_, t.to, t.offset);
    return;
  }
  transition_.def = &t;
  transition_.duration = seconds;
  transition_.normalized_time = 0.0f;
  transition_elapsed_ = 0.0f;
  // The source's exit waits until the cross-fade ends, so its behaviours keep updating beside
  // those of the destination.
  enter_state(next_, t.to, t.offset);
}

void Animator::update(float dt) {
  if (!controller_ || !current_.valid()) return;
  // Returning before time advances freezes the state, the transition and the pending behaviour
  // steps until a renderer is visible again.
  if (culling_ == CullingMode::CullCompletely && !any_renderer_visible()) {
    culled_ = true;
    return;
  }
  culled_ = false;
  updating_ = true;
  const float delta = dt * speed_;

  // The multiplier is read again on each update, so a changed speed parameter affects a state that
  // is already playing.
  auto refresh = [this](StateInfo& s) {
    if (s.def->speed_parameter >= 0) {
      s.speed_multiplier = values_[static_cast<std::size_t>(s.def->speed_parameter)].number;
    }
  };
  refresh(current_);
  // The time before the step is kept because exit times are judged by the interval crossed, not by
  // the end point alone.
  float before = current_.normalized_time;
  current_.normalized_time += delta * state_rate(current_);
  if (transition_.valid()) {
    refresh(next_);
    const float next_before = next_.normalized_time;
    next_.normalized_time += delta * state_rate(next_);
    transition_elapsed_ += delta;
    transition_.normalized_time = std::min(1.0f, transition_elapsed_ / transition_.duration);
    // Frame times summed in floats land a hair short of the duration they add up to.
    if (transition_elapsed_ >= transition_.duration * (1.0f - 1e-5f)) {
      // The source's exit is recorded before its slot is overwritten; the destination had its
      // enter step queued when the fade began.
      queue(EventKind::Exit, current_.index, current_.normalized_time);
      current_ = next_;
      next_ = {};
      transition_ = {};
      // The exit test below now concerns the former destination, so the interval has to start from
      // that state's own earlier time.
      before = next_before;
    }
  }
  // A transition that ended just above leaves this open, so the next one can start in the same
  // update.
  if (!transition_.valid()) {
    if (const TransitionDef* t = pick_transition(before, current_.normalized_time)) start_transition(*t);
  }

  // Curves turn bones relative to their present rotation, so without this restore each frame's
  // turns would pile up on the last.
  skeleton_.restore_rest_pose();
  if (!bone_curves_.empty()) {
    // A transition started in this update has weight 0, so its first frame still shows the source
    // state alone.
    const float w = transition_.valid() ? transition_.normalized_time : 0.0f;
    apply_bone_curves(current_, 1.0f - w);
    if (next_.valid()) apply_bone_curves(next_, w);
  }
  if (!value_tracks_.empty()) {
    // Full weight replaces whatever the element held, giving the destination's blend below a fresh
    // starting point.
    apply_value_tracks(current_, 1.0f);
    if (next_.valid() && transition_.valid()) apply_value_tracks(next_, transition_.normalized_time);
  }

  run_behaviours();
  updating_ = false;
}

// Turns are scaled and then multiplied onto the bone. At w = 0.25, a source of 40 degrees and a
// destination of 20 about the same axis give 30 + 5 = 35 degrees.
void Animator::apply_bone_curves(const StateInfo& s, float weight) {
  const auto i = static_cast<std::size_t>(s.index);
  for (std::uint32_t k = bone_begin_[i]; k < bone_begin_[i + 1]; ++k) {
    const BoneCurve& b = bone_curves_[k];
    Node* n = skeleton_.bone(b.bone);
    if (!n) continue;
    const float t = s.normalized_time;
    // Time 2.3 samples the curve at 0.3 in a looping state and at 1 in one that holds its last
    // frame.
    const float local = s.def->loop ? t - std::floor(t) : clamp01(t);
    const float degrees = b.def->degrees.evaluate(local) * weight;
    Transform& tr = n->transform();
    tr.set_local_rotation(tr.local_rotation() * Quat::angle_axis(degrees, b.def->axis));
  }
}

// Moves each value from what the element holds toward the curve by weight. After the current state
// wrote 0.2, a destination of 1.0 at weight 0.25 gives 0.2 + 0.8 * 0.25 = 0.4.
void Animator::apply_value_tracks(const StateInfo& s, float weight) {
  if (!s.valid()) return;
  const auto i = static_cast<std::size_t>(s.index);
  const float t = s.normalized_time;
  const float local = s.def->loop ? t - std::floor(t) : clamp01(t);
  for (std::uint32_t k = value_begin_[i]; k < value_begin_[i + 1]; ++k) {
    const ValueTrack& v = value_tracks_[k];
    const float target = v.def->curve.evaluate(local);
    if (v.def->property == ValueProperty::Alpha) {
      if (UiGroup* g = v.group.get()) g->set_alpha(g->alpha() + (target - g->alpha()) * weight);
      continue;
    }
    UiRect* r = v.rect.get();
    if (!r) continue;
    Vec2 p = r->anchored_position();
    // The reference picks one coordinate of the local copy, so a track for X writes Y back
    // unchanged.
    float& axis = v.def->property == ValueProperty::AnchoredX ? p.x : p.y;
    axis += (target - axis) * weight;
    r->set_anchored_position(p);
  }
}

void Animator::run_behaviours() {
  if (behaviours_.empty()) {
    event_count_ = 0;
    return;
  }
  // Steps may jump states (and queue more steps); those run in the next update.
  std::array<Event, 8> events = events_;
  const int count = event_count_;
  // Emptying the queue before the loop lets steps queued by a behaviour collect from slot 0 while
  // the copy is being walked.
  event_count_ = 0;
  const auto states = controller_->states();
  for (int e = 0; e < count; ++e) {
    const Event& ev = events[static_cast<std::size_t>(e)];
    const auto s = static_cast<std::size_t>(ev.state);
    StateInfo info;
    info.def = &states[s];
    info.index = ev.state;
    // An enter step reports the state's live time if it still plays, including time advanced since
    // it was queued. An exit, or an enter for a state already left, reports the recorded time.
    info.normalized_time = ev.kind == EventKind::Enter && current_.index == ev.state ? current_.normalized_time
                           : ev.kind == EventKind::Enter && next_.index == ev.state  ? next_.normalized_time
                                                                                     : ev.normalized_time;
    const StateContext ctx{*this, info};
    for (std::uint32_t k = behaviour_begin_[s]; k < behaviour_begin_[s + 1]; ++k) {
      if (ev.kind == EventKind::Enter) {
        behaviours_[k]->on_state_enter(ctx);
      } else {
        behaviours_[k]->on_state_exit(ctx);
      }
    }
  }
  auto update_state = [this](const StateInfo& info) {
    const auto s = static_cast<std::size_t>(info.index);
    const StateContext ctx{*this, info};
    for (std::uint32_t k = behaviour_begin_[s]; k < behaviour_begin_[s + 1]; ++k) behaviours_[k]->on_state_update(ctx);
  };
  // Updates follow the queued steps, so a state entered in this update gets its enter call before
  // its first update call.
  if (current_.valid()) update_state(current_);
  if (next_.valid()) update_state(next_);
}

bool Animator::any_renderer_visible() const {
  for (const Handle<Renderer>& h : renderers_) {
    // One visible renderer is enough. With none bound the result is false, so an animator set to
    // cull completely does not run.
    if (Renderer* r = h.get(); r && r->is_visible()) return true;
  }
  return false;
}

// ---------------------------------------------------------------- the pass

void AnimationSystem::add(Animator* a) {
  // A slot of -1 marks an unregistered animator, which makes a repeated add or remove harmless.
  if (a->system_slot_ >= 0) return;
  a->system_slot_ = static_cast<int>(animators_.size());
  animators_.push_back(a);
}

void AnimationSystem::remove(Animator* a) {
  if (a->system_slot_ < 0) return;
  // The entry is nulled, not erased, because a behaviour may disable an animator during the pass
  // and erasing would shift the ones still to come.
  animators_[static_cast<std::size_t>(a->system_slot_)] = nullptr;
  a->system_slot_ = -1;
  ++free_;
}

void AnimationSystem::animate(World&, double dt) {
  if (free_ > 0) {
    // Compaction happens only here, before the loop starts. It keeps the order of enabling, and
    // the stored slots must be renumbered to match or remove would clear another animator's entry.
    std::erase(animators_, nullptr);
    free_ = 0;
    for (std::size_t i = 0; i < animators_.size(); ++i) animators_[i]->system_slot_ = static_cast<int>(i);
  }
  // Animators enabled during the pass take their first update in the next one.
  const std::size_t n = animators_.size();
  const auto fdt = static_cast<float>(dt);
  for (std::size_t i = 0; i < n; ++i) {
    // The entry is read by index each time, since an add during the pass may reallocate the vector
    // and a remove may have nulled it.
    if (Animator* a = animators_[i]) a->update(fdt);
  }
}

}  // namespace engine
