/*
 * Implements lookups over registered type records. Methods and fields are searched from the most
 * derived type down the base chain, so a derived declaration hides a base one of the same name,
 * while the object pointer is adjusted at each step down. Records live in one process-wide
 * registry keyed by name, which type_of fills on first use.
 */
#include "engine/scene/type.hpp"

#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

namespace engine {

const MethodInfo* TypeInfo::find_method(Name method) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    for (const MethodInfo& m : t->methods) {
      if (m.id == method) return &m;
    }
  }
  return nullptr;
}

// Each FieldInfo expects a pointer to its declaring type, so self goes through upcast whenever the
// walk moves to the base. A type without upcast turns self null, which ends the walk.
FieldSlot TypeInfo::locate(void* self, std::string_view field) const {
  for (const TypeInfo* t = this; t && self; t = t->base) {
    for (const FieldInfo& f : t->fields) {
      if (f.name == field) return {&f, f.at(self)};
    }
    self = t->upcast ? t->upcast(self) : nullptr;
  }
  return {};
}

void TypeInfo::for_each_field(void* self, const std::function<void(const FieldInfo&, void*)>& fn) const {
  for (const TypeInfo* t = this; t && self; t = t->base) {
    for (const FieldInfo& f : t->fields) fn(f, f.at(self));
    self = t->upcast ? t->upcast(self) : nullptr;
  }
}

const std::pair<std::string, int>* EnumInfo::find(std::string_view value_name) const {
  for (auto& v : values) {
    if (v.first == value_name) return &v;
  }
  return nullptr;
}

// With two names for one number, such as {"A", 1} and {"B", 1}, find(1) gives "A".
const std::pair<std::string, int>* EnumInfo::find(int value) const {
  for (auto& v : values) {
    if (v.second == value) return &v;
  }
  return nullptr;
}

namespace detail {
void set_node_handle(void* handle, Object* node) {
  *static_cast<Handle<Node>*>(handle) = Handle<Node>(node ? dynamic_cast<Node*>(node) : nullptr);
}
}  // namespace detail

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
  // Held by unique_ptr, so references returned earlier stay valid as the table grows.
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
