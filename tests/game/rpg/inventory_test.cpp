// The player's bag: stacking, counting and removing, the drag-and-drop messages (merge, split,
// swap, clear), using an item, death and respawn, buying rows of slots for gems with their prompts,
// and the pickup trigger.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/world.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/interactable.hpp"
#include "game/rpg/player_inventory.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"
#include "tests/game/rpg/item_content.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using zevo_test::ItemContent;

// A usable item for the tests: usable while `usable` is set; each use takes one unit and counts.
struct TestTonic : UsableItem {
  ZEVO_RECORD_BASE(TestTonic, UsableItem)
  static void describe(engine::TypeBuilder<TestTonic>&) { RegisterItemLoader<TestTonic>(); }
  // The use methods are const and the instance belongs to the definition table, so the switch and
  // the counters are static. They keep their values between tests, and a test that counts has to
  // set them first.
  static inline bool usable = true;
  static inline int uses = 0, afterUses = 0;

  Usability CanUse(const Inventory&, int) const override { return usable ? Usability::Usable : Usability::Cooldown; }
  Usability CanUse(const Equipment&, int, engine::Vec3) const override { return Usability::Never; }
  void Use(Inventory& inventory, int index) const override {
    ++uses;
    // The item takes the unit itself. The bag takes none of its own, which is why one use in the
    // test below leaves 1 of 2.
    inventory.slots[static_cast<std::size_t>(index)].DecreaseAmount(1);
  }
  void Use(Equipment&, int, engine::Vec3) const override {}
  void OnUsed(Inventory&) const override { ++afterUses; }
};

// Slots written short: {name, term, amount}; an empty slot is {"", "", 0}.
struct S {
  std::string name, term;
  int amount = 0;
};

std::vector<ItemSlot> Slots(const std::vector<S>& s) {
  std::vector<ItemSlot> out;
  for (const S& x : s) out.emplace_back(Item(x.name, x.term), x.amount);
  return out;
}

// Empty slots compare by amount only: what they still name is ignored everywhere.
std::string Show(const std::vector<ItemSlot>& slots) {
  std::string out;
  for (const ItemSlot& s : slots) {
    // Name and term are both printed, as in "Stone/Item_Stone:3 - ", so two items that share a
    // name but not a term never compare as equal.
    out += s.amount > 0 ? s.item.name + "/" + s.item.term_Name + ":" + std::to_string(s.amount) : std::string("-");
    out += " ";
  }
  return out;
}
// Expected slots go through the same formatting as real ones, so a change to the format cannot
// make the two sides differ.
std::string Show(const std::vector<S>& s) { return Show(Slots(s)); }

// A bag on the player's object in a world of its own, started, with the definitions Stone
// (maxStack 5), Tusk (maxStack 1) and Tonic (usable, maxStack 5).
struct BagTest : ::testing::Test {
  zevo_test::FreshApp app;
  ItemContent content;
  engine::World world;
  engine::Node* player = nullptr;
  PlayerInventory* bag = nullptr;

  BagTest() {
    PlayerPrefsKey::ResetRunState();
    (void)engine::type_of<TestTonic>();
    content.Definition("Stone", 5);
    content.Definition("Tusk", 1);
    // The definition names TestTonic as its type, so the type_of call above has to register that
    // type before anything loads the table.
    content.Asset("Inventory/Tonic", R"({"type": "TestTonic", "maxStack": 5})");
    player = world.create_node("Player");
    bag = player->add_component<PlayerInventory>();
    // The start step creates the slots, and it runs in the first frame.
    world.step_frame(0.02);
  }
  void Key(engine::Key k, bool down) {
    const int code = static_cast<int>(k);
    engine::InputSystem::of(world).push(down ? engine::InputEvent::key_down(code) : engine::InputEvent::key_up(code));
    // The event takes effect when the frame runs. A drag message sent without this step would
    // still see the old state of the key.
    world.step_frame(0.02);
  }
};

const S kEmpty{"", "", 0};
S Stone(int n) { return {"Stone", "Item_Stone", n}; }
S Tusk(int n) { return {"Tusk", "Item_Tusk", n}; }

TEST_F(BagTest, TheStartStepMakesTheBaseSlots) {
  EXPECT_EQ(bag->slots.size(), 15u);
  EXPECT_EQ(bag->SlotsFree(), 15);
  EXPECT_EQ(bag->GetCurrentSize(), 15);
  // The limit is the 15 base slots plus twelve rows of five: 15 + 60 = 75.
  EXPECT_EQ(bag->GetMaxPossibleSlots(), 75);
}

TEST_F(BagTest, AddStacksFirstThenFillsEmptySlotsOrChangesNothing) {
  struct Case {
    const char* what;
    std::vector<S> before;
    S add;
    bool ok;
    std::vector<S> after;
  };
  // In the first case 2 of the 7 top up the stack of 3, and the other 5 fill the first empty slot.
  // In the second case two empty slots have room for 10, so adding 12 is refused as a whole and
  // not even 10 go in.
  const Case cases[] = {
      {"7 into [3, empty, empty]", {Stone(3), kEmpty, kEmpty}, Stone(7), true, {Stone(5), Stone(5), kEmpty}},
      {"12 into two empty slots", {kEmpty, kEmpty}, Stone(12), false, {kEmpty, kEmpty}},
      {"maxStack 1 never stacks", {Tusk(1), kEmpty, kEmpty}, Tusk(2), true, {Tusk(1), Tusk(1), Tusk(1)}},
      {"one name, two terms", {Stone(3), kEmpty}, {"Stone", "Item_Pebble", 2}, true,
       {Stone(3), {"Stone", "Item_Pebble", 2}}},
      {"other items are passed over", {Tusk(1), Stone(4), kEmpty}, Stone(3), true, {Tusk(1), Stone(5), Stone(2)}},
      // A stack above a lowered maxStack keeps its units and takes none.
      {"an overfull stack", {Stone(8), kEmpty}, Stone(2), true, {Stone(8), Stone(2)}},
      {"an unknown item", {kEmpty}, {"Gone", "Item_Gone", 1}, false, {kEmpty}},
  };
  engine::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bag->slots = Slots(c.before);
    const Item item(c.add.name, c.add.term);
    // CanAdd runs first on the same slots. It has to give the same answer as Add and leave the
    // slots alone, or the comparison below fails.
    EXPECT_EQ(bag->CanAdd(item, c.add.amount), c.ok);
    EXPECT_EQ(bag->Add(item, c.add.amount), c.ok);
    EXPECT_EQ(Show(bag->slots), Show(c.after));
  }
  // Two of the cases are refused, and neither may log this line: a refusal is an ordinary answer.
  EXPECT_FALSE(log.contains("inventory add failed"));
}

TEST_F(BagTest, CountRemoveAndFindByName) {
  bag->slots = Slots({Tusk(1), Stone(4), kEmpty, Stone(2), {"Stone", "Item_Pebble", 3}});
  const Item stone("Stone", "Item_Stone");
  // The stacks of 4 and 2 count. The 3 with the other term do not, although the name is the same.
  EXPECT_EQ(bag->Count(stone), 6);
  EXPECT_EQ(bag->GetItemIndexByName("Stone"), 1);
  EXPECT_EQ(bag->GetItemIndexByName("Horn"), -1);
  EXPECT_EQ(bag->SlotsFree(), 1);
  // Removal runs from the front: 4 units from slot 1, then 1 from slot 3, which keeps 1.
  EXPECT_TRUE(bag->Remove(stone, 5));
  EXPECT_EQ(Show(bag->slots), Show({Tusk(1), kEmpty, kEmpty, Stone(1), {"Stone", "Item_Pebble", 3}}));
  // What was taken before running out stays taken.
  EXPECT_FALSE(bag->Remove(stone, 4));
  // Only 1 unit was left when 4 were asked for. It is gone although Remove returned false, so a
  // caller that needs all or nothing has to check Count first.
  EXPECT_EQ(bag->Count(stone), 0);
  EXPECT_EQ(bag->GetItemIndexByName("Stone"), 4) << "by name alone";
}

TEST_F(BagTest, DragMessagesMergeSplitSwapAndClear) {
  struct Case {
    const char* what;
    std::vector<S> before;
    int from, to;
    bool shift;
    std::vector<S> after;
  };
  // A merge moves only what the target has room for: 4 onto 3 moves 2 and leaves 2 behind. A split
  // moves half, rounded down: 5 becomes 3 and 2, and a stack of 1 would move nothing. A filled
  // target of another kind is not swapped while shift is held.
  const Case cases[] = {
      {"merge 4 onto 3", {Stone(4), Stone(3)}, 0, 1, false, {Stone(2), Stone(5)}},
      {"merge onto a full stack", {Stone(3), Stone(5)}, 0, 1, false, {Stone(3), Stone(5)}},
      {"merge onto an overfull stack", {Stone(3), Stone(8)}, 0, 1, false, {Stone(3), Stone(8)}},
      {"merge onto itself", {Stone(3), kEmpty}, 0, 0, false, {Stone(3), kEmpty}},
      {"merge wins over split", {Stone(4), Stone(3)}, 0, 1, true, {Stone(2), Stone(5)}},
      {"split 5", {Stone(5), kEmpty}, 0, 1, true, {Stone(3), Stone(2)}},
      {"a stack of 1 does not split", {Stone(1), kEmpty}, 0, 1, true, {Stone(1), kEmpty}},
      {"no split onto a filled slot", {Stone(4), Tusk(1)}, 0, 1, true, {Stone(4), Tusk(1)}},
      {"swap", {Stone(4), Tusk(1), kEmpty}, 0, 2, false, {kEmpty, Tusk(1), Stone(4)}},
      {"two terms swap", {Stone(4), {"Stone", "Item_Pebble", 1}}, 0, 1, false, {{"Stone", "Item_Pebble", 1}, Stone(4)}},
      {"outside the list", {Stone(4), Stone(3)}, 0, 2, false, {Stone(4), Stone(3)}},
      {"negative index", {Stone(4), Stone(3)}, -1, 0, false, {Stone(4), Stone(3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The key comes before the slots because Key runs a frame. It is sent for every case, so shift
    // held in one case is released for the next.
    Key(engine::Key::RightShift, c.shift);
    bag->slots = Slots(c.before);
    player->send_message("OnDragAndDrop_InventorySlot_InventorySlot", c.from, c.to);
    EXPECT_EQ(Show(bag->slots), Show(c.after));
  }

  Key(engine::Key::RightShift, false);
  bag->slots = Slots({Stone(4), Tusk(1)});
  player->send_message("OnDragAndClear_InventorySlot", 1);
  // Index 7 lies outside the two slots and has to be ignored, so only the Tusk is cleared.
  player->send_message("OnDragAndClear_InventorySlot", 7);
  EXPECT_EQ(Show(bag->slots), Show({Stone(4), kEmpty}));
  player->send_message("OnDragAndDrop_EquipmentSlot_InventorySlot", 0, 1);  // no handler here: nothing
  EXPECT_EQ(Show(bag->slots), Show({Stone(4), kEmpty}));
}

TEST_F(BagTest, UseItemUsesOnlyUsableItemsThatSayUsable) {
  TestTonic::uses = TestTonic::afterUses = 0;
  TestTonic::usable = true;
  // Slot 3 still names a usable item but holds no units, so the type of the item alone is not
  // enough to allow a use.
  bag->slots = Slots({{"Tonic", "", 2}, Stone(3), kEmpty, {"Tonic", "", 0}});
  for (int index : {1, 2, 3, 4, -1}) bag->UseItem(index);  // not usable, empty, outside
  EXPECT_EQ(TestTonic::uses, 0);
  bag->UseItem(0);
  EXPECT_EQ(TestTonic::uses, 1);
  EXPECT_EQ(TestTonic::afterUses, 1);
  EXPECT_EQ(bag->slots[0].amount, 1);
  TestTonic::usable = false;
  // The item answers Cooldown now. Neither the use count nor the stack may move, so the bag has to
  // ask before it calls Use.
  bag->UseItem(0);
  EXPECT_EQ(TestTonic::uses, 1);
  EXPECT_EQ(bag->slots[0].amount, 1);
}

TEST_F(BagTest, DeathEmptiesTheBagAndRespawnGivesTheDefaults) {
  ScriptableItemAndAmount tusks;
  tusks.item.asset = std::shared_ptr<const ScriptableItem>(ScriptableItem::dict().at("Tusk"));
  tusks.amount = 1;
  // The first entry names no item. Defaults go in by position, so that entry leaves slot 0 empty
  // and the Tusk lands in slot 1.
  bag->defaultItems = {ScriptableItemAndAmount{}, tusks};
  bag->slots = Slots({Stone(3), Stone(2), Tusk(1)});
  bag->OnDeath();
  // Death empties the slots but keeps their number: all three are still there and free.
  EXPECT_EQ(bag->SlotsFree(), 3);
  // The bag is filled again so that respawn has to clear the old items by itself, without help
  // from the OnDeath call above.
  bag->slots = Slots({Stone(3), Stone(2), Tusk(1)});
  bag->OnRespawn();
  EXPECT_EQ(Show(bag->slots), Show({kEmpty, Tusk(1), kEmpty}));
}

// ---------------------------------------------------------------- buying rows

struct PurchaseTest : ::testing::Test {
  zevo_test::FreshApp app;
  ItemContent content;
  zevo_test::SpawnerScene scene;
  PlayerInventory* bag = nullptr;

  PurchaseTest() { PlayerPrefsKey::ResetRunState(); }
  // The bag reads the stored count when it starts, so the count is written first. A negative
  // argument leaves the key absent, as for a new player.
  void Start(int storedCount) {
    if (storedCount >= 0) engine::app().store().set_int("PlayerInventory_PurchaseCount", storedCount);
    bag = scene.world.create_node("Player")->add_component<PlayerInventory>();
    scene.Frames(1);
  }
  std::string Prompt() const {
    engine::Node* toast = scene.NewestToast();
    return toast ? zevo_test::SpawnerScene::Line(toast, "Header")->text() : std::string("(none)");
  }
};

TEST_F(PurchaseTest, RowsCostGemsUpToTwelveAndTheCountIsStoredAtOnce) {
  ItemContent::LoadEnglish();
  Start(11);
  // Eleven rows were bought already: 15 + 11 * 5 = 70. The twelfth costs 1900, so 2000 gems leave
  // 100.
  EXPECT_EQ(bag->slots.size(), 70u);
  EXPECT_EQ(bag->GetNextSlotPrice(), 1900);
  EXPECT_EQ(bag->GetRemainingPurchases(), 1);
  PlayerPrefsKey::AddGameGems(2000);
  EXPECT_TRUE(bag->PurchaseInventorySlot());
  EXPECT_EQ(PlayerPrefsKey::GameGems(), 100);
  EXPECT_EQ(engine::app().store().get_int("PlayerInventory_PurchaseCount", -1), 12);
  EXPECT_EQ(bag->slots.size(), 75u);
  // A price of -1 means that there is no further row. It is not an amount and must not be charged.
  EXPECT_EQ(bag->GetNextSlotPrice(), -1);
  EXPECT_FALSE(bag->CanPurchaseMoreSlots());
  EXPECT_FALSE(bag->PurchaseInventorySlot());
  // The limit is checked before the gems, so the player reads about the full bag and nothing is
  // charged.
  EXPECT_EQ(Prompt(), "You have reached the maximum inventory capacity!");
  EXPECT_EQ(PlayerPrefsKey::GameGems(), 100);
  EXPECT_EQ(bag->slots.size(), 75u);
}

TEST_F(PurchaseTest, TooFewGemsShowsThePromptAndTakesNothing) {
  struct Case {
    bool english;
    const char* header;
  };
  for (const Case& c : {Case{true, "Not enough gems"}, Case{false, "You need more diamonds to purchase this expansion!"}}) {
    SCOPED_TRACE(c.english ? "term" : "fallback");
    if (c.english) {
      ItemContent::LoadEnglish();
      engine::Localization::instance().set_translation("UIPrompt_NotEnoughDiamonds", "English", c.header);
    } else {
      // With no translations loaded, the prompt has to fall back to the text held in the code.
      engine::Localization::instance().reset();
    }
    // The bag is made in the first round only, after the texts are loaded, and the second round
    // uses it again.
    if (!bag) Start(-1);
    // The first row costs 120, so 119 is the largest number of gems that still fails.
    engine::app().store().set_int("Game_Gem", 119);
    EXPECT_FALSE(bag->PurchaseInventorySlot());
    EXPECT_EQ(Prompt(), c.header);
    EXPECT_EQ(PlayerPrefsKey::GameGems(), 119);
    EXPECT_EQ(bag->GetPurchaseCount(), 0);
    EXPECT_EQ(bag->slots.size(), 15u);
    // A refused purchase writes nothing, not even a count of 0.
    EXPECT_FALSE(engine::app().store().has_key("PlayerInventory_PurchaseCount"));
  }
}

TEST_F(PurchaseTest, AStoredCountOutsideTheRowsIsKeptInside) {
  engine::LogCapture log;
  Start(40);
  EXPECT_EQ(bag->GetPurchaseCount(), 12);
  EXPECT_EQ(bag->slots.size(), 75u);
  EXPECT_EQ(bag->GetNextSlotPrice(), -1);
  EXPECT_TRUE(log.contains("stored purchase count 40 lies outside 0..12"));

  engine::app().store().set_int("PlayerInventory_PurchaseCount", -3);
  // The first bag has already taken its count, so a second one is started to read the new value.
  // The -3 is raised to 0, which gives the base slots and the price of the first row.
  auto* other = scene.world.create_node("Other")->add_component<PlayerInventory>();
  scene.Frames(1);
  EXPECT_EQ(other->slots.size(), 15u);
  EXPECT_EQ(other->GetNextSlotPrice(), 120);
}

// ---------------------------------------------------------------- the pickup trigger

struct TestPickup : engine::Component, Interactable {
  ZEVO_COMPONENT(TestPickup, engine::Component)
  engine::Collider* collider = nullptr;
  // One entry is added per handover, so the length gives the number of calls and the value tells
  // whether the collider was still on during each.
  std::vector<bool> colliderOnAtInteract;
  engine::Node* from = nullptr;
  bool IsInteractable() const override { return true; }
  std::string GetInteractionText() const override { return {}; }
  void OnInteract(engine::Node& p) override {
    colliderOnAtInteract.push_back(collider->enabled());
    from = &p;
  }
};

TEST_F(BagTest, APickupColliderIsSwitchedOffBeforeItIsHandedOverOnce) {
  struct Case {
    const char* tag;
    bool handed;
  };
  for (const Case& c : {Case{"DropItem", true}, Case{"Untagged", false}, Case{"Creature", false}}) {
    SCOPED_TRACE(c.tag);
    engine::Node* pickupNode = world.create_node("Pickup");
    // All three objects carry the same pickup component, so the tag alone decides whether one is
    // handed over.
    pickupNode->set_tag(c.tag);
    auto* collider = pickupNode->add_component<engine::SphereCollider>();
    collider->set_trigger(true);
    auto* pickup = pickupNode->add_component<TestPickup>();
    pickup->collider = collider;

    // The trigger is called directly, with no physics step, so the test decides exactly how often
    // it fires.
    bag->on_trigger_enter(*collider);
    bag->on_trigger_enter(*collider);  // a second collider of the animal in the same step
    EXPECT_EQ(collider->enabled(), !c.handed);
    // A single false means one call, made with the collider already off. The second trigger finds
    // the collider disabled and must not hand the pickup over again.
    EXPECT_EQ(pickup->colliderOnAtInteract, c.handed ? std::vector<bool>{false} : std::vector<bool>{});
    if (c.handed) {
      EXPECT_EQ(pickup->from, player);
    }
  }
}

}  // namespace
