/*
 * Builds and caches the mesh of a UI element and keeps the element registered with the event
 * system while it is enabled. A request for the mesh compares the dirty flag, the rectangle's
 * layout version and a signature of the node's effects with what the last build saw. If something
 * differs, the derived class fills the mesh, the effects rewrite it in component order and the
 * mesh version goes up.
 */
#include "engine/ui/ui_graphic.hpp"

#include "engine/scene/node.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/ui/ui_group.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

// ---------------------------------------------------------------- UiMesh

std::uint32_t UiMesh::add_vertex(Vec2 position, Rgba8 color, Vec2 uv) {
  vertices.push_back({to_vec3(position), color, uv});
  return static_cast<std::uint32_t>(vertices.size() - 1);
}

void UiMesh::add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  indices.push_back(a);
  indices.push_back(b);
  indices.push_back(c);
}

void UiMesh::add_quad(Vec2 lo, Vec2 hi, Rgba8 color, Vec2 uv_lo, Vec2 uv_hi) {
  // Corners run lower left, upper left, upper right, lower right, so both triangles wind clockwise
  // with y up and share the diagonal from a to c.
  const std::uint32_t a = add_vertex({lo.x, lo.y}, color, {uv_lo.x, uv_lo.y});
  const std::uint32_t b = add_vertex({lo.x, hi.y}, color, {uv_lo.x, uv_hi.y});
  const std::uint32_t c = add_vertex({hi.x, hi.y}, color, {uv_hi.x, uv_hi.y});
  const std::uint32_t d = add_vertex({hi.x, lo.y}, color, {uv_hi.x, uv_lo.y});
  add_triangle(a, b, c);
  add_triangle(c, d, a);
}

void UiMesh::y_range(float& lowest, float& highest) const {
  if (vertices.empty()) {
    lowest = highest = 0.0f;
    return;
  }
  lowest = highest = vertices.front().position.y;
  for (const UiVertex& v : vertices) {
    lowest = min(lowest, v.position.y);
    highest = max(highest, v.position.y);
  }
}

// ---------------------------------------------------------------- UiMeshEffect

void UiMeshEffect::refresh_graphic() {
  if (auto* g = node().get_component<UiGraphic>()) g->set_vertices_dirty();
}

// ---------------------------------------------------------------- UiGraphic

void UiGraphic::describe(TypeBuilder<UiGraphic>& t) {
  t.field("color", &UiGraphic::color_);
  t.field("raycast_target", &UiGraphic::raycast_target_);
}

void UiGraphic::on_create() {
  if (!node().get_component<UiRect>()) node().add_component<UiRect>();
}

void UiGraphic::on_enable() {
  UiEvents::of(world()).add_graphic(this);
  dirty_ = true;
}

void UiGraphic::on_disable() {
  // Looks the system up and accepts null, so disabling works when no event system exists.
  if (auto* ev = world().system<UiEvents>()) ev->remove_graphic(this);
}

void UiGraphic::set_color(Color c) {
  // The colour is baked into the vertices and needs a rebuild; the tint is applied at drawing and
  // does not.
  if (c == color_) return;
  color_ = c;
  dirty_ = true;
}

Color UiGraphic::draw_color() const {
  Color c = tint_;
  c.a *= ui_group_alpha(node());
  return c;
}

float UiGraphic::visible_alpha() const { return color_.a * draw_color().a; }

UiRect& UiGraphic::rect() const {
  UiRect* r = node().get_component<UiRect>();
  // Creates a missing rectangle even from this const method, so callers may rely on the reference.
  if (!r) r = node().add_component<UiRect>();
  return *r;
}

UiCanvas* UiGraphic::canvas() const { return node().get_component_in_parent<UiCanvas>(true); }

bool UiGraphic::hit(Vec2 screen) const { return rect().contains_screen_point(screen); }

Rgba8 UiGraphic::vertex_color() const { return to_color32(color_); }

std::uint32_t UiGraphic::effect_signature() const {
  std::uint32_t sig = 0;
  std::uint32_t bit = 1;
  for (auto& c : node().components()) {
    if (!dynamic_cast<const UiMeshEffect*>(c.get())) continue;
    // One base-3 digit per effect in component order: 1 for inactive, 2 for active. An active
    // effect before an inactive one gives 2 + 3 = 5, the opposite 1 + 6 = 7, so adding, removing
    // or toggling an effect changes the sum.
    sig += bit * (c->is_active_and_enabled() ? 2u : 1u);
    bit *= 3u;
  }
  return sig;
}

const UiMesh& UiGraphic::mesh() const {
  const std::uint64_t rv = rect().layout_version();
  const std::uint32_t effects = effect_signature();
  if (!dirty_ && rv == rect_version_seen_ && effects == effects_seen_ && !mesh_outdated()) return mesh_;
  mesh_.clear();
  populate_mesh(mesh_);
  // Indexing reads the list afresh at each step, so the loop survives an effect that adds a
  // component.
  for (std::size_t i = 0; i < node().components().size(); ++i) {
    if (auto* e = dynamic_cast<UiMeshEffect*>(node().components()[i].get())) e->modify_mesh(mesh_);
  }
  dirty_ = false;
  rect_version_seen_ = rv;
  effects_seen_ = effects;
  ++mesh_version_;
  return mesh_;
}

}  // namespace engine
