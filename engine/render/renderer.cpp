/*
 * Keeps a renderer's material slots, its cached world box and its entry in the render system, and
 * gives mesh drawers their mesh and box. At creation, content materials fill slots without a
 * shared material, then a drawer builds or adopts its mesh, a skinned one only once its bones are
 * found. Enabling registers with the world's RenderSystem and disabling withdraws. Boxes go from
 * local_bounds() through world_bounds(), which reuses the last result while placement and local
 * box are unchanged.
 */
#include "engine/render/renderer.hpp"

#include <fmt/format.h>

#include "engine/core/log.hpp"

#include "engine/render/geometry.hpp"
#include "engine/render/render_system.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace engine {

void Renderer::describe(TypeBuilder<Renderer>& t) {
  t.field("cast_shadows", &Renderer::cast_shadows)
      .field("receive_shadows", &Renderer::receive_shadows)
      .field("materials", &Renderer::materials);
}

Bounds Renderer::bounds() const { return world_bounds(transform()); }

Bounds Renderer::world_bounds(const Transform& placement) const {
  const Bounds local = local_bounds();
  const std::uint64_t version = placement.version();
  BoundsCache& c = bounds_cache_;
  // Versions are stamps never handed out twice, so one names a placement even where a freed node's
  // memory went to a new one; 0 (never placed) names none and is not kept.
  if (version != 0 && c.placement == &placement && c.version == version && c.local.center == local.center &&
      c.local.extents == local.extents) {
    return c.world;
  }
  c.placement = &placement;
  c.version = version;
  c.local = local;
  c.world = transform_bounds(placement.local_to_world(), local);
  return c.world;
}

void Renderer::on_create() {
  // Materials named by content are shared assets: the renderer draws them (and writes to a shared
  // material reach every renderer using it) until code asks for its own copy.
  for (std::size_t i = 0; i < materials.size(); ++i) {
    // A shared material set by code before creation wins: with slot 0 already filled, only slot 1
    // takes its content asset.
    if (materials[i].asset && shared_material(static_cast<int>(i)) == nullptr) {
      set_shared_material(std::const_pointer_cast<Material>(materials[i].asset), static_cast<int>(i));
    }
  }
}

std::shared_ptr<Material> Renderer::shared_material(int slot) const {
  if (slot < 0 || slot >= material_count()) return nullptr;
  return slots_[static_cast<std::size_t>(slot)].shared;
}

void Renderer::set_shared_material(std::shared_ptr<Material> m, int slot) {
  if (slot < 0) return;
  if (slot >= material_count()) slots_.resize(static_cast<std::size_t>(slot) + 1);
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  s.shared = std::move(m);
  s.own.reset();
}

void Renderer::set_shared_materials(std::vector<std::shared_ptr<Material>> ms) {
  // Clearing first drops the old slots' own copies; resizing alone would keep them, and they would
  // go on hiding the new shared materials.
  slots_.clear();
  slots_.resize(ms.size());
  for (std::size_t i = 0; i < ms.size(); ++i) slots_[i].shared = std::move(ms[i]);
}

// The slot keeps ownership of the returned material. Growing the list moves slots but not the
// material, so the pointer survives that; replacing or dropping the slot's own copy can free it.
Material* Renderer::material(int slot) {
  if (slot < 0) return nullptr;
  if (slot >= material_count()) slots_.resize(static_cast<std::size_t>(slot) + 1);
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  if (!s.own) {
    s.own = s.shared ? std::make_shared<Material>(*s.shared) : std::make_shared<Material>();
    if (s.shared) s.own->set_name(s.shared->name() + " (Instance)");
  }
  return s.own.get();
}

void Renderer::set_material(std::shared_ptr<Material> m, int slot) {
  if (slot < 0) return;
  if (slot >= material_count()) slots_.resize(static_cast<std::size_t>(slot) + 1);
  // A null m removes the own copy: drawn_material() falls back to the shared one and the next
  // material() call makes a fresh copy.
  slots_[static_cast<std::size_t>(slot)].own = std::move(m);
}

bool Renderer::has_own_material(int slot) const {
  return slot >= 0 && slot < material_count() && slots_[static_cast<std::size_t>(slot)].own != nullptr;
}

const Material* Renderer::drawn_material(int slot) const {
  if (slot < 0 || slot >= material_count()) return nullptr;
  const Slot& s = slots_[static_cast<std::size_t>(slot)];
  return s.own ? s.own.get() : s.shared.get();
}

void Renderer::on_enable() { RenderSystem::of(world()).add(this); }

void Renderer::on_disable() {
  if (RenderSystem* rs = world().system<RenderSystem>()) rs->remove(this);
  visible_ = false;
  // Left set, a render from before the disabling could still count as a view after the renderer is
  // enabled again.
  seen_ = false;
}

// ---------------------------------------------------------------------------------------------------------------

void MeshDrawer::describe(TypeBuilder<MeshDrawer>& t) {
  t.field("shape", &MeshDrawer::shape).field("shape_size", &MeshDrawer::shape_size);
}

void MeshDrawer::on_create() {
  Renderer::on_create();
  if (mesh_) return;
  switch (shape) {
    case PrimitiveShape::None:
      break;
    case PrimitiveShape::Box:
      mesh_ = Mesh::box(shape_size);
      break;
    case PrimitiveShape::Sphere:
      // The mesh takes a radius and the content a diameter: shape_size.x of 2 gives radius 1.
      mesh_ = Mesh::sphere(shape_size.x * 0.5f);
      break;
    case PrimitiveShape::Capsule:
      mesh_ = Mesh::capsule(shape_size.x * 0.5f, shape_size.y);
      break;
    case PrimitiveShape::Plane:
      mesh_ = Mesh::plane(shape_size.x, shape_size.z);
      break;
  }
}

Bounds MeshDrawer::local_bounds() const { return mesh_ ? mesh_->bounds() : Bounds{}; }

// ---------------------------------------------------------------------------------------------------------------

void SkinnedMeshDrawer::describe(TypeBuilder<SkinnedMeshDrawer>& t) {
  t.field("mesh", &SkinnedMeshDrawer::mesh_file)
      .field("bone_names", &SkinnedMeshDrawer::bone_names)
      .field("root_bone", &SkinnedMeshDrawer::root_bone_)
      .field("bounds_center", &SkinnedMeshDrawer::bounds_center)
      .field("bounds_extents", &SkinnedMeshDrawer::bounds_extents)
      .field("update_when_offscreen", &SkinnedMeshDrawer::update_when_offscreen);
}

namespace {

// The first node of that name below `under` (itself excluded), depth first.
Node* find_below(const Transform& under, std::string_view name) {
  // A child is tested before its subtree, and that subtree before the next sibling, so with
  // duplicate names a deep match under child 0 wins over child 1 itself.
  for (int i = 0; i < under.child_count(); ++i) {
    const Transform* c = under.child(i);
    if (c->node().name() == name) return &c->node();
    if (Node* n = find_below(*c, name)) return n;
  }
  return nullptr;
}

}  // namespace

void SkinnedMeshDrawer::on_create() {
  Renderer::on_create();
  if (mesh_ || !mesh_file) return;
  // The mesh is the file's, shared by every drawer of that species; bones and bounds are this one's.
  const std::vector<std::string>& names = bone_names.empty() ? mesh_file->bone_names : bone_names;
  const std::string where = fmt::format("SkinnedMeshDrawer on '{}'", node().name());
  if (names.size() != mesh_file->bone_names.size()) {
    log_error("{}: lists {} bones, the mesh '{}' is weighted to {}", where, names.size(), mesh_file.path,
              mesh_file->bone_names.size());
    return;
  }
  Node* root = root_bone_.get();
  const Transform& under = root ? root->transform() : transform();
  std::vector<Handle<Node>> found;
  found.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Skin weights refer to bones by index, so the right names in another order are refused too:
    // they would move parts of the mesh by the wrong nodes.
    if (names[i] != mesh_file->bone_names[i]) {
      log_error("{}: bone {} is '{}', the mesh '{}' has '{}' there", where, i, names[i], mesh_file.path,
                mesh_file->bone_names[i]);
      return;
    }
    // find_below() leaves out its starting node, so a root bone is tested here by itself. Without
    // a root bone, this drawer's own node is no candidate.
    Node* bone = root && root->name() == names[i] ? root : find_below(under, names[i]);
    if (!bone) {
      log_error("{}: no bone '{}' below '{}' for the mesh '{}'", where, names[i], under.node().name(), mesh_file.path);
      return;
    }
    found.emplace_back(bone);
  }
  // Both members change only after the last name is found, so an early return leaves bones
  // untouched and no mesh set.
  bones = std::move(found);
  mesh_ = mesh_file->mesh;
}

void SkinnedMeshDrawer::set_mesh(std::shared_ptr<Mesh> mesh, bool adopt_bounds) {
  mesh_ = std::move(mesh);
  // A null mesh has no rest bounds to adopt, so the previous local box stays.
  if (adopt_bounds && mesh_) set_local_bounds(mesh_->bounds());
}

void SkinnedMeshDrawer::set_local_bounds(const Bounds& b) {
  bounds_center = b.center;
  bounds_extents = b.extents;
}

Bounds SkinnedMeshDrawer::local_bounds() const { return {bounds_center, bounds_extents}; }

Bounds SkinnedMeshDrawer::bounds() const {
  const Node* bone = root_bone_.get();
  return world_bounds(bone ? bone->transform() : transform());
}

}  // namespace engine
