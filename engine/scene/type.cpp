#include "engine/scene/type.hpp"

#include "engine/scene/component.hpp"

namespace engine {

const MethodInfo* TypeInfo::find_method(Name method) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    for (const MethodInfo& m : t->methods) {
      if (m.id == method) return &m;
    }
  }
  return nullptr;
}

bool TypeInfo::is_a(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    if (t == &other) return true;
  }
  return false;
}

TypeRegistry& TypeRegistry::instance() {
  static TypeRegistry r;
  return r;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = types_.find(std::string(name));
  return it == types_.end() ? nullptr : it->second.get();
}

TypeInfo& TypeRegistry::add(std::string name) {
  auto& slot = types_[name];
  if (slot) {
    // Two classes claiming one name would make content ambiguous; the first keeps it.
    log_error("type registry: '{}' is registered twice", name);
    return *slot;
  }
  slot = std::make_unique<TypeInfo>();
  slot->name = name;
  slot->id = Name(name);
  return *slot;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  out.reserve(types_.size());
  for (auto& [name, t] : types_) out.push_back(t.get());
  return out;
}

}  // namespace engine
