/*
 * Turns asset paths into cached, typed, shared objects. A request is normalized into a cache key,
 * checked against the loads in progress, then answered from the cache or by reading the file and
 * running a registered loader, the template compiler or the record field writer. Failures are
 * stored like successes, so a bad file isn't read again until clear(). The loading_ chain is
 * shared by all of this: it detects cycles, bounds nesting and separates an outermost load, which
 * logs, from a nested one, which hands its error up.
 */
#include "engine/data/assets.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/core/log.hpp"
#include "engine/data/fields.hpp"
#include "engine/data/template.hpp"
#include "engine/scene/layers.hpp"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

fs::path default_root() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("ZEVO_CONTENT_DIR"); env && *env) return fs::path(env);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // For an executable /a/bin/game this tries /a/bin/content, /a/content and /content. If the
    // link can't be read, the working directory is used instead.
    for (fs::path p = exe.parent_path(); !p.empty(); p = p.parent_path()) {
      if (fs::is_directory(p / "content", ec)) return p / "content";
      // The parent of the filesystem root is the root itself, so without this the walk would never
      // end.
      if (p == p.parent_path()) break;
    }
  }
  return fs::current_path(ec) / "content";
}

// "Dinos/Carn"; leading and trailing slashes are dropped, empty parts, "." and ".." refused.
std::optional<std::string> normalize(std::string_view path, bool allow_empty = false) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // Only a folder search allows an empty path, where it means everything under assets/.
  if (path.empty()) return allow_empty ? std::optional<std::string>(std::string()) : std::nullopt;
  if (path.find('\\') != std::string_view::npos) return std::nullopt;
  std::string_view rest = path;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    // "A//B" splits into "A", "" and "B" and is refused at the empty part. Refusing "." and ".."
    // as well keeps one spelling per asset, which the cache and the cycle check compare as plain
    // text, and keeps the path below its base folder.
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  return std::string(path);
}

LoadError bad_path(std::string_view path) {
  return LoadError{"", "", fmt::format("'{}' is not an asset path (names separated by '/')", quoted_excerpt(path))};
}

// The type a parsed asset file declares, or the reason it declares none.
LoadResult<const TypeInfo*> type_declared_by(const json& j, const std::string& label) {
  if (!j.is_object()) return LoadError{label, "", fmt::format("expected an object, got {}", detail::json_kind(j))};
  // This key decides before "type" is looked at, so a file with both is taken for a template.
  if (j.contains("template")) return &type_of<Template>();
  auto it = j.find("type");
  if (it == j.end()) {
    return LoadError{label, "", "an asset file needs a \"type\" (data assets) or a \"template\" (templates)"};
  }
  if (!it->is_string()) return LoadError{label, "/type", fmt::format("expected a type name, got {}", detail::json_kind(*it))};
  const std::string& name = it->get_ref<const std::string&>();
  const TypeInfo* type = TypeRegistry::instance().find(name);
  if (!type) return LoadError{label, "/type", fmt::format("unknown type '{}'", quoted_excerpt(name))};
  if (type == &type_of<Template>()) return LoadError{label, "/type", "a template is written {\"template\": {...}}"};
  return type;
}

}  // namespace

namespace detail {

namespace {

// Builds the parsed value as the library's own reader does, and knows where in the file it is: a
// reader error names that place, and nesting deeper than kMaxContentDepth stops the read there
// (everything after the reader goes one call deeper per level).
class ContentReader final : public json::json_sax_t {
 public:
  explicit ContentReader(json& root) : root_(root) {}

  bool null() override { return value(json(nullptr)); }
  bool boolean(bool v) override { return value(json(v)); }
  bool number_integer(number_integer_t v) override { return value(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return value(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return value(json(v)); }
  bool string(string_t& v) override { return value(json(std::move(v))); }
  bool binary(binary_t& v) override { return value(json::binary(std::move(v))); }  // never in JSON text

  bool start_object(std::size_t) override { return open(json::value_t::object); }
  bool start_array(std::size_t) override { return open(json::value_t::array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    Frame& f = frames_.back();
    auto& members = f.value->get_ref<json::object_t&>();
    auto it = members.find(k);
    if (it == members.end()) {
      it = members.emplace(std::move(k), nullptr).first;
    } else {
      it->second = nullptr;  // a repeated key: the last value wins, as in the library's reader
    }
    // Pointers to the key and its value stay good while the object gains members, because the
    // library's default object is a std::map, whose nodes don't move.
    f.key = &it->first;
    f.slot = &it->second;
    return true;
  }

  bool parse_error(std::size_t, const std::string& last_token, const json::exception& ex) override {
    if (ex.id == 406) {  // the library's number overflow
      reason_ = fmt::format("the number {} is out of range", quoted_excerpt(last_token));
    } else {
      std::string what = ex.what();
      // Library messages start like "[json.exception.parse_error.101] parse error at ..."; the
      // bracketed part is cut and the text after it kept.
      if (const auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos) {
        what.erase(0, close + 2);
      }
      // The text read last is part of the library's message; a long one is quoted short.
      if (last_token.size() > kQuotedTextLimit) {
        if (const auto at = what.find(last_token); at != std::string::npos) {
          what.replace(at, last_token.size(), quoted_excerpt(last_token));
        }
      }
      reason_ = "bad JSON: " + what;
    }
    // The open frames still describe the position of the error at this point. Returning false then
    // ends the parse.
    where_ = place();
    return false;
  }

  const std::string& reason() const { return reason_; }
  const std::string& where() const { return where_; }

 private:
  struct Frame {
    json* value;                     // the object or array being read
    const std::string* key = nullptr;  // objects: the key whose value is being read
    json* slot = nullptr;              // objects: that value
  };

  // Puts a value where the parse stands: the root when nothing is open, the end of an open array,
  // or the slot that key() prepared in an open object. The returned pointer is what open() stores
  // as the new frame.
  json* add(json v) {
    if (frames_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Frame& f = frames_.back();
    if (f.value->is_array()) {
      auto& items = f.value->get_ref<json::array_t&>();
      items.push_back(std::move(v));
      // This pointer would dangle if the array grew, but the array gets no further element until
      // the nested value it points to is closed.
      return &items.back();
    }
    *f.slot = std::move(v);
    return f.slot;
  }

  // A value is complete: the object holding it waits for its next key.
  void done() {
    // With the key cleared, an error between two members is placed at the object rather than at
    // the member already finished.
    if (!frames_.empty()) frames_.back().key = nullptr;
  }

  bool value(json v) {
    add(std::move(v));
    done();
    return true;
  }

  bool open(json::value_t type) {
    // Tested before the container is added, so kMaxContentDepth levels may be open at once and the
    // next one is refused, with its own position reported.
    if (frames_.size() >= static_cast<std::size_t>(detail::kMaxContentDepth)) {
      reason_ = fmt::format("nested deeper than {} levels", detail::kMaxContentDepth);
      where_ = place();
      return false;
    }
    // add() runs before the frame is pushed, so the new container goes into its parent and not
    // into itself.
    frames_.push_back({add(json(type))});
    return true;
  }

  bool close() {
    // The finished frame goes first, so that done() clears the key of the object around it.
    frames_.pop_back();
    done();
    return true;
  }

  // The JSON pointer of the value being read.
  std::string place() const {
    std::string out;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      const bool last = i + 1 == frames_.size();
      if (f.value->is_object()) {
        if (f.key) out += detail::json_step(*f.key);
      } else {
        const std::size_t n = f.value->size();
        out += '/';
        // An outer array already holds the child being read, so its index is n - 1; the innermost
        // array is about to receive element n. In {"a": [1, [2, ?]]} an error at the question mark
        // gives "/a", then "/1" (outer size 2), then "/1" (inner size 1): "/a/1/1".
        out += std::to_string(last ? n : n - 1);
      }
    }
    return out;
  }

  json& root_;
  std::vector<Frame> frames_;
  std::string reason_;
  std::string where_;
};

}  // namespace

LoadResult<json> read_json_file(const fs::path& file, const std::string& label) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return LoadError{label, "", "cannot read the file"};
  std::ostringstream text;
  text << in.rdbuf();
  json parsed;
  ContentReader reader(parsed);
  if (!json::sax_parse(text.str(), &reader)) {
    return LoadError{label, reader.where(), reader.reason().empty() ? "bad JSON" : reader.reason()};
  }
  return parsed;
}

std::shared_ptr<const void> upcast(std::shared_ptr<const void> asset, const TypeInfo& from, const TypeInfo& to) {
  void* p = const_cast<void*>(asset.get());
  // Climbs one base at a time, since each step may shift the address. From C to A over B, C's
  // upcast gives the B part and B's gives the A part. A type without an upcast function turns the
  // result null.
  for (const TypeInfo* t = &from; t && t != &to && p; t = t->base) p = t->upcast ? t->upcast(p) : nullptr;
  // The result shares ownership of the whole original object while pointing at its base part, so
  // the asset lives as long as either pointer does.
  return std::shared_ptr<const void>(std::move(asset), p);
}

}  // namespace detail

// ---------------------------------------------------------------- AssetLoadContext

fs::path AssetLoadContext::content_file(std::string_view relative) const { return assets_.root() / fs::path(relative); }

// Parses the file anew on each call: the result isn't cached, and the file isn't entered in the
// chain of loads.
LoadResult<nlohmann::json> AssetLoadContext::read_json(std::string_view asset_path) const {
  auto norm = normalize(asset_path);
  if (!norm) return bad_path(asset_path);
  return detail::read_json_file(assets_.asset_file(*norm), Assets::file_label(*norm));
}

LoadResult<void> AssetLoadContext::read_fields(const TypeInfo& type, void* self, const nlohmann::json& object,
                                               const std::string& json_path,
                                               std::span<const std::string_view> skip) const {
  detail::CompileContext ctx;
  ctx.assets = &assets_;
  ctx.file = file_;
  // All keys are compiled before the first write, so a bad key or value leaves `self` untouched. A
  // refusal by the type's own check comes after the writes, when `self` has already changed.
  // Exceptions other than ContentFailure pass through to the caller.
  try {
    if (!object.is_object()) detail::fail(ctx, json_path, fmt::format("expected an object, got {}", detail::json_kind(object)));
    const detail::JsonPath at(json_path);
    std::vector<FieldWrite> writes;
    detail::compile_writes(type, object, at, ctx, skip, writes);
    detail::apply_writes(type, self, writes, {});
    if (detail::has_checks(type)) detail::check_value(type, self, at, ctx);
  } catch (const detail::ContentFailure& f) {
    return f.error;
  }
  return {};
}

// ---------------------------------------------------------------- Assets

Assets::Assets() = default;

Assets::~Assets() = default;

Assets& assets() {
  static Assets a;
  return a;
}

void Assets::set_root(fs::path root) {
  root_ = std::move(root);
  root_resolved_ = true;
  clear();
}

// Worked out on first use and then kept, so a later change of the environment variable or working
// directory has no effect; set_root() does.
const fs::path& Assets::root() {
  if (!root_resolved_) {
    root_ = default_root();
    root_resolved_ = true;
  }
  return root_;
}

// The extension is appended as text, not set through the path class, so "Maps/v1.2" becomes
// "Maps/v1.2.json" and keeps its ".2". Callers pass a normalized path.
fs::path Assets::asset_file(std::string_view path) { return root() / "assets" / fs::path(std::string(path) + ".json"); }

std::string Assets::file_label(std::string_view path) { return fmt::format("assets/{}.json", path); }

std::string_view Assets::name_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void Assets::clear() {
  if (!loading_.empty()) {
    log_error("assets: clear() ignored while '{}' is loading", loading_.back());
    return;
  }
  // Only results are forgotten; registered loaders and layer names stay. Emptying reported_ lets a
  // failure that persists be logged again after a reload.
  cache_.clear();
  declared_.clear();
  paths_.clear();
  reported_.clear();
}

void Assets::register_loader(const TypeInfo& type, AssetLoader loader) {
  if (loaders_.count(&type)) log_warning("assets: the loader for '{}' is replaced", type.name);
  // Assets already cached from an earlier loader stay as they are until clear().
  loaders_[&type] = std::move(loader);
}

void Assets::register_layer(std::string name, int index) {
  if (index < 0 || index > 31) {
    log_warning("assets: layer '{}' = {} is outside 0..31", name, index);
    return;
  }
  layers_[std::move(name)] = index;
}

int Assets::layer_index(std::string_view name) const {
  auto it = layers_.find(name);
  if (it != layers_.end()) return it->second;
  // Every other name comes from the layer table physics uses, so content and bodies agree.
  return LayerTable::instance().find(name);
}

std::shared_ptr<const void> Assets::load(std::string_view path, const TypeInfo& type) {
  auto r = try_load(path, type);
  // The reason is dropped here. An outermost load has logged it by now, but a load made from
  // inside a loader returns null without any log line.
  return r ? std::move(r.value()) : nullptr;
}

LoadResult<std::shared_ptr<const void>> Assets::try_load(std::string_view path, const TypeInfo& type) {
  // An empty chain means no enclosing load exists to carry the error in its own message, so this
  // call must log it.
  const bool outermost = loading_.empty();
  auto norm = normalize(path);
  if (!norm) {
    LoadError e = bad_path(path);
    if (outermost) log_warning_once(fmt::format("asset-path:{}", path), e.message());
    return e;
  }
  // An asset in progress has no cache entry yet, so without this check a loader asking for its own
  // asset would recurse.
  if (std::find(loading_.begin(), loading_.end(), *norm) != loading_.end()) {
    return LoadError{file_label(*norm), "", fmt::format("'{}' is requested while it is loading", *norm)};
  }
  if (auto deep = refuse_nesting(*norm)) return LoadError{file_label(*norm), "", std::move(deep->reason)};
  Entry& e = load_entry(*norm, type);
  auto r = answer(*norm, e, type);
  if (!r && outermost) {
    if (e.object) {
      // The asset itself is fine and only this request's type is wrong, so the warning is keyed by
      // path and type. Asking for the same asset as another wrong type warns again.
      log_warning_once(fmt::format("asset-type:{}:{}", *norm, type.name), r.error().message());
    } else {
      report(*norm, e);
    }
  }
  return r;
}

void Assets::report(const std::string& path, const Entry& e) {
  // Each failure is logged once, by the outermost load that met it (nested failures are part of
  // the outer message already).
  if (!reported_.insert(path).second) return;
  if (e.missing) {
    log_warning("asset '{}' not found ({} does not exist)", path, file_label(path));
  } else {
    log_error("{}", e.error.message());
  }
}

LoadResult<std::shared_ptr<const void>> Assets::answer(const std::string& path, const Entry& e, const TypeInfo& type) {
  if (!e.object) return e.error;
  if (!e.type->is_a(type)) {
    return LoadError{file_label(path), "", fmt::format("the asset is a {}, not a {}", e.type->name, type.name)};
  }
  return detail::upcast(e.object, *e.type, type);
}

LoadResult<std::shared_ptr<const void>> Assets::load_reference(std::string_view path, const TypeInfo& type,
                                                              const char* what) {
  auto norm = normalize(path);
  if (!norm) return bad_path(path);
  if (auto it = std::find(loading_.begin(), loading_.end(), *norm); it != loading_.end()) {
    std::string chain;
    // The chain starts at the repeated asset, not at the outermost load: with X, A and B loading,
    // a request for A reads "A -> B -> A".
    for (; it != loading_.end(); ++it) chain += *it + " -> ";
    chain += *norm;
    return LoadError{"", "", fmt::format("cycle of {}: {}", what, chain)};
  }
  if (auto deep = refuse_nesting(*norm)) return std::move(*deep);
  Entry& e = load_entry(*norm, type);
  reported_.insert(*norm);  // the referring file's message carries this failure
  // A missing asset has no object either, so this test has to come before the next one to give the
  // clearer message.
  if (e.missing) {
    return LoadError{"", "", fmt::format("no asset '{}' ({} does not exist)", quoted_excerpt(*norm),
                                         file_label(quoted_excerpt(*norm)))};
  }
  if (!e.object) {
    return LoadError{"", "", fmt::format("asset '{}' failed to load: {}", quoted_excerpt(*norm), e.error.message())};
  }
  if (!e.type->is_a(type)) {
    return LoadError{"", "", fmt::format("asset '{}' is a {}, not a {}", quoted_excerpt(*norm), e.type->name, type.name)};
  }
  return detail::upcast(e.object, *e.type, type);
}

std::optional<LoadError> Assets::refuse_nesting(const std::string& path) const {
  // Each asset loading inside another is a few calls deeper, on top of its own file's nesting; the
  // cached ones cost nothing and are still answered.
  if (loading_.size() < static_cast<std::size_t>(kMaxLoadNesting) || cache_.count(path)) return std::nullopt;
  return LoadError{"", "", fmt::format("assets nest more than {} deep ('{}' loads '{}' through {} others)", kMaxLoadNesting,
                                       quoted_excerpt(loading_.front()), quoted_excerpt(path), loading_.size() - 1)};
}

Assets::Entry& Assets::load_entry(const std::string& path, const TypeInfo& requested) {
  // A cached entry answers whatever type is asked for; the callers compare types afterwards.
  if (auto it = cache_.find(path); it != cache_.end()) return it->second;
  Entry e = load_uncached(path, requested);
  // Stored only after the load returns, since nested loads add entries of their own meanwhile. Map
  // nodes don't move, so the returned reference survives later insertions until clear().
  auto [it, inserted] = cache_.emplace(path, std::move(e));
  if (inserted && it->second.object) paths_[it->second.object.get()] = path;
  return it->second;
}

Assets::Entry Assets::load_uncached(const std::string& path, const TypeInfo& requested) {
  Entry e;
  const fs::path file = asset_file(path);
  const std::string label = file_label(path);
  std::error_code ec;
  const bool has_file = fs::is_regular_file(file, ec);
  const TypeInfo* type = &requested;
  std::optional<json> parsed;
  if (has_file) {
    auto read = detail::read_json_file(file, label);
    if (!read) {
      e.error = read.error();
      return e;
    }
    parsed = std::move(read.value());
    auto declared = type_declared_by(*parsed, label);
    if (!declared) {
      e.error = declared.error();
      return e;
    }
    // The file's declared type replaces the requested one, so the asset is built as what it is.
    // The requested type matters only when there is no JSON file, where it picks the loader.
    type = declared.value();
  }
  auto loader = loaders_.find(type);
  if (!has_file && loader == loaders_.end()) {
    e.missing = true;
    e.error = LoadError{label, "", "the asset does not exist"};
    return e;
  }

  // From here on nested loads see this path in the chain. The guard below removes it on every way
  // out, exceptions included.
  loading_.push_back(path);
  struct Pop {
    std::vector<std::string>& v;
    ~Pop() { v.pop_back(); }
  } pop{loading_};
  try {
    if (loader != loaders_.end()) {
      AssetLoadContext ctx(*this, path, *type, parsed ? &*parsed : nullptr, label);
      auto r = loader->second(ctx);
      if (!r) {
        e.error = r.error();
      } else if (!r.value()) {
        e.error = LoadError{label, "", fmt::format("the {} loader returned nothing", type->name)};
      } else {
        e.object = std::move(r.value());
      }
    } else if (type == &type_of<Template>()) {
      // `parsed` is set here: without a file and without a loader the function has already
      // returned.
      for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        if (it.key() != "template") {
          detail::fail({this, label}, detail::json_child("", it.key()),
                       fmt::format("unknown key '{}' in a template file", quoted_excerpt(it.key())));
        }
      }
      NodeTree tree = detail::compile_template_tree(*this, label, (*parsed)["template"], "/template");
      e.object = std::make_shared<const Template>(path, std::move(tree));
    } else if (type->make_record && !type->is_component) {
      // Starts from a default-made record, so fields the file leaves out keep their defaults.
      std::shared_ptr<void> object = type->make_record();
      detail::CompileContext ctx;
      ctx.assets = this;
      ctx.file = label;
      // These keys describe the file at its top level and are skipped there. A record field that
      // is itself called "type" goes inside "fields", which is compiled with nothing skipped.
      static constexpr std::string_view kReserved[] = {"type", "fields"};
      std::vector<FieldWrite> writes;
      const detail::JsonPath at;
      detail::compile_writes(*type, *parsed, at, ctx, kReserved, writes);
      if (auto it = parsed->find("fields"); it != parsed->end()) {
        if (!it->is_object()) detail::fail(ctx, "/fields", fmt::format("expected an object of fields, got {}", detail::json_kind(*it)));
        detail::compile_writes(*type, *it, detail::JsonPath(at, "fields"), ctx, {}, writes);
      }
      detail::apply_writes(*type, object.get(), writes, {});
      if (detail::has_checks(*type)) detail::check_value(*type, object.get(), at, ctx);
      e.object = std::move(object);
    } else {
      e.error = LoadError{label, "/type", fmt::format("'{}' is not a data asset type (no record, no loader)", type->name)};
    }
  } catch (const detail::ContentFailure& f) {
    // This failure already names its file and JSON pointer; other exceptions below get only the
    // file label.
    e.error = f.error;
  } catch (const std::exception& x) {
    e.error = LoadError{label, "", fmt::format("loading failed: {}", x.what())};
  }
  // An entry with an object thus has a type too, which the type comparisons rely on without a null
  // check.
  if (e.object) e.type = type;
  return e;
}

// Finds a file's type without building the asset, so a folder search doesn't load everything it
// passes. An unreadable type is remembered as null and not read again before clear().
const TypeInfo* Assets::declared_type(const std::string& path) {
  if (auto it = cache_.find(path); it != cache_.end()) return it->second.type;
  if (auto it = declared_.find(path); it != declared_.end()) return it->second;
  const TypeInfo* type = nullptr;
  if (auto read = detail::read_json_file(asset_file(path), file_label(path))) {
    if (auto declared = type_declared_by(read.value(), file_label(path))) type = declared.value();
  }
  declared_.emplace(path, type);
  return type;
}

std::vector<std::string> Assets::find_all(std::string_view folder, const TypeInfo& type) {
  std::vector<std::string> out;
  auto norm = normalize(folder, true);
  if (!norm) {
    log_warning_once(fmt::format("asset-folder:{}", folder), bad_path(folder).message());
    return out;
  }
  const fs::path base = root() / "assets";
  const fs::path dir = norm->empty() ? base : base / fs::path(*norm);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
    // Taken relative to assets/ and not to the searched folder, so a hit under "Inventory" comes
    // back as "Inventory/Potions/Health" and can be passed straight to load().
    std::string rel = it->path().lexically_relative(base).generic_string();
    rel.resize(rel.size() - 5);  // ".json"
    out.push_back(std::move(rel));
  }
  // Directory iteration has no defined order; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  // A file whose type cannot be read stays in the list, so its load reports what is wrong with it.
  std::erase_if(out, [&](const std::string& p) {
    const TypeInfo* t = declared_type(p);
    if (!t) {
      auto c = cache_.find(p);
      return c != cache_.end() && c->second.object != nullptr;
    }
    return !t->is_a(type);
  });
  return out;
}

bool Assets::exists(std::string_view path) {
  auto norm = normalize(path);
  if (!norm) return false;
  // An asset whose file was found but failed to load still exists; only an entry marked missing
  // with no object answers false.
  if (auto it = cache_.find(*norm); it != cache_.end()) return it->second.object != nullptr || !it->second.missing;
  std::error_code ec;
  return fs::is_regular_file(asset_file(*norm), ec);
}

std::string_view Assets::path_of(const void* asset) const {
  auto it = paths_.find(asset);
  // The view points into paths_, so it ends with the next clear().
  return it == paths_.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace engine
