/*
 * Turns template paths into node instances some frames after they are asked for. A request is
 * queued with a due frame, and frame_begin or pump moves it out of the queue to complete, which
 * loads the template, instantiates it and settles the operation the caller holds. Nodes are kept
 * as handles, so one destroyed in the meantime reads as null. The list of made instances lets
 * release tell its own nodes from foreign ones.
 */
#include "engine/data/asset_reference.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"

namespace engine {

InstanceLoader& instance_loader(World& world) { return world.ensure_system<InstanceLoader>(); }

std::shared_ptr<InstantiateOperation> InstanceLoader::instantiate_async(World& world, std::string_view path,
                                                                        Node* parent, bool world_space) {
  auto op = std::make_shared<InstantiateOperation>();
  op->path_ = std::string(path);
  // has_parent is kept beside the handle because a null handle alone can't tell "no parent given"
  // from "parent destroyed since". Requested in frame 10 with a delay of 1, the instance is due in
  // frame 11.
  pending_.push_back({op, &world, Handle<Node>(parent), parent != nullptr, world_space,
                      world.time().frame_count + delay_});
  return op;
}

void InstanceLoader::frame_begin(World& world, double) {
  if (manual_ || pending_.empty()) return;
  const std::int64_t now = world.time().frame_count;
  // Completions may request more; those wait for their own frame.
  std::vector<Request> due;
  std::erase_if(pending_, [&](Request& r) {
    if (r.due_frame > now) return false;
    due.push_back(std::move(r));
    return true;
  });
  for (Request& r : due) complete(r);
}

void InstanceLoader::pump() {
  // Due frames are ignored here. Requests made during these completions land in the emptied queue
  // and wait for the next call.
  std::vector<Request> due = std::move(pending_);
  pending_.clear();
  for (Request& r : due) complete(r);
}

void InstanceLoader::complete(Request& r) {
  InstantiateOperation& op = *r.op;
  auto fail = [&](std::string why) {
    op.error_ = std::move(why);
    op.state_ = InstantiateOperation::State::Failed;
    log_error("instantiate_async('{}'): {}", op.path_, op.error_);
  };
  if (r.has_parent && !r.parent) return fail("the parent was destroyed before the instance arrived");
  // One line names the failure, with the reason from the asset registry.
  auto t = assets().load_reference(op.path_, type_of<Template>());
  if (!t) return fail(t.error().reason);
  // Holds a share of the template until instantiate has finished with it.
  const auto keep = t.value();
  Node* n = instantiate(*r.world, *static_cast<const Template*>(keep.get()), r.parent.get(), r.world_space);
  if (!n) return fail("the template could not be instantiated");
  instances_.emplace_back(n);
  op.result_ = Handle<Node>(n);
  op.state_ = InstantiateOperation::State::Done;
}

bool InstanceLoader::is_instance(const Node* node) const {
  if (!node) return false;
  return std::any_of(instances_.begin(), instances_.end(), [node](const Handle<Node>& h) { return h.get() == node; });
}

bool InstanceLoader::release(Node* instance) {
  // Handles of nodes destroyed elsewhere are dropped here, even when `instance` is null, so the
  // list doesn't grow with dead entries.
  std::erase_if(instances_, [](const Handle<Node>& h) { return !h; });
  if (!instance) return false;
  auto it = std::find_if(instances_.begin(), instances_.end(), [instance](const Handle<Node>& h) { return h.get() == instance; });
  if (it == instances_.end()) return false;
  instances_.erase(it);
  instance->world().destroy(instance);
  return true;
}

bool AssetReference::valid() const { return !path.empty() && assets().exists(path); }

std::shared_ptr<InstantiateOperation> AssetReference::instantiate_async(Node* parent, bool world_space) const {
  // A parent's own world wins over the current one.
  World* world = parent ? &parent->world() : World::current();
  if (!world) {
    log_error("instantiate_async('{}'): there is no world to instantiate into", path);
    return nullptr;
  }
  return instance_loader(*world).instantiate_async(*world, path, parent, world_space);
}

bool AssetReference::release_instance(Node* instance) {
  if (!instance) return false;
  InstanceLoader* loader = instance->world().system<InstanceLoader>();
  return loader && loader->release(instance);
}

}  // namespace engine
