// The player's family at the start of a scene, from the content templates "Family/Partner" and
// "Family/Child": which members appear by the scene kind and the stored family state, and how they
// are set up.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation_types.hpp"
#include "engine/data/assets.hpp"
#include "engine/audio/audio_types.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/layers.hpp"
#include "engine/kits/effects.hpp"
#include "engine/kits/follow_bar.hpp"
#include "engine/kits/markers.hpp"
#include "engine/kits/world_text.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/kits/particles.hpp"
#include "engine/render/material.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/creatures/large_bipeds/carn.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/home/child.hpp"
#include "game/home/ui_home_scene.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"
#include "tests/support/fresh_app.hpp"
#include "tests/support/source_path.hpp"

namespace {

using engine::Vec3;
using Env = Manager::EnvironmentState;
using zevo_test::SpawnerScene;
using zevo_test::TestCreature;

// Runs the spawner against the project's real templates and checks who appears, where, and in what
// relation to the player. Each test first writes the stored family state into a fresh app, then
// builds a FamilyScene for one scene kind, and Start adds the children and the player before
// stepping the frame in which the spawner acts. The results are read from the world's root nodes,
// the player's child list and the home screen. Stored flags and child records must therefore be
// ready before Start.
constexpr Vec3 kPlayerAt{300.0f, 0.0f, 1800.0f};  // near a corner: far spawns are clamped into the map

// Sets only the ID. Whether the child is bought, an egg, named or following is left to the test,
// so a record used as returned stands for an unbought child.
std::shared_ptr<Home::ChildData> MakeChild(const std::string& id) {
  auto data = std::make_shared<Home::ChildData>();
  data->ID = id;
  return data;
}

// What the species templates under the family ones may name.
void RegisterContentTypes() {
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
}

// The project's own content, whatever root an earlier test left behind; restored afterwards.
class ProjectContent {
 public:
  // The old root is saved in the initializer list, before the body replaces it. Five parent_path
  // steps climb from this file through core, creatures, game and tests to the project folder;
  // moving the file to another depth changes that count.
  ProjectContent() : previous_(engine::assets().root()) {
    engine::assets().set_root(zevo_test::SourcePath(__FILE__).parent_path().parent_path().parent_path().parent_path()
                                  .parent_path() /
                              "content");
  }
  ~ProjectContent() { engine::assets().set_root(previous_); }
  // Not copyable, because a copy's destructor would also reset the root, possibly while the
  // original still needs it.
  ProjectContent(const ProjectContent&) = delete;
  ProjectContent& operator=(const ProjectContent&) = delete;

 private:
  std::filesystem::path previous_;
};

// A scene of the given kind with ground, a home screen, the player at kPlayerAt; the spawner starts
// (and spawns the family) in the first frame.
struct FamilyScene : ProjectContent, SpawnerScene {
  Home::UIHomeScene* home = nullptr;

  // ProjectContent is the first base, so the content root is set before SpawnerScene is built and
  // restored only after it is torn down.
  explicit FamilyScene(Env env) {
    RegisterContentTypes();
    (void)engine::type_of<Carn>();
    (void)engine::type_of<Child>();
    manager->environmentState = env;
    engine::Node* ground = world.create_node("Ground");
    ground->set_layer(engine::kLayerWalk);
    // The box is 1 high and centred at -0.5, so its top lies at y = 0. It spans -200 to 2200 on
    // both axes, wider than the 100 to 1945 area in which animals may appear.
    ground->transform().set_position({1000.0f, -0.5f, 1000.0f});
    ground->add_component<engine::BoxCollider>()->set_size({2400.0f, 1.0f, 2400.0f});
    home = world.create_node("HomeScreen")->add_component<Home::UIHomeScene>();
  }

  // Call once, after the stored state is set. The children, the player and PlayerTrans must all be
  // in place before the single frame at the end, since that frame spawns the family.
  void Start(const std::vector<std::shared_ptr<Home::ChildData>>& children = {}) {
    for (const auto& c : children) spawner->YoungDinos.push_back({"Family/Child_" + c->ID, c});
    playerAnimal = Spawn(kPlayerAt, [](TestCreature& c) { c.IsPlayer = true; });
    player = playerAnimal->node().add_component<Player>();
    spawner->PlayerTrans = &playerAnimal->node();
    Frames(1);
  }

  // Looks at root nodes only and needs the exact name, so nodes nested inside an animal are not
  // counted.
  std::vector<engine::Node*> Roots(const char* name) const {
    std::vector<engine::Node*> out;
    for (engine::Node* root : world.roots()) {
      if (root->name() == name) out.push_back(root);
    }
    return out;
  }
  // True only if a single entry both points at the current player and has the Friend type; an
  // empty list gives false.
  static bool Befriends(const Creature& c) {
    return std::any_of(c.TargetEditor.begin(), c.TargetEditor.end(), [](const Creature::_TargetEditor& e) {
      return e._TargetObject.get() == Player::player.get() && e._TargetType == Creature::TargetType::Friend;
    });
  }
  // Expects the node to have Canvas/NameText with a UiText on it; neither lookup is checked.
  static std::string Name(engine::Node* child) {
    return child->find("Canvas/NameText")->get_component<engine::UiText>()->text();
  }
};

// Checked after a frame in which the animal may have begun to move.
void ExpectAround(engine::Node* n, float range) {
  // Slack for that movement, applied to the range, the map limits and the height alike.
  constexpr float kDrift = 0.05f;
  const Vec3 p = n->transform().position();
  // Range is measured per axis, so the allowed area is a square: with 50, a corner about 70.7 away
  // still passes.
  EXPECT_LE(std::abs(p.x - kPlayerAt.x), range + kDrift);
  EXPECT_LE(std::abs(p.z - kPlayerAt.z), range + kDrift);
  // With range 500 around x = 300, z = 1800, the square reaches x = -200 and z = 2300; the map
  // limits cut it to x from 100 to 800 and z from 1300 to 1945.
  EXPECT_TRUE(p.x >= 100.0f - kDrift && p.x <= 1945.0f + kDrift && p.z >= 100.0f - kDrift && p.z <= 1945.0f + kDrift)
      << p.x << " " << p.z;
  EXPECT_NEAR(p.y, 2.0f, kDrift);  // on the ground, raised by 2
}

TEST(SpawnFamily, PartnerBySceneKindAndWhetherItWasFound) {
  struct Case {
    Env env;
    bool found, follows;
    bool spawned;
  };
  // In the game scene a partner not yet found appears whatever the follow flag says, and a found
  // one only if it follows. At home only being found counts, and the prepare scene has no partner
  // at all.
  const Case cases[] = {
      {Env::GameScene, false, true, true},      {Env::GameScene, false, false, true},
      {Env::GameScene, true, true, true},       {Env::GameScene, true, false, false},
      {Env::HomeScene, true, false, true},      {Env::HomeScene, false, true, false},
      {Env::PrepareScenes, true, true, false},  {Env::PrepareScenes, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scene " << static_cast<int>(c.env) << " found " << c.found << " follows "
                                    << c.follows);
    zevo_test::FreshApp app;
    // Written only when true; the fresh app made for each case keeps an earlier case's flag from
    // leaking in.
    if (c.found) PlayerPrefsKey::SetFoundPartner(true);
    PlayerPrefsKey::SetPartnerFollow(c.follows);
    FamilyScene s(c.env);
    s.Start();
    EXPECT_TRUE(s.spawner->IsInit);
    const std::vector<engine::Node*> partners = s.Roots("Partner");
    ASSERT_EQ(partners.size(), c.spawned ? 1u : 0u);
    if (!c.spawned) {
      EXPECT_FALSE(s.home->PartnerCreature);
      continue;
    }
    engine::Node* partner = partners[0];
    Creature* creature = partner->get_component<Creature>();
    ASSERT_NE(creature, nullptr);
    EXPECT_FALSE(creature->IsAutoHide);
    EXPECT_EQ(creature->IsFollower, c.found);
    // A found partner starts close to the player, while a wild one may be up to 500 away on each
    // axis and has to be searched for.
    ExpectAround(partner, c.found ? 50.0f : 500.0f);
    const bool wild = !c.found;
    EXPECT_EQ(partner->find("HUD Element Pivot")->active_self(), wild);  // map marker
    EXPECT_EQ(partner->find("Collider")->active_self(), wild);           // recruiting trigger
    // Following and friendship are separate: at home a found partner is a follower but has no
    // friend entry for the player.
    EXPECT_EQ(FamilyScene::Befriends(*creature), c.found && c.env == Env::GameScene);
    EXPECT_EQ(s.home->PartnerCreature.get(), c.env == Env::HomeScene ? creature : nullptr);
  }
}

TEST(SpawnFamily, ChildrenThatAreBoughtAndHatchedAndInTheGameSceneFollow) {
  for (const Env env : {Env::GameScene, Env::HomeScene}) {
    SCOPED_TRACE(static_cast<int>(env));
    zevo_test::FreshApp app;
    // Found must be true here: an unfound partner would appear in the game scene even with
    // following off.
    PlayerPrefsKey::SetFoundPartner(true);
    PlayerPrefsKey::SetPartnerFollow(false);  // no partner in the game scene
    // Each of the other three records misses one condition that this one meets: the egg is not
    // hatched, the third does not follow, the fourth is not bought.
    auto tiny = MakeChild("1");
    tiny->MarkBought();
    tiny->SetChildName("Tiny");
    tiny->SetLevel(6);
    tiny->SetExp(42.0f);
    auto egg = MakeChild("2");
    egg->MarkBought();
    egg->SetIsEgg(true);
    auto shy = MakeChild("3");
    shy->MarkBought();
    shy->SetChildName("Shy");
    shy->SetIsFollow(false);
    auto unbought = MakeChild("4");

    FamilyScene s(env);
    s.Start({tiny, egg, shy, unbought});
    const bool game = env == Env::GameScene;
    const std::vector<engine::Node*> children = s.Roots("Child");
    // The follow flag matters only in the game scene, so the home scene also gets "Shy", making
    // two.
    ASSERT_EQ(children.size(), game ? 1u : 2u);
    // Sizes are asserted first because the loop uses one index for the nodes, ChildList and
    // expected, which also requires all three to share the same order.
    ASSERT_EQ(s.player->ChildList.size(), children.size());
    const std::vector<std::shared_ptr<Home::ChildData>> expected =
        game ? std::vector{tiny} : std::vector{tiny, shy};
    for (std::size_t i = 0; i < children.size(); ++i) {
      engine::Node* n = children[i];
      Child* child = n->get_component<Child>();
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(s.player->ChildList[i].get(), child);
      // Compares addresses: the child must hold the very record passed to Start, not an equal
      // copy.
      EXPECT_EQ(child->Data.get(), expected[i].get());
      EXPECT_EQ(FamilyScene::Name(n), expected[i]->ChildName());
      Creature* creature = n->get_component<Creature>();
      EXPECT_TRUE(creature->IsFollower);
      EXPECT_FALSE(creature->IsAutoHide);
      EXPECT_EQ(FamilyScene::Befriends(*creature), game);
      ExpectAround(n, 20.0f);
    }
    // Its stored level sizes the child: 0.1 at level 1, 0.01 more per level.
    Child* first = children[0]->get_component<Child>();
    EXPECT_EQ(first->CurrentLevel, 6);
    EXPECT_FLOAT_EQ(first->CurrentExp, 42.0f);
    // Level 6 is five steps above level 1: 0.1 + 5 * 0.01 = 0.15. The creature's own size must
    // agree with the node's scale.
    EXPECT_NEAR(children[0]->transform().local_scale().x, 0.15f, 1e-5f);
    EXPECT_NEAR(children[0]->get_component<Creature>()->size, 0.15f, 1e-5f);
    if (!game) {
      // "Shy" was never given a level, so it has the level 1 size.
      EXPECT_NEAR(children[1]->transform().local_scale().x, 0.1f, 1e-5f);
    }
  }
}

TEST(SpawnFamily, SpawnChildAtAPointLeavesTheChildComponentToTheCaller) {
  zevo_test::FreshApp app;
  PlayerPrefsKey::SetFoundPartner(true);
  PlayerPrefsKey::SetPartnerFollow(false);
  FamilyScene s(Env::GameScene);
  // Started without children, so ChildList is empty before the direct calls below.
  s.Start();
  auto hatched = MakeChild("7");
  hatched->SetChildName("Nest");

  const Vec3 nest{320.0f, 0.0f, 1790.0f};
  engine::Transform* t = s.spawner->SpawnChild(*hatched, nest);
  ASSERT_NE(t, nullptr);
  // A given point is used exactly, with y staying 0; the raise by 2 applies only when the spawner
  // picks the place.
  EXPECT_EQ(t->position(), nest);
  EXPECT_EQ(FamilyScene::Name(&t->node()), "Nest");
  Creature* creature = t->node().get_component<Creature>();
  EXPECT_TRUE(creature->IsFollower);
  EXPECT_FALSE(creature->IsAutoHide);
  EXPECT_TRUE(FamilyScene::Befriends(*creature));
  // The name and friendship are already set, but Data stays null and the child is not in
  // ChildList; a caller that wants either must do it after SpawnChild returns.
  EXPECT_FALSE(t->node().get_component<Child>()->Data);
  EXPECT_TRUE(s.player->ChildList.empty());

  // Without a point: on the ground near the player.
  engine::Transform* near = s.spawner->SpawnChild(*hatched);
  ASSERT_NE(near, nullptr);
  ExpectAround(&near->node(), 20.0f);
}

}  // namespace
