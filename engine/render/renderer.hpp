#pragma once
// Renderers: components that draw a mesh with materials. Visibility is worked out by the render
// system from the cameras' frustums in every frame's render phase, headless too.
//
// Materials: each slot holds a shared material (possibly used by many renderers) and, once code asks
// for material(slot), a copy owned by this renderer. Writes through material() touch only this
// renderer; writes to shared_material() reach every renderer sharing it that has no copy of its own.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_file.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"

namespace engine {

class Renderer : public Component {
  ZEVO_COMPONENT(Renderer, Component)
  static void describe(TypeBuilder<Renderer>& t);

  // Seen by some camera in the latest render phase (or a render by hand since the one before).
  // False while disabled or inactive.
  bool is_visible() const { return visible_; }

  // The world-space box around what this renderer draws.
  virtual Bounds bounds() const;
  // The box in the renderer's own space (its node, or the root bone for skinned meshes).
  virtual Bounds local_bounds() const = 0;

  // Round blobs drawn besides any mesh (particles), in world space.
  struct Blob {
    Vec3 position;
    float diameter = 1.0f;
    Color color = Color::white();
  };
  // Writes up to out.size() blobs and returns how many were written.
  virtual int blobs(std::span<Blob> out) const {
    (void)out;
    return 0;
  }

  // --- materials ---
  int material_count() const { return static_cast<int>(slots_.size()); }
  std::shared_ptr<Material> shared_material(int slot = 0) const;
  // Replaces the slot's shared material and drops this renderer's copy of that slot (the new
  // material is what draws). Grows the slot list as needed.
  void set_shared_material(std::shared_ptr<Material> m, int slot = 0);
  void set_shared_materials(std::vector<std::shared_ptr<Material>> ms);
  // This renderer's own copy of the slot, made from the shared material on first call (an empty
  // material when the slot has none). Null only for a slot index below 0.
  Material* material(int slot = 0);
  // Installs m as this renderer's own material for the slot (the shared one stays as it was).
  void set_material(std::shared_ptr<Material> m, int slot = 0);
  bool has_own_material(int slot = 0) const;
  // What draws in the slot: the own copy if made, else the shared material. Null when empty.
  const Material* drawn_material(int slot = 0) const;

  // Drawn into the sun's shadow map / darkened by it (the window renderer).
  bool cast_shadows = true;
  bool receive_shadows = true;
  // Content: material assets per slot, by path; they become the shared materials at creation.
  std::vector<AssetRef<Material>> materials;

  void on_create() override;
  void on_enable() override;
  void on_disable() override;

 protected:
  // The world box of local_bounds() placed by `placement`. Every render phase asks each renderer for
  // it, and most have neither moved nor changed their box since the last phase: their last box is
  // returned as it was (the same floats a new computation would give).
  Bounds world_bounds(const Transform& placement) const;

 private:
  friend class RenderSystem;
  struct BoundsCache {
    const Transform* placement = nullptr;  // null: nothing cached
    std::uint64_t version = 0;
    Bounds local, world;
  };
  struct Slot {
    std::shared_ptr<Material> shared;
    std::shared_ptr<Material> own;
  };
  std::vector<Slot> slots_;
  bool visible_ = false;
  bool seen_ = false;  // seen by a render since the last visibility update
  int registry_index_ = -1;
  mutable BoundsCache bounds_cache_;
};

enum class PrimitiveShape { None, Box, Sphere, Capsule, Plane };

// Draws a mesh placed by its node's transform.
class MeshDrawer : public Renderer {
  ZEVO_COMPONENT(MeshDrawer, Renderer)
  static void describe(TypeBuilder<MeshDrawer>& t);

  const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
  void set_mesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }
  Bounds local_bounds() const override;

  // Content may ask for a generated shape instead of a mesh (made at creation when no mesh is set).
  // Sphere: diameter shape_size.x; capsule: diameter x, height y; plane: x by z.
  PrimitiveShape shape = PrimitiveShape::None;
  Vec3 shape_size = Vec3::one();

  void on_create() override;

 private:
  std::shared_ptr<Mesh> mesh_;
};

// Draws a mesh deformed by bones. Its box follows the root bone (the node itself when none), sized
// by local bounds that content or code sets (the pose can stretch past the mesh's rest bounds).
//
// Content names a mesh file and the bones its skin is weighted to, in the mesh's bone order:
//   {"type": "SkinnedMeshDrawer", "mesh": "Meshes/Dinos/Carn", "bone_names": ["Root", "Spine0", ...]}
// The names are looked up once, at creation, among the nodes below the root bone (or this node) and
// fill `bones`; left out, the mesh's own bone names are used. A name that is not there, or a list
// that is not the mesh's, is logged as an error and the drawer stays without a mesh.
class SkinnedMeshDrawer : public Renderer {
  ZEVO_COMPONENT(SkinnedMeshDrawer, Renderer)
  static void describe(TypeBuilder<SkinnedMeshDrawer>& t);

  const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
  // With adopt_bounds the mesh's rest bounds become the local bounds.
  void set_mesh(std::shared_ptr<Mesh> mesh, bool adopt_bounds = true);
  Node* root_bone() const { return root_bone_.get(); }
  void set_root_bone(Node* bone) { root_bone_ = bone; }
  // The nodes that move the mesh, one per bind pose (bone number i of the skin is bones[i]).
  std::vector<Handle<Node>> bones;

  // Content: the mesh file and the names of its bones.
  AssetRef<MeshFile> mesh_file;
  std::vector<std::string> bone_names;

  void on_create() override;

  Bounds bounds() const override;
  Bounds local_bounds() const override;
  void set_local_bounds(const Bounds& b);
  bool update_when_offscreen = false;

  Handle<Node> root_bone_;
  Vec3 bounds_center;
  Vec3 bounds_extents = Vec3::one() * 0.5f;

 private:
  std::shared_ptr<Mesh> mesh_;
};

}  // namespace engine

ZEVO_ENUM(engine::PrimitiveShape, {"None", 0}, {"Box", 1}, {"Sphere", 2}, {"Capsule", 3}, {"Plane", 4})
