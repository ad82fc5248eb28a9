/*
 * Fills registered objects from JSON, driven by their type descriptions. read_fields_from_json
 * looks up each key of an object and passes its value to read_value_from_json, which checks the
 * JSON kind and writes through an untyped address; records and lists call back into the two
 * functions, so nesting follows the data. Errors are thrown at the first bad value, and fields
 * written before it stay written, so a caller should discard the object after a failure.
 */
#include "engine/animation/field_reader.hpp"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace engine {

using nlohmann::json;

namespace {

[[noreturn]] void bad(const std::string& where, std::string_view reason) {
  throw std::runtime_error(fmt::format("{}: {}", where, reason));
}

float number(const json& v, const std::string& where) {
  if (!v.is_number()) bad(where, "expected a number");
  const double d = v.get<double>();
  if (!std::isfinite(d)) bad(where, "expected a finite number");
  return static_cast<float>(d);
}

// Vectors and colours as [x, y, ...] lists or {"x": ...} objects.
void components(const json& v, float* out, int n, const char* const* names, const std::string& where) {
  // out points at the first of n floats that must lie side by side in the order of names, because
  // the callers pass the address of a vector's first member. A list must have exactly n entries.
  if (v.is_array()) {
    if (static_cast<int>(v.size()) != n) bad(where, fmt::format("expected a list of {} numbers", n));
    for (int i = 0; i < n; ++i) out[i] = number(v[static_cast<std::size_t>(i)], where);
    return;
  }
  if (v.is_object()) {
    // An object may leave components out, and those keep what out already held: {"x": 1} on a Vec2
    // leaves y as it was. Only the first n names count, so "z" is unknown for a Vec2.
    for (auto it = v.begin(); it != v.end(); ++it) {
      int found = -1;
      for (int i = 0; i < n; ++i) found = it.key() == names[i] ? i : found;
      if (found < 0) bad(where, fmt::format("unknown component '{}'", it.key()));
      out[found] = number(it.value(), where);
    }
    return;
  }
  bad(where, fmt::format("expected a list of {} numbers", n));
}

}  // namespace

void read_value_from_json(const FieldType& type, void* address, const json& v, const std::string& where) {
  static const char* const kXyzw[] = {"x", "y", "z", "w"};
  static const char* const kRgba[] = {"r", "g", "b", "a"};
  switch (type.kind) {
    case FieldKind::Bool:
      if (!v.is_boolean()) bad(where, "expected true or false");
      *static_cast<bool*>(address) = v.get<bool>();
      return;
    case FieldKind::Int:
      // The JSON library stores 2.0 as a floating-point number, so it is refused here although its
      // value is whole.
      if (!v.is_number_integer()) bad(where, "expected a whole number");
      *static_cast<int*>(address) = v.get<int>();
      return;
    case FieldKind::Float:
      *static_cast<float*>(address) = number(v, where);
      return;
    case FieldKind::Double:
      if (!v.is_number()) bad(where, "expected a number");
      *static_cast<double*>(address) = v.get<double>();
      return;
    case FieldKind::String:
      if (!v.is_string()) bad(where, "expected a string");
      *static_cast<std::string*>(address) = v.get<std::string>();
      return;
    case FieldKind::Enum: {
      // A name or its number is accepted, so a CurveWrap can be written as "Loop" or 1. e stays
      // null both for an unknown value and for a wrong JSON kind, and one check reports either.
      const std::pair<std::string, int>* e = nullptr;
      if (v.is_string()) {
        e = type.enumeration->find(v.get<std::string>());
      } else if (v.is_number_integer()) {
        e = type.enumeration->find(v.get<int>());
      }
      if (!e) bad(where, fmt::format("not a value of {}: {}", type.enumeration->name, v.dump()));
      type.enum_set(address, e->second);
      return;
    }
    case FieldKind::Vec2:
      components(v, &static_cast<Vec2*>(address)->x, 2, kXyzw, where);
      return;
    case FieldKind::Vec3:
      components(v, &static_cast<Vec3*>(address)->x, 3, kXyzw, where);
      return;
    case FieldKind::Vec4:
      components(v, &static_cast<Vec4*>(address)->x, 4, kXyzw, where);
      return;
    case FieldKind::Quat: {
      // Rotations are written as three Euler components and converted; a list of four quaternion
      // components is refused.
      Vec3 e;
      components(v, &e.x, 3, kXyzw, where);
      *static_cast<Quat*>(address) = Quat::euler(e);
      return;
    }
    case FieldKind::Color: {
      // Read into a local first, so a bad component leaves the target untouched. Components that
      // are left out, such as the alpha of a three-entry list, therefore take Color's own defaults
      // and not the target's present values, unlike in the vectors above.
      Color c;
      if (v.is_array() && v.size() == 3) {
        components(v, &c.r, 3, kRgba, where);
      } else {
        components(v, &c.r, 4, kRgba, where);
      }
      *static_cast<Color*>(address) = c;
      return;
    }
    case FieldKind::Record:
      read_fields_from_json(*type.type, address, v, where);
      return;
    case FieldKind::List: {
      if (!v.is_array()) bad(where, "expected a list");
      type.list_resize(address, v.size());
      for (std::size_t i = 0; i < v.size(); ++i) {
        // The path grows with each level: the time of a curve's third key is reported as "<where>:
        // field 'keys'[2]: field 'time'".
        read_value_from_json(*type.element, type.list_at(address, i), v[i], fmt::format("{}[{}]", where, i));
      }
      return;
    }
    case FieldKind::NodeRef:
    case FieldKind::ComponentRef:
    case FieldKind::AssetRef:
      bad(where, "references need the data layer's field reader");
  }
}

void read_fields_from_json(const TypeInfo& type, void* self, const json& fields, const std::string& where) {
  if (!fields.is_object()) bad(where, fmt::format("expected an object of {} fields", type.name));
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const std::string here = fmt::format("{}: field '{}'", where, it.key());
    // The slot carries both the field's description and its address inside self, which is all the
    // value reader needs.
    FieldSlot slot = type.locate(self, it.key());
    if (!slot) bad(here, fmt::format("{} has no such field", type.name));
    read_value_from_json(slot.field->type, slot.address, it.value(), here);
  }
}

}  // namespace engine
