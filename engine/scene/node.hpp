#pragma once
// Nodes: named objects in a transform hierarchy, carrying components.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"

namespace engine {

class World;
class Node;

// Placement in the hierarchy. World values are derived from the local ones and cached: a read of a clean
// node is a load, a write marks everything below the node for recomputation on its next read, and the
// node itself takes its new world value at once when it was clean (bones are turned and read back).
class Transform {
 public:
  explicit Transform(Node& node) : node_(node) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Node& node() const { return node_; }

  // --- hierarchy ---
  Transform* parent() const { return parent_; }
  // Re-parents. With keep_world the world placement stays as it was; otherwise the local values stay.
  void set_parent(Transform* parent, bool keep_world = true);
  int child_count() const { return static_cast<int>(children_.size()); }
  Transform* child(int index) const;
  int sibling_index() const;
  void set_sibling_index(int index);
  void set_as_last_sibling();
  void set_as_first_sibling();
  // A relative path of child names separated by '/', e.g. "Canvas/NameText"; null when absent.
  Transform* find(std::string_view path) const;
  void detach_children();
  Transform& root();
  bool is_child_of(const Transform& other) const;  // true for itself too

  // --- local values ---
  Vec3 local_position() const { return local_position_; }
  Quat local_rotation() const { return local_rotation_; }
  Vec3 local_scale() const { return local_scale_; }
  Vec3 local_euler_angles() const { return local_rotation_.euler_angles(); }
  void set_local_position(Vec3 p);
  void set_local_rotation(Quat q);
  void set_local_scale(Vec3 s);
  void set_local_euler_angles(Vec3 e) { set_local_rotation(Quat::euler(e)); }

  // --- world values ---
  Vec3 position() const {
    refresh();
    return world_position_;
  }
  Quat rotation() const {
    refresh();
    return world_rotation_;
  }
  Vec3 world_scale() const {
    refresh();
    return world_scale_;
  }
  Vec3 euler_angles() const { return rotation().euler_angles(); }
  void set_position(Vec3 p);
  void set_rotation(Quat q);
  void set_euler_angles(Vec3 e) { set_rotation(Quat::euler(e)); }
  void set_position_and_rotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  void set_forward(Vec3 f) { set_rotation(Quat::look_rotation(f)); }

  void translate(Vec3 delta, bool world_space = false);
  void rotate(Vec3 euler, bool world_space = false);
  // Turns about the world line through `point` along `axis` by `degrees` (angle_axis sense): the
  // rotation and the position both turn, so a node on the line keeps its place.
  void turn_about(Vec3 point, Vec3 axis, float degrees);
  void look_at(Vec3 target, Vec3 up = Vec3::up());

  // --- conversions between this node's space and the world ---
  Vec3 transform_point(Vec3 p) const;
  Vec3 inverse_transform_point(Vec3 p) const;
  Vec3 transform_direction(Vec3 d) const;  // rotation only
  Vec3 inverse_transform_direction(Vec3 d) const;
  Vec3 transform_vector(Vec3 v) const;  // rotation and scale
  Vec3 inverse_transform_vector(Vec3 v) const;
  Mat4 local_to_world() const;
  Mat4 world_to_local() const;

  // Bumped by every change to this node's world placement (own or an ancestor's).
  std::uint64_t version() const;

 private:
  friend class Node;
  friend class World;
  void refresh() const {
    if (dirty_) update_world();
  }
  void mark_dirty();
  void mark_children_dirty();
  void stamp();
  void update_world() const;
  // One expression each for the world values from the parent's, shared by the lazy and the eager path
  // so both give the same floats.
  Quat derive_rotation() const;
  Vec3 derive_position() const;
  Vec3 derive_scale() const;

  // What a clean read touches first, together.
  mutable bool dirty_ = true;  // a dirty node has only dirty nodes below it
  // Every child is dirty, so marking below needs no visit: a visit costs a cache miss per child.
  mutable bool children_dirty_ = false;
  mutable Vec3 world_position_;
  mutable Quat world_rotation_;
  mutable Vec3 world_scale_ = Vec3::one();
  Transform* parent_ = nullptr;
  Vec3 local_position_;
  Quat local_rotation_;
  Vec3 local_scale_ = Vec3::one();
  std::uint64_t version_ = 0;
  Node& node_;
  std::vector<Transform*> children_;
};

class Node : public Object {
 public:
  ~Node() override;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  // Drawn over its siblings: interface panels come to the front this way.
  void set_as_last_sibling() { transform_.set_as_last_sibling(); }

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer);
  // Counts the layer changes of every node so far: who mirrors layers (the collision filter) looks
  // at each node again only when it moved on, instead of every node every step.
  static std::uint64_t layer_changes();
  void set_layer_recursive(int layer);

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool active);

  // The scene this node belongs to (its root's); kept-across-loads nodes report -1.
  int scene() const;
  bool pending_destroy() const { return destroy_pending_; }

  // --- components ---
  template <class T>
  T* add_component() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(attach(std::unique_ptr<Component>(new T()), type_of<T>()));
  }
  Component* add_component(const TypeInfo& type);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* get_component() const {
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_components() const {
    std::vector<T*> out;
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // First match on this node or its ancestors.
  template <class T>
  T* get_component_in_parent(bool include_inactive = false) const {
    for (const Node* n = this; n; n = n->parent_node()) {
      if (!include_inactive && !n->active_in_hierarchy_) continue;
      if (auto* t = n->get_component<T>()) return t;
    }
    return nullptr;
  }
  // First match on this node or below it, depth first in child order.
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const {
    if (auto* t = get_component<T>()) return t;
    for (Transform* c : transform_.children_) {
      const Node& n = c->node();
      if (!include_inactive && !n.active_self_) continue;
      if (auto* t = n.get_component_in_children<T>(include_inactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_components_in_children(bool include_inactive = false) const {
    std::vector<T*> out;
    collect_in_children<T>(out, include_inactive);
    return out;
  }
  Component* get_component(const TypeInfo& type) const;

  // --- hierarchy shortcuts ---
  Node* parent_node() const { return transform_.parent_ ? &transform_.parent_->node() : nullptr; }
  Node* find(std::string_view path) const {
    Transform* t = transform_.find(path);
    return t ? &t->node() : nullptr;
  }
  Node* child(int index) const {
    Transform* t = transform_.child(index);
    return t ? &t->node() : nullptr;
  }
  int child_count() const { return transform_.child_count(); }

  // Delivers a message by name to every component of this node whose type registered that method.
  // Nobody listening is not an error.
  void send_message(Name method, const Value& a = {}, const Value& b = {}) const;
  void send_message(std::string_view method, const Value& a = {}, const Value& b = {}) const {
    send_message(Name(method), a, b);
  }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  Node(World& world, std::string name);
  Component* attach(std::unique_ptr<Component> c, const TypeInfo& type);
  template <class T>
  void collect_in_children(std::vector<T*>& out, bool include_inactive) const {
    for (auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (Transform* c : transform_.children_) {
      const Node& n = c->node();
      if (!include_inactive && !n.active_self_) continue;
      n.collect_in_children<T>(out, include_inactive);
    }
  }

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool dormant_ = false;         // built but not yet woken (templates and scenes under construction)
  bool destroy_pending_ = false;
  bool changing_ = false;        // inside its own activation change
  int scene_ = 0;
  std::size_t world_index_ = 0;  // where the world owns it, so freeing it is O(1)
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::get_component() const {
  return node_->get_component<T>();
}

}  // namespace engine
