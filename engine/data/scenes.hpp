#pragma once
// Scenes: content/scenes/<path>.json files of nodes and template instances, loaded one at a time in
// place of the current scene (the JSON form is in engine/data/assets.hpp and content/README.md).
//
//   auto& s = engine::scenes(world);
//   s.load("HomeScene");                                 // switches at the end of this frame
//   auto op = s.load_async("GameScene", false);          // read on a later frame, then held
//   while (op->progress() < 0.9f) co_await engine::next_frame();
//   op->set_allow_activation(true);                      // switches at the end of a frame
//   co_await engine::wait_for(op);
//
// A switch, at the end of a frame: `before_scene_change` (the store flushes here), every root of the
// old scene is destroyed with its disabling and destruction steps (nodes kept across loads stay;
// nodes made before the first load belong to an initial scene that the first load replaces), the
// new scene's nodes are all
// built before one wake runs creation and enabling over all of them, then `active_scene_changed` and
// `scene_loaded` are raised. Start steps follow in the next frame, as for any new component. One load
// at a time: a request while another is pending is refused with a warning.
//
// The build's scene list is content/scenes.json ({"scenes": ["StartScene", ...]}, paths under
// content/scenes/); without that file it is every scene file, sorted by path. A scene is named by its
// path ("GameAsset/Scenes/Scene_3/GameScene") or by its name, the path's last part ("GameScene": an
// exact path first, then the first scene of the list with that name).

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/data/template.hpp"
#include "engine/scene/routine.hpp"
#include "engine/scene/world.hpp"

namespace engine {

struct SceneInfo {
  std::string name;      // "GameScene"
  std::string path;      // "GameAsset/Scenes/Scene_3/GameScene"
  int build_index = -1;  // in the build's scene list
  int id = 0;            // the world's id for the scene's nodes; 0 until it is active
};

class SceneLoad : public PendingWork {
 public:
  // True once the scene is active, or the load failed.
  bool is_done() const override { return state_ == State::Active || state_ == State::Failed; }
  // 0 until the scene is read, 0.9 while it waits for activation, 1 once active; 0 for a failed load.
  float progress() const override;
  void set_allow_activation(bool allow) { allow_ = allow; }
  bool allow_activation() const { return allow_; }
  bool failed() const { return state_ == State::Failed; }
  const std::string& error() const { return error_; }
  const SceneInfo& scene() const { return info_; }

 private:
  friend class Scenes;
  enum class State : std::uint8_t { Queued, Ready, Active, Failed };
  State state_ = State::Queued;
  bool allow_ = true;
  SceneInfo info_;
  std::string error_;
  NodeTree tree_;
};

class Scenes : public WorldSystem {
 public:
  int order() const override { return 1000; }  // after the other systems' frame end
  void frame_end(World& world) override;

  // --- the build's scene list ---
  std::span<const std::string> build_list();
  int build_index(std::string_view name_or_path);  // -1 when the build has no such scene
  int scene_count() { return static_cast<int>(build_list().size()); }

  // --- loading ---
  // Reads the scene now and switches to it at the end of the frame. False (logged) when the scene is
  // unknown, its content is bad, or another load is pending.
  bool load(std::string_view name_or_path);
  // Reads the scene at the end of this frame; switches at the end of a frame once activation is
  // allowed. A refused or failed load gives an operation that is done and failed.
  std::shared_ptr<SceneLoad> load_async(std::string_view name_or_path, bool allow_activation = true);
  bool is_loading() const { return pending_ != nullptr; }

  const SceneInfo& active_scene() const { return active_; }
  const std::string& active_scene_name() const { return active_.name; }

  // --- events ---
  Event<const SceneInfo&> before_scene_change;                      // the scene about to become active
  Event<const SceneInfo&, const SceneInfo&> active_scene_changed;  // previous, new
  Event<const SceneInfo&> scene_loaded;

 private:
  std::shared_ptr<SceneLoad> request(std::string_view name_or_path, bool allow_activation, bool read_now);
  bool read(SceneLoad& op);
  void activate(World& world, SceneLoad& op);

  std::shared_ptr<SceneLoad> pending_;
  SceneInfo active_;
  std::vector<std::string> build_;
  std::filesystem::path build_root_;
  bool build_read_ = false;
};

// The scene service of a world (added on first use).
Scenes& scenes(World& world);

}  // namespace engine
