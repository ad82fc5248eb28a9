#pragma once
// Generation-checked handles. Anything kept across frames (targets, caches, pool entries, routine
// owners) is kept as a Handle: once the object is destroyed the handle tests false and get() returns
// null, even if the memory and the table slot are reused.

#include <cstdint>
#include <functional>
#include <type_traits>

namespace engine {

struct ObjectId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0 means "no object"
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(ObjectId a, ObjectId b) { return a.index == b.index && a.generation == b.generation; }
};

// Base of everything a handle can point at (nodes and components). Registers itself in the object
// table for its lifetime. Main thread only.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ObjectId object_id() const { return id_; }

  static Object* lookup(ObjectId id);
  static std::size_t live_count();

 private:
  ObjectId id_;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) : id_(p ? static_cast<const Object*>(p)->object_id() : ObjectId{}) {}  // NOLINT: implicit by design
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Handle(const Handle<U>& o) : Handle(o.get()) {}  // NOLINT

  T* get() const {
    Object* o = Object::lookup(id_);
    return o ? static_cast<T*>(o) : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  ObjectId id() const { return id_; }
  void reset() { id_ = {}; }

  friend bool operator==(const Handle& a, const Handle& b) { return a.id_ == b.id_; }
  friend bool operator==(const Handle& a, const T* b) { return a.get() == b; }

 private:
  ObjectId id_;
};

}  // namespace engine

template <class T>
struct std::hash<engine::Handle<T>> {
  std::size_t operator()(const engine::Handle<T>& h) const noexcept {
    return (static_cast<std::size_t>(h.id().generation) << 32) ^ h.id().index;
  }
};
