/*
 * Places nodes in a tree with lazily cached world values, and handles their activation, layers,
 * components and messages. A write to a local value marks the nodes below as dirty, and a read of
 * a dirty node first brings its ancestors up to date, then derives its own values from the
 * parent's. Separate stamps let callers detect movement without forcing that work. Re-parenting
 * and set_active() update the node's own state first and then ask the World to activate or
 * deactivate it.
 */
#include "engine/scene/node.hpp"

#include <algorithm>
#include <atomic>

#include "engine/core/log.hpp"
#include "engine/scene/world.hpp"

namespace engine {

// ---------------------------------------------------------------- Transform

namespace {
// Every change is stamped with a fresh value, so a node's version (the newest stamp on its path to the
// root) changes with every change of its own or of any ancestor, re-parenting included: a fresh stamp
// is larger than any the old path could hold.
std::atomic<std::uint64_t> g_transform_stamp{0};
// One count for all nodes, raised only when a layer really changes, so an unchanged count means no
// node needs another look.
std::atomic<std::uint64_t> g_layer_changes{0};
}  // namespace

// fetch_add returns the old value, so the added 1 makes the first stamp 1, above the initial
// version_ of 0.
void Transform::stamp() { version_ = g_transform_stamp.fetch_add(1, std::memory_order_relaxed) + 1; }

// Only the changed node is stamped: what hangs below it reads the stamp through version()'s walk up.
void Transform::mark_dirty() {
  // Stamped even if the node is already dirty: nothing more needs marking then, but version() must
  // still show the new change.
  stamp();
  // A dirty node's subtree is dirty already.
  if (dirty_) return;
  dirty_ = true;
  mark_children_dirty();
}

// Stops at children that are already dirty, because their subtrees are dirty too. Once all
// children are marked, children_dirty_ makes repeated writes to this node cost a single test until
// some child is read again.
void Transform::mark_children_dirty() {
  if (children_dirty_) return;
  for (Transform* c : children_) {
    if (c->dirty_) continue;
    c->dirty_ = true;
    c->mark_children_dirty();
  }
  children_dirty_ = true;
}

// The three derive functions read the parent's cached fields directly, so the parent must be clean
// when they are called.
Quat Transform::derive_rotation() const {
  return parent_ ? parent_->world_rotation_ * local_rotation_ : local_rotation_;
}
// The parent's scale applies first, then its rotation, then its position: with an unrotated parent
// at x = 10 and scale 2, a local x of 1 lands at 10 + 2 * 1 = 12.
Vec3 Transform::derive_position() const {
  return parent_ ? parent_->world_position_ + parent_->world_rotation_ * scale(parent_->world_scale_, local_position_)
                 : local_position_;
}
Vec3 Transform::derive_scale() const { return parent_ ? scale(parent_->world_scale_, local_scale_) : local_scale_; }

// Works up to the nearest clean ancestor and derives downwards from there. It is const but writes
// the mutable cache, on this node and on its dirty ancestors.
void Transform::update_world() const {
  if (!dirty_) return;
  if (parent_) {
    parent_->refresh();
    // This child is about to become clean. If the flag stayed set, the next write to the parent
    // would skip this node and leave it with stale world values.
    parent_->children_dirty_ = false;
  }
  world_rotation_ = derive_rotation();
  world_scale_ = derive_scale();
  world_position_ = derive_position();
  dirty_ = false;
}

// Walks to the root without refreshing anything. With an own stamp of 5 and a parent's of 9 the
// version is 9; the next change to either gets a stamp above 9.
std::uint64_t Transform::version() const {
  std::uint64_t v = version_;
  for (const Transform* p = parent_; p; p = p->parent_) v = std::max(v, p->version_);
  return v;
}

// A clean node has a clean parent, so its one changed world value is derived right here; the other two
// do not depend on the changed local value.
void Transform::set_local_position(Vec3 p) {
  local_position_ = p;
  stamp();
  if (dirty_) return;
  world_position_ = derive_position();
  mark_children_dirty();
}
void Transform::set_local_rotation(Quat q) {
  local_rotation_ = q;
  stamp();
  if (dirty_) return;
  world_rotation_ = derive_rotation();
  mark_children_dirty();
}
void Transform::set_local_scale(Vec3 s) {
  local_scale_ = s;
  stamp();
  if (dirty_) return;
  world_scale_ = derive_scale();
  mark_children_dirty();
}

// The parent depends on nothing below it, so its space can be used to convert the world value into
// a local one. On an axis where the parent's scale is 0 the local value becomes 0.
void Transform::set_position(Vec3 p) {
  if (parent_) {
    set_local_position(parent_->inverse_transform_point(p));
  } else {
    set_local_position(p);
  }
}

void Transform::set_rotation(Quat q) {
  if (parent_) {
    // World rotation is parent * local, so local is inverse(parent) * world. Normalizing keeps
    // rounding errors from building up over repeated calls.
    set_local_rotation(normalize(inverse(parent_->rotation()) * q));
  } else {
    set_local_rotation(q);
  }
}

void Transform::set_position_and_rotation(Vec3 p, Quat q) {
  set_position(p);
  set_rotation(q);
}

// A local delta is turned but not scaled, so its length is a world distance even on a scaled node.
void Transform::translate(Vec3 delta, bool world_space) {
  set_position(position() + (world_space ? delta : transform_direction(delta)));
}

void Transform::rotate(Vec3 euler, bool world_space) {
  // Multiplying on the left turns about the world axes, on the right about the node's own axes.
  const Quat r = Quat::euler(euler);
  if (world_space) {
    set_rotation(r * rotation());
  } else {
    set_local_rotation(local_rotation_ * r);
  }
}

// Both arguments are computed from the old placement before either is written. A half turn about
// the y axis through the origin takes a node from x = 1 to x = -1 and turns it by the same 180
// degrees.
void Transform::turn_about(Vec3 point, Vec3 axis, float degrees) {
  const Quat q = Quat::angle_axis(degrees, axis);
  set_position_and_rotation(point + q * (position() - point), q * rotation());
}

void Transform::look_at(Vec3 target, Vec3 up) {
  const Vec3 d = target - position();
  // A target at the node's own position gives no direction, so the rotation is kept.
  if (d.sqr_length() < kZeroSqrLength) return;
  set_rotation(Quat::look_rotation(d, up));
}

Vec3 Transform::transform_point(Vec3 p) const {
  update_world();
  return world_position_ + world_rotation_ * scale(world_scale_, p);
}

// Undoes transform_point() in reverse order: position, rotation, then scale. A scale of 0 on an
// axis has no inverse, so that coordinate becomes 0 instead of infinity or NaN.
Vec3 Transform::inverse_transform_point(Vec3 p) const {
  update_world();
  const Vec3 local = inverse(world_rotation_) * (p - world_position_);
  auto div = [](float a, float s) { return s != 0.0f ? a / s : 0.0f; };
  return {div(local.x, world_scale_.x), div(local.y, world_scale_.y), div(local.z, world_scale_.z)};
}

Vec3 Transform::transform_direction(Vec3 d) const { return rotation() * d; }
Vec3 Transform::inverse_transform_direction(Vec3 d) const { return inverse(rotation()) * d; }

Vec3 Transform::transform_vector(Vec3 v) const {
  update_world();
  return world_rotation_ * scale(world_scale_, v);
}

Vec3 Transform::inverse_transform_vector(Vec3 v) const {
  update_world();
  const Vec3 local = inverse(world_rotation_) * v;
  auto div = [](float a, float s) { return s != 0.0f ? a / s : 0.0f; };
  return {div(local.x, world_scale_.x), div(local.y, world_scale_.y), div(local.z, world_scale_.z)};
}

Mat4 Transform::local_to_world() const {
  update_world();
  return Mat4::trs(world_position_, world_rotation_, world_scale_);
}

Mat4 Transform::world_to_local() const { return inverse(local_to_world()); }

Transform* Transform::child(int index) const {
  if (index < 0 || index >= child_count()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

// A linear search, among the world's roots or the parent's children. A root that is not in the
// world's list reports 0.
int Transform::sibling_index() const {
  if (!parent_) {
    const auto& roots = node_.world().roots();
    auto it = std::find(roots.begin(), roots.end(), &node_);
    return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
  }
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::set_sibling_index(int index) {
  if (!parent_) return;  // root order is creation order
  auto& list = parent_->children_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // Clamped after the erase, so the index refers to the list without this node: moving A to 2 in
  // [A, B, C] goes through [B, C] to [B, C, A].
  const int clamped = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + clamped, this);
}

// Any index beyond the list is clamped to its end.
void Transform::set_as_last_sibling() { set_sibling_index(1 << 30); }
void Transform::set_as_first_sibling() { set_sibling_index(0); }

// Empty parts are skipped, so "a//b" equals "a/b" and an empty path returns this transform. Among
// siblings of the same name the first one is taken, with no second try: if it lacks the next part,
// the result is null even when a later namesake has it.
Transform* Transform::find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (const Transform* c : cur->children_) {
      if (c->node_.name() == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

// Each set_parent() call removes the child from this list, which ends the loop; taking the last
// one avoids shifting the rest.
void Transform::detach_children() {
  while (!children_.empty()) children_.back()->set_parent(nullptr, true);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

bool Transform::is_child_of(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &other) return true;
  }
  return false;
}

void Transform::set_parent(Transform* parent, bool keep_world) {
  if (parent == parent_) return;
  if (parent && parent->is_child_of(*this)) {
    log_warning("set_parent: '{}' cannot become a child of its own descendant '{}'", node_.name(), parent->node_.name());
    return;
  }
  // Read before unlinking, because the values derive from the old parent. Reading them also leaves
  // this node clean.
  const Vec3 wp = position();
  const Quat wr = rotation();
  const Vec3 ws = world_scale();
  World& world = node_.world();
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  } else {
    world.remove_root(&node_);
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
  } else {
    world.add_root(&node_);
  }
  if (keep_world) {
    if (parent_) {
      const Vec3 ps = parent_->world_scale();
      auto div = [](float a, float s) { return s != 0.0f ? a / s : 0.0f; };
      // Divides per axis, the reverse of derive_scale(): a world scale of 6 under a parent scale
      // of 3 becomes a local 2.
      local_scale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
      local_rotation_ = normalize(inverse(parent_->rotation()) * wr);
      dirty_ = false;  // let mark_dirty walk the subtree
      mark_dirty();
      local_position_ = parent_->inverse_transform_point(wp);
    } else {
      local_scale_ = ws;
      local_rotation_ = wr;
      local_position_ = wp;
    }
  }
  // mark_dirty() returns early on a dirty node, so the flag is cleared to make sure the subtree is
  // marked. The node ends up dirty, which also keeps a children_dirty_ already set on the new
  // parent true.
  dirty_ = false;
  mark_dirty();
  // The active state follows the new parent.
  const bool should_be_active =
      node_.active_self_ && !node_.dormant_ && (parent_ ? parent_->node_.active_in_hierarchy_ : true);
  // Comes last, when links and local values are in place. A move between two active parents
  // triggers neither call.
  if (should_be_active && !node_.active_in_hierarchy_) {
    world.activate(&node_);
  } else if (!should_be_active && node_.active_in_hierarchy_) {
    world.deactivate(&node_);
  }
}

// ---------------------------------------------------------------- Node

Node::Node(World& world, std::string name) : world_(&world), name_(std::move(name)), transform_(*this) {}

Node::~Node() = default;

void Node::set_layer(int layer) {
  if (layer < 0 || layer > 31) {
    log_warning("node '{}': layer {} is outside 0..31", name_, layer);
    return;
  }
  if (layer_ == layer) return;
  layer_ = layer;
  g_layer_changes.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t Node::layer_changes() { return g_layer_changes.load(std::memory_order_relaxed); }

// Covers inactive descendants as well.
void Node::set_layer_recursive(int layer) {
  set_layer(layer);
  for (Transform* c : transform_.children_) c->node().set_layer_recursive(layer);
}

void Node::set_active(bool active) {
  if (active_self_ == active) return;
  if (changing_) {
    log_warning("node '{}': set_active({}) ignored while its own activation change is running", name_, active);
    return;
  }
  if (destroy_pending_ && active) {
    log_warning("node '{}': set_active(true) ignored on a node being destroyed", name_);
    return;
  }
  // The own flag is stored even under an inactive parent or on a dormant node, although nothing is
  // activated here in those cases; set_parent() consults it later.
  active_self_ = active;
  const bool parent_active = transform_.parent_ ? transform_.parent_->node_.active_in_hierarchy_ : true;
  if (active && parent_active && !dormant_) {
    world_->activate(this);
  } else if (!active && active_in_hierarchy_) {
    world_->deactivate(this);
  }
}

// The root's scene_ decides; the value stored on a child is not consulted.
int Node::scene() const {
  const Node* n = this;
  while (n->transform_.parent_) n = &n->transform_.parent_->node_;
  return n->scene_;
}

Component* Node::add_component(const TypeInfo& type) {
  if (!type.create) {
    log_warning("node '{}': type '{}' cannot be added as a component", name_, type.name);
    return nullptr;
  }
  return attach(type.create(), type);
}

// node_ and type_ are filled in before the world hears of the component. Until then node_ is null,
// so a component's constructor must not use node() or anything built on it.
Component* Node::attach(std::unique_ptr<Component> c, const TypeInfo& type) {
  Component* raw = c.get();
  raw->node_ = this;
  raw->type_ = &type;
  components_.push_back(std::move(c));
  world_->on_attach(raw);
  return raw;
}

// Matches through the registered type information, unlike the templates, which use dynamic_cast.
// The first match in the order of attachment is returned.
Component* Node::get_component(const TypeInfo& type) const {
  for (auto& c : components_) {
    if (c->type().is_a(type)) return c.get();
  }
  return nullptr;
}

void Node::send_message(Name method, const Value& a, const Value& b) const {
  const Value args[2] = {a, b};
  // Index loop: a receiver may add components to this node.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    // Fetched anew on each pass, since an added component may reallocate the vector; the
    // components themselves do not move. One added during the loop is reached too, as size() is
    // read again.
    Component* c = components_[i].get();
    if (c->destroy_pending_) continue;
    if (const MethodInfo* m = c->type().find_method(method)) m->invoke(*c, std::span<const Value>(args, 2));
  }
}

}  // namespace engine
