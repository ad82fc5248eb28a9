/*
 * Measures a tree of UI nodes and then sets their rectangles, one axis after the other.
 * ui_run_layout drives it: on each axis, calculate runs from the deepest controllers up and stores
 * totals, then apply runs from the top down and turns sizes into places. Groups are layout sources
 * too, so a parent reads a nested group's totals through the same ui_*_size functions as any other
 * source. Linear groups and fitters need the calculate of the same axis to have run first, and a
 * flexible grid's height needs the width set by the horizontal apply.
 */
#include "engine/ui/ui_layout.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/scene/node.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

// ---------------------------------------------------------------- combined values

namespace {

// Picks one value out of all enabled sources on the node, whatever their component order. With a
// priority 0 source saying 120 and a priority 1 source saying 80 the result is 80; if the second
// says -1 it is 120.
template <class Get>
float layout_value(const Node& node, Get&& get, float fallback) {
  float value = fallback;
  int best = INT_MIN;
  for (auto& c : node.components()) {
    auto* src = dynamic_cast<const UiLayoutSource*>(c.get());
    if (!src || !c->is_active_and_enabled()) continue;
    const int priority = src->layout_priority();
    if (priority < best) continue;
    const float v = get(*src);
    // Tested before best is raised, so a high-priority source without an opinion does not shut out
    // lower ones.
    if (v < 0.0f) continue;
    if (priority > best) {
      value = v;
      best = priority;
    } else if (v > value) {
      value = v;
    }
  }
  return value;
}

}  // namespace

float ui_min_size(const Node& node, UiAxis axis) {
  return layout_value(
      node, [&](const UiLayoutSource& s) { return s.min_size(axis); }, 0.0f);
}

float ui_preferred_size(const Node& node, UiAxis axis) {
  const float pref = layout_value(
      node, [&](const UiLayoutSource& s) { return s.preferred_size(axis); }, 0.0f);
  // Raising to the minimum here keeps preferred >= min even when the two come from different
  // sources: min 50 and preferred 30 give 50. The interpolation in UiLinearLayout::apply counts on
  // this.
  return max(ui_min_size(node, axis), pref);
}

float ui_flexible_size(const Node& node, UiAxis axis) {
  return layout_value(
      node, [&](const UiLayoutSource& s) { return s.flexible_size(axis); }, 0.0f);
}

// One enabled element with ignore_layout is enough to leave the node out; a disabled one has no
// say. The groups dereference the child's UiRect unchecked because of the test here.
bool ui_takes_part_in_layout(const Node& node) {
  if (!node.active_in_hierarchy() || !node.get_component<UiRect>()) return false;
  for (auto& c : node.components()) {
    auto* e = dynamic_cast<const UiLayoutElement*>(c.get());
    if (e && e->is_active_and_enabled() && e->ignore_layout()) return false;
  }
  return true;
}

// ---------------------------------------------------------------- UiLayoutElement

void UiLayoutElement::describe(TypeBuilder<UiLayoutElement>& t) {
  t.field("ignore_layout", &UiLayoutElement::ignore_layout_);
  t.field("min_width", &UiLayoutElement::min_width_);
  t.field("min_height", &UiLayoutElement::min_height_);
  t.field("preferred_width", &UiLayoutElement::preferred_width_);
  t.field("preferred_height", &UiLayoutElement::preferred_height_);
  t.field("flexible_width", &UiLayoutElement::flexible_width_);
  t.field("flexible_height", &UiLayoutElement::flexible_height_);
  t.field("layout_priority", &UiLayoutElement::priority_);
}

// The setters store the value as given and trigger nothing; the next pass reads it. A negative
// size withdraws this element's say for that value.
void UiLayoutElement::set_ignore_layout(bool on) { ignore_layout_ = on; }
void UiLayoutElement::set_min_width(float v) { min_width_ = v; }
void UiLayoutElement::set_min_height(float v) { min_height_ = v; }
void UiLayoutElement::set_preferred_width(float v) { preferred_width_ = v; }
void UiLayoutElement::set_preferred_height(float v) { preferred_height_ = v; }
void UiLayoutElement::set_flexible_width(float v) { flexible_width_ = v; }
void UiLayoutElement::set_flexible_height(float v) { flexible_height_ = v; }
void UiLayoutElement::set_layout_priority(int p) { priority_ = p; }

// ---------------------------------------------------------------- UiLayoutController

void UiLayoutController::on_create() {
  if (!node().get_component<UiRect>()) node().add_component<UiRect>();
}

void UiLayoutController::on_enable() { UiEvents::of(world()).add_layout(this); }

void UiLayoutController::on_disable() {
  // Looked up as a pointer and tested, so disabling without a UiEvents system in the world simply
  // skips the removal.
  if (auto* ev = world().system<UiEvents>()) ev->remove_layout(this);
}

// Adds the rectangle if it has gone since on_create, so even this const accessor can change the
// node.
UiRect& UiLayoutController::rect() const {
  UiRect* r = node().get_component<UiRect>();
  if (!r) r = node().add_component<UiRect>();
  return *r;
}

// ---------------------------------------------------------------- UiContentFit

void UiContentFit::describe(TypeBuilder<UiContentFit>& t) {
  t.field("horizontal_fit", &UiContentFit::horizontal_);
  t.field("vertical_fit", &UiContentFit::vertical_);
}

// Has no calculate of its own: the values read here were stored by this node's other sources in
// the upward pass. Phase 0 puts it ahead of a group on the same node, which then divides the
// fitted size.
void UiContentFit::apply(UiAxis axis) {
  const UiFitMode mode = axis == UiAxis::Horizontal ? horizontal_ : vertical_;
  if (mode == UiFitMode::Unconstrained) return;
  const float size = mode == UiFitMode::MinSize ? ui_min_size(node(), axis) : ui_preferred_size(node(), axis);
  rect().set_size_with_current_anchors(axis, size);
}

// ---------------------------------------------------------------- UiLayoutGroup

void UiLayoutGroup::describe(TypeBuilder<UiLayoutGroup>& t) {
  t.field("padding", &UiLayoutGroup::padding_);
  t.field("child_alignment", &UiLayoutGroup::child_alignment_);
}

// Called by both calculate and apply, so the list is rebuilt in sibling order each time and a
// reversal made in apply does not carry over.
void UiLayoutGroup::collect_children() {
  children_.clear();
  for (int i = 0; i < node().child_count(); ++i) {
    Node* c = node().child(i);
    if (c && ui_takes_part_in_layout(*c)) children_.push_back(c);
  }
}

// Padding is added here, so callers pass the content size without it. Width 300, padding 10 and
// 10, content 100: the surplus is 180, and centred content starts at 10 + 90 = 100. Content too
// large makes the surplus negative, so centred content sticks out on both sides.
float UiLayoutGroup::start_offset(UiAxis axis, float required_without_padding) const {
  const bool h = axis == UiAxis::Horizontal;
  const float required = required_without_padding + static_cast<float>(h ? padding_.horizontal() : padding_.vertical());
  const float available = rect().size()[static_cast<int>(axis)];
  const float surplus = available - required;
  const int a = static_cast<int>(child_alignment_);
  // The alignment value counts through three rows of three: the remainder is the column, the
  // quotient the row, each giving 0, 0.5 or 1.
  const float along = h ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
  return static_cast<float>(h ? padding_.left : padding_.top) + surplus * along;
}

void UiLayoutGroup::place(UiRect& child, UiAxis axis, float pos, float size) const {
  // Vertical positions are insets from the top edge, so they grow downwards.
  child.set_inset_and_size_from_parent_edge(axis == UiAxis::Horizontal ? UiEdge::Left : UiEdge::Top, pos, size);
}

// ---------------------------------------------------------------- UiLinearLayout

void UiLinearLayout::describe(TypeBuilder<UiLinearLayout>& t) {
  t.field("spacing", &UiLinearLayout::spacing_);
  t.field("child_control_width", &UiLinearLayout::control_width_);
  t.field("child_control_height", &UiLinearLayout::control_height_);
  t.field("child_force_expand_width", &UiLinearLayout::expand_width_);
  t.field("child_force_expand_height", &UiLinearLayout::expand_height_);
  t.field("reverse_arrangement", &UiLinearLayout::reverse_);
}

void UiLinearLayout::child_sizes(const Node& child, UiAxis axis, float& mn, float& pref, float& flex) const {
  if (!controls(axis)) {
    // A child the group does not size counts with its present size as both minimum and preferred,
    // so its slot never shrinks below it.
    mn = child.get_component<UiRect>()->size()[static_cast<int>(axis)];
    pref = mn;
    flex = 0.0f;
  } else {
    mn = ui_min_size(child, axis);
    pref = ui_preferred_size(child, axis);
    flex = ui_flexible_size(child, axis);
  }
  // Applies to uncontrolled children too: their slot grows while the child keeps its own size.
  if (expands(axis)) flex = max(flex, 1.0f);
}

void UiLinearLayout::calculate(UiAxis axis) {
  collect_children();
  const int a = static_cast<int>(axis);
  const float pad = static_cast<float>(axis == UiAxis::Horizontal ? padding_.horizontal() : padding_.vertical());
  // True when the axis runs across the direction of the children, such as heights in a row.
  // Across, the largest child decides; along, the sizes add up.
  const bool across = is_vertical() != (axis == UiAxis::Vertical);
  float total_min = pad, total_pref = pad, total_flex = 0.0f;
  for (Node* c : children_) {
    float mn, pref, flex;
    child_sizes(*c, axis, mn, pref, flex);
    if (across) {
      total_min = max(mn + pad, total_min);
      total_pref = max(pref + pad, total_pref);
      total_flex = max(flex, total_flex);
    } else {
      total_min += mn + spacing_;
      total_pref += pref + spacing_;
      total_flex += flex;
    }
  }
  // The loop adds one gap per child, one more than lies between them. Three children of 40,
  // spacing 5 and padding 20 in total: 20 + 3 * 45 - 5 = 150.
  if (!across && !children_.empty()) {
    total_min -= spacing_;
    total_pref -= spacing_;
  }
  total_min_[a] = total_min;
  total_preferred_[a] = max(total_min, total_pref);
  total_flexible_[a] = total_flex;
}

void UiLinearLayout::apply(UiAxis axis) {
  collect_children();
  if (reverse_) std::reverse(children_.begin(), children_.end());
  const int a = static_cast<int>(axis);
  const bool h = axis == UiAxis::Horizontal;
  const float size = rect().size()[a];
  const bool across = is_vertical() != (axis == UiAxis::Vertical);
  const int align = static_cast<int>(child_alignment_);
  const float along = h ? static_cast<float>(align % 3) * 0.5f : static_cast<float>(align / 3) * 0.5f;
  if (across) {
    const float inner = size - static_cast<float>(h ? padding_.horizontal() : padding_.vertical());
    for (Node* c : children_) {
      UiRect& r = *c->get_component<UiRect>();
      float mn, pref, flex;
      child_sizes(*c, axis, mn, pref, flex);
      // A flexible child takes the whole inner room, another at most its preferred size. With
      // inner 100, min 20 and preferred 60 it gets 60, or 100 when flexible.
      const float required = clamp(inner, mn, flex > 0.0f ? size : pref);
      const float start = start_offset(axis, required);
      if (controls(axis)) {
        place(r, axis, start, required);
      } else {
        const float own = r.size()[a];
        // The child keeps its size and is aligned inside its slot: slot 100, own size 40, centred,
        // gives a shift of 30.
        place(r, axis, start + (required - own) * along, own);
      }
    }
    return;
  }
  float pos = static_cast<float>(h ? padding_.left : padding_.top);
  float flex_multiplier = 0.0f;
  // Spare room goes either to the flexible children or, when there are none, to shifting the whole
  // block by the alignment. Size 200, preferred 150 and flexible total 2 give 25 per flexible
  // unit.
  const float surplus = size - total_preferred_[a];
  if (surplus > 0.0f) {
    if (total_flexible_[a] == 0.0f) {
      // The stored total includes the padding and start_offset adds it again, so it is taken off
      // first.
      pos =
          start_offset(axis, total_preferred_[a] - static_cast<float>(h ? padding_.horizontal() : padding_.vertical()));
    } else if (total_flexible_[a] > 0.0f) {
      flex_multiplier = surplus / total_flexible_[a];
    }
  }
  float min_pref_lerp = 0.0f;
  // Between minimum and preferred, every child moves the same fraction of its own range: totals
  // 100 and 200 in a size of 150 give 0.5, so a child of 20 to 60 gets 40. Equal totals would
  // divide by zero; 0 serves then, as each child's two sizes are equal.
  if (total_min_[a] != total_preferred_[a]) {
    min_pref_lerp = clamp01((size - total_min_[a]) / (total_preferred_[a] - total_min_[a]));
  }
  for (Node* c : children_) {
    UiRect& r = *c->get_component<UiRect>();
    float mn, pref, flex;
    child_sizes(*c, axis, mn, pref, flex);
    const float child_size = lerp(mn, pref, min_pref_lerp) + flex * flex_multiplier;
    if (controls(axis)) {
      place(r, axis, pos, child_size);
    } else {
      const float own = r.size()[a];
      place(r, axis, pos + (child_size - own) * along, own);
    }
    // Advances by the slot, not by the child's own size, so uncontrolled children stay in step
    // with the totals.
    pos += child_size + spacing_;
  }
}

// ---------------------------------------------------------------- UiGridLayout

void UiGridLayout::describe(TypeBuilder<UiGridLayout>& t) {
  t.field("cell_size", &UiGridLayout::cell_size_);
  t.field("spacing", &UiGridLayout::spacing_);
  t.field("start_corner", &UiGridLayout::start_corner_);
  t.field("start_axis", &UiGridLayout::start_axis_);
  t.field("constraint", &UiGridLayout::constraint_);
  t.field("constraint_count", &UiGridLayout::constraint_count_);
}

namespace {
int ceil_div(int n, int d) { return d <= 0 ? n : (n + d - 1) / d; }

// Cells of `cell` with `gap` between them that fit in `room`, at least one.
int cells_fitting(float room, float cell, float gap) {
  // No step between cells means no limit and would divide by zero. The large count still leaves
  // room for the addition in ceil_div.
  if (cell + gap <= 0.0f) return INT_MAX / 4;
  // The last cell needs no gap after it, so one gap is added to the room: 320 with cells of 100
  // and gaps of 10 gives 330 / 110 = 3. The small extra keeps an exact fit from being lost to
  // rounding.
  return std::max(1, static_cast<int>(std::floor((room + gap + 0.001f) / (cell + gap))));
}
}  // namespace

void UiGridLayout::calculate(UiAxis axis) {
  collect_children();
  const int n = static_cast<int>(children_.size());
  const int count = std::max(1, constraint_count_);
  if (axis == UiAxis::Horizontal) {
    int min_cols = 1, pref_cols = 1;
    if (constraint_ == UiGridConstraint::FixedColumnCount) {
      min_cols = pref_cols = count;
    } else if (constraint_ == UiGridConstraint::FixedRowCount) {
      min_cols = pref_cols = ceil_div(n, count);
    } else {
      // Prefers a roughly square grid, 3 columns for 7 children, while the minimum stays at one
      // column.
      pref_cols = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    const float pad = static_cast<float>(padding_.horizontal());
    total_min_[0] = pad + (cell_size_.x + spacing_.x) * static_cast<float>(min_cols) - spacing_.x;
    total_preferred_[0] = pad + (cell_size_.x + spacing_.x) * static_cast<float>(pref_cols) - spacing_.x;
    // Negative, so the grid leaves the flexible size to other sources on the node.
    total_flexible_[0] = -1.0f;
    return;
  }
  int min_rows = 1;
  if (constraint_ == UiGridConstraint::FixedColumnCount) {
    min_rows = ceil_div(n, count);
  } else if (constraint_ == UiGridConstraint::FixedRowCount) {
    min_rows = count;
  } else {
    // Uses the width already settled by the horizontal apply: 3 columns fitting and 7 children
    // make 3 rows.
    const int cols =
        cells_fitting(rect().size().x - static_cast<float>(padding_.horizontal()), cell_size_.x, spacing_.x);
    min_rows = ceil_div(n, cols);
  }
  const float space =
      static_cast<float>(padding_.vertical()) + (cell_size_.y + spacing_.y) * static_cast<float>(min_rows) - spacing_.y;
  total_min_[1] = total_preferred_[1] = space;
  total_flexible_[1] = -1.0f;
}

void UiGridLayout::apply(UiAxis axis) {
  collect_children();
  if (axis == UiAxis::Horizontal) {
    // Sizes now; the places follow with the vertical pass, once both extents are known.
    for (Node* c : children_) {
      UiRect& r = *c->get_component<UiRect>();
      r.set_anchors({0.0f, 1.0f}, {0.0f, 1.0f});
      // Nested controllers see this width in their own horizontal apply, which comes after their
      // parent's.
      r.set_size_delta(cell_size_);
    }
    return;
  }
  const int n = static_cast<int>(children_.size());
  // Beyond avoiding useless work, this keeps the upper bounds of the std::clamp calls below at 1
  // or more, as they require.
  if (n == 0) return;
  const Vec2 size = rect().size();
  int cols = 1, rows = 1;
  const int count = std::max(1, constraint_count_);
  if (constraint_ == UiGridConstraint::FixedColumnCount) {
    cols = count;
    if (n > cols) rows = ceil_div(n, cols);
  } else if (constraint_ == UiGridConstraint::FixedRowCount) {
    rows = count;
    if (n > rows) cols = ceil_div(n, rows);
  } else {
    cols = cells_fitting(size.x - static_cast<float>(padding_.horizontal()), cell_size_.x, spacing_.x);
    rows = cells_fitting(size.y - static_cast<float>(padding_.vertical()), cell_size_.y, spacing_.y);
  }
  // The corner value splits into right (remainder 1) and bottom (quotient 1).
  const int corner_x = static_cast<int>(start_corner_) % 2;
  const int corner_y = static_cast<int>(start_corner_) / 2;
  int per_main, actual_x, actual_y;
  if (start_axis_ == UiAxis::Horizontal) {
    per_main = cols;
    // Only cells in use count for the alignment: 2 children with room for 5 columns are aligned as
    // a block 2 wide.
    actual_x = std::clamp(cols, 1, n);
    actual_y = std::clamp(rows, 1, ceil_div(n, per_main));
  } else {
    per_main = rows;
    actual_y = std::clamp(rows, 1, n);
    actual_x = std::clamp(cols, 1, ceil_div(n, per_main));
  }
  const Vec2 required{static_cast<float>(actual_x) * cell_size_.x + static_cast<float>(actual_x - 1) * spacing_.x,
                      static_cast<float>(actual_y) * cell_size_.y + static_cast<float>(actual_y - 1) * spacing_.y};
  const Vec2 start{start_offset(UiAxis::Horizontal, required.x), start_offset(UiAxis::Vertical, required.y)};
  for (int i = 0; i < n; ++i) {
    int px, py;
    // The main axis fills first: with 3 per row, child 4 (from 0) lands in column 1 of row 1.
    if (start_axis_ == UiAxis::Horizontal) {
      px = i % per_main;
      py = i / per_main;
    } else {
      px = i / per_main;
      py = i % per_main;
    }
    // Mirrors within the used block, so with 3 columns the first child moves from column 0 to 2.
    if (corner_x == 1) px = actual_x - 1 - px;
    if (corner_y == 1) py = actual_y - 1 - py;
    UiRect& r = *children_[static_cast<std::size_t>(i)]->get_component<UiRect>();
    place(r, UiAxis::Horizontal, start.x + (cell_size_.x + spacing_.x) * static_cast<float>(px), cell_size_.x);
    place(r, UiAxis::Vertical, start.y + (cell_size_.y + spacing_.y) * static_cast<float>(py), cell_size_.y);
  }
}

// ---------------------------------------------------------------- the pass

void ui_run_layout(const std::vector<UiLayoutController*>& controllers) {
  if (controllers.empty()) return;
  struct Entry {
    int depth;
    int phase;
    std::size_t index;
    UiLayoutController* c;
  };
  // A controller must not start another pass from calculate or apply, since that would clear this
  // list during the loops below.
  static std::vector<Entry> order;  // main thread only; kept to avoid allocating every frame
  order.clear();
  for (std::size_t i = 0; i < controllers.size(); ++i) {
    UiLayoutController* c = controllers[i];
    if (!c->is_active_and_enabled()) continue;
    int depth = 0;
    for (const Node* n = &c->node(); n; n = n->parent_node()) ++depth;
    order.push_back({depth, c->phase(), i, c});
  }
  // Ancestors come first, then lower phases. The index settles ties because std::sort does not
  // keep equal entries in order.
  std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
    if (a.depth != b.depth) return a.depth < b.depth;
    if (a.phase != b.phase) return a.phase < b.phase;
    return a.index < b.index;
  });
  // Both directions finish for widths before heights begin. The reverse walk has children's totals
  // ready before their parents add them up; the forward walk has a parent's size set before its
  // children divide theirs.
  for (UiAxis axis : {UiAxis::Horizontal, UiAxis::Vertical}) {
    for (auto it = order.rbegin(); it != order.rend(); ++it) it->c->calculate(axis);
    for (const Entry& e : order) e.c->apply(axis);
  }
}

}  // namespace engine
