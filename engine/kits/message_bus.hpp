#pragma once
// The message bus: game events and quest actions travel as (sender, target or none, message,
// parameter, values) to the listeners registered for the (message, parameter) pair.
//
// Delivery is synchronous. A message sent while another is being delivered is queued and delivered,
// in sending order, after the current delivery has reached every listener and before the outermost
// send returns; so a listener never sees a message in the middle of another one's delivery.
// Listeners registered during a delivery first hear the next message; one removed during a delivery
// is not called again, not even for the message being delivered. A registration lasts as long as its
// Connection.
//
// A message with a target reaches only the registrations whose receiver is that object, or a
// component of that node. A registration with an empty parameter hears every parameter of its message.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/name.hpp"
#include "engine/scene/value.hpp"

namespace engine {

struct BusMessage {
  Object* sender = nullptr;  // null when the sender is gone (or there was none)
  Object* target = nullptr;  // null: no target
  Name message;
  Name parameter;
  std::span<const Value> values;

  // The i-th value, or an empty value when there are fewer.
  const Value& value(std::size_t i = 0) const;
  // The first value when it is a string, else `fallback`.
  std::string_view first_string(std::string_view fallback = {}) const;
};

using BusHandler = std::function<void(const BusMessage&)>;

class MessageBus {
 public:
  MessageBus() = default;
  MessageBus(const MessageBus&) = delete;
  MessageBus& operator=(const MessageBus&) = delete;

  // Registers `handler` for (message, parameter) until the returned connection is disconnected or
  // destroyed (as with an Event). `receiver` is what a targeted message must name to reach it (none:
  // targeted messages pass it by).
  [[nodiscard]] Connection listen(Name message, Name parameter, BusHandler handler, Object* receiver = nullptr);
  [[nodiscard]] Connection listen(std::string_view message, std::string_view parameter, BusHandler handler,
                                  Object* receiver = nullptr) {
    return listen(Name(message), Name(parameter), std::move(handler), receiver);
  }

  std::size_t listener_count() const;
  bool has_listener(Name message, Name parameter) const;

  void send(Object* sender, Object* target, Name message, Name parameter, std::span<const Value> values = {});
  void send(Object* sender, Object* target, Name message, Name parameter, const Value& value) {
    send(sender, target, message, parameter, std::span<const Value>(&value, 1));
  }
  void send(Object* sender, Object* target, std::string_view message, std::string_view parameter,
            std::span<const Value> values = {}) {
    send(sender, target, Name(message), Name(parameter), values);
  }

  bool delivering() const { return delivering_; }
  std::size_t queued() const { return queue_.size(); }

 private:
  struct Registration {
    Name parameter;
    Handle<Object> receiver;
    bool has_receiver;
    BusHandler handler;
  };
  using List = detail::ListenerList<Registration>;
  struct Queued {
    Handle<Object> sender;
    Handle<Object> target;
    bool has_target;
    Name message;
    Name parameter;
    std::vector<Value> values;
  };

  void deliver(const BusMessage& m);
  static bool reaches(const Registration& r, const Object* target);

  // One listener list per message; the lists stay once made (there are as many as message names).
  std::unordered_map<Name, std::shared_ptr<List>> by_message_;
  std::deque<Queued> queue_;
  bool delivering_ = false;
};

}  // namespace engine
