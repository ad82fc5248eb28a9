#pragma once
// The type registry: every component type registers its name, its base, which loop steps it
// implements and its methods callable by name. The data layer adds field descriptions and content
// loading to the same TypeInfo records.
//
// A component class declares itself with ZEVO_COMPONENT(Type, Base) and may define
//   static void describe(engine::TypeBuilder<Type>& t) { t.method("Hide", &Type::Hide); }
// Types are registered on first use of type_of<T>(); content loaders resolve types by name, so each
// module also has a register function that touches every type it owns.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/name.hpp"
#include "engine/scene/value.hpp"

namespace engine {

class Object;
class Component;

// Bits of the loop steps a component type implements; the world only visits a component in the
// passes its type needs.
enum StepBits : std::uint32_t {
  kStepFixed = 1u << 0,
  kStepFrame = 1u << 1,
  kStepAfterAnimation = 1u << 2,
  kStepAfterRender = 1u << 3,
  kStepGui = 1u << 4,
  kStepFocus = 1u << 5,
};

struct MethodInfo {
  std::string name;
  Name id;
  int arity = 0;
  // Invokes the method with up to two arguments; extra arguments are ignored, missing ones default.
  std::function<void(Object&, std::span<const Value>)> invoke;
};

// Field descriptions belong to the data layer; the registry only carries them.
struct FieldTable;

struct TypeInfo {
  std::string name;
  Name id;
  const TypeInfo* base = nullptr;
  std::uint32_t steps = 0;
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract types and records
  std::vector<MethodInfo> methods;                     // own methods; lookups walk the bases
  std::shared_ptr<FieldTable> fields;                  // filled by the data layer
  // Record types (plain data) are registered in the same table without a component factory.
  bool is_component = false;

  const MethodInfo* find_method(Name name) const;
  const MethodInfo* find_method(std::string_view name) const { return find_method(Name(name)); }
  bool is_a(const TypeInfo& other) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& instance();
  const TypeInfo* find(std::string_view name) const;
  TypeInfo& add(std::string name);
  std::vector<const TypeInfo*> all() const;

 private:
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>> types_;
};

namespace detail {

template <class T>
T arg_as(std::span<const Value> args, std::size_t i) {
  using U = std::remove_cvref_t<T>;
  U out{};
  if (i < args.size()) value_to(args[i], out);
  return out;
}

template <class C, class... A, std::size_t... I>
void invoke_member(void (C::*fn)(A...), C& self, [[maybe_unused]] std::span<const Value> args,
                   std::index_sequence<I...>) {
  (self.*fn)(arg_as<A>(args, I)...);
}

}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}
  TypeInfo& info() { return info_; }

  template <class C, class R, class... A>
    requires std::is_base_of_v<C, T>
  TypeBuilder& method(std::string_view name, R (C::*fn)(A...)) {
    static_assert(sizeof...(A) <= 2, "methods callable by name take at most two arguments");
    MethodInfo m;
    m.name = std::string(name);
    m.id = Name(name);
    m.arity = static_cast<int>(sizeof...(A));
    m.invoke = [fn](Object& o, std::span<const Value> args) {
      auto& self = static_cast<T&>(static_cast<C&>(dynamic_cast<C&>(o)));
      if constexpr (std::is_void_v<R>) {
        detail::invoke_member(fn, static_cast<C&>(self), args, std::index_sequence_for<A...>{});
      } else {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
          (void)(static_cast<C&>(self).*fn)(detail::arg_as<A>(args, I)...);
        }(std::index_sequence_for<A...>{});
      }
    };
    info_.methods.push_back(std::move(m));
    return *this;
  }

 private:
  TypeInfo& info_;
};

template <class T>
const TypeInfo& type_of();

namespace detail {

template <class T>
concept HasOwnDescribe = requires(TypeBuilder<T>& b) {
  { T::describe(b) };
} && std::is_same_v<decltype(&T::describe), void (*)(TypeBuilder<T>&)>;

template <class T>
concept HasSuper = requires { typename T::Super; };

// A step counts as implemented when name lookup of the step in T finds a declaration other than the
// base Component's empty one.
#define ZEVO_DETAIL_STEP(bit, fn)                                                              \
  if constexpr (!std::is_same_v<decltype(&T::fn), decltype(&::engine::Component::fn)>) steps |= bit;

template <class T>
std::uint32_t step_bits_of();

template <class T>
TypeInfo& register_type() {
  TypeInfo& info = TypeRegistry::instance().add(std::string(T::kTypeName));
  if constexpr (HasSuper<T>) {
    if constexpr (!std::is_same_v<typename T::Super, T>) info.base = &type_of<typename T::Super>();
  }
  if constexpr (std::is_base_of_v<Component, T>) {
    info.is_component = true;
    info.steps = step_bits_of<T>();
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
      info.create = [] { return std::unique_ptr<Component>(new T()); };
    }
  }
  if constexpr (HasOwnDescribe<T>) {
    TypeBuilder<T> b(info);
    T::describe(b);
  }
  return info;
}

}  // namespace detail

template <class T>
const TypeInfo& type_of() {
  static TypeInfo& info = detail::register_type<T>();
  return info;
}

}  // namespace engine

// Declares a component type: its registered name, its base, and access for the registry. Leaves the
// class body in public access.
#define ZEVO_COMPONENT(Type, Base)                                          \
 public:                                                               \
  using Super = Base;                                                  \
  static constexpr std::string_view kTypeName = #Type;                 \
  const ::engine::TypeInfo& type() const override {                    \
    return ::engine::type_of<Type>();                                  \
  }                                                                    \
  template <class>                                                     \
  friend std::uint32_t engine::detail::step_bits_of();                 \
                                                                       \
 public:
