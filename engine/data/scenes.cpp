/*
 * Swaps the world's current scene for one read from a JSON file, always at the end of a frame. A
 * request looks the name up in the build list, then either reads the file at once or leaves it
 * queued; frame_end reads a queued load and activates a ready one as soon as activation is
 * allowed. pending_ holds the one load in progress, and both the request and the frame step go by
 * it. The caller shares that same SceneLoad object, so its state, error and progress change as the
 * load moves on.
 */
#include "engine/data/scenes.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string scene_label(std::string_view path) { return fmt::format("scenes/{}.json", path); }

// Gives "GameScene" for "GameAsset/Scenes/Scene_3/GameScene". The result is a view into `path`, so
// it must not outlive the text behind it.
std::string_view last_part(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Bounds the teardown loop in activate: destruction steps that make new nodes each time would
// otherwise keep it from ending. After this many rounds the switch goes ahead.
constexpr int kMaxTeardownRounds = 8;

}  // namespace

Scenes& scenes(World& world) { return world.ensure_system<Scenes>(); }

float SceneLoad::progress() const {
  switch (state_) {
    case State::Queued: return 0.0f;
    case State::Ready: return 0.9f;
    case State::Active: return 1.0f;
    case State::Failed: return 0.0f;
  }
  return 0.0f;
}

std::span<const std::string> Scenes::build_list() {
  const fs::path& root = assets().root();
  // The list is cached per content root. The flag is set before reading, so a list that cannot be
  // read stays empty, and its error is logged once, until the root changes.
  if (build_read_ && build_root_ == root) return build_;
  build_read_ = true;
  build_root_ = root;
  build_.clear();
  std::error_code ec;
  const fs::path list = root / "scenes.json";
  if (fs::is_regular_file(list, ec)) {
    auto read = detail::read_json_file(list, "scenes.json");
    if (!read) {
      log_error("{}", read.error().message());
      return build_;
    }
    const json& j = read.value();
    const json* scenes = j.is_object() && j.contains("scenes") ? &j["scenes"] : nullptr;
    if (!scenes || !scenes->is_array()) {
      log_error("scenes.json: /scenes: expected an array of scene paths");
      return build_;
    }
    for (std::size_t i = 0; i < scenes->size(); ++i) {
      const json& e = (*scenes)[i];
      if (!e.is_string() || e.get_ref<const std::string&>().empty()) {
        log_error("scenes.json: /scenes/{}: expected a scene path, got {}", i, detail::json_kind(e));
        continue;
      }
      build_.push_back(e.get<std::string>());
    }
    return build_;
  }
  const fs::path dir = root / "scenes";
  if (fs::is_directory(dir, ec)) {
    // The error-code forms end the walk on a failure instead of throwing; what was found up to
    // then stays in the list.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
      std::string rel = it->path().lexically_relative(dir).generic_string();
      // Drops the five characters of ".json", which the extension test above has made sure of:
      // "A/B.json" is listed as "A/B".
      rel.resize(rel.size() - 5);
      build_.push_back(std::move(rel));
    }
    // Directory order is unspecified, and build indices are positions in this list, so sorting
    // keeps them the same from run to run.
    std::sort(build_.begin(), build_.end());
  }
  return build_;
}

int Scenes::build_index(std::string_view name_or_path) {
  const auto list = build_list();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == name_or_path) return static_cast<int>(i);
  }
  // A second pass, so that an exact path wins even when it comes later: in {"A/Menu", "Menu"},
  // "Menu" gives 1, not 0.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (last_part(list[i]) == name_or_path) return static_cast<int>(i);
  }
  return -1;
}

bool Scenes::load(std::string_view name_or_path) {
  // Dropping this pointer does not cancel the load, because pending_ holds the operation too.
  auto op = request(name_or_path, true, true);
  return !op->failed();
}

std::shared_ptr<SceneLoad> Scenes::load_async(std::string_view name_or_path, bool allow_activation) {
  return request(name_or_path, allow_activation, false);
}

std::shared_ptr<SceneLoad> Scenes::request(std::string_view name_or_path, bool allow_activation, bool read_now) {
  auto op = std::make_shared<SceneLoad>();
  op->allow_ = allow_activation;
  op->info_.name = std::string(last_part(name_or_path));
  op->info_.path = std::string(name_or_path);
  // The refused operation is never stored in pending_, so a load already running is not disturbed.
  auto refuse = [&](std::string why, bool warning) {
    op->state_ = SceneLoad::State::Failed;
    op->error_ = std::move(why);
    if (warning) {
      log_warning("scene load of '{}' refused: {}", name_or_path, op->error_);
    } else {
      log_error("scene load of '{}' failed: {}", name_or_path, op->error_);
    }
    return op;
  };
  if (pending_) return refuse(fmt::format("'{}' is still loading", pending_->info_.path), true);
  const int index = build_index(name_or_path);
  if (index < 0) return refuse("the build's scene list has no such scene", false);
  op->info_.build_index = index;
  // Replaces the name the caller gave with the listed path, since read builds the file name from
  // info_.path.
  op->info_.path = build_list()[static_cast<std::size_t>(index)];
  op->info_.name = std::string(last_part(op->info_.path));
  // A failed read returns before pending_ is set, so the next request is free to start.
  if (read_now && !read(*op)) return op;
  pending_ = op;
  return op;
}

bool Scenes::read(SceneLoad& op) {
  const std::string label = scene_label(op.info_.path);
  auto fail = [&](const LoadError& e) {
    op.state_ = SceneLoad::State::Failed;
    op.error_ = e.message();
    log_error("{}", op.error_);
    return false;
  };
  auto parsed = detail::read_json_file(assets().root() / "scenes" / fs::path(op.info_.path + ".json"), label);
  if (!parsed) return fail(parsed.error());
  const json& j = parsed.value();
  if (!j.is_object()) return fail({label, "", fmt::format("expected an object, got {}", detail::json_kind(j))});
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "nodes") return fail({label, detail::json_child("", it.key()), fmt::format("unknown scene key '{}'", quoted_excerpt(it.key()))});
  }
  try {
    static const json kEmpty = json::array();
    auto it = j.find("nodes");
    // A file without "nodes" compiles as an empty array and gives a scene with no nodes.
    op.tree_ = detail::compile_scene_tree(assets(), label, it == j.end() ? kEmpty : *it, "/nodes");
  } catch (const detail::ContentFailure& f) {
    return fail(f.error);
  } catch (const std::exception& x) {
    return fail({label, "", fmt::format("loading failed: {}", x.what())});
  }
  op.state_ = SceneLoad::State::Ready;
  return true;
}

void Scenes::frame_end(World& world) {
  if (!pending_) return;
  std::shared_ptr<SceneLoad> op = pending_;
  // A successful read leaves the state Ready, so a queued load that is allowed to activate falls
  // through to the next test and switches in this same call. The local `op` keeps the operation
  // alive once pending_ is reset.
  if (op->state_ == SceneLoad::State::Queued && !read(*op)) {
    pending_.reset();
    return;
  }
  if (op->state_ == SceneLoad::State::Ready && op->allow_) {
    // Cleared first: the new scene's creation steps may already ask for the next load.
    pending_.reset();
    activate(world, *op);
  }
}

void Scenes::activate(World& world, SceneLoad& op) {
  SceneInfo next = op.info_;
  before_scene_change.raise(next);

  // The old scene goes completely before the new one is built, so no creation step of the new scene
  // meets an old node (destruction steps that make nodes of the old scene are torn down too).
  const int old_scene = world.active_scene();
  for (int round = 0; round < kMaxTeardownRounds; ++round) {
    const auto& roots = world.roots();
    const bool any = std::any_of(roots.begin(), roots.end(),
                                 [&](Node* r) { return r->scene() == old_scene && !r->pending_destroy(); });
    if (!any) break;
    world.destroy_scene(old_scene);
    world.flush_destroys();
  }

  next.id = world.new_scene_id();
  world.set_active_scene(next.id);
  // The creation steps of the new scene already see it as the active one: components that act by
  // the scene they are in ask for its name there.
  const SceneInfo previous = active_;
  active_ = next;
  std::vector<Node*> nodes = detail::build_tree(world, op.tree_, nullptr);
  std::vector<Node*> roots;
  // Only parentless nodes are collected, because wake is given the tops of the new trees.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (op.tree_.nodes[i].parent < 0) roots.push_back(nodes[i]);
  }
  op.tree_ = {};  // the nodes exist now; the compiled copy is not needed again
  world.wake(roots);

  // Set before the events are raised, so a handler that looks at the operation finds it done and
  // carrying its scene id.
  op.info_ = next;
  op.state_ = SceneLoad::State::Active;
  active_scene_changed.raise(previous, active_);
  scene_loaded.raise(active_);
}

}  // namespace engine
