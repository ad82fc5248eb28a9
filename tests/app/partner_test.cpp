// The wild partner in the game scene as the game loads it: the recruiting trigger on the partner
// template, who may recruit it, and what a recruiting leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/kits/localization.hpp"
#include "engine/kits/markers.hpp"
#include "engine/kits/quest.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/home/family_data.hpp"
#include "game/home/follower.hpp"
#include "game/rpg/player.hpp"
#include "tests/app/game_scene_fixture.hpp"

namespace {

using zevo_test::GameScene;

// Holds the partner's nodes and creature as raw pointers, so they are good only while the partner
// stays in the scene. The test builds it once, uses Touch to bring one animal after another onto
// the trigger, and reads the message count, the friend list and the nodes after each touch to tell
// a refusal from a recruiting.
struct WildPartner {
  engine::Node* root = nullptr;
  Creature* creature = nullptr;
  engine::Node* marker = nullptr;
  engine::Node* trigger = nullptr;
  Home::Follower* follower = nullptr;
  int found = 0;  // ("Find", "Mate") messages seen
  // The handler captures this, so the struct has to stay where it was built; a copy would leave
  // the messages counting into the first object.
  engine::Connection listening;

  explicit WildPartner(GameScene& g) {
    // No break here, so the last root of that name wins. Without one the pointers stay null and
    // nothing is listened for, which the test catches before it uses any of them.
    for (engine::Node* r : g.world->roots()) {
      if (r->name() == "Partner") root = r;
    }
    if (!root) return;
    creature = root->get_component<Creature>();
    marker = root->find("HUD Element Pivot");
    trigger = root->find("Collider");
    follower = trigger ? trigger->get_component<Home::Follower>() : nullptr;
    listening =
        engine::quest_system(*g.world).bus().listen("Find", "Mate", [this](const engine::BusMessage&) { ++found; });
  }
  // Animal and type must match in the same entry, so the player listed under another target type
  // does not count as a friend.
  bool Befriends(const engine::Node* who) const {
    return std::any_of(creature->TargetEditor.begin(), creature->TargetEditor.end(),
                       [who](const Creature::_TargetEditor& e) {
                         return e._TargetObject.get() == who && e._TargetType == Creature::TargetType::Friend;
                       });
  }
  // Puts `animal` where the trigger is and lets the physics run.
  void Touch(GameScene& g, engine::Node& animal) {
    const engine::Vec3 at = trigger->transform().position();
    animal.transform().set_position(at);
    // Leftover speed could carry the animal out of the trigger before the physics step sees the
    // overlap.
    if (engine::Body* body = animal.get_component<engine::Body>()) body->set_velocity({});
    g.Seconds(0.1);
  }
};

// Searches every toast rather than just the newest. Inactive toasts and inactive header lines are
// passed over, so text left in a hidden one cannot match; a null holder gives false.
bool ToastSays(const std::string& header) {
  engine::Node* holder = SpawnManager::Instance->PickUps.get();
  for (int i = 0; holder && i < holder->child_count(); ++i) {
    engine::Node* toast = holder->child(i);
    engine::Node* line = toast->find("Header");
    if (toast->active_self() && line && line->active_self() &&
        line->get_component<engine::UiText>()->text() == header) {
      return true;
    }
  }
  return false;
}

// The stages build on each other: the waiting partner, two refused animals, the recruiting, a
// second touch, then the walk. The message count goes 0, 1 and stays 1.
TEST(WildPartner, WaitsWithItsTriggerAndMarkerAndOnlyThePlayersAnimalRecruitsIt) {
  GameScene g;
  ASSERT_TRUE(g.loaded) << g.error;
  g.Seconds(0.1);
  SpawnManager* spawner = SpawnManager::Instance.get();
  ASSERT_NE(spawner, nullptr);
  ASSERT_TRUE(spawner->PartnerDinos);
  EXPECT_EQ(spawner->PartnerDinos->ID, "Partner");
  EXPECT_EQ(spawner->YoungDinos.size(), 6u);

  WildPartner w(g);
  ASSERT_NE(w.root, nullptr);
  ASSERT_NE(w.follower, nullptr);
  EXPECT_EQ(w.follower->CreatureSet.get(), w.creature);
  EXPECT_EQ(w.follower->ColSet.get(), w.trigger->get_component<engine::SphereCollider>());
  ASSERT_NE(w.marker, nullptr);
  EXPECT_TRUE(w.marker->active_in_hierarchy());
  engine::MapMarker* marker = w.marker->get_component<engine::MapMarker>();
  ASSERT_NE(marker, nullptr);
  // Kept as a reference because the same list is searched again after the recruiting, when the
  // marker must be gone from it.
  const auto& onMaps = g.world->ensure_system<engine::MarkerRegistry>().markers();
  EXPECT_NE(std::find(onMaps.begin(), onMaps.end(), marker), onMaps.end());
  EXPECT_FALSE(w.creature->IsFollower);

  // An AI animal and a child of the family touch it: nothing changes.
  g.Seconds(1.5);  // the population's first animals
  engine::Node* ai = nullptr;
  for (Creature* c : g.world->find_all<Creature>()) {
    engine::Node& r = c->transform().root().node();
    // The creature must sit on its own root, since Touch moves that node and with it the whole
    // animal.
    if (c->UseAI && !c->IsPlayer && &r == &c->node() && &r != w.root && r.compare_tag("Creature")) ai = &r;
  }
  ASSERT_NE(ai, nullptr);
  w.Touch(g, *ai);
  engine::Transform* child = spawner->SpawnChild(*spawner->YoungDinos[0].get(), w.trigger->transform().position());
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->node().get_component<Creature>()->UseAI);  // family members follow by their AI
  w.Touch(g, child->node());
  // Whatever the physics delivered, their colliders' entries are refused.
  for (engine::Node* animal : {ai, &child->node()}) {
    // Calling the handler directly proves the refusal even if the physics step reported no overlap
    // for some collider.
    for (engine::Collider* c : animal->get_components_in_children<engine::Collider>()) w.follower->on_trigger_enter(*c);
  }
  EXPECT_TRUE(w.trigger->active_self());
  EXPECT_TRUE(w.marker->active_self());
  EXPECT_FALSE(w.creature->IsFollower);
  EXPECT_FALSE(PlayerPrefsKey::FoundPartner());
  EXPECT_EQ(w.found, 0);

  // The player's animal, with a second collider.
  engine::Node& player = Player::Instance->node();
  engine::Node* extra = g.world->create_node("ExtraCollider", &player);
  // On the player's layer, the extra collider meets the trigger under the same layer rules as the
  // player's node.
  extra->set_layer(player.layer());
  auto* second = extra->add_component<engine::SphereCollider>();
  second->set_radius(1.0f);
  w.Touch(g, player);
  EXPECT_EQ(w.found, 1);
  // The second collider's entry of the same step, delivered after the first one recruited: nothing more.
  w.follower->on_trigger_enter(*second);
  EXPECT_EQ(w.found, 1);
  EXPECT_TRUE(w.creature->IsFollower);
  EXPECT_TRUE(w.Befriends(&player));
  EXPECT_FALSE(w.marker->active_self());
  EXPECT_EQ(std::find(onMaps.begin(), onMaps.end(), marker), onMaps.end());
  EXPECT_TRUE(ToastSays("You found a mate!"));
  EXPECT_TRUE(engine::Localization::instance().lookup("UIPrompt_PartnerDes").usable());
  EXPECT_TRUE(PlayerPrefsKey::FoundPartner());
  EXPECT_EQ(engine::app().store().get_int("Home_Partner"), 1);
  EXPECT_FALSE(w.trigger->active_self());
  EXPECT_FALSE(w.follower->ColSet->enabled());

  // It cannot fire again.
  player.transform().set_position(player.transform().position() + engine::Vec3{30.0f, 0.0f, 0.0f});
  g.Seconds(0.1);
  w.Touch(g, player);
  EXPECT_EQ(w.found, 1);

  // From now on it walks with the player.
  const auto apart = [&] { return (w.root->transform().position() - player.transform().position()).length(); };
  // The distance is first measured after this jump of 60, so the partner must close part of the
  // new gap within 8 seconds; how close it gets is left open.
  player.transform().set_position(player.transform().position() + engine::Vec3{0.0f, 0.0f, 60.0f});
  g.Seconds(0.1);
  const float start = apart();
  g.Seconds(8.0);
  EXPECT_LT(apart(), start) << "partner " << w.creature->behavior;
}

}  // namespace
