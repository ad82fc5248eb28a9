#pragma once
// UI actions: what a button click or a value change calls. Content binds methods by name
//   "on_click": [{"target": "Panel", "component": "UIShop", "method": "Close"},
//                {"target": "Panel", "component": "UIShop", "method": "Buy", "mode": "Int", "int": 3}]
// (a method registered with t.method on the component type; "component": "Node" reaches the node
// itself, whose one method is "set_active"), and code connects listeners at run time as to an Event
// (a scoped Connection). Invoking runs the bindings in order, then the listeners in the order they
// were connected. A listener removed while the action runs is not called afterwards; one added is
// first called by the next invoke.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/event.hpp"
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

  UiAction() = default;
  // A copy takes the bindings (content); run-time listeners stay with the action they connected to.
  UiAction(const UiAction& o) : bindings(o.bindings) {}
  UiAction& operator=(const UiAction& o) {
    bindings = o.bindings;
    return *this;
  }

  // The persistent bindings (content).
  std::vector<UiBinding> bindings;

  // Run-time listeners, as on an Event: the connection removes the listener when it goes.
  [[nodiscard]] Connection connect(Listener fn) { return listeners_.connect(std::move(fn)); }
  // Drops every run-time listener; the bindings stay.
  void clear() { listeners_.clear(); }
  std::size_t listener_count() const { return listeners_.listener_count(); }

  void invoke(A... args) {
    if (!bindings.empty()) {
      const Value v = detail::ui_value_of(args...);
      for (std::size_t i = 0; i < bindings.size(); ++i) bindings[i].invoke(v);
    }
    listeners_.raise(args...);
  }

 private:
  Event<A...> listeners_;
};

// Registers an action's bindings as a content field of type C (a list of UiBinding records). Any
// action type whose content is a `bindings` list of UiBinding records will do (UiAction, or a game's
// own event that passes its own value to the bindings).
template <class C, class Action>
void ui_action_field(TypeBuilder<C>& t, std::string_view name, Action C::*member) {
  static_assert(std::is_same_v<decltype(std::declval<Action&>().bindings), std::vector<UiBinding>>,
                "an action's content is its list of bindings");
  FieldInfo f;
  f.name = std::string(name);
  f.type = detail::field_type_of<std::vector<UiBinding>>();
  using MemberPtr = Action C::*;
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
