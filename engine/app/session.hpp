#pragma once
// Ties the application's services to a world for one run: the key-value store is flushed before every
// scene change and when the session ends (quit), so progress is on disk at the moments a player expects.

#include "engine/core/event.hpp"
#include "engine/scene/world.hpp"

namespace engine {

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
