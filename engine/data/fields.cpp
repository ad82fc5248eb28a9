/*
 * Turns content JSON into lists of FieldWrite and later replays those lists on live objects.
 * compile_writes matches keys to fields and hands each value to compile_value, which goes back
 * into compile_writes for records and calls itself for lists; bad input throws ContentFailure with
 * the JsonPath reached so far. apply_writes steps to the base that declares each field and stores
 * through apply_value without checking kinds again, so it must be given the type the writes were
 * compiled for. Compiling leaves node references at index -1, and they need resolving before the
 * writes are applied with nodes. check_value then judges a filled object.
 */
#include "engine/data/fields.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "engine/data/asset_reference.hpp"
#include "engine/data/assets.hpp"
#include "engine/scene/node.hpp"

namespace engine::detail {
namespace {

using nlohmann::json;

// The kind and the value sit side by side in the message: a bool where a number belongs reads
// "expected a number, got a bool true". For arrays and objects quoted_value is empty, and the
// separating space is dropped with it.
[[noreturn]] void wrong(const CompileContext& ctx, const JsonPath& at, const char* expected, const json& j) {
  std::string got = quoted_value(j);
  fail(ctx, at, fmt::format("expected {}, got {}{}{}", expected, json_kind(j), got.empty() ? "" : " ", got));
}

double double_at(const CompileContext& ctx, const json& j, const JsonPath& at) {
  if (!j.is_number()) wrong(ctx, at, "a number", j);
  const double d = j.get<double>();
  if (!std::isfinite(d)) fail(ctx, at, "the number is not finite");
  return d;
}

// A float's range is checked here: a cast of a larger double would quietly make it infinite.
float float_at(const CompileContext& ctx, const json& j, const JsonPath& at) {
  const double d = double_at(ctx, j, at);
  // Compared as doubles, before the cast: 1e39 is above the float maximum of about 3.4e38 and is
  // refused. Loss of precision is accepted, so 0.1 simply becomes the nearest float.
  if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
    fail(ctx, at, fmt::format("{} does not fit a float", quoted_value(j)));
  }
  return static_cast<float>(d);
}

// [x, y, ...] with exactly `n` numbers, or {"x": .., "y": ..} with any of the named axes.
void read_floats(const CompileContext& ctx, const json& j, const JsonPath& at, int n, const char* axes,
                 const char* expected, float* out) {
  if (j.is_array()) {
    if (static_cast<int>(j.size()) != n) {
      fail(ctx, at, fmt::format("expected {} (an array of {} numbers), got {} numbers", expected, n, j.size()));
    }
    for (int i = 0; i < n; ++i) {
      out[i] = float_at(ctx, j[static_cast<std::size_t>(i)], JsonPath(at, static_cast<std::size_t>(i)));
    }
    return;
  }
  // Axes that are not named keep what the caller put in `out`, so callers must fill it with
  // defaults first. {"y": 2} on a Vec3 gives (0, 2, 0), because a new FieldValue starts with
  // zeros.
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const JsonPath key_at(at, key);
      const char* axis = key.size() == 1 ? std::strchr(axes, key[0]) : nullptr;
      // strchr also matches the terminating zero of `axes`, so a key holding a single NUL
      // character would pass as an axis without the second test. The last test keeps the write
      // inside the `n` floats of `out`.
      if (!axis || key[0] == '\0' || axis - axes >= n) {
        fail(ctx, key_at, fmt::format("unknown axis '{}' (expected one of {})", quoted_excerpt(key),
                                      std::string_view(axes, static_cast<std::size_t>(n))));
      }
      out[axis - axes] = float_at(ctx, it.value(), key_at);
    }
    return;
  }
  wrong(ctx, at, expected, j);
}

// Accepts both letter cases and returns -1 for any other character, which read_color takes as a
// malformed string.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void read_color(const CompileContext& ctx, const json& j, const JsonPath& jp, float* out) {
  // Opaque black is the starting point for the array and object forms: [r, g, b] leaves alpha at
  // 1, and {"r": 1} gives (1, 0, 0, 1).
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    const bool shape_ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
    int channels[4] = {0, 0, 0, 255};
    bool digits_ok = shape_ok;
    // Each step takes two digits. The shape test allows only 7 or 9 characters, so s[i + 1] always
    // exists, and a wrong shape skips the loop altogether. "#FF8000" fills channels with 255, 128,
    // 0 and leaves alpha at 255, giving about (1, 0.502, 0, 1).
    for (std::size_t i = 1; digits_ok && i < s.size(); i += 2) {
      const int hi = hex_digit(s[i]);
      const int lo = hex_digit(s[i + 1]);
      if (hi < 0 || lo < 0) digits_ok = false;
      channels[(i - 1) / 2] = hi * 16 + lo;
    }
    if (!digits_ok) {
      fail(ctx, jp, fmt::format("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"{}\"", quoted_excerpt(s)));
    }
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(channels[i]) / 255.0f;
    return;
  }
  if (j.is_array()) {
    if (j.size() != 3 && j.size() != 4) {
      fail(ctx, jp, fmt::format("expected a colour [r, g, b] or [r, g, b, a], got {} numbers", j.size()));
    }
    for (std::size_t i = 0; i < j.size(); ++i) out[i] = float_at(ctx, j[i], JsonPath(jp, i));
    return;
  }
  if (j.is_object()) {
    read_floats(ctx, j, jp, 4, "rgba", "a colour", out);
    return;
  }
  wrong(ctx, jp, "a colour ([r, g, b, a] in 0..1 or \"#RRGGBB(AA)\")", j);
}

// Joins the names in the order of `values`, for the messages that list what would have been
// accepted.
std::string enum_names(const EnumInfo& e) {
  std::string out;
  for (auto& [name, value] : e.values) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// The field named `key` on `type` or its bases, with the number of base steps to its declaring type.
const FieldInfo* find_field(const TypeInfo& type, std::string_view key, int& hops) {
  // Searching starts at the type itself, so a field there hides one of the same name in a base. A
  // field found on the base's base gives hops = 2, the number of upcasts apply_writes has to make.
  hops = 0;
  for (const TypeInfo* t = &type; t; t = t->base, ++hops) {
    for (const FieldInfo& f : t->fields) {
      if (f.name == key) return &f;
    }
    // Without an upcast the base part of an object cannot be reached, so fields of that base are
    // not offered.
    if (!t->upcast) break;
  }
  return nullptr;
}

// Trusts that `v` was compiled for `t`: the kind alone decides which member of FieldValue is read
// and what `addr` is cast to. Records are written into the object already there, so nested fields
// that the content does not name keep their values.
void apply_value(const FieldType& t, const FieldValue& v, void* addr, std::span<Node* const> nodes) {
  switch (t.kind) {
    case FieldKind::Bool: *static_cast<bool*>(addr) = v.integer != 0; break;
    case FieldKind::Int: *static_cast<int*>(addr) = v.integer; break;
    case FieldKind::Float: *static_cast<float*>(addr) = static_cast<float>(v.number); break;
    case FieldKind::Double: *static_cast<double*>(addr) = v.number; break;
    case FieldKind::String: *static_cast<std::string*>(addr) = v.text; break;
    case FieldKind::Enum: t.enum_set(addr, v.integer); break;
    case FieldKind::Vec2: *static_cast<Vec2*>(addr) = {v.v[0], v.v[1]}; break;
    case FieldKind::Vec3: *static_cast<Vec3*>(addr) = {v.v[0], v.v[1], v.v[2]}; break;
    case FieldKind::Vec4: *static_cast<Vec4*>(addr) = {v.v[0], v.v[1], v.v[2], v.v[3]}; break;
    case FieldKind::Quat: *static_cast<Quat*>(addr) = {v.v[0], v.v[1], v.v[2], v.v[3]}; break;
    case FieldKind::Color: *static_cast<Color*>(addr) = {v.v[0], v.v[1], v.v[2], v.v[3]}; break;
    case FieldKind::Record: apply_writes(*t.type, addr, v.fields, nodes); break;
    case FieldKind::List: {
      // The content's list replaces the member's default list; elements start from their defaults.
      t.list_resize(addr, 0);
      // Shrinking to zero first is what gives fresh elements. Resizing a default list of 3
      // straight to 2 would keep the first two old elements, and record fields not named in the
      // content would show their values.
      t.list_resize(addr, v.items.size());
      for (std::size_t i = 0; i < v.items.size(); ++i) apply_value(*t.element, v.items[i], t.list_at(addr, i), nodes);
      break;
    }
    case FieldKind::NodeRef:
      if (nodes.empty()) break;
      // A negative index clears the reference, while an empty `nodes` leaves the member untouched.
      // Otherwise the index must lie within `nodes`; it is not tested here.
      t.node_set(addr, v.integer >= 0 ? nodes[static_cast<std::size_t>(v.integer)] : nullptr);
      break;
    case FieldKind::ComponentRef: {
      if (nodes.empty()) break;
      Component* c = nullptr;
      if (v.integer >= 0) {
        // Both indices must have been resolved against a tree of the same layout as `nodes`, since
        // the component is picked purely by its position on the node.
        c = nodes[static_cast<std::size_t>(v.integer)]->components()[static_cast<std::size_t>(v.component)].get();
      }
      t.component_set(addr, c);
      break;
    }
    case FieldKind::AssetRef: t.asset_set(addr, v.text, v.asset); break;
  }
}

// Whether a type reachable from `type` (through bases, records and lists of them) has checks.
bool reaches_checks(const TypeInfo& type, std::unordered_set<const TypeInfo*>& seen) {
  // A type already visited answers false, which ends the recursion for a record that holds a list
  // of its own type. That false only means "nothing new here", so it is valid within one search
  // and must not be cached as the type's own answer.
  if (!seen.insert(&type).second) return false;
  for (const TypeInfo* t = &type; t; t = t->upcast ? t->base : nullptr) {
    if (!t->checks.empty()) return true;
    for (const FieldInfo& f : t->fields) {
      const FieldType* ft = &f.type;
      while (ft->kind == FieldKind::List) ft = ft->element.get();
      if (ft->kind == FieldKind::Record && reaches_checks(*ft->type, seen)) return true;
    }
  }
  return false;
}

// Fields that are neither records nor lists have nothing to check. Lists recurse with their
// element type, so a list of lists of records gets one index step per level in the path.
void check_field(const FieldType& t, void* addr, const JsonPath& at, const CompileContext& ctx) {
  if (t.kind == FieldKind::Record) {
    if (has_checks(*t.type)) check_value(*t.type, addr, at, ctx);
    return;
  }
  if (t.kind != FieldKind::List) return;
  const FieldType* inner = &t;
  while (inner->kind == FieldKind::List) inner = inner->element.get();
  // Looks through nested lists to the innermost type before touching any element, so a long list
  // of numbers costs nothing.
  if (inner->kind != FieldKind::Record || !has_checks(*inner->type)) return;
  const std::size_t n = t.list_size(addr);
  for (std::size_t i = 0; i < n; ++i) check_field(*t.element, t.list_at(addr, i), JsonPath(at, i), ctx);
}

}  // namespace

// For callers whose path is already written out; the overload below builds the text from a
// JsonPath only at the moment of failing.
void fail(const CompileContext& ctx, std::string json_path, std::string reason) {
  throw ContentFailure{LoadError{ctx.file, std::move(json_path), std::move(reason)}};
}

void fail(const CompileContext& ctx, const JsonPath& at, std::string reason) {
  throw ContentFailure{LoadError{ctx.file, at.str(), std::move(reason)}};
}

// A depth of exactly 256 passes and 257 fails. The recursive functions call this before going down
// a level, which bounds their use of the stack.
void check_depth(const CompileContext& ctx, const JsonPath& at) {
  if (at.depth() > kMaxContentDepth) fail(ctx, at, fmt::format("nested deeper than {} levels", kMaxContentDepth));
}

std::string JsonPath::str() const {
  // Walked from the end, since each step knows only its parent; a message needs this once.
  std::vector<const JsonPath*> steps;
  // One entry per step plus the start. The entries are gathered last to first and written out in
  // reverse: a start of "/template", the key "items" and the index 2 give "/template/items/2".
  steps.reserve(static_cast<std::size_t>(depth_) + 1);
  for (const JsonPath* p = this; p; p = p->parent_) steps.push_back(p);
  std::string out;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const JsonPath& p = **it;
    switch (p.kind_) {
      case Kind::Start: out += p.text_; break;
      case Kind::Key: out += json_step(p.text_); break;
      case Kind::Index:
        out += '/';
        out += std::to_string(p.index_);
        break;
    }
  }
  return out;
}

std::string json_step(std::string_view key) {
  const std::string shown = quoted_excerpt(key);  // a cut key ends in "...", which needs no escape
  std::string out = "/";
  out.reserve(shown.size() + 1);
  // One pass over the original characters keeps the escapes from being escaped again: "a/b~"
  // becomes "/a~1b~0". The cut is made before this loop, so it cannot split an escape in two.
  for (char c : shown) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string json_child(const std::string& parent, std::string_view key) { return parent + json_step(key); }

// Digits never need escaping, so an index skips json_step.
std::string json_child(const std::string& parent, std::size_t index) { return parent + "/" + std::to_string(index); }

// The articles are part of the text because it is placed straight after "got" in messages.
const char* json_kind(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a bool";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "a number";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a value";
  }
}

std::string quoted_value(const json& j) {
  // Objects and arrays are left out: their kind is named beside, and writing them out is unbounded.
  if (j.is_string()) return "\"" + quoted_excerpt(j.get_ref<const std::string&>()) + "\"";
  // The empty result is a signal to wrong(), which then names the kind only.
  if (j.is_structured()) return {};
  return quoted_excerpt(j.dump());
}

// Fills just the members of FieldValue that belong to the kind of `t`, the same ones apply_value
// reads back. Any mismatch throws, so a returned value always fits the field, except that
// references still wait in `pending`.
FieldValue compile_value(const FieldType& t, const json& j, const JsonPath& jp, const CompileContext& ctx) {
  FieldValue v;
  switch (t.kind) {
    case FieldKind::Bool:
      if (!j.is_boolean()) wrong(ctx, jp, "true or false", j);
      v.integer = j.get<bool>() ? 1 : 0;
      break;
    case FieldKind::Int: {
      if (!j.is_number()) wrong(ctx, jp, "an integer", j);
      const double d = j.get<double>();
      // A float literal without a fraction counts as an integer: 2.0 is taken as 2, while 2.5 is
      // refused.
      if (j.is_number_float() && std::trunc(d) != d) wrong(ctx, jp, "an integer", j);
      // Unsigned values are compared as 64-bit integers, the others as doubles, which hold both
      // int limits exactly. 3000000000 is above 2147483647 and fails here, before the casts below
      // could change its value.
      if (j.is_number_unsigned() ? j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                                 : (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())) {
        fail(ctx, jp, fmt::format("{} does not fit an int", quoted_value(j)));
      }
      v.integer = j.is_number_float() ? static_cast<int>(d) : static_cast<int>(j.get<std::int64_t>());
      break;
    }
    case FieldKind::Float: v.number = float_at(ctx, j, jp); break;
    case FieldKind::Double: v.number = double_at(ctx, j, jp); break;
    case FieldKind::String:
      if (!j.is_string()) wrong(ctx, jp, "a string", j);
      v.text = j.get<std::string>();
      break;
    case FieldKind::Enum: {
      const EnumInfo& e = *t.enumeration;
      if (j.is_string()) {
        const auto* found = e.find(std::string_view(j.get_ref<const std::string&>()));
        if (!found) {
          fail(ctx, jp, fmt::format("unknown value \"{}\" of {} (expected one of {})",
                                    quoted_excerpt(j.get_ref<const std::string&>()), e.name, enum_names(e)));
        }
        v.integer = found->second;
      } else if (j.is_number_integer()) {
        const auto n = j.get<std::int64_t>();
        // The range is tested before narrowing, since 4294967297 cast to int would become 1 and
        // could match a real enum value. Unlike Int fields, a float literal such as 1.0 is not
        // accepted for an enum.
        const auto* found = (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                                ? e.find(static_cast<int>(n))
                                : nullptr;
        if (!found) fail(ctx, jp, fmt::format("{} is no value of {} (expected one of {})", n, e.name, enum_names(e)));
        v.integer = found->second;
      } else {
        wrong(ctx, jp, "an enum value name or number", j);
      }
      break;
    }
    case FieldKind::Vec2: read_floats(ctx, j, jp, 2, "xy", "a Vec2 [x, y]", v.v); break;
    case FieldKind::Vec3: read_floats(ctx, j, jp, 3, "xyz", "a Vec3 [x, y, z]", v.v); break;
    case FieldKind::Vec4: read_floats(ctx, j, jp, 4, "xyzw", "a Vec4 [x, y, z, w]", v.v); break;
    case FieldKind::Quat: {
      float e[3] = {0.0f, 0.0f, 0.0f};
      read_floats(ctx, j, jp, 3, "xyz", "a rotation as Euler degrees [x, y, z]", e);
      // Content holds degrees, but the quaternion is what gets stored, so the conversion runs once
      // here and not on each apply. Axes left out of the object form count as 0 degrees.
      const Quat q = Quat::euler(e[0], e[1], e[2]);
      v.v[0] = q.x;
      v.v[1] = q.y;
      v.v[2] = q.z;
      v.v[3] = q.w;
      break;
    }
    case FieldKind::Color: read_color(ctx, j, jp, v.v); break;
    case FieldKind::Record: {
      // Only this one record type has a short form. It becomes the same write that an object
      // naming just "path" would give, and null gives an empty path. An object still takes the
      // general route below.
      if (t.type == &type_of<AssetReference>() && (j.is_string() || j.is_null())) {
        // An on-demand reference is written as its asset path; nothing is loaded here.
        FieldWrite w;
        w.field = find_field(*t.type, "path", w.hops);
        w.value.text = j.is_null() ? std::string() : j.get<std::string>();
        v.fields.push_back(std::move(w));
        break;
      }
      if (!j.is_object()) wrong(ctx, jp, fmt::format("an object of {}", t.type->name).c_str(), j);
      check_depth(ctx, jp);
      compile_writes(*t.type, j, jp, ctx, {}, v.fields);
      break;
    }
    case FieldKind::List: {
      if (!j.is_array()) wrong(ctx, jp, "an array", j);
      check_depth(ctx, jp);
      v.items.reserve(j.size());
      for (std::size_t i = 0; i < j.size(); ++i) v.items.push_back(compile_value(*t.element, j[i], JsonPath(jp, i), ctx));
      break;
    }
    case FieldKind::NodeRef:
    case FieldKind::ComponentRef: {
      // Stays -1 until the pending reference is resolved. Null returns with no pending entry, so
      // it means "no target", and it is accepted even where references are not allowed because it
      // is tested first.
      v.integer = -1;
      if (j.is_null()) break;
      if (!j.is_string()) {
        wrong(ctx, jp, t.kind == FieldKind::NodeRef ? "a node path" : "a component reference \"path\" or \"path:Type\"", j);
      }
      if (!ctx.allow_node_refs) fail(ctx, jp, "node and component references can only be set in templates and scenes");
      auto p = std::make_shared<PendingRef>();
      std::string s = j.get<std::string>();
      if (t.kind == FieldKind::ComponentRef) {
        // The last colon separates the type, so "a:b:Type" splits into the path "a:b" and the type
        // "Type". With no colon the type name stays empty. The type is copied out before resize
        // cuts it off.
        if (const auto colon = s.rfind(':'); colon != std::string::npos) {
          p->type_name = s.substr(colon + 1);
          s.resize(colon);
        }
      }
      p->path = std::move(s);
      p->base = ctx.ref_base;
      // Points into the parsed document, not at a copy, so the document must stay alive and
      // unmoved until the reference is resolved.
      p->source = &j;
      v.pending = std::move(p);
      break;
    }
    case FieldKind::AssetRef: {
      // Null and an empty path both leave the text and asset empty, and applying that value still
      // calls asset_set with them, replacing a default.
      if (j.is_null()) break;
      if (!j.is_string()) wrong(ctx, jp, "an asset path", j);
      v.text = j.get<std::string>();
      if (v.text.empty()) break;
      // The asset is loaded while compiling, so a missing one fails at its place in the content.
      // Applying the value later only passes on the shared pointer.
      auto loaded = ctx.assets->load_reference(v.text, *t.type);
      if (!loaded) fail(ctx, jp, loaded.error().reason);
      v.asset = std::move(loaded.value());
      break;
    }
  }
  return v;
}

void compile_writes(const TypeInfo& type, const json& object, const JsonPath& jp, const CompileContext& ctx,
                    std::span<const std::string_view> reserved, std::vector<FieldWrite>& out) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& key = it.key();
    bool skip = false;
    // Reserved keys are skipped before the field lookup, so a field that shares such a name cannot
    // be set from this object.
    for (std::string_view r : reserved) skip = skip || key == r;
    if (skip) continue;
    const JsonPath at(jp, key);
    FieldWrite w;
    w.field = find_field(type, key, w.hops);
    if (!w.field) fail(ctx, at, fmt::format("unknown field '{}' on {}", quoted_excerpt(key), type.name));
    w.value = compile_value(w.field->type, it.value(), at, ctx);
    // `out` may already hold writes from an earlier call; going through add_write lets the new
    // object override them field by field.
    add_write(out, std::move(w));
  }
}

void add_write(std::vector<FieldWrite>& writes, FieldWrite write) {
  // Fields are matched by the address of their FieldInfo, and a replaced write keeps its old
  // position. Records are always appended and rely on apply_writes running in order: a first write
  // of a = 1, b = 2 and a second of b = 3 leave a = 1, b = 3. Replacing the first would lose a. A
  // list is not merged; the later one wins whole.
  if (write.field->type.kind != FieldKind::Record) {
    for (FieldWrite& w : writes) {
      if (w.field == write.field) {
        w = std::move(write);
        return;
      }
    }
  }
  writes.push_back(std::move(write));
}

void apply_writes(const TypeInfo& type, void* self, std::span<const FieldWrite> writes, std::span<Node* const> nodes) {
  for (const FieldWrite& w : writes) {
    void* p = self;
    const TypeInfo* t = &type;
    for (int k = 0; k < w.hops; ++k) {
      // The pointer has to move along with the type, because a base part may lie at another
      // address inside the object and the field's accessor expects its declaring type. The upcast
      // belongs to the derived type, so it runs before `t` moves on.
      p = t->upcast(p);
      t = t->base;
    }
    apply_value(w.field->type, w.value, w.field->at(p), nodes);
  }
}

bool has_checks(const TypeInfo& type) {
  // Types are described once, on the main thread, before content is read; the answer stays.
  static std::unordered_map<const TypeInfo*, bool> known;
  // The entry is added as false and filled in once the search ends. reaches_checks never touches
  // this map, so `it` stays valid meanwhile. Only the type asked for is stored, not those met on
  // the way.
  auto [it, inserted] = known.try_emplace(&type, false);
  if (inserted) {
    std::unordered_set<const TypeInfo*> seen;
    it->second = reaches_checks(type, seen);
  }
  return it->second;
}

void check_value(const TypeInfo& type, const void* self, const JsonPath& at, const CompileContext& ctx) {
  check_depth(ctx, at);
  // The chain of the type and its bases, each with the object seen as that type.
  std::vector<std::pair<const TypeInfo*, void*>> chain;
  // The upcast and field accessors take a non-const pointer; nothing is written through it here.
  void* p = const_cast<void*>(self);
  for (const TypeInfo* t = &type; t; t = t->base) {
    chain.emplace_back(t, p);
    if (!t->upcast) break;
    p = t->upcast(p);
  }
  // Records inside every level of the chain are checked before any check of the object itself, so
  // those checks can rely on their parts having passed.
  for (auto& [t, obj] : chain) {
    for (const FieldInfo& f : t->fields) check_field(f.type, f.at(obj), JsonPath(at, f.name), ctx);
  }
  // The chain runs from derived to base, so walking it backwards puts base checks first, and a
  // derived check runs only when its bases have passed. fail throws, so the first reason ends the
  // whole run.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (const auto& check : it->first->checks) {
      if (std::optional<std::string> why = check(it->second)) fail(ctx, at, std::move(*why));
    }
  }
}

}  // namespace engine::detail
