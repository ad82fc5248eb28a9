#include "engine/kits/message_bus.hpp"

#include <algorithm>

#include "engine/scene/node.hpp"

namespace engine {

const Value& BusMessage::value(std::size_t i) const {
  static const Value kEmpty;
  return i < values.size() ? values[i] : kEmpty;
}

std::string_view BusMessage::first_string(std::string_view fallback) const {
  if (!values.empty()) {
    if (auto* s = std::get_if<std::string>(&values[0])) return *s;
  }
  return fallback;
}

void MessageBus::listen(const void* owner, Name message, Name parameter, BusHandler handler, Object* receiver) {
  auto r = std::make_unique<Registration>();
  r->owner = owner;
  r->parameter = parameter;
  r->receiver = Handle<Object>(receiver);
  r->has_receiver = receiver != nullptr;
  r->handler = std::move(handler);
  by_message_[message].push_back(std::move(r));
}

void MessageBus::unlisten(const void* owner, Name message, Name parameter) {
  auto it = by_message_.find(message);
  if (it == by_message_.end()) return;
  for (auto& r : it->second) {
    if (r->owner == owner && r->parameter == parameter) r->alive = false;
  }
  dirty_ = true;
  if (!delivering_) compact();
}

void MessageBus::unlisten_all(const void* owner) {
  for (auto& [message, list] : by_message_) {
    for (auto& r : list) {
      if (r->owner == owner) r->alive = false;
    }
  }
  dirty_ = true;
  if (!delivering_) compact();
}

std::size_t MessageBus::listener_count() const {
  std::size_t n = 0;
  for (auto& [message, list] : by_message_) {
    for (auto& r : list) n += r->alive ? 1 : 0;
  }
  return n;
}

bool MessageBus::has_listener(Name message, Name parameter) const {
  auto it = by_message_.find(message);
  if (it == by_message_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const auto& r) {
    return r->alive && (r->parameter.empty() || r->parameter == parameter);
  });
}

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
  // The list may grow while handlers run (registrations are held by pointer, so growth moves no
  // registration); those added now first hear the next message.
  std::vector<std::unique_ptr<Registration>>& list = it->second;
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    Registration* r = list[i].get();
    if (!r->alive) continue;
    if (!r->parameter.empty() && r->parameter != m.parameter) continue;
    if (!reaches(*r, m.target)) continue;
    r->handler(m);
  }
}

void MessageBus::send(Object* sender, Object* target, Name message, Name parameter, std::span<const Value> values) {
  if (delivering_) {
    queue_.push_back(Queued{Handle<Object>(sender), Handle<Object>(target), target != nullptr, message, parameter,
                            std::vector<Value>(values.begin(), values.end())});
    return;
  }
  struct Scope {
    MessageBus& bus;
    explicit Scope(MessageBus& b) : bus(b) { bus.delivering_ = true; }
    ~Scope() {
      bus.delivering_ = false;
      bus.queue_.clear();  // only non-empty when a handler threw
      bus.compact();
    }
  } scope(*this);

  deliver(BusMessage{sender, target, message, parameter, values});
  while (!queue_.empty()) {
    Queued q = std::move(queue_.front());
    queue_.pop_front();
    Object* t = q.target.get();
    if (q.has_target && !t) continue;  // its target is gone: nobody it was meant for can hear it
    deliver(BusMessage{q.sender.get(), t, q.message, q.parameter, q.values});
  }
}

void MessageBus::compact() {
  if (!dirty_) return;
  dirty_ = false;
  for (auto it = by_message_.begin(); it != by_message_.end();) {
    std::erase_if(it->second, [](const auto& r) { return !r->alive; });
    it = it->second.empty() ? by_message_.erase(it) : std::next(it);
  }
}

}  // namespace engine
