#pragma once
// Automatic layout: layout elements tell their minimum, preferred and flexible sizes; layout groups
// (vertical, horizontal, grid) size and place their children from those; content fit sizes a node to
// its own preferred size.
//
// Sizes come from every component of a node that is a layout source (texts, images, groups, layout
// elements): per value the source with the highest priority that gives one (>= 0) wins, ties take
// the larger value. Layout runs once per frame before the pointer events (UiEvents::update_layout),
// widths first for the whole tree, then heights, so a wrapping text's height follows its width.

#include <vector>

#include "engine/scene/component.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine {

class Node;
class UiRect;

class UiLayoutSource {
 public:
  // -1: this source does not say.
  virtual float min_size(UiAxis axis) const = 0;
  virtual float preferred_size(UiAxis axis) const = 0;
  virtual float flexible_size(UiAxis axis) const = 0;
  virtual int layout_priority() const { return 0; }

 protected:
  ~UiLayoutSource() = default;
};

// The combined layout values of a node (0 when nobody says; preferred is at least min).
float ui_min_size(const Node& node, UiAxis axis);
float ui_preferred_size(const Node& node, UiAxis axis);
float ui_flexible_size(const Node& node, UiAxis axis);
// Whether a layout group arranges this child (active, has a rectangle, not ignoring layout).
bool ui_takes_part_in_layout(const Node& node);

class UiLayoutElement : public Component, public UiLayoutSource {
  ZEVO_COMPONENT(UiLayoutElement, Component)
  static void describe(TypeBuilder<UiLayoutElement>& t);

  bool ignore_layout() const { return ignore_layout_; }
  void set_ignore_layout(bool on);
  float min_width() const { return min_width_; }
  float min_height() const { return min_height_; }
  float preferred_width() const { return preferred_width_; }
  float preferred_height() const { return preferred_height_; }
  float flexible_width() const { return flexible_width_; }
  float flexible_height() const { return flexible_height_; }
  void set_min_width(float v);
  void set_min_height(float v);
  void set_preferred_width(float v);
  void set_preferred_height(float v);
  void set_flexible_width(float v);
  void set_flexible_height(float v);
  void set_layout_priority(int p);

  float min_size(UiAxis axis) const override { return axis == UiAxis::Horizontal ? min_width_ : min_height_; }
  float preferred_size(UiAxis axis) const override {
    return axis == UiAxis::Horizontal ? preferred_width_ : preferred_height_;
  }
  float flexible_size(UiAxis axis) const override {
    return axis == UiAxis::Horizontal ? flexible_width_ : flexible_height_;
  }
  int layout_priority() const override { return priority_; }

 private:
  bool ignore_layout_ = false;
  float min_width_ = -1.0f;
  float min_height_ = -1.0f;
  float preferred_width_ = -1.0f;
  float preferred_height_ = -1.0f;
  float flexible_width_ = -1.0f;
  float flexible_height_ = -1.0f;
  int priority_ = 1;
};

// Anything that sets rectangles during the layout pass.
class UiLayoutController : public Component {
  ZEVO_COMPONENT(UiLayoutController, Component)
  // Bottom-up along one axis: work out this node's own layout values from its children.
  virtual void calculate(UiAxis) {}
  // Top-down along one axis: set sizes (the own, or the children's).
  virtual void apply(UiAxis axis) = 0;
  // Controllers on a node run after those of its ancestors; on one node, fitters before groups.
  virtual int phase() const { return 1; }

  void on_create() override;
  void on_enable() override;
  void on_disable() override;

 protected:
  UiRect& rect() const;
};

enum class UiFitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

// Sizes its own rectangle to its layout values along the chosen axes.
class UiContentFit : public UiLayoutController {
  ZEVO_COMPONENT(UiContentFit, UiLayoutController)
  static void describe(TypeBuilder<UiContentFit>& t);

  UiFitMode horizontal_fit() const { return horizontal_; }
  UiFitMode vertical_fit() const { return vertical_; }
  void set_horizontal_fit(UiFitMode m) { horizontal_ = m; }
  void set_vertical_fit(UiFitMode m) { vertical_ = m; }

  void apply(UiAxis axis) override;
  int phase() const override { return 0; }

 private:
  UiFitMode horizontal_ = UiFitMode::Unconstrained;
  UiFitMode vertical_ = UiFitMode::Unconstrained;
};

// The shared part of the layout groups: padding, spacing, child alignment and the children taking
// part, in sibling order.
class UiLayoutGroup : public UiLayoutController, public UiLayoutSource {
  ZEVO_COMPONENT(UiLayoutGroup, UiLayoutController)
  static void describe(TypeBuilder<UiLayoutGroup>& t);

  UiPadding padding() const { return padding_; }
  void set_padding(UiPadding p) { padding_ = p; }
  UiAlign child_alignment() const { return child_alignment_; }
  void set_child_alignment(UiAlign a) { child_alignment_ = a; }

  float min_size(UiAxis axis) const override { return total_min_[static_cast<int>(axis)]; }
  float preferred_size(UiAxis axis) const override { return total_preferred_[static_cast<int>(axis)]; }
  float flexible_size(UiAxis axis) const override { return total_flexible_[static_cast<int>(axis)]; }

 protected:
  void collect_children();
  // Where a child of `size` starts along `axis` inside the padded area, by the child alignment.
  float start_offset(UiAxis axis, float required) const;
  void place(UiRect& child, UiAxis axis, float pos, float size) const;

  UiPadding padding_;
  UiAlign child_alignment_ = UiAlign::UpperLeft;
  std::vector<Node*> children_;  // valid during one layout pass
  float total_min_[2] = {0.0f, 0.0f};
  float total_preferred_[2] = {0.0f, 0.0f};
  float total_flexible_[2] = {-1.0f, -1.0f};
};

// Children in a row (horizontal) or a column (vertical), first child left or on top.
class UiLinearLayout : public UiLayoutGroup {
  ZEVO_COMPONENT(UiLinearLayout, UiLayoutGroup)
  static void describe(TypeBuilder<UiLinearLayout>& t);

  float spacing() const { return spacing_; }
  void set_spacing(float s) { spacing_ = s; }
  // Whether the group sets its children's sizes along each axis (else it only places them).
  bool child_control_width() const { return control_width_; }
  bool child_control_height() const { return control_height_; }
  void set_child_control_size(bool width, bool height) {
    control_width_ = width;
    control_height_ = height;
  }
  // Whether children share the spare room (as if each were flexible).
  bool child_force_expand_width() const { return expand_width_; }
  bool child_force_expand_height() const { return expand_height_; }
  void set_child_force_expand(bool width, bool height) {
    expand_width_ = width;
    expand_height_ = height;
  }
  bool reverse_arrangement() const { return reverse_; }
  void set_reverse_arrangement(bool on) { reverse_ = on; }

  void calculate(UiAxis axis) override;
  void apply(UiAxis axis) override;

 protected:
  virtual bool is_vertical() const = 0;

 private:
  void child_sizes(const Node& child, UiAxis axis, float& mn, float& pref, float& flex) const;
  bool controls(UiAxis axis) const { return axis == UiAxis::Horizontal ? control_width_ : control_height_; }
  bool expands(UiAxis axis) const { return axis == UiAxis::Horizontal ? expand_width_ : expand_height_; }

  float spacing_ = 0.0f;
  bool control_width_ = false;
  bool control_height_ = false;
  bool expand_width_ = true;
  bool expand_height_ = true;
  bool reverse_ = false;
};

class UiHorizontalLayout : public UiLinearLayout {
  ZEVO_COMPONENT(UiHorizontalLayout, UiLinearLayout)

 protected:
  bool is_vertical() const override { return false; }
};

class UiVerticalLayout : public UiLinearLayout {
  ZEVO_COMPONENT(UiVerticalLayout, UiLinearLayout)

 protected:
  bool is_vertical() const override { return true; }
};

enum class UiGridCorner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
enum class UiGridConstraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

// Children in cells of one size, filling rows (or columns) from a corner.
class UiGridLayout : public UiLayoutGroup {
  ZEVO_COMPONENT(UiGridLayout, UiLayoutGroup)
  static void describe(TypeBuilder<UiGridLayout>& t);

  Vec2 cell_size() const { return cell_size_; }
  void set_cell_size(Vec2 s) { cell_size_ = s; }
  Vec2 spacing() const { return spacing_; }
  void set_spacing(Vec2 s) { spacing_ = s; }
  UiGridCorner start_corner() const { return start_corner_; }
  void set_start_corner(UiGridCorner c) { start_corner_ = c; }
  UiAxis start_axis() const { return start_axis_; }
  void set_start_axis(UiAxis a) { start_axis_ = a; }
  UiGridConstraint constraint() const { return constraint_; }
  int constraint_count() const { return constraint_count_; }
  void set_constraint(UiGridConstraint c, int count) {
    constraint_ = c;
    constraint_count_ = count < 1 ? 1 : count;
  }

  void calculate(UiAxis axis) override;
  void apply(UiAxis axis) override;

 private:
  Vec2 cell_size_{100.0f, 100.0f};
  Vec2 spacing_;
  UiGridCorner start_corner_ = UiGridCorner::UpperLeft;
  UiAxis start_axis_ = UiAxis::Horizontal;
  UiGridConstraint constraint_ = UiGridConstraint::Flexible;
  int constraint_count_ = 2;
};

// Runs one layout pass over the given controllers (UiEvents keeps the list).
void ui_run_layout(const std::vector<UiLayoutController*>& controllers);

}  // namespace engine

ZEVO_ENUM(engine::UiFitMode, {"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2})
ZEVO_ENUM(engine::UiGridCorner, {"UpperLeft", 0}, {"UpperRight", 1}, {"LowerLeft", 2}, {"LowerRight", 3})
ZEVO_ENUM(engine::UiGridConstraint, {"Flexible", 0}, {"FixedColumnCount", 1}, {"FixedRowCount", 2})
