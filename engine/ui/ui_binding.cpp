/*
 * Carries out one content-defined UI call: it picks the argument, finds the target node, then
 * either switches the node on or off or calls a method by name on one of its components. Name
 * lookups are cached in mutable members, which lets a const invoke() fill them on first use. Each
 * failure returns false before anything is called.
 */
#include "engine/ui/ui_binding.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/node.hpp"

namespace engine {

void UiBinding::describe(TypeBuilder<UiBinding>& t) {
  t.field("target", &UiBinding::target);
  t.field("component", &UiBinding::component);
  t.field("method", &UiBinding::method);
  t.field("mode", &UiBinding::mode);
  t.field("int", &UiBinding::int_arg);
  t.field("float", &UiBinding::float_arg);
  t.field("string", &UiBinding::string_arg);
  t.field("bool", &UiBinding::bool_arg);
  t.field("node", &UiBinding::node_arg);
}

Value UiBinding::argument() const {
  switch (mode) {
    case UiArgMode::Int:
      return int_arg;
    case UiArgMode::Float:
      return float_arg;
    case UiArgMode::String:
      return string_arg;
    case UiArgMode::Bool:
      return bool_arg;
    case UiArgMode::Node:
      return node_arg;
    case UiArgMode::None:
    case UiArgMode::Dynamic:
      break;
  }
  return {};
}

bool UiBinding::invoke(const Value& event_value) const {
  auto fail = [&](std::string_view why) {
    if (!reported_) {
      reported_ = true;
      log_warning("UI binding {}.{}: {}", component, method, why);
    }
    return false;
  };
  Node* node = target.get();
  if (!node) return fail("the target node is gone");
  const Value arg = mode == UiArgMode::Dynamic ? event_value : argument();
  if (component == "Node") {
    if (method != "set_active") return fail("a node's only bindable method is set_active");
    bool on = false;
    value_to(arg, on);
    node->set_active(on);
    return true;
  }
  // A failed lookup is cached too: a type or method registered later is not noticed until reset()
  // is called.
  if (!resolved_) {
    resolved_ = true;
    type_ = TypeRegistry::instance().find(component);
    method_ = type_ ? type_->find_method(method) : nullptr;
  }
  if (!type_) return fail("no such component type");
  if (!method_) return fail("the type registers no such method");
  Component* c = node->get_component(*type_);
  if (!c) return fail("the target has no such component");
  // The method receives exactly one Value in every mode; with None that is an empty Value, not an
  // empty span.
  method_->invoke(*c, std::span<const Value>(&arg, 1));
  return true;
}

}  // namespace engine
