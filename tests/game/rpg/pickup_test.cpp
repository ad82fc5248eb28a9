// The world pickups (item drops, pooled coins, coin boxes) and the breakable props.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/kits/pool.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/renderer.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/item_text.hpp"
#include "game/rpg/pickups.hpp"
#include "game/rpg/player_inventory.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"
#include "tests/game/rpg/item_content.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// A game scene with the spawner, the player's animal with its bag, and the English texts.
struct PickupScene : ::testing::Test {
  // Members are built in this order and destroyed in reverse, so the scene goes before the content
  // and the app it was built over.
  zevo_test::FreshApp app;
  zevo_test::ItemContent content;
  zevo_test::SpawnerScene scene;
  PlayerInventory* bag = nullptr;

  // The item assets and English texts are in place before the player gets its bag, because the bag
  // and the prompts look them up. The run state is cleared here and in the destructor since coins
  // and bag contents are stored outside the scene and would reach the next test.
  PickupScene() {
    PlayerPrefsKey::ResetRunState();
    content.Asset("Inventory/Tonic", R"({"type": "PotionItem", "maxStack": 10, "toolTip_Term_Name": "Item_HealthPotion",
                                         "CurrentType": "Health", "usageValue": 30})");
    content.Definition("Stone", 1);
    zevo_test::ItemContent::LoadEnglish();
    scene.AddPlayer();
    bag = scene.playerAnimal->node().add_component<PlayerInventory>();
    scene.Frames(1);
  }
  ~PickupScene() override { PlayerPrefsKey::ResetRunState(); }

  // The node stays inactive until the trigger, item and amount are all set, so ItemDrop never
  // wakes half filled. The frame at the end lets it start before a test calls OnInteract on it.
  ItemDrop* Drop(engine::Vec3 at, int amount) {
    engine::Node* n = scene.world.create_node("Drop");
    n->set_active(false);
    n->set_tag("DropItem");
    n->transform().set_position(at);
    auto* trigger = n->add_component<engine::SphereCollider>();
    trigger->set_radius(1.0f);
    trigger->set_trigger(true);
    auto* drop = n->add_component<ItemDrop>();
    drop->itemData.path = "Inventory/Tonic";
    drop->itemData.asset = engine::assets().load<ScriptableItem>("Inventory/Tonic");
    drop->amount = amount;
    n->set_active(true);
    scene.Frames(1);
    return drop;
  }
  // A missing toast comes back as "(none)", so it shows up as a text mismatch and not as a null
  // access.
  std::string Toast(const char* line) const {
    engine::Node* t = scene.NewestToast();
    return t ? zevo_test::SpawnerScene::Line(t, line)->text() : std::string("(none)");
  }
  // Counts what was saved, not what the live bag holds: a second PlayerInventory on a throwaway
  // node loads the stored contents. The count is read before the node is destroyed, as the
  // component goes with it.
  int StoredTonics() {
    engine::Node* other = scene.world.create_node("Stored");
    PlayerInventory* loaded = other->add_component<PlayerInventory>();
    scene.Frames(1);
    Item tonic("Tonic", "Item_HealthPotion");
    const int n = loaded->Count(tonic);
    scene.world.destroy(other);
    return n;
  }
};

TEST_F(PickupScene, ADropGoesIntoTheBagWithItsPromptAndTheStoredBagAgrees) {
  ItemDrop* drop = Drop({40.0f, 0.0f, 40.0f}, 3);
  // The handle turns false once the node is destroyed, where the raw pointer would be left
  // dangling.
  engine::Handle<engine::Node> dropNode = &drop->node();
  EXPECT_EQ(drop->GetInteractionText(), "Health Potion x 3");
  drop->OnInteract(scene.playerAnimal->node());
  scene.Frames(1);
  EXPECT_EQ(bag->Count(Item("Tonic", "Item_HealthPotion")), 3);
  EXPECT_EQ(StoredTonics(), 3);
  EXPECT_EQ(Toast("Description"), "Great! Health Potion +1");
  EXPECT_FALSE(dropNode);
}

TEST_F(PickupScene, AFullBagTurnsTheDropAwayUntilThePlayerStepsOffAndMakesRoom) {
  // With a Stone in every slot there is neither an empty slot nor a Tonic stack to add to, so even
  // one Tonic is refused.
  for (ItemSlot& s : bag->slots) s = ItemSlot(Item("Stone", "Item_Stone"), 1);
  // Beside the player: the player's collider overlaps the drop's trigger but not its centre.
  ItemDrop* drop = Drop(scene.playerAnimal->transform().position() + engine::Vec3{1.5f, 0.0f, 0.0f}, 1);
  // The player's own collider on its layer, standing on the drop.
  scene.playerAnimal->node().set_layer(engine::kLayerPlayer);
  scene.playerAnimal->node().add_component<engine::SphereCollider>()->set_radius(1.0f);
  scene.Frames(1);
  auto* trigger = drop->node().get_component<engine::Collider>();
  trigger->set_enabled(false);  // as the bag's trigger does before handing the drop over
  drop->OnInteract(scene.playerAnimal->node());
  EXPECT_EQ(Toast("Header"), LocalizedTerm("UIPrompt_InventoryFull"));
  // The refusal must hold for the saved bag as well as the live one.
  EXPECT_EQ(StoredTonics(), 0);
  scene.Frames(5);
  EXPECT_FALSE(trigger->enabled());  // still standing on it: no repeated prompt
  // Moving far away ends the overlap, which is the condition for the drop to switch its trigger
  // back on.
  scene.playerAnimal->transform().set_position({200.0f, 0.0f, 200.0f});
  scene.Frames(3);
  EXPECT_TRUE(trigger->enabled());
  // One freed slot is enough, and the same drop is used again, which also shows that the refusal
  // left it in the world.
  bag->slots[4] = ItemSlot();
  drop->OnInteract(scene.playerAnimal->node());
  EXPECT_EQ(bag->Count(Item("Tonic", "Item_HealthPotion")), 1);
  EXPECT_EQ(StoredTonics(), 1);
}

TEST_F(PickupScene, ACoinPaysSixWhenTouchedAndGoesBackToItsPoolEitherWay) {
  scene.AddSubPool("LootCoin", [](engine::World& w, engine::Node* parent) {
    engine::Node* coin = w.create_node("LootCoin", parent);
    coin->set_active(false);
    coin->add_component<engine::SphereCollider>()->set_trigger(true);
    coin->add_component<ItemCoins>();
    return coin;
  });
  engine::SubPool* sub = scene.pool->sub_pool("LootCoin");
  // The touched round comes first, so a timer left over from it would show up as an early return
  // of the coin spawned in the second round.
  for (const bool touched : {true, false}) {
    SCOPED_TRACE(touched);
    const int before = PlayerPrefsKey::GameCoins();
    engine::Node* coin = scene.pool->spawn(*sub, {10.0f, 0.0f, 10.0f}, engine::Quat::identity());
    ASSERT_NE(coin, nullptr);
    // The coin must outlive 14 seconds. The untouched round then adds 1.1, so its lifetime has to
    // end between 14 and 15.1 seconds.
    scene.world.run_for(14.0, 0.02);
    ASSERT_TRUE(scene.pool->is_spawned(coin));
    if (touched) {
      coin->get_component<ItemCoins>()->OnInteract(scene.playerAnimal->node());
      EXPECT_FALSE(scene.pool->is_spawned(coin));
      EXPECT_EQ(PlayerPrefsKey::GameCoins(), before + ItemCoins::kValue);
      EXPECT_EQ(Toast("Description"), "Nice! $6");
      scene.world.run_for(2.0, 0.02);  // the cancelled timer does not park the next spawn
    } else {
      scene.world.run_for(1.1, 0.02);
      EXPECT_FALSE(scene.pool->is_spawned(coin));
      EXPECT_EQ(PlayerPrefsKey::GameCoins(), before);
    }
  }
}

TEST_F(PickupScene, ACoinBoxPaysTenToTwentyNineOnce) {
  // The payout varies from box to box, so twelve fresh boxes are opened to sample the range. The
  // coins add up over the loop, which is why each payment is measured as a difference.
  for (int i = 0; i < 12; ++i) {
    engine::Node* n = scene.world.create_node("Box");
    auto* box = n->add_component<ItemBox>();
    scene.Frames(1);
    const int before = PlayerPrefsKey::GameCoins();
    box->OnInteract(scene.playerAnimal->node());
    const int paid = PlayerPrefsKey::GameCoins() - before;
    EXPECT_GE(paid, 10);
    EXPECT_LE(paid, 29);
    EXPECT_EQ(Toast("Description"), "Nice! $" + std::to_string(paid));
    // The handle is taken while the node still exists; the next frame removes it, so the box
    // cannot pay again.
    engine::Handle<engine::Node> h = n;
    scene.Frames(1);
    EXPECT_FALSE(h);
  }
}

TEST_F(PickupScene, APropBreaksOnlyForThePlayerLayerAndItsPiecesGoFiveToSixSecondsLater) {
  engine::Node* prop = scene.world.create_node("Prop");
  prop->set_active(false);
  prop->transform().set_position({50.0f, 0.0f, 50.0f});
  prop->add_component<engine::BoxCollider>()->set_trigger(true);
  auto* props = prop->add_component<Props>();
  props->IsDetachChild = true;
  // The two children cover both cases: "Plain" has no collider and must be given a box, while
  // "Solid" keeps its sphere and must not get a second collider.
  engine::Node* plain = scene.world.create_node("Plain", prop);
  plain->transform().set_local_position({1.0f, 0.5f, 0.0f});
  plain->add_component<engine::MeshDrawer>();
  engine::Node* solid = scene.world.create_node("Solid", prop);
  solid->transform().set_local_position({-1.0f, 0.5f, 0.0f});
  solid->add_component<engine::MeshDrawer>();
  solid->add_component<engine::SphereCollider>();
  prop->set_active(true);
  scene.Frames(1);

  engine::Node* passer = scene.world.create_node("Passer");
  auto* passerCollider = passer->add_component<engine::SphereCollider>();
  // The callback is called directly, so the outcome depends on the collider's layer and not on a
  // physics overlap. The passer is still on its initial layer here, and the prop must survive.
  props->on_trigger_enter(*passerCollider);
  scene.Frames(1);
  engine::Handle<engine::Node> propHandle = prop, plainHandle = plain, solidHandle = solid;
  ASSERT_TRUE(propHandle);

  // Only the layer changes between the two calls, so it alone decides whether the prop breaks.
  passer->set_layer(engine::kLayerPlayer);
  props->on_trigger_enter(*passerCollider);
  scene.Frames(1);
  EXPECT_FALSE(propHandle);
  ASSERT_TRUE(plainHandle);
  ASSERT_TRUE(solidHandle);
  EXPECT_EQ(plain->transform().parent(), nullptr);
  EXPECT_NE(plain->get_component<engine::BoxCollider>(), nullptr);  // it had no collider
  EXPECT_EQ(solid->get_component<engine::BoxCollider>(), nullptr);
  EXPECT_NE(plain->get_component<engine::Body>(), nullptr);
  // Checked just short of five seconds after the break; the further 1.2 seconds bring the total
  // past 6.1, beyond the latest removal time.
  scene.world.run_for(4.9, 0.02);
  EXPECT_TRUE(plainHandle);
  EXPECT_TRUE(solidHandle);
  scene.world.run_for(1.2, 0.02);
  EXPECT_FALSE(plainHandle);
  EXPECT_FALSE(solidHandle);
}

}  // namespace
