#include "engine/kits/markers.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

void MapMarker::describe(TypeBuilder<MapMarker>& t) {
  t.field("Icon", &MapMarker::Icon)
      .field("Tint", &MapMarker::Tint)
      .field("ShowOnMinimap", &MapMarker::ShowOnMinimap)
      .field("ShowOnRadar", &MapMarker::ShowOnRadar)
      .field("ShowOnCompass", &MapMarker::ShowOnCompass)
      .field("ShowIndicator", &MapMarker::ShowIndicator)
      .field("ClampToMinimapEdge", &MapMarker::ClampToMinimapEdge);
}

void MapMarker::on_enable() {
  auto& list = world().ensure_system<MarkerRegistry>().markers_;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void MapMarker::on_disable() {
  if (auto* r = world().system<MarkerRegistry>()) std::erase(r->markers_, this);
}

void MarkerLayer::describe(TypeBuilder<MarkerLayer>& t) {
  t.field("Player", &MarkerLayer::Player)
      .field("MinimapRange", &MarkerLayer::MinimapRange)
      .field("MinimapRotates", &MarkerLayer::MinimapRotates)
      .field("RadarRange", &MarkerLayer::RadarRange)
      .field("CompassRange", &MarkerLayer::CompassRange)
      .field("CompassFieldOfView", &MarkerLayer::CompassFieldOfView)
      .field("MinimapVisible", &MarkerLayer::MinimapVisible)
      .field("Visible", &MarkerLayer::Visible)
      .field("MinimapRoot", &MarkerLayer::MinimapRoot)
      .field("ElementsRoot", &MarkerLayer::ElementsRoot)
      .method("SetMinimapVisible", &MarkerLayer::set_minimap_visible)
      .method("SetVisible", &MarkerLayer::set_visible);
}

void MarkerLayer::set_minimap_visible(bool on) {
  MinimapVisible = on;
  apply_visibility();
  refresh();
}

void MarkerLayer::set_visible(bool on) {
  Visible = on;
  apply_visibility();
  refresh();
}

void MarkerLayer::apply_visibility() {
  if (Node* n = MinimapRoot.get()) n->set_active(MinimapVisible && Visible);
  if (Node* n = ElementsRoot.get()) n->set_active(Visible);
}

void MarkerLayer::on_enable() {
  apply_visibility();
  refresh();
}

const MarkerView* MarkerLayer::view_of(const MapMarker* m) const {
  for (const MarkerView& v : views_) {
    if (v.marker == m) return &v;
  }
  return nullptr;
}

void MarkerLayer::refresh() {
  views_.clear();
  Node* p = Player.get();
  auto* registry = world().system<MarkerRegistry>();
  if (!p || !registry) return;
  const Vec3 origin = p->transform().position();
  // The player's heading on the ground; looking straight up or down keeps the last sensible one (+Z).
  Vec3 ahead = Vec3{p->transform().forward().x, 0.0f, p->transform().forward().z}.normalized();
  if (ahead == Vec3::zero()) ahead = Vec3::forward();
  const Vec3 right = cross(Vec3::up(), ahead);
  const float half_fov = max(1e-3f, CompassFieldOfView * 0.5f);

  for (MapMarker* m : registry->markers()) {
    MarkerView v;
    v.marker = m;
    const Vec3 d = m->transform().position() - origin;
    const Vec3 flat{d.x, 0.0f, d.z};
    v.distance = flat.length();
    v.bearing = v.distance > 0.0f ? signed_angle(ahead, flat, Vec3::up()) : 0.0f;
    Vec2 local = MinimapRotates ? Vec2{dot(flat, right), dot(flat, ahead)} : Vec2{flat.x, flat.z};
    local = MinimapRange > 0.0f ? local / MinimapRange : Vec2::zero();
    const bool inside = local.sqr_length() <= 1.0f;
    if (!inside && m->ClampToMinimapEdge) local = local.normalized();
    v.minimap = local;
    v.on_minimap = Visible && MinimapVisible && m->ShowOnMinimap && (inside || m->ClampToMinimapEdge);
    v.on_radar = Visible && m->ShowOnRadar && v.distance <= RadarRange;
    v.compass = clamp(v.bearing / half_fov, -1.0f, 1.0f);
    v.on_compass = Visible && m->ShowOnCompass && (CompassRange <= 0.0f || v.distance <= CompassRange) &&
                   std::fabs(v.bearing) <= half_fov;
    v.indicator = Visible && m->ShowIndicator;
    views_.push_back(v);
  }
}

void register_marker_types() {
  (void)type_of<MapMarker>();
  (void)type_of<MarkerLayer>();
}

}  // namespace engine
