#pragma once
// Graphics: UI elements that draw (images, raw images, texts) and that hit tests find.
//
// A graphic builds its mesh in its node's own space when something it shows changed (colour, sprite,
// fill, text, the rectangle's size, the set of mesh effects), then every mesh effect on the node may
// rewrite the vertices (gradients). Vertex colours carry the graphic's colour; the tint of a
// selectable's transition and the groups' alpha multiply in at drawing (draw_color), so content's
// own colour is never overwritten by them.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"

namespace engine {

class UiRect;
class UiCanvas;
class Texture;

struct UiVertex {
  Vec3 position;  // in the node's own space
  Rgba8 color;
  Vec2 uv;
};

struct UiMesh {
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles, three per face

  void clear() {
    vertices.clear();
    indices.clear();
  }
  std::uint32_t add_vertex(Vec2 position, Rgba8 color, Vec2 uv);
  void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  // Two triangles over an axis-aligned box, uv mapped corner to corner.
  void add_quad(Vec2 min_corner, Vec2 max_corner, Rgba8 color, Vec2 uv_min, Vec2 uv_max);
  // Lowest and highest vertex y (0 and 0 for an empty mesh).
  void y_range(float& lowest, float& highest) const;
};

// Rewrites the mesh of the graphic on its node each time that mesh is rebuilt. Called for every
// effect on the node whether or not it is enabled; an effect that is not active should leave the mesh
// alone (it may still update its own state).
class UiMeshEffect : public Component {
  ZEVO_COMPONENT(UiMeshEffect, Component)
  virtual void modify_mesh(UiMesh& mesh) = 0;
  // Asks the graphic on this node to rebuild its mesh (after a change of the effect's settings).
  void refresh_graphic();
};

class UiGraphic : public Component {
  ZEVO_COMPONENT(UiGraphic, Component)
  static void describe(TypeBuilder<UiGraphic>& t);

  Color color() const { return color_; }
  void set_color(Color c);
  // Hit tests only find graphics that are ray targets.
  bool raycast_target() const { return raycast_target_; }
  void set_raycast_target(bool on) { raycast_target_ = on; }

  // The multiplier a selectable's state transition or a toggle's check fade applies.
  Color tint() const { return tint_; }
  void set_tint(Color c) { tint_ = c; }
  // The colour to draw the mesh with: the tint, its alpha scaled by the groups above.
  Color draw_color() const;
  // Alpha as seen on screen: colour alpha x tint alpha x groups.
  float visible_alpha() const;

  UiRect& rect() const;
  UiCanvas* canvas() const;
  // True when the screen point lies inside the rectangle (the mask test is the event system's).
  virtual bool hit(Vec2 screen) const;

  // The mesh in the node's own space, rebuilt first when out of date.
  const UiMesh& mesh() const;
  // How many times the mesh was rebuilt (for renderers caching uploads).
  std::uint64_t mesh_version() const {
    mesh();
    return mesh_version_;
  }
  void set_vertices_dirty() { dirty_ = true; }
  // The texture to draw with (null: plain white).
  virtual std::shared_ptr<const Texture> main_texture() const { return nullptr; }

  // Registration in the event system's list of graphics.
  int registry_index() const { return registry_index_; }

  void on_create() override;
  void on_enable() override;
  void on_disable() override;

 protected:
  // Fills `mesh` (already cleared) for the current rectangle.
  virtual void populate_mesh(UiMesh& mesh) const = 0;
  // Whether the mesh must be rebuilt for a reason of the graphic's own (beyond its settings).
  virtual bool mesh_outdated() const { return false; }
  Rgba8 vertex_color() const;

 private:
  friend class UiEvents;
  std::uint32_t effect_signature() const;

  Color color_ = Color::white();
  bool raycast_target_ = true;
  Color tint_ = Color::white();

  mutable UiMesh mesh_;
  mutable bool dirty_ = true;
  mutable std::uint64_t rect_version_seen_ = 0;
  mutable std::uint32_t effects_seen_ = 0;
  mutable std::uint64_t mesh_version_ = 0;
  int registry_index_ = -1;
};

}  // namespace engine
