/*
 * Gives components their shortcuts to the node and world they belong to. Enabling, delayed calls
 * and routines are all passed on to the world with this component as owner, so no timers or
 * routines are stored here. Apart from set_enabled(), the forwarding methods use the node without
 * a null check and need an attached component.
 */
#include "engine/scene/component.hpp"

#include <exception>

#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace engine {

const TypeInfo& Component::type() const { return type_of<Component>(); }

Component::~Component() = default;

Transform& Component::transform() const { return node_->transform(); }
World& Component::world() const { return node_->world(); }
const std::string& Component::name() const { return node_->name(); }

void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before a node is attached only the flag is recorded; afterwards the world is told, and just on
  // a real change.
  if (node_) node_->world().set_component_enabled(this, on);
}

bool Component::is_active_and_enabled() const { return live_enabled_; }

void Component::call_later(std::string_view method, double delay) { call_later(Name(method), delay); }
void Component::call_every(std::string_view method, double delay, double period) {
  call_every(Name(method), delay, period);
}
void Component::call_later(Name method, double delay) { world().schedule_call(this, method, delay, 0.0); }
void Component::call_every(Name method, double delay, double period) {
  if (period <= 0.0) {
    log_warning("call_every('{}') on '{}': period {} is not positive; calling once", method.str(), name(), period);
    // A period of 0 is how call_later() asks for a single call, so the delay still applies and
    // nothing repeats.
    period = 0.0;
  }
  world().schedule_call(this, method, delay, period);
}
void Component::cancel_calls() { world().cancel_calls(this, Name()); }
void Component::cancel_calls(std::string_view method) { world().cancel_calls(this, Name(method)); }
bool Component::is_call_pending() const { return world().is_call_pending(this, Name()); }
bool Component::is_call_pending(std::string_view method) const { return world().is_call_pending(this, Name(method)); }
void Component::cancel_calls(Name method) { world().cancel_calls(this, method); }
bool Component::is_call_pending(Name method) const { return world().is_call_pending(this, method); }

RoutineId Component::start_routine(Routine routine) { return world().start_routine(this, std::move(routine)); }
void Component::stop_routine(RoutineId id) { world().stop_routine(id); }
void Component::stop_all_routines() { world().stop_routines_of(this); }

// Must be called from inside a catch block: the bare throw raises the current exception again to
// read its message, and with none active it would end the program.
void report_step_exception(const Component& c, const char* step) noexcept {
  try {
    const std::string& node = c.name();
    try {
      throw;
    } catch (const std::exception& e) {
      log_error("{} of '{}' on node '{}' threw: {}", step, c.type().name, node, e.what());
    } catch (...) {
      log_error("{} of '{}' on node '{}' threw an unknown exception", step, c.type().name, node);
    }
  } catch (...) {
    // Logging itself failed (out of memory): nothing more can be said.
  }
}

}  // namespace engine
