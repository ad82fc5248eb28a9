#pragma once
// UI actions: what a button click or a value change calls. Content binds methods by name
//   "on_click": [{"target": "Panel", "component": "UIShop", "method": "Close"},
//                {"target": "Panel", "component": "UIShop", "method": "Buy", "mode": "Int", "int": 3}]
// (a method registered with t.method on the component type; "component": "Node" reaches the node
// itself, whose one method is "set_active"), and code adds listeners at run time. Invoking runs the
// bindings in order, then the listeners in the order they were added. A listener removed while the
// action runs is not called afterwards; one added is first called by the next invoke.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/scene/type.hpp"
#include "engine/scene/value.hpp"

namespace engine {

class Node;

// Which argument a binding passes: none, its own static one, or the value the event carries.
enum class UiArgMode { None = 0, Int = 1, Float = 2, String = 3, Bool = 4, Node = 5, Dynamic = 6 };

struct UiBinding {
  ZEVO_RECORD(UiBinding)
  static void describe(TypeBuilder<UiBinding>& t);

  Handle<Node> target;
  std::string component;  // a registered component type name, or "Node"
  std::string method;
  UiArgMode mode = UiArgMode::None;
  int int_arg = 0;
  float float_arg = 0.0f;
  std::string string_arg;
  bool bool_arg = false;
  Handle<Node> node_arg;

  // Calls the method on the target's first component of the type. False when the target is gone,
  // has no such component, or the type has no such method (logged once per binding).
  bool invoke(const Value& event_value = {}) const;
  // The static argument as a Value (monostate for None and Dynamic).
  Value argument() const;
  // Forget the resolved type and method (after changing `component` or `method` from code).
  void reset() const {
    resolved_ = false;
    type_ = nullptr;
    method_ = nullptr;
  }

 private:
  mutable bool resolved_ = false;
  mutable bool reported_ = false;
  mutable const TypeInfo* type_ = nullptr;
  mutable const MethodInfo* method_ = nullptr;
};

using UiListenerId = std::uint64_t;

namespace detail {
inline Value ui_value_of() { return {}; }
inline Value ui_value_of(bool v) { return v; }
inline Value ui_value_of(int v) { return v; }
inline Value ui_value_of(float v) { return v; }
inline Value ui_value_of(const std::string& v) { return v; }
inline Value ui_value_of(std::string_view v) { return std::string(v); }
}  // namespace detail

template <class... A>
class UiAction {
 public:
  using Listener = std::function<void(A...)>;

  // The persistent bindings (content).
  std::vector<UiBinding> bindings;

  UiListenerId add(Listener fn) {
    const UiListenerId id = ++next_id_;
    listeners_.push_back({id, std::move(fn), true});
    return id;
  }
  void remove(UiListenerId id) {
    for (auto& l : listeners_) {
      if (l.id == id) l.alive = false;
    }
    compact();
  }
  // Drops every run-time listener; the bindings stay.
  void remove_all() {
    for (auto& l : listeners_) l.alive = false;
    compact();
  }
  std::size_t listener_count() const {
    std::size_t n = 0;
    for (auto& l : listeners_) n += l.alive ? 1 : 0;
    return n;
  }

  void invoke(A... args) {
    if (!bindings.empty()) {
      const Value v = detail::ui_value_of(args...);
      for (std::size_t i = 0; i < bindings.size(); ++i) bindings[i].invoke(v);
    }
    const std::size_t n = listeners_.size();
    ++raising_;
    for (std::size_t i = 0; i < n && i < listeners_.size(); ++i) {
      if (!listeners_[i].alive) continue;
      Listener fn = listeners_[i].fn;  // the listener may remove itself
      fn(args...);
    }
    --raising_;
    compact();
  }

 private:
  struct Slot {
    UiListenerId id;
    Listener fn;
    bool alive;
  };
  void compact() {
    if (raising_ > 0) return;
    std::erase_if(listeners_, [](const Slot& s) { return !s.alive; });
  }
  std::vector<Slot> listeners_;
  UiListenerId next_id_ = 0;
  int raising_ = 0;
};

// Registers an action's bindings as a content field of type C (a list of UiBinding records).
template <class C, class... A>
void ui_action_field(TypeBuilder<C>& t, std::string_view name, UiAction<A...> C::*member) {
  FieldInfo f;
  f.name = std::string(name);
  f.type = detail::field_type_of<std::vector<UiBinding>>();
  using MemberPtr = UiAction<A...> C::*;
  static_assert(sizeof(MemberPtr) <= sizeof(f.member));
  std::memcpy(f.member, &member, sizeof(MemberPtr));
  f.address = [](void* self, const void* mp) -> void* {
    MemberPtr ptr;
    std::memcpy(&ptr, mp, sizeof(MemberPtr));
    return &(static_cast<C*>(self)->*ptr).bindings;
  };
  t.info().fields.push_back(std::move(f));
}

}  // namespace engine

ZEVO_ENUM(engine::UiArgMode, {"None", 0}, {"Int", 1}, {"Float", 2}, {"String", 3}, {"Bool", 4}, {"Node", 5},
          {"Dynamic", 6})
