/*
 * Keeps a flat list of the nodes below a root, each with a rest pose, and writes those poses back
 * on request. bind fills the list, and the lookups and restore_rest_pose work on that snapshot, so
 * nodes added later are not bones until bind runs again. An index holds only until the next bind
 * or clear.
 */
#include "engine/animation/skeleton.hpp"

#include <unordered_map>

namespace engine {

namespace {

// Depth first, each node before its own children: A with child A1, followed by B, gives A, A1, B.
void collect(Node& n, std::vector<Node*>& out) {
  for (int i = 0; i < n.child_count(); ++i) {
    Node* c = n.child(i);
    out.push_back(c);
    collect(*c, out);
  }
}

struct IdHash {
  std::size_t operator()(ObjectId id) const noexcept {
    return (static_cast<std::size_t>(id.generation) << 32) ^ id.index;
  }
};

}  // namespace

void Skeleton::bind(Node& root) {
  std::unordered_map<ObjectId, BonePose, IdHash> known;
  // The old rest poses must be gathered before bones_ is cleared. They carry over only under the
  // same root; binding to another one records every pose afresh.
  if (root_.get() == &root) {
    for (const Bone& b : bones_) {
      if (b.node) known.emplace(b.node.id(), b.rest);
    }
  }
  std::vector<Node*> nodes;
  collect(root, nodes);
  root_ = Handle<Node>(&root);
  bones_.clear();
  bones_.reserve(nodes.size());
  for (Node* n : nodes) {
    Bone b;
    b.node = Handle<Node>(n);
    if (auto it = known.find(n->object_id()); it != known.end()) {
      b.rest = it->second;
    } else {
      const Transform& t = n->transform();
      b.rest = {t.local_position(), t.local_rotation(), t.local_scale()};
    }
    bones_.push_back(b);
  }
}

void Skeleton::clear() {
  root_.reset();
  bones_.clear();
}

Node* Skeleton::bone(int index) const {
  if (index < 0 || index >= bone_count()) return nullptr;
  return bones_[static_cast<std::size_t>(index)].node.get();
}

int Skeleton::find(std::string_view path) const {
  Node* r = root_.get();
  if (!r) return -1;
  // The path may lead to a node that was not there at the last bind; index_of then gives -1.
  return index_of(r->find(path));
}

int Skeleton::index_of(const Node* node) const {
  if (!node) return -1;
  for (std::size_t i = 0; i < bones_.size(); ++i) {
    if (bones_[i].node.id() == node->object_id()) return static_cast<int>(i);
  }
  return -1;
}

int Skeleton::restore_rest_pose() {
  int written = 0;
  for (const Bone& b : bones_) {
    Node* n = b.node.get();
    if (!n) continue;
    Transform& t = n->transform();
    bool wrote = false;
    if (!(t.local_position() == b.rest.position)) {
      t.set_local_position(b.rest.position);
      wrote = true;
    }
    if (!(t.local_rotation() == b.rest.rotation)) {
      t.set_local_rotation(b.rest.rotation);
      wrote = true;
    }
    if (!(t.local_scale() == b.rest.scale)) {
      t.set_local_scale(b.rest.scale);
      wrote = true;
    }
    // A bone counts once, however many of its three parts were written.
    written += wrote ? 1 : 0;
  }
  return written;
}

}  // namespace engine
