/*
 * Keeps one process-wide list of marked types, compared by address when marking and through is_a
 * when asking.
 */
#include "engine/kits/inspectable.hpp"

#include <algorithm>

namespace engine {

namespace {

// Built on first use, so marking works even during static initialisation.
std::vector<const TypeInfo*>& marked() {
  static std::vector<const TypeInfo*> types;
  return types;
}

}  // namespace

void mark_inspectable(const TypeInfo& type) {
  auto& types = marked();
  if (std::find(types.begin(), types.end(), &type) == types.end()) types.push_back(&type);
}

bool is_inspectable(const TypeInfo& type) {
  return std::any_of(marked().begin(), marked().end(), [&](const TypeInfo* t) { return type.is_a(*t); });
}

const std::vector<const TypeInfo*>& inspectable_types() { return marked(); }

}  // namespace engine
