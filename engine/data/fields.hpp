#pragma once
// Compiled field values: content JSON checked against the type registry once (types, field names,
// enum names, colours, reference paths, asset paths), then written into objects without parsing or
// name lookups. Templates keep their compiled values, so an instantiate only copies them out.
//
// The JSON forms of every field kind are listed in engine/data/assets.hpp and content/README.md.
// Everything here is the data layer's own plumbing; other modules use Assets, Template and
// AssetLoadContext::read_fields.

#include <nlohmann/json.hpp>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/load_result.hpp"
#include "engine/scene/type.hpp"

namespace engine {

class Assets;
class Node;
struct FieldWrite;

// A node or component reference waiting for its tree to be complete (compile time only).
struct PendingRef {
  std::string path;       // relative to the file's root
  std::string type_name;  // "path:Type" for components; empty otherwise
  int base = -1;          // node index the path starts from; -1 is a scene's virtual root
  std::string json_path;
};

struct FieldValue {
  double number = 0.0;  // Float, Double
  int integer = 0;      // Bool, Int, Enum; NodeRef and ComponentRef: the node index (-1: none)
  int component = -1;   // ComponentRef: the component's index on its node
  float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // Vec2/3/4, Quat (x, y, z, w), Color (r, g, b, a)
  std::string text;                       // String; AssetRef: the path
  std::shared_ptr<const void> asset;      // AssetRef, already adjusted to the field's asset type
  std::vector<FieldValue> items;          // List
  std::vector<FieldWrite> fields;         // Record
  std::shared_ptr<PendingRef> pending;    // NodeRef/ComponentRef until the tree is resolved
};

struct FieldWrite {
  const FieldInfo* field = nullptr;
  int hops = 0;  // base steps from the written object's type to the type declaring the field
  FieldValue value;
};

namespace detail {

// Compilation failures travel as this exception inside the data layer and leave it as a LoadError.
struct ContentFailure {
  LoadError error;
};

struct CompileContext {
  Assets* assets = nullptr;
  std::string file;              // for messages, relative to the content root
  bool allow_node_refs = false;  // templates and scenes
  int ref_base = -1;             // where reference paths start (template root 0, scene root -1)
  const char* tree_word = "template";
};

[[noreturn]] void fail(const CompileContext& ctx, std::string json_path, std::string reason);

// JSON pointer steps, escaped as RFC 6901 asks ("Jaw/Collider" -> "Jaw~1Collider").
std::string json_child(const std::string& parent, std::string_view key);
std::string json_child(const std::string& parent, std::size_t index);
const char* json_kind(const nlohmann::json& j);

FieldValue compile_value(const FieldType& type, const nlohmann::json& j, const std::string& jp,
                         const CompileContext& ctx);
// Every key of `object` that is not in `reserved` must be a field of `type` (or of its bases).
void compile_writes(const TypeInfo& type, const nlohmann::json& object, const std::string& jp,
                    const CompileContext& ctx, std::span<const std::string_view> reserved,
                    std::vector<FieldWrite>& out);
// Adds a write; a later write of the same field replaces the earlier one, except for records, whose
// later writes only set the nested fields they name.
void add_write(std::vector<FieldWrite>& writes, FieldWrite write);

// Writes compiled values into `self` (an object of `type`); references index into `nodes`.
void apply_writes(const TypeInfo& type, void* self, std::span<const FieldWrite> writes,
                  std::span<Node* const> nodes);

// Calls `fn` for every NodeRef and ComponentRef value inside the writes.
template <class Fn>
void for_each_reference(const FieldType& type, FieldValue& value, Fn& fn);
template <class Fn>
void for_each_reference(std::vector<FieldWrite>& writes, Fn& fn) {
  for (FieldWrite& w : writes) for_each_reference(w.field->type, w.value, fn);
}
template <class Fn>
void for_each_reference(const FieldType& type, FieldValue& value, Fn& fn) {
  switch (type.kind) {
    case FieldKind::NodeRef:
    case FieldKind::ComponentRef: fn(type, value); break;
    case FieldKind::List:
      for (FieldValue& item : value.items) for_each_reference(*type.element, item, fn);
      break;
    case FieldKind::Record: for_each_reference(value.fields, fn); break;
    default: break;
  }
}

}  // namespace detail
}  // namespace engine
