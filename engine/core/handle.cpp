/*
 * Tracks live objects in a table whose slots carry a generation, raised when the object dies, so
 * an old id stops resolving even after its slot is reused. Nothing here locks.
 */
#include "engine/core/handle.hpp"

#include <vector>

namespace engine {
namespace {

struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};

struct ObjectTable {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used, so a zero id never resolves
  std::vector<std::uint32_t> free_list;
  std::size_t live = 0;
};

ObjectTable& table() {
  static ObjectTable t;
  return t;
}

}  // namespace

Object::Object() {
  auto& t = table();
  std::uint32_t index;
  if (!t.free_list.empty()) {
    index = t.free_list.back();
    t.free_list.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.push_back({});
  }
  t.slots[index].object = this;
  // The first object gets {1, 1}; if it dies, the next one takes slot 1 again as {1, 2}.
  id_ = {index, t.slots[index].generation};
  ++t.live;
}

Object::~Object() {
  auto& t = table();
  Slot& s = t.slots[id_.index];
  s.object = nullptr;
  // Skip generation 0 on wrap-around: it means "no object".
  if (++s.generation == 0) s.generation = 1;
  t.free_list.push_back(id_.index);
  --t.live;
}

Object* Object::lookup(ObjectId id) {
  if (!id) return nullptr;
  auto& t = table();
  if (id.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[id.index];
  // A freed slot holds null until it is reused, and by then its generation has moved on.
  return s.generation == id.generation ? s.object : nullptr;
}

std::size_t Object::live_count() { return table().live; }

}  // namespace engine
