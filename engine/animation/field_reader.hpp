#pragma once
// Reading registered fields from JSON for objects the controller loader makes (state behaviours,
// bone curves) until the data layer's reader is wired in through ControllerLoadOptions::fields.

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "engine/scene/type.hpp"

namespace engine {

// Sets the fields named in `fields` (a JSON object) on `self`, an object of `type`. Throws
// std::runtime_error naming `where` and the field on an unknown field or a wrong value. Asset,
// node and component references need the data layer and are refused here.
void read_fields_from_json(const TypeInfo& type, void* self, const nlohmann::json& fields, const std::string& where);
// One value of the given field type at `address`.
void read_value_from_json(const FieldType& type, void* address, const nlohmann::json& value, const std::string& where);

}  // namespace engine
