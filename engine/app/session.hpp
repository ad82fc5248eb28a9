#pragma once
// Ties the application's services to a world for one run: the content's layer table is loaded (for
// physics and for layer names in content), and the key-value store is flushed before every scene
// change and when the session ends (quit), so progress is on disk at the moments a player expects.

#include "engine/core/event.hpp"
#include "engine/scene/world.hpp"

namespace engine {

// Reads content/layers.json into the physics layer table and makes its names known to content
// loading. Physics worlds copy the table when they are made, so this runs before the first scene.
bool load_layer_table();

class AppSession {
 public:
  explicit AppSession(World& world);
  ~AppSession();
  AppSession(const AppSession&) = delete;
  AppSession& operator=(const AppSession&) = delete;

 private:
  World& world_;
  Connection before_scene_change_;
};

}  // namespace engine
