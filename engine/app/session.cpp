#include "engine/app/session.hpp"

#include "engine/data/scenes.hpp"
#include "engine/platform/application.hpp"

namespace engine {

AppSession::AppSession(World& world) : world_(world) {
  before_scene_change_ = scenes(world_).before_scene_change.connect([](const SceneInfo&) { app().flush_store(); });
}

AppSession::~AppSession() { app().flush_store(); }

}  // namespace engine
