// The saved bag records (their format, what loads and what is passed over) and the save-now
// operation in each kind of scene.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/data/scenes.hpp"
#include "engine/platform/application.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/foundation/text_format.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_inventory.hpp"
#include "tests/game/creatures/core/creature_scene.hpp"
#include "tests/game/rpg/item_content.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// Drives the saving and loading of bag records through the store, and compares the whole store
// before and after a save. The fixture builds item definitions and three scenes; Load switches a
// world to one of them, and a PlayerInventory found there fills its slots from the store as the
// scene starts. Records therefore have to be stored before Load is called. Snapshot and Changes
// turn the store into text maps, so an unexpected write fails a test as surely as a wrong value.
engine::KeyValueStore& store() { return engine::app().store(); }

// Every stored value as text, to tell exactly what an operation wrote.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> out;
  for (const std::string& k : store().keys()) {
    // The key comes from keys(), so there is a kind to dereference.
    switch (*store().kind(k)) {
      case engine::KeyValueStore::Kind::Int: out[k] = std::to_string(store().get_int(k)); break;
      case engine::KeyValueStore::Kind::Float: out[k] = float_text(store().get_float(k)); break;
      case engine::KeyValueStore::Kind::String: out[k] = store().get_string(k); break;
    }
  }
  return out;
}

// Takes a new snapshot and keeps the keys that are new or hold another value. A write of the same
// value and a deleted key leave no trace here, so a caller that wants to see every write must
// first store values that the operation won't produce.
std::map<std::string, std::string> Changes(const std::map<std::string, std::string>& before) {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : Snapshot()) {
    auto it = before.find(k);
    if (it == before.end() || it->second != v) out[k] = v;
  }
  return out;
}

// Uses the same number formatting as Snapshot, so expected and stored positions compare as equal
// strings.
std::string Text(engine::Vec3 p) { return float_text(p.x) + "_" + float_text(p.y) + "_" + float_text(p.z); }

struct RecordsTest : ::testing::Test {
  zevo_test::FreshApp app;
  zevo_test::ItemContent content;

  RecordsTest() {
    PlayerPrefsKey::ResetRunState();
    // The number is the stack limit: seven Stones fill one slot with 5 and put 2 in the next,
    // while Tusks take a slot each.
    content.Definition("Stone", 5);
    content.Definition("Tusk", 1);
    // The node's name turns up in the warning about removed items, so a test below depends on it.
    const char* bagScene = R"({"nodes": [{"name": "Player", "components": [{"type": "PlayerInventory"}]}]})";
    content.Scene("GameScene", bagScene);
    content.Scene("HomeScene", bagScene);
    content.Scene("PrepareScene", R"({"nodes": [{"name": "Lobby"}]})");
  }
  // The run state is static and would reach whichever test runs next.
  ~RecordsTest() override { PlayerPrefsKey::ResetRunState(); }

  // The ASSERT macros need a function that returns void. A failure ends only this helper, not the
  // calling test, which is why callers check the bag pointer themselves.
  static void Load(engine::World& world, const char* scene) {
    ASSERT_TRUE(engine::scenes(world).load(scene));
    world.step_frame(1.0 / 60.0);  // the switch, then the start steps
    world.step_frame(1.0 / 60.0);
    ASSERT_EQ(engine::scenes(world).active_scene_name(), scene);
  }
};

TEST_F(RecordsTest, TheBagIsStoredPerSlotAndLoadsOnlyTheSlotsItHas) {
  // Twenty records for a bag of fifteen slots: 15 to 19 have no slot to go to and must neither
  // enlarge the bag nor be lost when it is saved.
  for (int i = 0; i < 20; ++i) store().set_string("PlayerInventory" + std::to_string(i), std::to_string(i) + "_Stone_2");
  engine::World world;
  Load(world, "GameScene");
  PlayerInventory* bag = world.find_first<PlayerInventory>();
  ASSERT_NE(bag, nullptr);
  ASSERT_EQ(bag->slots.size(), 15u);
  for (const ItemSlot& s : bag->slots) {
    EXPECT_EQ(s.item, Item("Stone", "Item_Stone"));
    EXPECT_EQ(s.amount, 2);
  }

  bag->slots[0] = ItemSlot(Item("Stone", "Item_Stone"), 5);
  // An amount of 0 alone makes the slot empty; the item is still set.
  bag->slots[1].amount = 0;
  bag->slots[2] = ItemSlot(Item("Tusk", "Item_Tusk"), 1);
  PlayerPrefsKey::SaveInventory(*bag);
  EXPECT_EQ(store().get_string("PlayerInventory0"), "0_Stone_5");
  // The default "absent" tells a key that holds an empty text from a key that is missing.
  EXPECT_EQ(store().get_string("PlayerInventory1", "absent"), "") << "an empty slot is stored empty";
  EXPECT_EQ(store().get_string("PlayerInventory2"), "2_Tusk_1");
  EXPECT_EQ(store().get_string("PlayerInventory15"), "15_Stone_2") << "beyond the bag: left alone";
}

TEST_F(RecordsTest, ABagSavedInOneSceneIsBackInTheNext) {
  engine::World world;
  Load(world, "GameScene");
  PlayerInventory* bag = world.find_first<PlayerInventory>();
  ASSERT_NE(bag, nullptr);
  ASSERT_TRUE(bag->Add(Item("Stone", "Item_Stone"), 7));
  ASSERT_TRUE(bag->Add(Item("Tusk", "Item_Tusk"), 1));
  PlayerPrefsKey::SaveInventory(*bag);

  Load(world, "HomeScene");
  // The first bag belongs to the scene that was left, so it is looked up again instead of using
  // the old pointer.
  PlayerInventory* next = world.find_first<PlayerInventory>();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Count(Item("Stone", "Item_Stone")), 7);
  EXPECT_EQ(next->slots[0].amount, 5);
  EXPECT_EQ(next->slots[1].amount, 2);
  EXPECT_EQ(next->slots[2].item.name, "Tusk");
  // Three of the fifteen slots are taken: 5 Stones, 2 Stones and the Tusk.
  EXPECT_EQ(next->SlotsFree(), 12);
}

TEST_F(RecordsTest, ARemovedItemLeavesItsSlotEmptyWithOneWarningPerLoad) {
  store().set_string("PlayerInventory0", "0_Stone_4");
  store().set_string("PlayerInventory2", "2_Gone_3");
  // Capturing starts before Load because the first warning is logged while the scene starts.
  engine::LogCapture log;
  engine::World world;
  Load(world, "GameScene");
  PlayerInventory* bag = world.find_first<PlayerInventory>();
  ASSERT_NE(bag, nullptr);
  EXPECT_EQ(bag->slots[0].amount, 4);
  EXPECT_EQ(bag->slots[2].amount, 0);
  const char* warning = "LoadInventory: skipped item Gone for Player because it doesn't exist anymore.";
  EXPECT_EQ(log.count_containing(warning), 1u);
  // A second load by hand repeats the warning, so it is given per load and not once per run. The
  // total of 2 also shows that the valid Stone record logs nothing.
  PlayerPrefsKey::LoadInventory(*bag);
  EXPECT_EQ(log.count_containing(warning), 2u);
  EXPECT_EQ(log.count(engine::LogLevel::Warning), 2u);
}

TEST_F(RecordsTest, MalformedRecordsArePassedOverAndTheSlotKeepsItsValue) {
  struct Case {
    const char* record;
    const char* warning;  // null: none
    int amount;           // slot 1 afterwards (it holds one Tusk before)
    const char* item;
  };
  const Case cases[] = {
      {"1_Stone", "it is not slot_item_amount", 1, "Tusk"},
      {"1_Stone_5_x", "it is not slot_item_amount", 1, "Tusk"},
      {"1_Stone_x", "the amount is not a number", 1, "Tusk"},
      {"1_Stone_", "the amount is not a number", 1, "Tusk"},
      {"", nullptr, 1, "Tusk"},                // an empty slot changes nothing
      {"1_Gone_2", "unknown Gone", 1, "Tusk"},  // told to the caller
      {"9_Stone_3", nullptr, 3, "Stone"},      // the key's index decides the slot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    store().set_string("PlayerInventory1", c.record);
    // Rebuilt for each case. Slot 0 has no key in the store and must stay empty, which shows that
    // a record touches only its own slot.
    std::vector<ItemSlot> slots{ItemSlot(), ItemSlot(Item("Tusk", "Item_Tusk"), 1)};
    engine::LogCapture log;
    // Unknown names go to the callback. This one logs with its own word, so its message can be
    // told from the loader's warnings.
    PlayerPrefsKey::LoadItemSlots("PlayerInventory", slots,
                                  [](std::string_view name) { engine::log_warning("unknown {}", name); });
    EXPECT_EQ(slots[1].amount, c.amount);
    EXPECT_EQ(slots[1].item.name, c.item);
    EXPECT_EQ(slots[0].amount, 0);
    if (c.warning) {
      EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u);
      EXPECT_TRUE(log.contains(c.warning));
      // For an unknown item the callback has the only say; the other warnings must also quote the
      // key and the record.
      if (std::string_view(c.warning).find("unknown") == std::string_view::npos) {
        EXPECT_TRUE(log.contains(std::string("PlayerInventory1: skipped the record \"") + c.record + "\""));
      }
    } else {
      EXPECT_EQ(log.count(engine::LogLevel::Warning), 0u);
    }
  }
}

// While duplicated definition names keep the table from being built nothing could load into the
// bag: saving it then must not erase the stored one.
TEST_F(RecordsTest, ABrokenDefinitionTableNeitherLoadsNorOverwritesTheStoredBag) {
  // Both assets end in the same name, Ring, though their folders differ. They are added before
  // Load so that the scene start meets the clash.
  content.Asset("Inventory/A/Ring", R"({"type": "ScriptableItem"})");
  content.Asset("Inventory/B/Ring", R"({"type": "ScriptableItem"})");
  store().set_string("PlayerInventory0", "0_Stone_4");
  engine::LogCapture log;
  engine::World world;
  Load(world, "GameScene");
  PlayerInventory* bag = world.find_first<PlayerInventory>();
  ASSERT_NE(bag, nullptr);
  // The Stone record is well formed, yet no slot is filled, since no name can be looked up.
  EXPECT_EQ(bag->SlotsFree(), 15);
  PlayerPrefsKey::SaveInventory(*bag);
  EXPECT_EQ(store().get_string("PlayerInventory0"), "0_Stone_4");
  EXPECT_TRUE(log.contains("the stored slots are kept"));
}

TEST_F(RecordsTest, SaveDataStoresByScene) {
  // Unlike the animal's position in every coordinate, so the stored text tells which of the two
  // was used.
  const engine::Vec3 portal{7.0f, 8.0f, 9.5f};
  struct Case {
    const char* scene;
    bool isDead, isPortal;
    // Which values are written: the position key (empty: none) and the vitals.
    const char* positionKey;
    bool portalPosition;
    std::map<std::string, std::string> vitals;
  };
  // A dead player is stored with full vitals: health is the maximum of 250 set below, not the
  // current 80.
  const std::map<std::string, std::string> full{{"PlayerHealth", "250"}, {"PlayerMana", "100"}, {"PlayerWater", "100"},
                                                {"PlayerFood", "100"}, {"PlayerStamina", "100"}};
  const std::map<std::string, std::string> now{{"PlayerHealth", "80"}, {"PlayerMana", "40"}, {"PlayerWater", "30"},
                                               {"PlayerFood", "20"}, {"PlayerStamina", "10"}};
  const Case cases[] = {
      {"HomeScene", false, true, "PlayerHomePos", true, {}},
      {"HomeScene", true, false, "PlayerHomePos", false, {}},
      {"GameScene", true, false, "PlayerPos_Scene3", false, full},
      {"GameScene", false, false, "PlayerPos_Scene3", false, now},
      {"GameScene", false, true, "PlayerPos_Scene3", true, now},
      {"PrepareScene", true, true, "", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scene << (c.isDead ? " dead" : "") << (c.isPortal ? " portal" : ""));
    PlayerPrefsKey::ResetRunState();
    // One application serves all cases, so each starts from an empty store. The scene id is set
    // after both resets, or it would be lost with them.
    store().delete_all();
    PlayerPrefsKey::SetSceneId(3);
    zevo_test::CreatureScene s(false, false);
    Load(s.world, c.scene);
    s.MakeCamera();
    zevo_test::TestCreature* animal =
        s.Spawn({10.0f, 2.0f, 30.0f}, [](zevo_test::TestCreature& a) { a.IsPlayer = true; });
    animal->loop = 0;
    Player* player = animal->node().add_component<Player>();
    // The components start in this frame. The vitals are set after it, so that starting can't
    // replace them.
    s.Frames(1);
    animal->MaxHealth = 250.0f;
    // Health is held by both the creature and the player, mana by the player alone, and water,
    // food and stamina by the creature.
    animal->Health = 80.0f;
    player->Health = 80.0f;
    player->CurrentMana = 40.0f;
    animal->Water = 30.0f;
    animal->Food = 20.0f;
    animal->Stamina = 10.0f;

    // Other values than any the operation writes, so every write shows.
    for (const char* k : {"PlayerHealth", "PlayerMana", "PlayerWater", "PlayerFood", "PlayerStamina"}) {
      store().set_float(k, -1.0f);
    }
    const auto before = Snapshot();
    PlayerPrefsKey::SaveData(portal, engine::Quat::identity(), c.isDead, c.isPortal);
    std::map<std::string, std::string> expected = c.vitals;
    // Read from the creature instead of written out, because the frame above may have moved it
    // from where it was spawned.
    if (*c.positionKey) expected[c.positionKey] = Text(c.portalPosition ? portal : animal->transform().position());
    // The whole map is compared, so a vital stored in HomeScene or anything at all stored in
    // PrepareScene fails here.
    EXPECT_EQ(Changes(before), expected);
  }
}

}  // namespace
