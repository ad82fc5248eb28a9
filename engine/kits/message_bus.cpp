/*
 * Delivers each message to the listeners registered under its name, narrowed by parameter and
 * target. Only one message is delivered at a time: a send made from inside a handler is queued and
 * returns before its listeners run, and the outermost send drains the queue in order.
 */
#include "engine/kits/message_bus.hpp"

#include <algorithm>

#include "engine/scene/node.hpp"

namespace engine {

const Value& BusMessage::value(std::size_t i) const {
  // Static, so the reference returned for an index past the end stays valid.
  static const Value kEmpty;
  return i < values.size() ? values[i] : kEmpty;
}

std::string_view BusMessage::first_string(std::string_view fallback) const {
  if (!values.empty()) {
    if (auto* s = std::get_if<std::string>(&values[0])) return *s;
  }
  return fallback;
}

Connection MessageBus::listen(Name message, Name parameter, BusHandler handler, Object* receiver) {
  std::shared_ptr<List>& list = by_message_[message];
  if (!list) list = std::make_shared<List>();
  const std::uint64_t id =
      list->add(Registration{parameter, Handle<Object>(receiver), receiver != nullptr, std::move(handler)});
  return Connection(list, id);
}

std::size_t MessageBus::listener_count() const {
  std::size_t n = 0;
  for (auto& [message, list] : by_message_) n += list->size();
  return n;
}

bool MessageBus::has_listener(Name message, Name parameter) const {
  auto it = by_message_.find(message);
  if (it == by_message_.end()) return false;
  // An empty registered parameter accepts any message; asking with an empty one finds only such
  // listeners.
  return it->second->any([&](const Registration& r) { return r.parameter.empty() || r.parameter == parameter; });
}

// Without a target every registration qualifies. With one, the receiver must be alive and be the
// target or a component on the target node; targeting a component does not reach its siblings.
bool MessageBus::reaches(const Registration& r, const Object* target) {
  if (!target) return true;
  if (!r.has_receiver) return false;
  Object* receiver = r.receiver.get();
  if (!receiver) return false;
  if (receiver == target) return true;
  if (auto* c = dynamic_cast<Component*>(receiver)) return static_cast<const Object*>(&c->node()) == target;
  return false;
}

void MessageBus::deliver(const BusMessage& m) {
  auto it = by_message_.find(m.message);
  if (it == by_message_.end()) return;
  // Held so a handler that drops the last connection of this message cannot free the list under us.
  std::shared_ptr<List> list = it->second;
  list->for_each([&](Registration& r) {
    if (!r.parameter.empty() && r.parameter != m.parameter) return;
    if (!reaches(r, m.target)) return;
    r.handler(m);
  });
}

void MessageBus::send(Object* sender, Object* target, Name message, Name parameter, std::span<const Value> values) {
  if (delivering_) {
    // Handles and copied values, because the objects and the caller's span may be gone by
    // delivery. The has-target flag keeps a vanished target from turning the message into a
    // broadcast.
    queue_.push_back(Queued{Handle<Object>(sender), Handle<Object>(target), target != nullptr, message, parameter,
                            std::vector<Value>(values.begin(), values.end())});
    return;
  }
  struct Scope {
    MessageBus& bus;
    explicit Scope(MessageBus& b) : bus(b) { bus.delivering_ = true; }
    // Runs on a throw too; otherwise delivering_ would stay set and later sends would only queue.
    ~Scope() {
      bus.delivering_ = false;
      bus.queue_.clear();  // only non-empty when a handler threw
    }
  } scope(*this);

  deliver(BusMessage{sender, target, message, parameter, values});
  while (!queue_.empty()) {
    // Taken off the queue before delivery, since handlers may append to it; q owns the values
    // while they run.
    Queued q = std::move(queue_.front());
    queue_.pop_front();
    Object* t = q.target.get();
    if (q.has_target && !t) continue;  // its target is gone: nobody it was meant for can hear it
    // A sender destroyed in the meantime arrives as null.
    deliver(BusMessage{q.sender.get(), t, q.message, q.parameter, q.values});
  }
}

}  // namespace engine
