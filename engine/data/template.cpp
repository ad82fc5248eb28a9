/*
 * Compiles template and scene JSON into a flat NodeTree, and builds live nodes from such a tree.
 * The compiler appends each node after its parent, copies nested templates in by shifting their
 * indices, then applies the overrides of the instance. References wait until the whole tree
 * exists; finish turns them into indices and then checks the components. build_tree makes dormant
 * nodes first and writes fields second, and the instantiate overloads place the root before waking
 * it. Bad content ends compilation through fail, while an empty template or a missing world is
 * logged and gives null.
 */
#include "engine/data/template.hpp"

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/scene/world.hpp"

namespace engine {
namespace detail {
namespace {

using nlohmann::json;

// Kept apart from -1, which find returns for "not found". Both are negative, so a caller that
// needs to tell them apart has to test for this one first.
constexpr int kVirtualRoot = -2;  // what "" resolves to in a scene, which has no root node

// These lists decide which keys are accepted at all. A property added to read_node_properties must
// be added here and to the two lists below as well, or check_keys refuses it.
constexpr std::string_view kNodeKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                          "components", "children"};
constexpr std::string_view kInstanceKeys[] = {"instance", "name", "tag", "layer", "active", "position",
                                              "rotation", "scale", "components", "children", "overrides"};
constexpr std::string_view kNodeOverrideKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                                  "components", "children"};
constexpr std::string_view kComponentKeys[] = {"type", "enabled", "fields"};
// "type" is missing on purpose of the form: an override keeps the component's type, so that key is
// not reserved and is passed on with the field names.
constexpr std::string_view kComponentOverrideKeys[] = {"enabled", "fields"};

bool listed(std::span<const std::string_view> keys, std::string_view key) {
  for (std::string_view k : keys) {
    if (k == key) return true;
  }
  return false;
}

// Node properties have no reflected field of their own. A hand-made FieldType lets them go through
// the same compile_value as component fields, with the same accepted forms and errors.
const FieldType& vec3_type() {
  static const FieldType t = [] {
    FieldType f;
    f.kind = FieldKind::Vec3;
    return f;
  }();
  return t;
}

const FieldType& float_type() {
  static const FieldType t = [] {
    FieldType f;
    f.kind = FieldKind::Float;
    return f;
  }();
  return t;
}

const FieldType& quat_type() {
  static const FieldType t = [] {
    FieldType f;
    f.kind = FieldKind::Quat;
    return f;
  }();
  return t;
}

class TreeCompiler {
 public:
  // `source` is the file's JSON being compiled, found at `source_path`; paths for messages about
  // compiled values are looked up in it.
  TreeCompiler(Assets& assets, std::string file, bool scene, const json& source, std::string_view source_path)
      : source_(&source), source_path_(source_path) {
    ctx_.assets = &assets;
    ctx_.file = std::move(file);
    ctx_.allow_node_refs = true;
    // Where reference paths start: -1 means among the scene's roots, 0 is the first node added,
    // which in a template is its root.
    ctx_.ref_base = scene ? -1 : 0;
    ctx_.tree_word = scene ? "scene" : "template";
  }

  void add_root(const json& j, const JsonPath& jp) { compile_any(j, jp, -1); }

  // Call once, after the last add_root. References are resolved before the components are checked,
  // and the tree is moved out at the end, which leaves the compiler empty.
  NodeTree finish() {
    // Every reference written in this file is resolved against the finished tree, so a reference may
    // point at a node that comes later in the file or inside a nested instance.
    auto resolve = [this](const FieldType& type, FieldValue& v) {
      // Values copied from a nested template were resolved when that template was compiled and
      // have nothing pending, so only references written in this file get past this line.
      if (!v.pending) return;
      resolve_reference(type, v, *v.pending);
      v.pending.reset();
    };
    for (CompiledNode& n : tree_.nodes) {
      for (CompiledComponent& c : n.components) for_each_reference(c.writes, resolve);
    }
    check_components();
    return std::move(tree_);
  }

 private:
  int compile_any(const json& j, const JsonPath& jp, int parent) {
    // Tested on entry, because compile_any and compile_children call each other once per level and
    // very deep content would otherwise exhaust the stack.
    check_depth(ctx_, jp);
    if (!j.is_object()) fail(ctx_, jp, fmt::format("expected a node object, got {}", json_kind(j)));
    return j.contains("instance") ? compile_instance(j, jp, parent) : compile_node(j, jp, parent);
  }

  // Appends to tree_.nodes, children_ and sources_ together, so one index serves all three. The
  // parent must have been added before, which gives the order build_tree depends on: a parent's
  // index is lower than its child's.
  int add_node(CompiledNode node) {
    const int index = static_cast<int>(tree_.nodes.size());
    const int parent = node.parent;
    // Starts with null for each component the node already has. Those come from a nested template,
    // and null marks them as not set by this file.
    sources_.emplace_back(node.components.size(), nullptr);
    tree_.nodes.push_back(std::move(node));
    children_.emplace_back();
    if (parent >= 0) {
      children_[static_cast<std::size_t>(parent)].push_back(index);
    } else {
      roots_.push_back(index);
    }
    return index;
  }

  // The node is added before its components and children are read, because both are attached by
  // its index.
  int compile_node(const json& j, const JsonPath& jp, int parent) {
    check_keys(j, jp, kNodeKeys, "node");
    CompiledNode node;
    node.parent = parent;
    read_node_properties(node, j, jp);
    const int index = add_node(std::move(node));
    compile_components(index, j, jp);
    compile_children(index, j, jp);
    return index;
  }

  int compile_instance(const json& j, const JsonPath& jp, int parent) {
    check_keys(j, jp, kInstanceKeys, "template instance");
    const JsonPath at(jp, "instance");
    const json& path_json = j["instance"];
    if (!path_json.is_string() || path_json.get_ref<const std::string&>().empty()) {
      fail(ctx_, at, fmt::format("expected a template path, got {}", json_kind(path_json)));
    }
    const std::string& path = path_json.get_ref<const std::string&>();
    auto loaded = ctx_.assets->load_reference(path, type_of<Template>(), "template instances");
    if (!loaded) fail(ctx_, at, loaded.error().reason);
    // The cast holds because type_of<Template>() was the type asked for above. `loaded` has to
    // stay in scope while `nested` refers to what it holds.
    const Template& nested = *static_cast<const Template*>(loaded.value().get());
    if (nested.empty()) fail(ctx_, at, fmt::format("template '{}' has no nodes", quoted_excerpt(path)));

    // Copy the nested tree; its own references are resolved already and only move with the copy.
    const int offset = static_cast<int>(tree_.nodes.size());
    // With 5 nodes already in the tree, a nested reference to node 2 becomes 7. A negative index
    // names no node and is left alone. Component indices need no shift, as each node is copied
    // with its component list unchanged.
    auto shift = [offset](const FieldType&, FieldValue& v) {
      if (v.integer >= 0) v.integer += offset;
    };
    const int root = offset;
    for (std::size_t i = 0; i < nested.tree().nodes.size(); ++i) {
      CompiledNode copy = nested.tree().nodes[i];
      // Node 0 of the nested tree is its root and goes under the instance's parent. For the others
      // the parent moves along: with an offset of 5, parent 1 becomes 6.
      copy.parent = i == 0 ? parent : copy.parent + offset;
      for (CompiledComponent& c : copy.components) for_each_reference(c.writes, shift);
      add_node(std::move(copy));
    }

    // The instance's own keys are laid over the copied root, so keys it leaves out keep the
    // template's values. Passing a reference into tree_.nodes works here because reading
    // properties adds no node; the calls below may grow the vector and take an index instead.
    read_node_properties(tree_.nodes[static_cast<std::size_t>(root)], j, jp);
    compile_components(root, j, jp);
    compile_children(root, j, jp);
    // Applied last, so an override can also reach the components and children this instance has
    // just added.
    if (auto it = j.find("overrides"); it != j.end()) apply_overrides(root, path, *it, JsonPath(jp, "overrides"));
    return root;
  }

  void check_keys(const json& j, const JsonPath& jp, std::span<const std::string_view> keys, const char* what) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!listed(keys, it.key())) {
        fail(ctx_, JsonPath(jp, it.key()), fmt::format("unknown {} key '{}'", what, quoted_excerpt(it.key())));
      }
    }
  }

  // Writes only the properties whose keys are present. This is what lets one method fill a fresh
  // node, adjust the root of an instance and apply a node override.
  void read_node_properties(CompiledNode& node, const json& j, const JsonPath& jp) {
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) fail(ctx_, JsonPath(jp, "name"), fmt::format("expected a string, got {}", json_kind(*it)));
      node.name = it->get<std::string>();
      if (node.name.find('/') != std::string::npos) {
        fail(ctx_, JsonPath(jp, "name"), "a node name cannot contain '/' (paths use it between names)");
      }
    }
    if (auto it = j.find("tag"); it != j.end()) {
      if (!it->is_string()) fail(ctx_, JsonPath(jp, "tag"), fmt::format("expected a string, got {}", json_kind(*it)));
      node.tag = it->get<std::string>();
    }
    if (auto it = j.find("layer"); it != j.end()) node.layer = read_layer(*it, JsonPath(jp, "layer"));
    if (auto it = j.find("active"); it != j.end()) {
      if (!it->is_boolean()) fail(ctx_, JsonPath(jp, "active"), fmt::format("expected true or false, got {}", json_kind(*it)));
      node.active = it->get<bool>();
    }
    if (auto it = j.find("position"); it != j.end()) {
      const FieldValue v = compile_value(vec3_type(), *it, JsonPath(jp, "position"), ctx_);
      node.position = {v.v[0], v.v[1], v.v[2]};
    }
    if (auto it = j.find("rotation"); it != j.end()) {
      const FieldValue v = compile_value(quat_type(), *it, JsonPath(jp, "rotation"), ctx_);
      node.rotation = {v.v[0], v.v[1], v.v[2], v.v[3]};
    }
    if (auto it = j.find("scale"); it != j.end()) {
      // A single number is a uniform scale: 2 gives {2, 2, 2}.
      if (it->is_number()) {
        const auto s = static_cast<float>(compile_value(float_type(), *it, JsonPath(jp, "scale"), ctx_).number);
        node.scale = {s, s, s};
      } else {
        const FieldValue v = compile_value(vec3_type(), *it, JsonPath(jp, "scale"), ctx_);
        node.scale = {v.v[0], v.v[1], v.v[2]};
      }
    }
  }

  // Both forms end as a number from 0 to 31. A number written with a fraction, such as 3.0, is not
  // an integer to the JSON library and is refused at the end.
  int read_layer(const json& j, const JsonPath& jp) {
    if (j.is_number_integer()) {
      const auto n = j.get<std::int64_t>();
      if (n < 0 || n > 31) fail(ctx_, jp, fmt::format("layer {} is outside 0..31", n));
      return static_cast<int>(n);
    }
    if (j.is_string()) {
      const int n = ctx_.assets->layer_index(j.get_ref<const std::string&>());
      if (n < 0) fail(ctx_, jp, fmt::format("unknown layer \"{}\"", quoted_excerpt(j.get_ref<const std::string&>())));
      return n;
    }
    // No return follows, so this path depends on fail never coming back.
    fail(ctx_, jp, fmt::format("expected a layer number or name, got {}", json_kind(j)));
  }

  void compile_components(int node, const json& j, const JsonPath& jp) {
    auto it = j.find("components");
    if (it == j.end()) return;
    const JsonPath at(jp, "components");
    if (!it->is_array()) fail(ctx_, at, fmt::format("expected an array of components, got {}", json_kind(*it)));
    for (std::size_t i = 0; i < it->size(); ++i) {
      const json& c = (*it)[i];
      const JsonPath cp(at, i);
      if (!c.is_object()) fail(ctx_, cp, fmt::format("expected a component object, got {}", json_kind(c)));
      auto type_it = c.find("type");
      if (type_it == c.end()) fail(ctx_, cp, "a component needs a \"type\"");
      if (!type_it->is_string()) fail(ctx_, JsonPath(cp, "type"), fmt::format("expected a type name, got {}", json_kind(*type_it)));
      const std::string& name = type_it->get_ref<const std::string&>();
      const TypeInfo* type = TypeRegistry::instance().find(name);
      if (!type) fail(ctx_, JsonPath(cp, "type"), fmt::format("unknown component type '{}'", quoted_excerpt(name)));
      if (!type->is_component) fail(ctx_, JsonPath(cp, "type"), fmt::format("'{}' is not a component type", name));
      // A null `create` marks an abstract type. Refusing it here lets check_components call
      // `create` later without asking again.
      if (!type->create) fail(ctx_, JsonPath(cp, "type"), fmt::format("'{}' is abstract and cannot be added", name));
      CompiledComponent compiled;
      compiled.type = type;
      read_component_body(compiled, c, cp, kComponentKeys);
      // The component and its JSON are pushed as a pair: sources_[n][k] must describe
      // components[k], or a check would be skipped or report the wrong place. The stored pointer
      // goes into the caller's JSON, which must stay unchanged until finish returns.
      node_at(node).components.push_back(std::move(compiled));
      sources_[static_cast<std::size_t>(node)].push_back(&c);
    }
  }

  // "enabled", the fields inline, and "fields" for a field whose name is one of the reserved keys.
  void read_component_body(CompiledComponent& c, const json& j, const JsonPath& jp,
                           std::span<const std::string_view> reserved) {
    if (auto it = j.find("enabled"); it != j.end()) {
      if (!it->is_boolean()) fail(ctx_, JsonPath(jp, "enabled"), fmt::format("expected true or false, got {}", json_kind(*it)));
      c.enabled = it->get<bool>();
    }
    // Inline fields and those under "fields" go into the same c.writes. For an override that list
    // already holds the writes copied from the nested template.
    compile_writes(*c.type, j, jp, ctx_, reserved, c.writes);
    if (auto it = j.find("fields"); it != j.end()) {
      const JsonPath at(jp, "fields");
      if (!it->is_object()) fail(ctx_, at, fmt::format("expected an object of fields, got {}", json_kind(*it)));
      compile_writes(*c.type, *it, at, ctx_, {}, c.writes);
    }
  }

  // Children are compiled depth first. A node 0 with children A and C, where A has a child B,
  // gives A 1, B 2 and C 3.
  void compile_children(int node, const json& j, const JsonPath& jp) {
    auto it = j.find("children");
    if (it == j.end()) return;
    const JsonPath at(jp, "children");
    if (!it->is_array()) fail(ctx_, at, fmt::format("expected an array of nodes, got {}", json_kind(*it)));
    for (std::size_t i = 0; i < it->size(); ++i) compile_any((*it)[i], JsonPath(at, i), node);
  }

  // Keys are paths inside the instance: "Jaw" (a node), "Jaw/Collider" or "Jaw:Collider" (the first
  // component of that type on node "Jaw"), "" or "Collider" for the instance root itself.
  void apply_overrides(int root, const std::string& instance_path, const json& overrides, const JsonPath& jp) {
    if (!overrides.is_object()) fail(ctx_, jp, fmt::format("expected an object of overrides, got {}", json_kind(overrides)));
    // Every key is resolved before any override applies, so a renamed node does not change what the
    // other keys name.
    struct Target {
      const json* value;
      JsonPath at;
      int node;
      // -1 when the override is for the node itself rather than one of its components.
      int component;
    };
    std::vector<Target> targets;
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
      const std::string& key = it.key();
      Target t{&*it, JsonPath(jp, key), -1, -1};
      if (!it->is_object()) fail(ctx_, t.at, fmt::format("expected an object, got {}", json_kind(*it)));
      // Splits at the last colon: "Jaw:Collider" is node "Jaw" and type "Collider", and
      // ":Collider" has an empty path, which is the instance root. This form can only mean a
      // component, so a miss is an error at once.
      if (const auto colon = key.rfind(':'); colon != std::string::npos) {
        t.node = find(root, std::string_view(key).substr(0, colon));
        if (t.node < 0) fail(ctx_, t.at, fmt::format("no node '{}' in instance '{}'", quoted_excerpt(std::string_view(key).substr(0, colon)),
                                                   quoted_excerpt(instance_path)));
        t.component = find_component(t.node, key.substr(colon + 1), t.at, true);
      } else {
        const auto slash = key.rfind('/');
        const std::string_view prefix = slash == std::string::npos ? std::string_view() : std::string_view(key).substr(0, slash);
        const std::string type_name = slash == std::string::npos ? key : key.substr(slash + 1);
        // Without a colon the key is tried both ways. "Jaw/Collider" may be a component of type
        // Collider on "Jaw", or a child node of "Jaw" named "Collider". The search starts at a
        // real node, so find cannot return kVirtualRoot here.
        const int owner = find(root, prefix);
        const int as_component = owner >= 0 ? find_component(owner, type_name, t.at, false) : -1;
        const int as_node = find(root, key);
        // A key with an empty last part, such as "Jaw/", leads back to the owner itself, and that
        // does not count as a second meaning.
        if (as_component >= 0 && as_node >= 0 && as_node != owner) {
          fail(ctx_, t.at, fmt::format("'{}' names both a node and a component; write '{}:{}' for the component",
                                       quoted_excerpt(key), quoted_excerpt(prefix), quoted_excerpt(type_name)));
        }
        if (as_component >= 0) {
          t.node = owner;
          t.component = as_component;
        } else if (as_node >= 0) {
          t.node = as_node;
        } else {
          fail(ctx_, t.at, fmt::format("no node or component '{}' in instance '{}'", quoted_excerpt(key),
                                       quoted_excerpt(instance_path)));
        }
      }
      targets.push_back(std::move(t));
    }
    // A node override may add components and children while this loop runs. The indices stored in
    // the other targets stay right, because both lists grow only at their ends.
    for (const Target& t : targets) {
      if (t.component >= 0) {
        CompiledComponent& c = node_at(t.node).components[static_cast<std::size_t>(t.component)];
        read_component_body(c, *t.value, t.at, kComponentOverrideKeys);
        // Marks the component as set by this file, so check_components tests it again: an override
        // can break a rule that the template's own values kept. A failure is then reported at the
        // override.
        sources_[static_cast<std::size_t>(t.node)][static_cast<std::size_t>(t.component)] = t.value;
      } else {
        check_keys(*t.value, t.at, kNodeOverrideKeys, "node override");
        read_node_properties(node_at(t.node), *t.value, t.at);
        // Added to that node of the instance, after what it has; their references are paths from
        // this file's root like any other.
        compile_components(t.node, *t.value, t.at);
        compile_children(t.node, *t.value, t.at);
      }
    }
  }

  // The first component of the named type (or a type derived from it) on `node`; -1 when there is
  // none and `required` is false.
  int find_component(int node, const std::string& type_name, const JsonPath& at, bool required) {
    const TypeInfo* type = TypeRegistry::instance().find(type_name);
    // When the type is optional, an unknown name is no error yet, since the caller goes on to try
    // the key as a node name.
    if (!type || !type->is_component) {
      if (required) fail(ctx_, at, fmt::format("unknown component type '{}'", quoted_excerpt(type_name)));
      return -1;
    }
    const auto& comps = node_at(node).components;
    for (std::size_t i = 0; i < comps.size(); ++i) {
      if (comps[i].type->is_a(*type)) return static_cast<int>(i);
    }
    if (required) {
      fail(ctx_, at, fmt::format("node '{}' has no {} component", quoted_excerpt(node_at(node).name), type->name));
    }
    return -1;
  }

  CompiledNode& node_at(int i) { return tree_.nodes[static_cast<std::size_t>(i)]; }

  // A relative path of names from `base` (-1: the scene's roots); "" or "." is the base itself.
  int find(int base, std::string_view path) const {
    int cur = base;
    while (!path.empty()) {
      const auto slash = path.find('/');
      // Without a slash the count is npos, which takes the whole rest of the path.
      const std::string_view part = path.substr(0, slash);
      path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
      // Skipping empty parts makes "Jaw//Tooth" the same as "Jaw/Tooth". There is no step upwards:
      // ".." is looked up as an ordinary name.
      if (part.empty() || part == ".") continue;
      const std::vector<int>& candidates = cur < 0 ? roots_ : children_[static_cast<std::size_t>(cur)];
      int next = -1;
      // Among siblings of the same name the first one added wins. The search does not come back to
      // try a later one if the rest of the path fails below it.
      for (int c : candidates) {
        if (tree_.nodes[static_cast<std::size_t>(c)].name == part) {
          next = c;
          break;
        }
      }
      if (next < 0) return -1;
      cur = next;
    }
    // Still negative only when the base was -1 and no part of the path named a node.
    return cur < 0 ? kVirtualRoot : cur;
  }

  void resolve_reference(const FieldType& type, FieldValue& v, const PendingRef& p) {
    const int node = find(p.base, p.path);
    // Must come before the general test below, which would also catch kVirtualRoot and report a
    // missing node instead.
    if (node == kVirtualRoot) fail_at(p.source, "a scene has no root node; a reference names a node path");
    if (node < 0) fail_at(p.source, fmt::format("no node '{}' in this {}", quoted_excerpt(p.path), ctx_.tree_word));
    v.integer = node;
    // Other kinds of reference need only the node index; a component reference goes on to pick a
    // component on that node.
    if (type.kind != FieldKind::ComponentRef) return;
    const TypeInfo* want = type.type;
    if (!p.type_name.empty()) {
      const TypeInfo* named = TypeRegistry::instance().find(p.type_name);
      if (!named || !named->is_component) {
        fail_at(p.source, fmt::format("unknown component type '{}'", quoted_excerpt(p.type_name)));
      }
      if (!named->is_a(*want)) fail_at(p.source, fmt::format("{} is not a {}", p.type_name, want->name));
      // The type named in the reference narrows the field's own type, so a field of a base type
      // can pick out one particular derived component.
      want = named;
    }
    const auto& comps = node_at(node).components;
    for (std::size_t i = 0; i < comps.size(); ++i) {
      if (comps[i].type->is_a(*want)) {
        // Stores a position in the node's component list, not a pointer; it stays valid for each
        // copy built from the tree.
        v.component = static_cast<int>(i);
        return;
      }
    }
    fail_at(p.source, fmt::format("node '{}' has no {} component", quoted_excerpt(p.path), want->name));
  }

  // The checks of every component this file set (its own, or a nested one it overrode), on a
  // stand-in object with the compiled fields: the copy they describe does not exist yet.
  void check_components() {
    for (std::size_t n = 0; n < tree_.nodes.size(); ++n) {
      std::vector<CompiledComponent>& comps = tree_.nodes[n].components;
      for (std::size_t k = 0; k < comps.size(); ++k) {
        const json* source = sources_[n][k];
        const CompiledComponent& c = comps[k];
        if (!source || !has_checks(*c.type)) continue;
        std::unique_ptr<Component> object = c.type->create();
        void* self = c.type->from_object(object.get());
        // The node list is empty because no live node exists at this point, so the checks run on
        // an object whose references have no nodes to point at.
        apply_writes(*c.type, self, c.writes, {});
        try {
          check_value(*c.type, self, JsonPath(), ctx_);
        } catch (ContentFailure& f) {
          // The check starts from an empty path and reports a place inside the component. Putting
          // the component's own place in front turns "/MaxHealth" into
          // "/template/components/0/MaxHealth". The exception is caught by reference, so the
          // rethrown one carries the change.
          f.error.json_path = path_of(source) + f.error.json_path;
          throw;
        }
      }
    }
  }

  [[noreturn]] void fail_at(const json* source, std::string reason) { fail(ctx_, path_of(source), std::move(reason)); }

  // Where `target` is in the file's JSON. Compiled values keep no paths (that would cost a copy per
  // value); a failure after compiling looks its place up here, once.
  std::string path_of(const json* target) const {
    std::vector<std::string> steps;
    // A target outside this file's JSON falls back to the path of the compiled part as a whole.
    if (!find_json(*source_, target, steps, 0)) return source_path_;
    std::string out = source_path_;
    // The steps were pushed while the search unwound, innermost first, so they are joined in
    // reverse: "/0", "/components" becomes "/components/0".
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) out += *it;
    return out;
  }

  // Fills `steps` from `target` up to `j` when `target` is inside `j`.
  static bool find_json(const json& j, const json* target, std::vector<std::string>& steps, int depth) {
    // Compares addresses, not values, so two equal entries in the file are still told apart.
    if (&j == target) return true;
    if (depth > kMaxContentDepth) return false;
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (find_json(it.value(), target, steps, depth + 1)) {
          steps.push_back(json_step(it.key()));
          return true;
        }
      }
    } else if (j.is_array()) {
      for (std::size_t i = 0; i < j.size(); ++i) {
        if (find_json(j[i], target, steps, depth + 1)) {
          steps.push_back("/" + std::to_string(i));
          return true;
        }
      }
    }
    return false;
  }

  CompileContext ctx_;
  const json* source_;
  std::string source_path_;
  NodeTree tree_;
  std::vector<std::vector<int>> children_;
  std::vector<int> roots_;
  // Per node, per component: the JSON that last set the component in this file (its own entry or an
  // override), or null for a nested template's component left as it was (checked there already).
  std::vector<std::vector<const json*>> sources_;
};

}  // namespace

NodeTree compile_template_tree(Assets& assets, const std::string& file, const json& root, const std::string& json_path) {
  TreeCompiler c(assets, file, false, root, json_path);
  c.add_root(root, JsonPath(json_path));
  return c.finish();
}

NodeTree compile_scene_tree(Assets& assets, const std::string& file, const json& roots, const std::string& json_path) {
  TreeCompiler c(assets, file, true, roots, json_path);
  if (!roots.is_array()) {
    // Uses a context of its own, as the compiler's is private; the asset store and the file name
    // are what it fills in.
    fail(CompileContext{&assets, file}, json_path, fmt::format("expected an array of nodes, got {}", json_kind(roots)));
  }
  const JsonPath at(json_path);
  // Each element becomes a root with its position in the path, as in "/nodes/0". An empty array
  // gives an empty tree.
  for (std::size_t i = 0; i < roots.size(); ++i) c.add_root(roots[i], JsonPath(at, i));
  return c.finish();
}

// Returns the new nodes in tree order, so result[i] belongs to tree.nodes[i]. They are dormant:
// the caller places them first and then has to wake the roots.
std::vector<Node*> build_tree(World& world, const NodeTree& tree, Node* parent) {
  std::vector<Node*> nodes(tree.nodes.size(), nullptr);
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    const CompiledNode& cn = tree.nodes[i];
    // A parent comes earlier in the tree than its children, so its entry is already filled. A node
    // without one goes under `parent`, which may be null.
    Node* p = cn.parent >= 0 ? nodes[static_cast<std::size_t>(cn.parent)] : parent;
    Node* n = world.create_dormant_node(cn.name, p);
    nodes[i] = n;
    n->set_tag(cn.tag);
    n->set_layer(cn.layer);
    Transform& t = n->transform();
    t.set_local_position(cn.position);
    t.set_local_rotation(cn.rotation);
    t.set_local_scale(cn.scale);
    for (const CompiledComponent& cc : cn.components) {
      Component* c = n->add_component(*cc.type);
      if (!cc.enabled) c->set_enabled(false);
    }
  }
  // Fields last: references may point at any node or component of the copy.
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    const CompiledNode& cn = tree.nodes[i];
    for (std::size_t k = 0; k < cn.components.size(); ++k) {
      const CompiledComponent& cc = cn.components[k];
      if (cc.writes.empty()) continue;
      // Component k of the tree is taken as component k of the live node, so the first pass must
      // have added them in the same order with nothing in between.
      Component* c = nodes[i]->components()[k].get();
      apply_writes(*cc.type, cc.type->from_object(c), cc.writes, nodes);
    }
  }
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    if (!tree.nodes[i].active) nodes[i]->set_active(false);
  }
  return nodes;
}

}  // namespace detail

namespace {

// The parent's world takes precedence over the current one, so a copy lands in the same world as
// its parent.
World* world_for(Node* parent) {
  if (parent) return &parent->world();
  World* w = World::current();
  if (!w) log_error("instantiate: there is no world to instantiate into");
  return w;
}

// The shared end of the instantiate overloads. `rotation` is read whenever `position` is given, so
// the two must be passed together or both be null.
Node* build_and_wake(World& world, const Template& t, Node* parent, const Vec3* position, const Quat* rotation,
                     bool world_space) {
  if (t.empty()) {
    log_error("instantiate: template '{}' has no nodes", t.path());
    return nullptr;
  }
  std::vector<Node*> nodes = detail::build_tree(world, t.tree(), parent);
  Node* root = nodes.front();
  Transform& rt = root->transform();
  // An explicit pose is set in world space and replaces the root's stored position and rotation;
  // its scale stays as compiled.
  if (position) {
    rt.set_position(*position);
    rt.set_rotation(*rotation);
  } else if (world_space && parent) {
    // Reads the template root's stored pose as a world pose. Stored at (0, 2, 0) under an
    // unrotated, unscaled parent at (5, 0, 0), the root ends at (0, 2, 0) instead of (5, 2, 0).
    // Without a parent the two are the same, so that case is left out.
    const CompiledNode& cn = t.tree().nodes.front();
    rt.set_position(cn.position);
    rt.set_rotation(cn.rotation);
  }
  // Woken only after placing, so the creation steps find the root where it belongs.
  world.wake(root);
  return root;
}

}  // namespace

Node* instantiate(World& world, const Template& t, Vec3 position, Quat rotation, Node* parent) {
  return build_and_wake(world, t, parent, &position, &rotation, false);
}

Node* instantiate(World& world, const Template& t, Node* parent, bool world_space) {
  return build_and_wake(world, t, parent, nullptr, nullptr, world_space);
}

Node* instantiate(const Template& t, Vec3 position, Quat rotation, Node* parent) {
  World* w = world_for(parent);
  return w ? instantiate(*w, t, position, rotation, parent) : nullptr;
}

Node* instantiate(const Template& t, Node* parent, bool world_space) {
  World* w = world_for(parent);
  return w ? instantiate(*w, t, parent, world_space) : nullptr;
}

Node* instantiate(std::string_view path, Vec3 position, Quat rotation, Node* parent) {
  // A template that does not load gives null. Otherwise the call passes through the overload that
  // finds the world and on to build_and_wake.
  const auto t = assets().load<Template>(path);
  return t ? instantiate(*t, position, rotation, parent) : nullptr;
}

Node* instantiate(std::string_view path, Node* parent, bool world_space) {
  const auto t = assets().load<Template>(path);
  return t ? instantiate(*t, parent, world_space) : nullptr;
}

}  // namespace engine
