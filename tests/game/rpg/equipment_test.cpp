// The player's equipment: the drags between the bag and the five slots, equipping by use, the
// bonuses the player takes from the worn items, and the stored slots.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/render/renderer.hpp"
#include "engine/platform/application.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_equipment.hpp"
#include "game/rpg/player_inventory.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"
#include "tests/game/rpg/item_content.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// The player's animal with Player, its bag and its equipment; the definitions Vest (health 25),
// Helm (health 10), Claw (damage 3) and Tonic (a potion).
struct EquipScene : ::testing::Test {
  // Members are built in this order and destroyed in reverse, so the scene goes away while the app
  // and the content folder it draws on still exist. Keep the scene last.
  zevo_test::FreshApp app;
  zevo_test::ItemContent content;
  zevo_test::SpawnerScene scene;
  PlayerInventory* bag = nullptr;
  PlayerEquipment* worn = nullptr;

  EquipScene() {
    PlayerPrefsKey::ResetRunState();
    // The bonus text is spliced in as a raw JSON member, so it has to be a complete "key": value
    // pair. The term is always Item_ plus the name, which is the same rule Of uses below. Both
    // have to agree, because an item is told apart by its name and its term.
    auto equipment = [this](const char* name, const char* category, const char* bonus) {
      content.Asset(std::string("Inventory/") + name,
                    std::string(R"({"type": "EquipmentItem", "maxStack": 1, "toolTip_Term_Name": "Item_)") + name +
                        R"(", "category": ")" + category + "\", " + bonus + "}");
    };
    equipment("Vest", "Chest", R"("healthBonus": 25)");
    equipment("Helm", "Head", R"("healthBonus": 10)");
    equipment("Claw", "LeftHand", R"("damageBonus": 3)");
    content.Asset("Inventory/Tonic", R"({"type": "PotionItem", "maxStack": 5, "toolTip_Term_Name": "Item_Tonic",
                                         "CurrentType": "Box"})");
    // The definitions are all written before the player exists, so no lookup can build the
    // definition table without them.
    scene.AddPlayer();
    bag = scene.playerAnimal->node().add_component<PlayerInventory>();
    worn = scene.playerAnimal->node().add_component<PlayerEquipment>();
    // The slot lists get their size in the start step. Without this frame a test that indexes a
    // slot would reach past an empty list.
    scene.Frames(1);
  }
  ~EquipScene() override { PlayerPrefsKey::ResetRunState(); }

  static ItemSlot Of(const char* name, int amount = 1) {
    return ItemSlot(Item(name, std::string("Item_") + name), amount);
  }
  // Every slot leaves a trailing space, so a worn Vest followed by an empty slot reads "Vest:1 -
  // ". Tests that compare a single slot have to add that space to the expected text.
  static std::string Show(const std::vector<ItemSlot>& slots) {
    std::string out;
    for (const ItemSlot& s : slots) out += (s.amount > 0 ? s.item.name + ":" + std::to_string(s.amount) : "-") + " ";
    return out;
  }
  float MaxHealth() const { return scene.playerAnimal->MaxHealth; }
};

TEST_F(EquipScene, FiveNamedSlotsStartEmptyAndLendNothing) {
  ASSERT_EQ(worn->slots.size(), 5u);
  EXPECT_EQ(worn->GetEquipmentTypeIndex("LeftHand"), 0);
  // The other tests index the slots by number and depend on this order, for example 3 for the
  // right hand.
  EXPECT_EQ(worn->GetEquipmentTypeIndex("Feet"), 4);
  EXPECT_EQ(worn->GetHealthBonus(), 0);
  EXPECT_FLOAT_EQ(MaxHealth(), 100.0f);
}

TEST_F(EquipScene, DragsSwapWhateverTheCategoryButNeverEquipAPotion) {
  struct Case {
    const char* name;
    ItemSlot bagSlot, equipSlot;
    bool toBag;  // the drag goes from the equipment slot to the bag slot
    std::string bagAfter, equipAfter;
    int healthBonus;
  };
  const Case cases[] = {
      {"a potion onto a slot does nothing", Of("Tonic"), ItemSlot(), false, "Tonic:1", "-", 0},
      {"equipment onto a filled slot swaps", Of("Vest"), Of("Helm"), false, "Helm:1", "Vest:1", 25},
      {"onto an empty bag slot takes it off", ItemSlot(), Of("Vest"), true, "Vest:1", "-", 0},
      {"a slot onto a potion in the bag is refused", Of("Tonic"), Of("Vest"), true, "Tonic:1", "Vest:1", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both slots are overwritten for each case, so no case depends on what the previous drag left
    // behind.
    bag->slots[0] = c.bagSlot;
    worn->slots[2] = c.equipSlot;
    if (c.toBag) {
      // The arguments follow the order in the message name, source first and target second, so
      // slot 2 and bag slot 0 change places between the two branches.
      scene.playerAnimal->node().send_message("OnDragAndDrop_EquipmentSlot_InventorySlot", 2, 0);
    } else {
      scene.playerAnimal->node().send_message("OnDragAndDrop_InventorySlot_EquipmentSlot", 0, 2);
    }
    EXPECT_EQ(Show({bag->slots[0]}), c.bagAfter + " ");
    EXPECT_EQ(Show({worn->slots[2]}), c.equipAfter + " ");
    // No frame runs between the message and this check, so the total has to be current when the
    // handler returns. It follows what the slot holds, not whether the drag took place: the last
    // case is refused, yet expects 25 after the case before it ended at 0.
    EXPECT_EQ(scene.player->HealthBonus, c.healthBonus);  // at once
  }
}

TEST_F(EquipScene, BonusesOfTwentyFiveAndTenGiveAHundredAndThirtyFive) {
  // The Helm is put in directly, without a drag. The single drag of the Vest then has to bring in
  // both items: 10 + 25 = 35, on top of the base health of 100.
  worn->slots[1] = Of("Helm");
  bag->slots[3] = Of("Vest");
  worn->OnDragAndDrop_InventorySlot_EquipmentSlot(3, 2);
  EXPECT_EQ(worn->GetHealthBonus(), 35);
  EXPECT_FLOAT_EQ(MaxHealth(), 135.0f);
}

TEST_F(EquipScene, UsingEquipmentFromTheBagPutsItInTheLeftHandAndTheBonusesFollow) {
  worn->slots[0] = Of("Claw");
  bag->slots[1] = Of("Vest");
  bag->UseItem(1);
  // The Vest's category is Chest, yet use puts it in slot 0, the left hand. The Claw that was
  // there moves to the bag slot the Vest came from, so nothing is lost and no free bag slot is
  // needed.
  EXPECT_EQ(Show({worn->slots[0], bag->slots[1]}), "Vest:1 Claw:1 ");
  EXPECT_EQ(scene.player->HealthBonus, 25);
  EXPECT_FLOAT_EQ(MaxHealth(), 125.0f);
  EXPECT_EQ(scene.player->DamageBouns, 0);
}

TEST_F(EquipScene, TheSlotsAreStoredAndAnEmptySlotStoresNothing) {
  worn->slots[2] = Of("Vest");
  PlayerPrefsKey::SaveEquipment(*worn);
  // The value is the slot index, the item name and the amount, joined by underscores. The "?"
  // would come back for a key that was never written, so a missing key cannot pass as a stored
  // one.
  EXPECT_EQ(engine::app().store().get_string("PlayerEquipment2", "?"), "2_Vest_1");
  EXPECT_EQ(engine::app().store().get_string("PlayerEquipment0", "?"), "");
  engine::Node* other = scene.world.create_node("Other");
  // A second component reads the same store when it starts. The stored text has no term and Show
  // prints none, so this compares names and amounts only.
  auto* loaded = other->add_component<PlayerEquipment>();
  scene.Frames(1);
  EXPECT_EQ(Show(loaded->slots), "- - Vest:1 - - ");
}

TEST_F(EquipScene, ADragOffTheScreenHasNoHandlerAndChangesNothing) {
  worn->slots[2] = Of("Vest");
  worn->OnDragAndDrop_InventorySlot_EquipmentSlot(-1, 2);
  worn->OnDragAndDrop_EquipmentSlot_InventorySlot(2, 99);
  EXPECT_EQ(Show({worn->slots[2]}), "Vest:1 ");
}

TEST_F(EquipScene, TheRightHandsPotionIsUsedOncePerPressOnlyWhileTheCursorIsLocked) {
  engine::InputSystem& input = engine::InputSystem::of(scene.world);
  input.push(engine::InputEvent::mouse_presence(true));
  const int hand = worn->GetEquipmentTypeIndex("RightHand");
  ASSERT_EQ(hand, 3);
  worn->slots[3] = Of("Tonic", 5);
  auto click = [&](bool locked) {
    engine::Input::set_cursor_lock(locked ? engine::CursorLock::Locked : engine::CursorLock::None);
    input.push(engine::InputEvent::mouse_down(0, {400.0f, 300.0f}));
    // Five frames with the button down may cost one unit only, so the first click takes the stack
    // from 5 to 4.
    scene.Frames(5);  // held: a potion is not one that keeps being used
    input.push(engine::InputEvent::mouse_up(0, {400.0f, 300.0f}));
    // The release needs a frame of its own, otherwise the next call's press would not count as a
    // new one.
    scene.Frames(1);
    return worn->slots[3].amount;
  };
  EXPECT_EQ(click(true), 4);
  EXPECT_EQ(click(true), 3);
  EXPECT_EQ(click(false), 3) << "a free cursor is over the screen, not the world";
  // Equipment in the hand is never used, by press or by call.
  worn->slots[3] = Of("Claw");
  EXPECT_EQ(click(true), 1);
  // The capture starts after the click, so the line it finds can only come from the direct call.
  engine::LogCapture log;
  worn->UseItem(3, engine::Vec3{});
  EXPECT_TRUE(log.contains("UseItem rejected for: "));
  EXPECT_EQ(Show({worn->slots[3]}), "Claw:1 ");
  // The cursor lock is set through a static call and does not belong to this scene, so it is put
  // back for the tests that follow.
  engine::Input::set_cursor_lock(engine::CursorLock::None);
}

TEST_F(EquipScene, AMeshTakesTheAnimalsBonesOnlyWhenItHasAllOfThem) {
  // The animal's skin, with its bones, is there before its equipment is made.
  engine::Node* animal = scene.world.create_node("Skinned");
  // The node stays inactive while it is put together, so the equipment starts up only after the
  // skin has its bones.
  animal->set_active(false);
  engine::Node* hip = scene.world.create_node("Hip", animal);
  engine::Node* head = scene.world.create_node("Head", hip);
  auto* skin = animal->add_component<engine::SkinnedMeshDrawer>();
  skin->bones = {hip, head};
  auto* equipment = animal->add_component<PlayerEquipment>();
  animal->set_active(true);
  scene.Frames(1);
  ASSERT_EQ(equipment->skinBones.size(), 2u);

  // An item's mesh with bones of its own, named as the animal's or not.
  engine::Node* item = scene.world.create_node("Helmet");
  engine::Node* ownHead = scene.world.create_node("Head", item);
  engine::Node* horn = scene.world.create_node("Horn", item);
  auto* mesh = item->add_component<engine::SkinnedMeshDrawer>();
  mesh->bones = {ownHead, horn};
  EXPECT_FALSE(equipment->CanReplaceAllBones(*mesh));
  {
    engine::LogCapture log;
    equipment->ReplaceAllBones(*mesh);
    EXPECT_TRUE(log.contains("Horn not found in original player bones"));
  }
  ASSERT_EQ(mesh->bones.size(), 2u);
  // Bones are matched by name: the item's own Head node gives way to the animal's. The unmatched
  // Horn becomes null but keeps its place, because a skinned mesh refers to its bones by position.
  EXPECT_EQ(mesh->bones[0].get(), head);
  EXPECT_EQ(mesh->bones[1].get(), nullptr);

  // The mesh lacks the animal's Hip and still qualifies. The test is whether each bone of the mesh
  // exists in the animal, not the reverse.
  mesh->bones = {ownHead};
  EXPECT_TRUE(equipment->CanReplaceAllBones(*mesh));
  equipment->ReplaceAllBones(*mesh);
  EXPECT_EQ(mesh->bones[0].get(), head);
}

}  // namespace
