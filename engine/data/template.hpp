#pragma once
// Templates: node trees from content, compiled once (types, fields, nested instances and reference
// paths resolved), instantiated as fresh hierarchies. The JSON form is described in
// engine/data/assets.hpp and content/README.md.
//
//   auto carn = engine::assets().load<engine::Template>("Dinos/Carn");
//   engine::Node* n = engine::instantiate(*carn, {10, 0, 5}, engine::Quat::euler(0, 90, 0));
//
// An instantiate builds every node of the copy without lifecycle steps, sets their fields and
// references (which point inside the new copy), then wakes the copy: creation and enabling of every
// component run inside the call, and a creation step already sees the whole copy. A second
// instantiate parses nothing and looks nothing up by name.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/data/fields.hpp"

namespace engine {

class World;
class Node;

struct CompiledComponent {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  std::vector<FieldWrite> writes;
};

struct CompiledNode {
  std::string name = "Node";
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position;
  Quat rotation;
  Vec3 scale = Vec3::one();
  int parent = -1;  // index into the tree; -1 for a root
  std::vector<CompiledComponent> components;
};

// Nodes in build order: a parent always comes before its children, siblings in their order.
struct NodeTree {
  std::vector<CompiledNode> nodes;
};

class Template {
 public:
  ZEVO_RECORD(Template)

  Template() = default;
  Template(std::string path, NodeTree tree) : path_(std::move(path)), tree_(std::move(tree)) {}

  const std::string& path() const { return path_; }
  const NodeTree& tree() const { return tree_; }
  std::size_t node_count() const { return tree_.nodes.size(); }
  bool empty() const { return tree_.nodes.empty(); }

 private:
  std::string path_;
  NodeTree tree_;
};

// At a world position and rotation (the template root's own rotation is replaced), optionally under
// `parent`. The world is the parent's, else World::current().
Node* instantiate(const Template& t, Vec3 position, Quat rotation, Node* parent = nullptr);
// Under `parent` (or at the root) keeping the template root's own placement: as local values under
// the parent, or with `world_space` as world values.
Node* instantiate(const Template& t, Node* parent = nullptr, bool world_space = false);
Node* instantiate(World& world, const Template& t, Vec3 position, Quat rotation, Node* parent = nullptr);
Node* instantiate(World& world, const Template& t, Node* parent = nullptr, bool world_space = false);
// By asset path ("Dinos/Carn"); null (and one logged line) when the template cannot be loaded.
Node* instantiate(std::string_view path, Vec3 position, Quat rotation, Node* parent = nullptr);
Node* instantiate(std::string_view path, Node* parent = nullptr, bool world_space = false);

namespace detail {

// Builds the nodes of `tree` dormant (roots under `parent`), with their components, fields and
// references, and returns them in tree order. The caller places the roots and wakes them.
std::vector<Node*> build_tree(World& world, const NodeTree& tree, Node* parent);

// Compiles a node tree from content: a template's single root node, or a scene's list of roots.
NodeTree compile_template_tree(Assets& assets, const std::string& file, const nlohmann::json& root,
                               const std::string& json_path);
NodeTree compile_scene_tree(Assets& assets, const std::string& file, const nlohmann::json& roots,
                            const std::string& json_path);

}  // namespace detail
}  // namespace engine
