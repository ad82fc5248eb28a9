/*
 * Constructing a session registers the engine types, loads the layer table and then subscribes to
 * the world's scene changes; a failed table load is logged and the session carries on.
 */
#include "engine/app/session.hpp"

#include "engine/app/engine_types.hpp"
#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/scenes.hpp"
#include "engine/physics/layers.hpp"
#include "engine/platform/application.hpp"

namespace engine {

bool load_layer_table() {
  std::string error;
  const std::string path = (assets().root() / "layers.json").string();
  const bool ok = LayerTable::instance().load(path, error);
  if (!ok) log_error("layer table: {}", error);
  return ok;  // content reads layer names from the same table (Assets::layer_index)
}

AppSession::AppSession(World& world) : world_(world) {
  register_engine_types();
  load_layer_table();
  // The callback captures nothing and reaches the store through app(), so it holds no pointer to
  // this session.
  before_scene_change_ = scenes(world_).before_scene_change.connect([](const SceneInfo&) { app().flush_store(); });
}

AppSession::~AppSession() { app().flush_store(); }

}  // namespace engine
