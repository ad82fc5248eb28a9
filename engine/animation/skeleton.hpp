#pragma once
// Skeletons: the node hierarchy under an animated node, with the rest pose of every bone recorded
// once, so each frame can start again from it.

#include <string_view>
#include <vector>

#include "engine/scene/node.hpp"

namespace engine {

struct BonePose {
  Vec3 position;
  Quat rotation;
  Vec3 scale = Vec3::one();
};

class Skeleton {
 public:
  // Records every node below `root` (not `root` itself, which the body or the game moves), parents
  // before children in child order, with its current local pose as the rest pose. Bones that were
  // bound before keep the rest pose recorded then, so binding again after a bend does not bake the
  // bend in; nodes that left the hierarchy are dropped.
  void bind(Node& root);
  void clear();

  Node* root() const { return root_.get(); }
  int bone_count() const { return static_cast<int>(bones_.size()); }
  // Null when the bone was destroyed.
  Node* bone(int index) const;
  const BonePose& rest_pose(int index) const { return bones_[static_cast<std::size_t>(index)].rest; }
  // The index of a bone by its path below the root ("Spine0/Spine1"), or of a bound node; -1 when
  // it is not a bone.
  int find(std::string_view path) const;
  int index_of(const Node* node) const;

  // Writes the rest pose back into every bone whose local pose differs from it. Returns how many
  // bones were written.
  int restore_rest_pose();

 private:
  struct Bone {
    Handle<Node> node;
    BonePose rest;
  };
  Handle<Node> root_;
  std::vector<Bone> bones_;
};

}  // namespace engine
