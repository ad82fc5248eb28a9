#pragma once
// Templates referenced from content but loaded and instantiated on demand (interface panels):
//
//   struct PanelEntry { ... engine::AssetReference Template; ... };   // "template": "UI/Panels/Settings"
//   auto op = entry.Template.instantiate_async(canvas_root);          // completes on a later frame
//   co_await engine::wait_for(op);
//   engine::Node* panel = op->result();
//   ...
//   if (!engine::AssetReference::release_instance(panel)) world().destroy(panel);
//
// Completion runs at the start of a frame (before input and the physics steps), `completion_delay`
// frames after the request; tests can instead complete requests by hand with InstanceLoader::pump().

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/scene/routine.hpp"
#include "engine/scene/type.hpp"
#include "engine/scene/world.hpp"

namespace engine {

class InstantiateOperation : public PendingWork {
 public:
  bool is_done() const override { return state_ != State::Pending; }
  float progress() const override { return is_done() ? 1.0f : 0.0f; }
  bool failed() const { return state_ == State::Failed; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  // The new instance; null while pending, after a failure, or once it has been destroyed.
  Node* result() const { return result_.get(); }

 private:
  friend class InstanceLoader;
  enum class State : std::uint8_t { Pending, Done, Failed };
  State state_ = State::Pending;
  std::string path_;
  std::string error_;
  Handle<Node> result_;
};

// Runs the asynchronous instantiations of one world.
class InstanceLoader : public WorldSystem {
 public:
  int order() const override { return -1000; }  // before the other frame-begin systems
  void frame_begin(World& world, double dt) override;

  // Starts instantiating template `path` under `parent` (the template root's placement kept as local
  // values, or as world values with `world_space`). A parent destroyed before completion fails it.
  std::shared_ptr<InstantiateOperation> instantiate_async(World& world, std::string_view path, Node* parent,
                                                          bool world_space = false);
  // Destroys `instance` if this loader made it and returns true; false (and nothing done) otherwise.
  bool release(Node* instance);
  bool is_instance(const Node* node) const;

  // Frames from a request to its completion (at least 1).
  void set_completion_delay(int frames) { delay_ = frames < 1 ? 1 : frames; }
  int completion_delay() const { return delay_; }
  // With manual completion nothing completes on its own; pump() completes every pending request now.
  void set_manual(bool manual) { manual_ = manual; }
  void pump();
  std::size_t pending_count() const { return pending_.size(); }

 private:
  struct Request {
    std::shared_ptr<InstantiateOperation> op;
    World* world;
    Handle<Node> parent;
    bool has_parent;
    bool world_space;
    std::int64_t due_frame;
  };
  void complete(Request& r);

  std::vector<Request> pending_;
  std::vector<Handle<Node>> instances_;
  int delay_ = 1;
  bool manual_ = false;
};

InstanceLoader& instance_loader(World& world);

// A template reference that content names by path and code instantiates when needed.
struct AssetReference {
  ZEVO_RECORD(AssetReference)
  static void describe(TypeBuilder<AssetReference>& t) { t.field("path", &AssetReference::path); }

  std::string path;

  // Names an existing asset.
  bool valid() const;
  // Under `parent`'s world (or World::current() without a parent; null, logged, when there is none).
  std::shared_ptr<InstantiateOperation> instantiate_async(Node* parent, bool world_space = false) const;
  // Destroys an instance made by instantiate_async and returns true; false for any other node.
  static bool release_instance(Node* instance);
};

}  // namespace engine
