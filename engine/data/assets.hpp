#pragma once
// Assets by path: data assets, templates and the asset types other modules register loaders for.
//
//   auto skin = engine::assets().load<SkinData>("Skins/CarnSkin");     // content/assets/Skins/CarnSkin.json
//   auto items = engine::assets().load_all<ScriptableItem>("Inventory"); // sorted by path
//
// Loads are cached per path (a failure too: it is logged once and then answered from the cache).
// Main thread only. The content root is, in order: set_root(), the ZEVO_CONTENT_DIR environment
// variable, the first folder named "content" found walking up from the executable's folder, and
// "content" under the working directory.
//
// ---------------------------------------------------------------------------------------------------
// Content JSON (content/README.md has the same with examples)
//
// Files: content/assets/<path>.json for assets, content/scenes/<path>.json for scenes,
// content/scenes.json for the build's scene list ({"scenes": ["StartScene", ...]}).
//
// Data asset:   {"type": "SkinData", "<field>": value, ...}
// Template:     {"template": <node>}
// Scene:        {"nodes": [<node or instance>, ...]}
// Node:         {"name": "Carn", "tag": "Creature", "layer": 8 | "WalkLayer", "active": true,
//                "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z] | s,
//                "components": [<component>, ...], "children": [<node or instance>, ...]}
//                Every key is optional (name "Node", tag "Untagged", layer 0, active, identity pose).
// Component:    {"type": "Carn", "enabled": true, "<field>": value, ...}; a field whose name is one of
//                "type", "enabled", "fields" goes inside "fields": {...}.
// Instance:     {"instance": "Dinos/Parts/Head", "name": ..., "tag": ..., "layer": ..., "active": ...,
//                "position": ..., "rotation": ..., "scale": ..., "components": [added],
//                "children": [added], "overrides": {"<key>": {...}, ...}}
//                Override keys are paths inside the instance: "Jaw" (a node: name, tag, layer, active,
//                position, rotation, scale, and "components" and "children" added to it), "Jaw/Collider" or "Jaw:Collider" (the first component of
//                that type on "Jaw": enabled and fields), "Collider" for the instance root's component.
//                Later writes win: the nested template's values, then the instance's overrides, then
//                those of instances further out.
//
// Field values by kind:
//   bool true/false; int an integral number; float/double any number; string "text";
//   enum "ValueName" or its number; Vec2/Vec3/Vec4 [x, y(, z(, w))] or {"x": .., "y": ..} (missing
//   axes 0); Quat Euler degrees [x, y, z] or {"x", "y", "z"}; Color [r, g, b(, a)] in 0..1 (a = 1),
//   {"r", "g", "b", "a"}, "#RRGGBB" or "#RRGGBBAA"; list [v, ...] (replaces the default list);
//   record {"<field>": value, ...} (fields left out keep their defaults); node reference "Path/To/Node"
//   from the file's root (a template's root node, "" or "." for the root itself; in a scene the first
//   name is a root node), null for none; component reference "Path" (the first component of the
//   field's type on that node) or "Path:Type"; asset reference "Dinos/Carn" (loaded with the owner),
//   null or "" for none; AssetReference (loaded on demand) "UI/Panels/Settings" or {"path": ...}.
//
// Bad content (unknown type, field, enum value, layer or path, a wrong JSON type, a reference that
// does not resolve, a cycle of template instances or asset references, a value a type's own check
// refuses (TypeBuilder::check), any error of the JSON reader, a number the reader cannot hold or a
// float field, vector, colour or scale beyond float range, objects and arrays nested more than 256
// deep) fails the load with one message: "<file>: <JSON pointer>: <reason>". Nothing is silently
// ignored. Messages quote at most 60 characters of a key or value ("..." marks the cut), in the
// pointer as in the reason.
// ---------------------------------------------------------------------------------------------------

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/data/load_result.hpp"
#include "engine/scene/type.hpp"

namespace engine {

class Assets;

// What a registered loader gets: the asset being loaded and helpers to read more content.
class AssetLoadContext {
 public:
  AssetLoadContext(Assets& assets, std::string_view path, const TypeInfo& type, const nlohmann::json* json,
                   std::string file)
      : assets_(assets), path_(path), type_(type), json_(json), file_(std::move(file)) {}

  Assets& assets() const { return assets_; }
  std::string_view path() const { return path_; }  // "Audios/Music/Game_Over"
  const TypeInfo& type() const { return type_; }   // the loader's type
  // The asset file's JSON; null when the asset has no JSON file (the loader may read other files).
  const nlohmann::json* json() const { return json_; }
  const std::string& file() const { return file_; }  // "assets/<path>.json", for messages

  // A file under the content root ("assets/Audios/Music/Game_Over.ogg").
  std::filesystem::path content_file(std::string_view relative) const;
  // Another JSON file under assets/ by asset path ("Controllers/Families/Biped"), parsed.
  LoadResult<nlohmann::json> read_json(std::string_view asset_path) const;
  // Sets the fields of `type` on `self` from the keys of `object` (keys in `skip` excepted); unknown
  // keys and wrong values fail. Asset references load; node references are refused.
  LoadResult<void> read_fields(const TypeInfo& type, void* self, const nlohmann::json& object,
                               const std::string& json_path, std::span<const std::string_view> skip = {}) const;
  LoadError error(std::string json_path, std::string reason) const { return {file_, std::move(json_path), std::move(reason)}; }

 private:
  Assets& assets_;
  std::string_view path_;
  const TypeInfo& type_;
  const nlohmann::json* json_;
  std::string file_;
};

// Returns the new asset as a pointer to an object of the loader's type.
using AssetLoader = std::function<LoadResult<std::shared_ptr<const void>>(const AssetLoadContext&)>;

class Assets {
 public:
  Assets();
  ~Assets();
  Assets(const Assets&) = delete;
  Assets& operator=(const Assets&) = delete;

  // --- content root ---
  void set_root(std::filesystem::path root);  // also forgets every cached asset
  const std::filesystem::path& root();
  std::filesystem::path asset_file(std::string_view path);  // <root>/assets/<path>.json

  // --- loading ---
  // Null when the asset is missing, is not a T, or its content is bad (logged once).
  template <class T>
  std::shared_ptr<const T> load(std::string_view path) {
    return std::static_pointer_cast<const T>(load(path, type_of<T>()));
  }
  std::shared_ptr<const void> load(std::string_view path, const TypeInfo& type);
  // The same, with the reason on failure.
  LoadResult<std::shared_ptr<const void>> try_load(std::string_view path, const TypeInfo& type);
  template <class T>
  LoadResult<std::shared_ptr<const T>> try_load(std::string_view path) {
    auto r = try_load(path, type_of<T>());
    if (!r) return r.error();
    return std::static_pointer_cast<const T>(std::move(r.value()));
  }
  // Every asset of type T (or derived) under `folder`, sorted by path.
  template <class T>
  std::vector<std::shared_ptr<const T>> load_all(std::string_view folder) {
    std::vector<std::shared_ptr<const T>> out;
    for (const std::string& p : find_all(folder, type_of<T>())) {
      if (auto a = load<T>(p)) out.push_back(std::move(a));
    }
    return out;
  }
  // The paths of the assets of `type` (or derived) under `folder`, sorted.
  std::vector<std::string> find_all(std::string_view folder, const TypeInfo& type);
  bool exists(std::string_view path);
  // The path an asset was loaded from ("Inventory/Potions/Health"); empty when unknown.
  std::string_view path_of(const void* asset) const;
  // The last part of an asset path, the asset's name ("Health").
  static std::string_view name_of(std::string_view path);

  // --- extension ---
  // Loads assets whose file says {"type": "<type>"}, and assets of that type that have no JSON file.
  void register_loader(const TypeInfo& type, AssetLoader loader);
  template <class T, class F>
  void register_loader(F&& fn) {
    register_loader(type_of<T>(), AssetLoader(std::forward<F>(fn)));
  }
  // Layer names content may use instead of numbers: every name of the layer table
  // (engine/scene/layers.hpp, loaded from content/layers.json), plus names registered here, which
  // take precedence.
  void register_layer(std::string name, int index);
  int layer_index(std::string_view name) const;  // -1 when unknown

  // Forgets every cached asset (assets still held elsewhere stay valid).
  void clear();

  // For the data layer's compilers: an asset referenced from content that is being compiled. Never
  // logs; the error's reason is written for the referring site (cycles name the whole chain).
  LoadResult<std::shared_ptr<const void>> load_reference(std::string_view path, const TypeInfo& type,
                                                        const char* what = "asset references");
  // "assets/<path>.json" (the name of a file in messages).
  static std::string file_label(std::string_view path);
  // Assets loading inside one another (template instances, asset references) to more than this
  // depth fail the innermost reference; content needs a handful. Each level may nest its nodes as
  // deep as a file allows, so this also bounds the stack: the deepest chain allowed needs about 6 MB
  // under the address sanitizer, and well under 1 MB in an ordinary build.
  static constexpr int kMaxLoadNesting = 8;

 private:
  struct Entry {
    const TypeInfo* type = nullptr;  // the asset's own type
    std::shared_ptr<const void> object;
    bool missing = false;
    LoadError error;
  };
  Entry& load_entry(const std::string& path, const TypeInfo& requested);
  std::optional<LoadError> refuse_nesting(const std::string& path) const;
  Entry load_uncached(const std::string& path, const TypeInfo& requested);
  const TypeInfo* declared_type(const std::string& path);
  LoadResult<std::shared_ptr<const void>> answer(const std::string& path, const Entry& e, const TypeInfo& type);
  void report(const std::string& path, const Entry& e);

  std::filesystem::path root_;
  bool root_resolved_ = false;
  std::map<std::string, Entry, std::less<>> cache_;
  std::map<std::string, const TypeInfo*, std::less<>> declared_;  // file types seen by find_all
  std::unordered_map<const void*, std::string> paths_;
  std::unordered_map<const TypeInfo*, AssetLoader> loaders_;
  std::map<std::string, int, std::less<>> layers_;
  std::vector<std::string> loading_;  // the chain of loads in progress
  std::set<std::string, std::less<>> reported_;  // failures already logged (or carried by another message)
};

// The process-wide registry.
Assets& assets();

namespace detail {
// Reads and parses a JSON file; `label` names it in the error.
LoadResult<nlohmann::json> read_json_file(const std::filesystem::path& file, const std::string& label);
// `asset`, an object of type `from`, as a pointer to its base `to` (which `from` must be or derive from).
std::shared_ptr<const void> upcast(std::shared_ptr<const void> asset, const TypeInfo& from, const TypeInfo& to);
}  // namespace detail

}  // namespace engine
