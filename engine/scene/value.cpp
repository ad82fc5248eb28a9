/*
 * Reads a variant argument into a concrete type for calls by name. Each overload tries the
 * alternatives it accepts, starting with the exact one, and on failure still writes a default, so
 * the caller has a defined value even if it ignores the result.
 */
#include "engine/scene/value.hpp"

#include "engine/scene/node.hpp"

namespace engine {

bool value_to(const Value& v, bool& out) {
  if (auto* b = std::get_if<bool>(&v)) return out = *b, true;
  if (auto* i = std::get_if<int>(&v)) return out = *i != 0, true;
  out = false;
  return false;
}

bool value_to(const Value& v, int& out) {
  if (auto* i = std::get_if<int>(&v)) return out = *i, true;
  // The cast drops the fraction: 2.9 becomes 2 and -2.9 becomes -2.
  if (auto* f = std::get_if<float>(&v)) return out = static_cast<int>(*f), true;
  if (auto* b = std::get_if<bool>(&v)) return out = *b ? 1 : 0, true;
  out = 0;
  return false;
}

bool value_to(const Value& v, float& out) {
  if (auto* f = std::get_if<float>(&v)) return out = *f, true;
  if (auto* i = std::get_if<int>(&v)) return out = static_cast<float>(*i), true;
  out = 0.0f;
  return false;
}

bool value_to(const Value& v, double& out) {
  float f = 0.0f;
  const bool ok = value_to(v, f);
  out = f;
  return ok;
}

bool value_to(const Value& v, std::string& out) {
  if (auto* s = std::get_if<std::string>(&v)) return out = *s, true;
  out.clear();
  return false;
}

bool value_to(const Value& v, Node*& out) {
  // A handle whose node is gone yields null and false.
  if (auto* h = std::get_if<Handle<Node>>(&v)) return out = h->get(), out != nullptr;
  out = nullptr;
  return false;
}

}  // namespace engine
