/*
 * Keeps a per-world list of enabled markers and turns it into positions for the heads-up display.
 * Markers add and remove themselves as they are enabled and disabled; the layer only reads the
 * list. Each refresh rebuilds the views from nothing, so no state carries over between frames. The
 * visibility setters switch the interface nodes first and then refresh, so the flags in the views
 * agree with them at once.
 */
#include "engine/kits/markers.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

void MapMarker::describe(TypeBuilder<MapMarker>& t) {
  t.field("icon", &MapMarker::icon)
      .field("tint", &MapMarker::tint)
      .field("show_on_minimap", &MapMarker::show_on_minimap)
      .field("show_on_radar", &MapMarker::show_on_radar)
      .field("show_on_compass", &MapMarker::show_on_compass)
      .field("show_indicator", &MapMarker::show_indicator)
      .field("clamp_to_minimap_edge", &MapMarker::clamp_to_minimap_edge);
}

void MapMarker::on_enable() {
  auto& list = world().ensure_system<MarkerRegistry>().markers_;
  // The search keeps one entry per marker even if it is enabled twice; appending preserves arrival
  // order.
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void MapMarker::on_disable() {
  // Looks the registry up without creating it: if there is none, there is nothing to remove.
  if (auto* r = world().system<MarkerRegistry>()) std::erase(r->markers_, this);
}

void MarkerLayer::describe(TypeBuilder<MarkerLayer>& t) {
  t.field("player", &MarkerLayer::player_)
      .field("minimap_range", &MarkerLayer::minimap_range)
      .field("minimap_rotates", &MarkerLayer::minimap_rotates)
      .field("radar_range", &MarkerLayer::radar_range)
      .field("compass_range", &MarkerLayer::compass_range)
      .field("compass_fov", &MarkerLayer::compass_fov)
      .field("minimap_visible", &MarkerLayer::minimap_visible_)
      .field("visible", &MarkerLayer::visible_)
      .field("minimap_root", &MarkerLayer::minimap_root)
      .field("elements_root", &MarkerLayer::elements_root)
      .method("SetMinimapVisible", &MarkerLayer::set_minimap_visible)
      .method("SetVisible", &MarkerLayer::set_visible);
}

void MarkerLayer::set_minimap_visible(bool on) {
  minimap_visible_ = on;
  apply_visibility();
  refresh();
}

void MarkerLayer::set_visible(bool on) {
  visible_ = on;
  apply_visibility();
  refresh();
}

void MarkerLayer::apply_visibility() {
  // Needs both flags, so hiding and reshowing the layer leaves a minimap that was switched off
  // still off.
  if (Node* n = minimap_root.get()) n->set_active(minimap_visible_ && visible_);
  if (Node* n = elements_root.get()) n->set_active(visible_);
}

void MarkerLayer::on_enable() {
  apply_visibility();
  refresh();
}

// The pointer leads into views_, which the next refresh clears, so don't keep it across frames.
// Null when the marker had no view at the last refresh.
const MarkerView* MarkerLayer::view_of(const MapMarker* m) const {
  for (const MarkerView& v : views_) {
    if (v.marker == m) return &v;
  }
  return nullptr;
}

void MarkerLayer::refresh() {
  // Cleared before the early return, so losing the player leaves no views rather than stale ones.
  views_.clear();
  Node* p = player_.get();
  auto* registry = world().system<MarkerRegistry>();
  if (!p || !registry) return;
  const Vec3 origin = p->transform().position();
  // The player's heading on the ground; looking straight up or down keeps the last sensible one (+Z).
  Vec3 ahead = Vec3{p->transform().forward().x, 0.0f, p->transform().forward().z}.normalized();
  if (ahead == Vec3::zero()) ahead = Vec3::forward();
  const Vec3 right = cross(Vec3::up(), ahead);
  // The floor keeps the compass division below finite when compass_fov is 0.
  const float half_fov = max(1e-3f, compass_fov * 0.5f);

  for (MapMarker* m : registry->markers()) {
    MarkerView v;
    v.marker = m;
    const Vec3 d = m->transform().position() - origin;
    const Vec3 flat{d.x, 0.0f, d.z};
    v.distance = flat.length();
    v.bearing = v.distance > 0.0f ? signed_angle(ahead, flat, Vec3::up()) : 0.0f;
    Vec2 local = minimap_rotates ? Vec2{dot(flat, right), dot(flat, ahead)} : Vec2{flat.x, flat.z};
    // With a range of 100, a marker 50 right and 50 ahead lands at (0.5, 0.5). A range of 0 or
    // less puts every marker at the centre, which counts as inside.
    local = minimap_range > 0.0f ? local / minimap_range : Vec2::zero();
    const bool inside = local.sqr_length() <= 1.0f;
    // Scales to length 1 but keeps the direction: (0, 3) becomes (0, 1).
    if (!inside && m->clamp_to_minimap_edge) local = local.normalized();
    v.minimap = local;
    v.on_minimap = visible_ && minimap_visible_ && m->show_on_minimap && (inside || m->clamp_to_minimap_edge);
    v.on_radar = visible_ && m->show_on_radar && v.distance <= radar_range;
    // With a field of 180, half is 90: a bearing of 45 gives 0.5, while 120 is clamped to 1 and
    // fails the on_compass test below. Read this value together with on_compass.
    v.compass = clamp(v.bearing / half_fov, -1.0f, 1.0f);
    v.on_compass = visible_ && m->show_on_compass && (compass_range <= 0.0f || v.distance <= compass_range) &&
                   std::fabs(v.bearing) <= half_fov;
    v.indicator = visible_ && m->show_indicator;
    views_.push_back(v);
  }
}

void register_marker_types() {
  (void)type_of<MapMarker>();
  (void)type_of<MarkerLayer>();
}

}  // namespace engine
