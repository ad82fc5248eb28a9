#pragma once
// A scene of the family spawner on the project's content ("Family/Partner", "Family/Child"): ground,
// a home screen, the spawner, and the player's animal with its Player once Start() runs.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation_types.hpp"
#include "engine/audio/audio_types.hpp"
#include "engine/data/assets.hpp"
#include "engine/kits/effects.hpp"
#include "engine/kits/follow_bar.hpp"
#include "engine/kits/markers.hpp"
#include "engine/kits/particles.hpp"
#include "engine/kits/world_text.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/creatures/large_bipeds/carn.hpp"
#include "game/foundation/auto_destroy.hpp"
#include "game/home/child.hpp"
#include "game/home/follower.hpp"
#include "game/home/ui_home_scene.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"
#include "tests/support/source_path.hpp"

namespace zevo_test {

inline constexpr engine::Vec3 kPlayerAt{300.0f, 0.0f, 1800.0f};  // near a corner: far spawns are clamped into the map

// What the species templates under the family ones may name.
inline void RegisterContentTypes() {
  engine::register_physics_types();
  engine::register_terrain_types();
  engine::register_animation_types();
  engine::register_audio_types();
  engine::register_ui_types();
  engine::register_effect_types();
  engine::register_marker_types();
  engine::register_follow_bar_types();
  engine::register_text_mesh_types();
  (void)engine::type_of<engine::Material>();
  (void)engine::type_of<engine::MeshDrawer>();
  (void)engine::type_of<engine::SkinnedMeshDrawer>();
  (void)engine::type_of<engine::ParticleEmitter>();
  (void)engine::type_of<Carn>();
  (void)engine::type_of<Child>();
  (void)engine::type_of<Home::Follower>();
  (void)engine::type_of<AutoDestroy>();  // the level-up effect
}

// The project's own content, whatever root an earlier test left behind; restored afterwards. Tests
// run from the source root; otherwise the content beside this source file is used.
class ProjectContent {
 public:
  ProjectContent() : previous_(engine::assets().root()) {
    std::filesystem::path root = std::filesystem::current_path() / "content";
    if (!std::filesystem::exists(root / "assets")) {
      root = SourcePath(__FILE__).parent_path().parent_path().parent_path().parent_path().parent_path() / "content";
    }
    engine::assets().set_root(root);
  }
  ~ProjectContent() { engine::assets().set_root(previous_); }
  ProjectContent(const ProjectContent&) = delete;
  ProjectContent& operator=(const ProjectContent&) = delete;

 private:
  std::filesystem::path previous_;
};

// A scene of the given kind with ground, a home screen, the player at kPlayerAt; the spawner starts
// (and spawns the family) in the first frame.
struct FamilyScene : ProjectContent, SpawnerScene {
  Home::UIHomeScene* home = nullptr;

  explicit FamilyScene(Manager::EnvironmentState env) {
    RegisterContentTypes();
    (void)engine::type_of<Carn>();
    (void)engine::type_of<Child>();
    manager->environmentState = env;
    engine::Node* ground = world.create_node("Ground");
    ground->set_layer(engine::kLayerWalk);
    ground->transform().set_position({1000.0f, -0.5f, 1000.0f});
    ground->add_component<engine::BoxCollider>()->set_size({2400.0f, 1.0f, 2400.0f});
    home = world.create_node("HomeScreen")->add_component<Home::UIHomeScene>();
  }

  void Start(const std::vector<std::shared_ptr<Home::ChildData>>& children = {}) {
    for (const auto& c : children) spawner->YoungDinos.push_back({"Family/Child_" + c->ID, c});
    playerAnimal = Spawn(kPlayerAt, [](TestCreature& c) { c.IsPlayer = true; });
    player = playerAnimal->node().add_component<Player>();
    spawner->PlayerTrans = &playerAnimal->node();
    Frames(1);
  }

  std::vector<engine::Node*> Roots(const char* name) const {
    std::vector<engine::Node*> out;
    for (engine::Node* root : world.roots()) {
      if (root->name() == name) out.push_back(root);
    }
    return out;
  }
  static bool Befriends(const Creature& c) {
    return std::any_of(c.TargetEditor.begin(), c.TargetEditor.end(), [](const Creature::_TargetEditor& e) {
      return e._TargetObject.get() == Player::player.get() && e._TargetType == Creature::TargetType::Friend;
    });
  }
  static std::string Name(engine::Node* child) {
    return child->find("Canvas/NameText")->get_component<engine::UiText>()->text();
  }
};

}  // namespace zevo_test
