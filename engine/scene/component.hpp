#pragma once
// Components: the units of behaviour that live on nodes and that the world calls at fixed points.

#include <cstdint>
#include <string_view>

#include "engine/core/handle.hpp"
#include "engine/core/name.hpp"
#include "engine/scene/type.hpp"
#include "engine/scene/value.hpp"

namespace engine {

class Node;
class Transform;
class World;
class Routine;
struct Contact;
class Collider;
struct ParticleHit;

using RoutineId = std::uint64_t;

namespace detail {
struct RoutineEntry;
}  // namespace detail

class Component : public Object {
 public:
  using Super = Component;
  static constexpr std::string_view kTypeName = "Component";
  virtual const TypeInfo& type() const;

  Component() = default;
  ~Component() override;

  Node& node() const { return *node_; }
  Transform& transform() const;
  World& world() const;
  const std::string& name() const;

  // The enabled flag; the enabling and disabling steps run when the effective state changes.
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  // Enabled, on an object active in the hierarchy, and created.
  bool is_active_and_enabled() const;
  bool started() const { return started_; }

  // Lookups on the own node (see Node).
  template <class T>
  T* get_component() const;

  // Calls by name on game time, resolved through the methods registered with the type. They keep
  // running while the component is disabled or its node inactive, until cancelled or destroyed.
  void call_later(std::string_view method, double delay);
  void call_every(std::string_view method, double delay, double period);
  void call_later(Name method, double delay);
  void call_every(Name method, double delay, double period);
  void cancel_calls();
  void cancel_calls(std::string_view method);
  bool is_call_pending() const;
  bool is_call_pending(std::string_view method) const;
  // Resolved once: per-step checks keep a Name instead of interning the text on every call.
  void cancel_calls(Name method);
  bool is_call_pending(Name method) const;

  // Routines owned by this component; they stop when its node is deactivated or destroyed.
  RoutineId start_routine(Routine routine);
  void stop_routine(RoutineId id);
  void stop_all_routines();

  // --- steps, overridden by component types (the world visits only those a type declares) ---
  virtual void on_create() {}
  virtual void on_enable() {}
  virtual void on_start() {}
  virtual void on_fixed_step() {}
  virtual void on_frame() {}
  virtual void on_after_animation() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  virtual void on_contact_enter(const Contact&) {}
  virtual void on_contact_stay(const Contact&) {}
  virtual void on_contact_exit(const Contact&) {}
  virtual void on_trigger_enter(Collider&) {}
  virtual void on_trigger_stay(Collider&) {}
  virtual void on_trigger_exit(Collider&) {}
  virtual void on_particle_hit(const ParticleHit&) {}
  virtual void on_after_render() {}
  virtual void on_gui() {}
  virtual void on_focus(bool) {}

 private:
  friend class Node;
  friend class World;
  Node* node_ = nullptr;
  const TypeInfo* type_ = nullptr;
  std::uint32_t order_ = 0;  // creation order, for the step lists
  bool enabled_ = true;
  bool created_ = false;
  bool live_enabled_ = false;  // enabling step ran and disabling step has not
  bool started_ = false;
  bool start_queued_ = false;
  bool destroy_pending_ = false;
  int routines_ = 0;
  int calls_ = 0;
  // Heads of this component's own lists in the world (calls by name, routines), so cancelling or
  // stopping touches only what it owns.
  std::int32_t first_call_ = -1;
  detail::RoutineEntry* first_routine_ = nullptr;
};

// Logs the exception being handled as thrown by `step` of `c` (its type and node). Call only from
// inside a catch block.
void report_step_exception(const Component& c, const char* step) noexcept;

// Runs one step of a component. An exception it throws is logged with the component and the step and
// goes no further, so the rest of the pass and of the frame run as usual. True when it returned.
template <class Fn>
bool run_step(Component& c, const char* step, Fn&& fn) noexcept {
  try {
    fn();
    return true;
  } catch (...) {
    report_step_exception(c, step);
    return false;
  }
}

namespace detail {

template <class T>
std::uint32_t step_bits_of() {
  std::uint32_t steps = 0;
  ZEVO_DETAIL_STEP(kStepFixed, on_fixed_step)
  ZEVO_DETAIL_STEP(kStepFrame, on_frame)
  ZEVO_DETAIL_STEP(kStepAfterAnimation, on_after_animation)
  ZEVO_DETAIL_STEP(kStepAfterRender, on_after_render)
  ZEVO_DETAIL_STEP(kStepGui, on_gui)
  ZEVO_DETAIL_STEP(kStepFocus, on_focus)
  return steps;
}

}  // namespace detail

}  // namespace engine
