#pragma once
// The component types a developer inspector lists and edits (the developer tools). Game code marks
// its tool types once at registration; the inspector in the window asks. Main thread only.

#include <vector>

#include "engine/scene/type.hpp"

namespace engine {

// Marking a type twice keeps one entry.
void mark_inspectable(const TypeInfo& type);
// True for a marked type and for types derived from one.
bool is_inspectable(const TypeInfo& type);
// In the order they were marked.
const std::vector<const TypeInfo*>& inspectable_types();

}  // namespace engine
