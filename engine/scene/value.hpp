#pragma once
// A small argument value for calls by name, messages and bindings from content.

#include <string>
#include <variant>

#include "engine/core/handle.hpp"

namespace engine {

class Node;

using Value = std::variant<std::monostate, bool, int, float, std::string, Handle<Node>>;

// Conversions used when a method is invoked with a Value: numbers convert among themselves, anything
// else falls back to the type's default and reports false.
bool value_to(const Value& v, bool& out);
bool value_to(const Value& v, int& out);
bool value_to(const Value& v, float& out);
bool value_to(const Value& v, double& out);
bool value_to(const Value& v, std::string& out);
bool value_to(const Value& v, Node*& out);

}  // namespace engine
