#pragma once
// Map markers for the heads-up display. A MapMarker on a node puts that node on the minimap, the
// radar, the compass strip and/or the off-screen indicators while the marker is enabled and its node
// active (deactivating the node takes it off the maps). The MarkerLayer works out, once per frame
// after animation, where every marker lies relative to the player: what the interface draws.
//
// Minimap points run -1..1 from the centre to the rim (x right, y up): with MinimapRotates the
// player's heading is up, otherwise world +Z is. Bearings are degrees in (-180, 180], 0 straight
// ahead of the player and positive to its right. Distances are measured on the ground plane.

#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/math.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace engine {

class MapMarker : public Component {
  ZEVO_COMPONENT(MapMarker, Component)
  static void describe(TypeBuilder<MapMarker>& t);

  std::string icon;
  Color tint = Color::white();
  bool show_on_minimap = true;
  bool show_on_radar = true;
  bool show_on_compass = false;
  bool show_indicator = false;
  bool clamp_to_minimap_edge = false;  // beyond the minimap's range it stays on the rim

  void on_enable() override;
  void on_disable() override;  // runs before destruction too, so the registry never holds a dead marker
};

// The markers that are on the maps now, in the order they arrived.
class MarkerRegistry : public WorldSystem {
 public:
  const std::vector<MapMarker*>& markers() const { return markers_; }

 private:
  friend class MapMarker;
  std::vector<MapMarker*> markers_;
};

struct MarkerView {
  MapMarker* marker = nullptr;
  float distance = 0.0f;  // on the ground plane
  float bearing = 0.0f;
  Vec2 minimap;           // -1..1, see the file comment
  float compass = 0.0f;   // -1..1 across the compass strip
  bool on_minimap = false;
  bool on_radar = false;
  bool on_compass = false;
  bool indicator = false;
};

class MarkerLayer : public Component {
  ZEVO_COMPONENT(MarkerLayer, Component)
  static void describe(TypeBuilder<MarkerLayer>& t);

  Handle<Node> player_;
  float minimap_range = 100.0f;  // world units from the centre to the rim
  bool minimap_rotates = true;
  float radar_range = 150.0f;
  float compass_range = 0.0f;           // 0: any distance
  float compass_fov = 180.0f;   // degrees the strip spans
  bool minimap_visible_ = true;
  bool visible_ = true;
  Handle<Node> minimap_root;   // the minimap's interface node, shown and hidden with it
  Handle<Node> elements_root;  // the layer's interface node, shown and hidden with the layer

  Node* player() const { return player_.get(); }
  void set_player(Node* player) { player_ = player; }
  void set_player(Transform& player) { player_ = &player.node(); }

  bool minimap_visible() const { return minimap_visible_; }
  void set_minimap_visible(bool on);
  bool visible() const { return visible_; }
  void set_visible(bool on);

  // One view per registered marker, as of the last refresh (every frame after animation).
  const std::vector<MarkerView>& views() const { return views_; }
  const MarkerView* view_of(const MapMarker* m) const;
  void refresh();

  void on_enable() override;
  void on_after_animation() override { refresh(); }

 private:
  void apply_visibility();
  std::vector<MarkerView> views_;
};

void register_marker_types();

}  // namespace engine
