#pragma once
// UI rectangles: the layout of a UI node inside its parent's rectangle.
//
// A UiRect places its node's transform: the anchors pick a sub-rectangle of the parent's rectangle
// (fractions 0..1), the pivot is the point of the own rectangle that the anchored position moves
// relative to the anchors, and the size delta is what the own size adds to the anchored span. The
// node's local x and y follow from those (its z, rotation and scale stay its transform's own). A
// write to the transform's local position (a tween, a drag image) is taken into the anchored
// position, so both views agree.
//
// Everything is computed on demand: every query brings the rectangle and its ancestors up to date.

#include <array>
#include <cstdint>

#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine {

class UiCanvas;
class Camera;

enum class UiEdge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

class UiRect : public Component {
  ZEVO_COMPONENT(UiRect, Component)
  static void describe(TypeBuilder<UiRect>& t);

  // --- layout inputs ---
  Vec2 anchor_min() const { return anchor_min_; }
  Vec2 anchor_max() const { return anchor_max_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 anchored_position() const;
  Vec2 size_delta() const { return size_delta_; }
  void set_anchor_min(Vec2 v);
  void set_anchor_max(Vec2 v);
  void set_anchors(Vec2 min_corner, Vec2 max_corner);
  void set_pivot(Vec2 v);
  void set_anchored_position(Vec2 v);
  void set_size_delta(Vec2 v);

  // Edges relative to the anchors: offset_min is the lower-left corner's distance from the lower-left
  // anchor, offset_max the upper-right corner's from the upper-right anchor.
  Vec2 offset_min() const;
  Vec2 offset_max() const;
  void set_offset_min(Vec2 v);
  void set_offset_max(Vec2 v);

  // Keeps the anchors and sets the size along one axis (or both).
  void set_size_with_current_anchors(UiAxis axis, float size);
  void set_size(Vec2 size);
  // Anchors the rectangle to one edge of its parent, `inset` away from it, with the given size.
  void set_inset_and_size_from_parent_edge(UiEdge edge, float inset, float size);

  // --- results ---
  // The rectangle in the node's own space (the pivot at the origin).
  Rect rect() const;
  Vec2 size() const { return rect().size(); }
  float width() const { return size().x; }
  float height() const { return size().y; }
  // Corners in world space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec3, 4> world_corners() const;
  // The screen rectangle (pixels from the bottom left) spanned by the corners.
  Rect screen_rect() const;
  // Screen point to a point in the node's own space (on the rectangle's plane); false when the
  // canvas cannot see that point (a ray parallel to the plane, no canvas).
  bool screen_to_local(Vec2 screen, Vec2& local) const;
  bool screen_to_world(Vec2 screen, Vec3& world) const;
  Vec2 local_to_screen(Vec2 local) const;
  bool contains_screen_point(Vec2 screen) const;
  // The same through a given camera, or through none (the screen itself, as for an overlay canvas),
  // whatever canvas the rectangle is on.
  bool screen_to_local(Vec2 screen, const Camera* camera, Vec2& local) const;
  bool screen_to_world(Vec2 screen, const Camera* camera, Vec3& world) const;
  Vec2 local_to_screen(Vec2 local, const Camera* camera) const;

  UiRect* parent_rect() const;
  // The nearest canvas above (or on) this node, and the outermost one.
  UiCanvas* canvas() const;
  UiCanvas* root_canvas() const;

  // Bumped whenever the computed rectangle changes.
  std::uint64_t layout_version() const {
    refresh();
    return layout_version_;
  }
  // Brings the computed rectangle and the node's local position up to date.
  void refresh() const;

  void on_create() override;

 private:
  friend class UiCanvas;
  void changed();
  void compute() const;
  void absorb_external_move() const;

  Vec2 anchor_min_{0.5f, 0.5f};
  Vec2 anchor_max_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  mutable Vec2 anchored_position_;  // takes in moves made through the transform
  Vec2 size_delta_{100.0f, 100.0f};

  // Set by a root canvas, which sizes and places this node itself.
  UiCanvas* driver_ = nullptr;
  Vec2 driven_size_;

  mutable Rect rect_;
  mutable Vec2 written_local_;  // the local x, y last written to the transform
  mutable bool has_written_ = false;
  mutable std::uint64_t stamp_ = 0;  // layout generation of the last computation
  mutable const UiRect* parent_seen_ = nullptr;
  mutable std::uint64_t parent_version_seen_ = 0;
  mutable std::uint64_t layout_version_ = 1;
  mutable bool computing_ = false;
};

}  // namespace engine

ZEVO_ENUM(engine::UiEdge, {"Left", 0}, {"Right", 1}, {"Top", 2}, {"Bottom", 3})
