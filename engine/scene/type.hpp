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
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "engine/core/name.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/value.hpp"

namespace engine {

class Object;
class Component;
class Node;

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

struct TypeInfo;

// ---------------------------------------------------------------- fields
// Fields are what content may set on a component or record: `"MaxHealth": 100`. Their kinds follow
// from the member types; the data layer turns JSON into them.

enum class FieldKind : std::uint8_t {
  Bool, Int, Float, Double, String, Enum, Vec2, Vec3, Vec4, Quat, Color,
  Record,        // a nested record type, written in place
  List,          // std::vector of any field kind
  NodeRef,       // Handle<Node>: a relative path inside the same template or scene
  ComponentRef,  // Handle<T> of a component type: a node path, optionally "path:Type"
  AssetRef,      // AssetRef<T>: an asset path
};

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
  const std::pair<std::string, int>* find(std::string_view value_name) const;
  const std::pair<std::string, int>* find(int value) const;
};

// Specialised with ZEVO_ENUM for every enum content may set.
template <class E>
struct EnumTraits;

struct FieldType {
  FieldKind kind = FieldKind::Int;
  const TypeInfo* type = nullptr;  // Record, ComponentRef and AssetRef: the referenced type
  const EnumInfo* enumeration = nullptr;
  std::shared_ptr<const FieldType> element;  // List
  // Type-erased access, set for the kinds that need it.
  int (*enum_get)(const void*) = nullptr;
  void (*enum_set)(void*, int) = nullptr;
  std::size_t (*list_size)(const void*) = nullptr;
  void (*list_resize)(void*, std::size_t) = nullptr;
  void* (*list_at)(void*, std::size_t) = nullptr;
  void (*node_set)(void*, Object*) = nullptr;       // NodeRef
  bool (*component_set)(void*, Object*) = nullptr;  // ComponentRef; false when the object has another type
  void (*asset_set)(void*, const std::string&, std::shared_ptr<const void>) = nullptr;
  const std::string& (*asset_path)(const void*) = nullptr;
};

struct FieldInfo {
  std::string name;
  FieldType type;
  void* (*address)(void* self, const void* member) = nullptr;  // self points at the declaring type
  alignas(8) unsigned char member[16] = {};                     // the member pointer, type-erased
  void* at(void* self) const { return address(self, member); }
};

// A field found on an object, with the address of its value.
struct FieldSlot {
  const FieldInfo* field = nullptr;
  void* address = nullptr;
  explicit operator bool() const { return field != nullptr; }
};

struct FieldTable {
  std::vector<FieldInfo> fields;
};

template <class T>
const TypeInfo& type_of();

namespace detail {
template <class M>
FieldType field_type_of();
}  // namespace detail

struct TypeInfo {
  std::string name;
  Name id;
  const TypeInfo* base = nullptr;
  std::uint32_t steps = 0;
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract types and records
  std::vector<MethodInfo> methods;                     // own methods; lookups walk the bases
  std::vector<FieldInfo> fields;                       // own fields; lookups walk the bases
  // Record types (plain data, data assets) are registered in the same table with a record factory.
  bool is_component = false;
  std::function<std::shared_ptr<void>()> make_record;
  void* (*upcast)(void*) = nullptr;         // pointer to this type -> pointer to its base
  void* (*from_object)(Object*) = nullptr;  // components: the object as a pointer to this type
  // Checks of a whole value (TypeBuilder::check); each gets a pointer to an object of this type.
  std::vector<std::function<std::optional<std::string>(const void*)>> checks;

  const MethodInfo* find_method(Name name) const;
  const MethodInfo* find_method(std::string_view name) const { return find_method(Name(name)); }
  bool is_a(const TypeInfo& other) const;
  // `self` points at an object of this type; the lookups walk the bases and adjust the pointer.
  FieldSlot locate(void* self, std::string_view name) const;
  void for_each_field(void* self, const std::function<void(const FieldInfo&, void*)>& fn) const;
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

// By value: a method taking `const std::string&` binds to the returned temporary for the call.
template <class T>
std::remove_cvref_t<T> arg_as(std::span<const Value> args, std::size_t i) {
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

  // A field content may set, by the name the data uses. The member's type gives its kind.
  template <class C, class M>
    requires std::is_base_of_v<C, T>
  TypeBuilder& field(std::string_view name, M C::*member) {
    static_assert(std::is_same_v<C, T>, "register a field on the class that declares it");
    FieldInfo f;
    f.name = std::string(name);
    f.type = detail::field_type_of<M>();
    using MemberPtr = M C::*;
    static_assert(sizeof(MemberPtr) <= sizeof(f.member));
    std::memcpy(f.member, &member, sizeof(MemberPtr));
    f.address = [](void* self, const void* mp) -> void* {
      MemberPtr ptr;
      std::memcpy(&ptr, mp, sizeof(MemberPtr));
      return &(static_cast<C*>(self)->*ptr);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A check of a whole value, for what the fields alone cannot say (a range, fields that must agree):
  //   t.check([](const Item& v) -> std::optional<std::string> {
  //     if (v.price < 0) return "price must not be negative";
  //     return std::nullopt;
  //   });
  // The data layer runs it once content has set the fields: on a data asset, on a record inside one
  // (in place or in a list), on a component in a template or scene (after the overrides of the file
  // that holds it), and on what AssetLoadContext::read_fields sets. A reason fails the load with the
  // file and the place of the value: "assets/Items/Axe.json: /price_range: price must not be negative".
  // Records inside a value are checked before the value, a base type's checks before the type's own.
  // On a component, node and component references are still unset (they point into a copy that is
  // made only when the template is instantiated); asset references are loaded. Quote content in a
  // reason with engine::quoted_excerpt (engine/data/load_result.hpp).
  template <class F>
    requires std::is_invocable_r_v<std::optional<std::string>, const F&, const T&>
  TypeBuilder& check(F fn) {
    info_.checks.push_back([fn = std::move(fn)](const void* self) -> std::optional<std::string> {
      return fn(*static_cast<const T*>(self));
    });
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
concept IsRecord = requires { T::kTypeName; } && !std::is_base_of_v<Component, T>;

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {
  using element = E;
};

template <class T>
struct IsHandle : std::false_type {};
template <class U>
struct IsHandle<Handle<U>> : std::true_type {
  using target = U;
};

template <class T>
struct IsAssetRef : std::false_type {};
template <class U>
struct IsAssetRef<AssetRef<U>> : std::true_type {
  using target = U;
};

void set_node_handle(void* handle, Object* node);  // Handle<Node>; needs Node complete (type.cpp)

template <class M>
FieldType field_type_of() {
  FieldType t;
  if constexpr (std::is_same_v<M, bool>) {
    t.kind = FieldKind::Bool;
  } else if constexpr (std::is_same_v<M, int>) {
    t.kind = FieldKind::Int;
  } else if constexpr (std::is_same_v<M, float>) {
    t.kind = FieldKind::Float;
  } else if constexpr (std::is_same_v<M, double>) {
    t.kind = FieldKind::Double;
  } else if constexpr (std::is_same_v<M, std::string>) {
    t.kind = FieldKind::String;
  } else if constexpr (std::is_enum_v<M>) {
    t.kind = FieldKind::Enum;
    t.enumeration = &EnumTraits<M>::info();
    t.enum_get = [](const void* p) { return static_cast<int>(*static_cast<const M*>(p)); };
    t.enum_set = [](void* p, int v) { *static_cast<M*>(p) = static_cast<M>(v); };
  } else if constexpr (std::is_same_v<M, Vec2>) {
    t.kind = FieldKind::Vec2;
  } else if constexpr (std::is_same_v<M, Vec3>) {
    t.kind = FieldKind::Vec3;
  } else if constexpr (std::is_same_v<M, Vec4>) {
    t.kind = FieldKind::Vec4;
  } else if constexpr (std::is_same_v<M, Quat>) {
    t.kind = FieldKind::Quat;
  } else if constexpr (std::is_same_v<M, Color>) {
    t.kind = FieldKind::Color;
  } else if constexpr (IsVector<M>::value) {
    using E = typename IsVector<M>::element;
    t.kind = FieldKind::List;
    t.element = std::make_shared<const FieldType>(field_type_of<E>());
    t.list_size = [](const void* p) { return static_cast<const M*>(p)->size(); };
    t.list_resize = [](void* p, std::size_t n) { static_cast<M*>(p)->resize(n); };
    t.list_at = [](void* p, std::size_t i) -> void* { return &(*static_cast<M*>(p))[i]; };
  } else if constexpr (IsHandle<M>::value) {
    using U = typename IsHandle<M>::target;
    if constexpr (std::is_same_v<U, Node>) {
      t.kind = FieldKind::NodeRef;
      t.node_set = &set_node_handle;
    } else {
      t.kind = FieldKind::ComponentRef;
      t.type = &type_of<U>();
      t.component_set = [](void* p, Object* o) {
        U* u = o ? dynamic_cast<U*>(o) : nullptr;
        *static_cast<M*>(p) = Handle<U>(u);
        return u != nullptr || o == nullptr;
      };
    }
  } else if constexpr (IsAssetRef<M>::value) {
    using U = typename IsAssetRef<M>::target;
    t.kind = FieldKind::AssetRef;
    t.type = &type_of<U>();
    t.asset_set = [](void* p, const std::string& path, std::shared_ptr<const void> a) {
      auto* ref = static_cast<M*>(p);
      ref->path = path;
      ref->asset = std::static_pointer_cast<const U>(std::move(a));
    };
    t.asset_path = [](const void* p) -> const std::string& { return static_cast<const M*>(p)->path; };
  } else if constexpr (IsRecord<M>) {
    t.kind = FieldKind::Record;
    t.type = &type_of<M>();
  } else {
    static_assert(sizeof(M) == 0, "this member type cannot be a content field");
  }
  return t;
}

// The registry entry of T, made on first use and described once by type_of<T>().
template <class T>
TypeInfo& type_entry() {
  static TypeInfo& info = TypeRegistry::instance().add(std::string(T::kTypeName));
  return info;
}

template <class T>
struct TypeDescribed {
  static inline bool started = false;
};

template <class T>
void register_type(TypeInfo& info) {
  if constexpr (HasSuper<T>) {
    if constexpr (!std::is_same_v<typename T::Super, T>) {
      info.base = &type_of<typename T::Super>();
      info.upcast = [](void* p) -> void* { return static_cast<typename T::Super*>(static_cast<T*>(p)); };
    }
  }
  if constexpr (std::is_base_of_v<Component, T>) {
    info.is_component = true;
    info.steps = step_bits_of<T>();
    info.from_object = [](Object* o) -> void* { return o ? dynamic_cast<T*>(o) : nullptr; };
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
      info.create = [] { return std::unique_ptr<Component>(new T()); };
    }
  } else {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
      info.make_record = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
    }
  }
  if constexpr (HasOwnDescribe<T>) {
    TypeBuilder<T> b(info);
    T::describe(b);
  }
}

}  // namespace detail

// Types are registered on the main thread. A plain flag, not a guarded static, marks a type as
// described: a type whose fields refer to itself (Handle<Self>, AssetRef<Self>, std::vector<Self>)
// comes back here while it is being described and gets its (stable) entry.
template <class T>
const TypeInfo& type_of() {
  TypeInfo& info = detail::type_entry<T>();
  if (!detail::TypeDescribed<T>::started) {
    detail::TypeDescribed<T>::started = true;
    detail::register_type<T>(info);
  }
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

// Declares a record type (plain data or a data asset) content can describe. Records have no base
// unless declared with ZEVO_RECORD_BASE; then the base must be the first (single) base class.
#define ZEVO_RECORD(Type)                              \
 public:                                               \
  using Super = Type;                                  \
  static constexpr std::string_view kTypeName = #Type;

#define ZEVO_RECORD_BASE(Type, Base)                   \
 public:                                               \
  using Super = Base;                                  \
  static constexpr std::string_view kTypeName = #Type;

// Names the values of an enum for content ("Convex" or 1). Use at global scope:
//   ZEVO_ENUM(game::IkType, {"None", 0}, {"Convex", 1})
#define ZEVO_ENUM(Type, ...)                                                     \
  template <>                                                                    \
  struct engine::EnumTraits<Type> {                                              \
    static const ::engine::EnumInfo& info() {                                    \
      static const ::engine::EnumInfo i{#Type, {__VA_ARGS__}};                   \
      return i;                                                                  \
    }                                                                            \
  };
