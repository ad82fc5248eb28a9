#pragma once
// Compiled field values: content JSON checked against the type registry once (types, field names,
// enum names, colours, reference paths, asset paths), then written into objects without parsing or
// name lookups. Templates keep their compiled values, so an instantiate only copies them out.
//
// The JSON forms of every field kind are listed in engine/data/assets.hpp and content/README.md.
// Everything here is the data layer's own plumbing; other modules use Assets, Template and
// AssetLoadContext::read_fields.

#include <nlohmann/json.hpp>

#include <cstdint>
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

namespace detail {

// Objects and arrays nested deeper than this, or nodes nested in nodes to half of it, fail a load:
// content comes nowhere near it, and the compilers go one call deeper per level.
inline constexpr int kMaxContentDepth = 256;

// A place inside a content file while it is compiled: a chain of steps living on the compilers' stack,
// written out only for a message. Deep content thus costs no copy of its path per level.
class JsonPath {
 public:
  // The start of a chain: `prefix` is a JSON pointer written out already ("", "/template").
  explicit JsonPath(std::string_view prefix = {}) : text_(prefix) {}
  // A step below `parent`, which must outlive this one (as must the key's characters).
  JsonPath(const JsonPath& parent, std::string_view key)
      : parent_(&parent), text_(key), kind_(Kind::Key), depth_(parent.depth_ + 1) {}
  JsonPath(const JsonPath& parent, std::size_t index)
      : parent_(&parent), index_(index), kind_(Kind::Index), depth_(parent.depth_ + 1) {}

  int depth() const { return depth_; }  // steps below the start
  // The JSON pointer; keys longer than a message may quote are cut short.
  std::string str() const;

 private:
  enum class Kind : std::uint8_t { Start, Key, Index };
  const JsonPath* parent_ = nullptr;
  std::string_view text_;
  std::size_t index_ = 0;
  Kind kind_ = Kind::Start;
  int depth_ = 0;
};

}  // namespace detail

// A node or component reference waiting for its tree to be complete (compile time only).
struct PendingRef {
  std::string path;       // relative to the file's root
  std::string type_name;  // "path:Type" for components; empty otherwise
  int base = -1;          // node index the path starts from; -1 is a scene's virtual root
  // The reference's JSON, for the message when it does not resolve (its path is looked up then).
  const nlohmann::json* source = nullptr;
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
[[noreturn]] void fail(const CompileContext& ctx, const JsonPath& at, std::string reason);
// Fails when `at` is deeper than kMaxContentDepth.
void check_depth(const CompileContext& ctx, const JsonPath& at);

// JSON pointer steps, escaped as RFC 6901 asks ("Jaw/Collider" -> "Jaw~1Collider"); a key longer
// than a message may quote is cut short.
std::string json_step(std::string_view key);
std::string json_child(const std::string& parent, std::string_view key);
std::string json_child(const std::string& parent, std::size_t index);
const char* json_kind(const nlohmann::json& j);
// A content value for a message: short values whole, long strings cut short, objects and arrays left out.
std::string quoted_value(const nlohmann::json& j);

FieldValue compile_value(const FieldType& type, const nlohmann::json& j, const JsonPath& at, const CompileContext& ctx);
// Every key of `object` that is not in `reserved` must be a field of `type` (or of its bases).
void compile_writes(const TypeInfo& type, const nlohmann::json& object, const JsonPath& at, const CompileContext& ctx,
                    std::span<const std::string_view> reserved, std::vector<FieldWrite>& out);
// Adds a write; a later write of the same field replaces the earlier one, except for records, whose
// later writes only set the nested fields they name.
void add_write(std::vector<FieldWrite>& writes, FieldWrite write);

// Writes compiled values into `self` (an object of `type`); references index into `nodes`, and are
// left as they are when `nodes` is empty (a value only being checked has no nodes to point at).
void apply_writes(const TypeInfo& type, void* self, std::span<const FieldWrite> writes,
                  std::span<Node* const> nodes);

// True when values of `type` have checks to run (TypeBuilder::check): their own, their bases', or
// those of records inside them, directly or in lists.
bool has_checks(const TypeInfo& type);
// Runs the checks of the value at `self` (an object of `type`): those of the records inside it
// first (each at its field's place below `at`), then its own, bases first. The first reason given
// fails the load there.
void check_value(const TypeInfo& type, const void* self, const JsonPath& at, const CompileContext& ctx);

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
