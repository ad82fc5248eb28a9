// The item model: stack arithmetic of a slot, layered tooltips, level-based values, the small
// utilities, and the definition table with its load-time rules (names, sell prices, duplicates,
// default items) and the game's own definitions.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/localization.hpp"
#include "engine/scene/world.hpp"
#include "engine/terrain/navigation.hpp"
#include "engine/ui/ui_binding.hpp"
#include "game/rpg/extensions.hpp"
#include "game/rpg/item.hpp"
#include "game/rpg/level_based.hpp"
#include "game/rpg/scriptable_item.hpp"
#include "tests/game/rpg/item_content.hpp"

namespace {

using zevo_test::ItemContent;

TEST(ItemSlotAmounts, DecreaseAndIncreaseClampToTheStack) {
  ItemContent content;
  content.Definition("Stone", 5);
  enum Op { Decrease, Increase };
  struct Case {
    Op op;
    // Here result is what the call returns and left is the amount in the slot afterwards.
    int amount, request, result, left;
  };
  const Case cases[] = {
      {Decrease, 3, 5, 3, 0},   // takes only what the slot holds
      {Decrease, 3, -2, 0, 3},  // a negative request takes nothing
      {Decrease, 3, 2, 2, 1},
      {Increase, 3, 4, 2, 5},   // up to maxStack 5
      {Increase, 7, 4, -2, 5},  // an overfull slot is cut down to its stack size
      {Increase, 3, -1, 0, 3},  // a negative request adds nothing ...
      {Increase, 7, -1, 0, 7},  // ... not even the cut: the lower bound comes first
      {Increase, 0, 9, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.op == Decrease ? "Decrease " : "Increase ") << c.request << " on "
                                    << c.amount);
    ItemSlot slot(Item("Stone", "Item_Stone"), c.amount);
    // The return value is what really moved, not what was asked for. For an increase it can be
    // negative: 7 units with a stack size of 5 have room for -2, so a request of 4 returns -2 and
    // leaves 5.
    const int r = c.op == Decrease ? slot.DecreaseAmount(c.request) : slot.IncreaseAmount(c.request);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(slot.amount, c.left);
  }
}

TEST(ItemSlotAmounts, AnItemWithoutDefinitionLogsTheLookupAndChangesNothing) {
  ItemContent content;
  engine::LogCapture log;
  ItemSlot slot(Item("Gone", "Item_Gone"), 3);
  // A missing definition reads as a stack size of 0, and clamping to that would cut the slot by 3.
  // The expected 0 means that the missing definition is noticed before any clamping, so the
  // player's units survive.
  EXPECT_EQ(slot.IncreaseAmount(2), 0);
  EXPECT_EQ(slot.amount, 3);
  EXPECT_TRUE(log.contains("There is no ScriptableItem with name=Gone. Make sure that all ScriptableItems are in "
                           "the Resources folder so they are loaded properly."));
}

TEST(ItemTooltips, EachKindFillsItsLayerAndAnEmptySlotShowsNothing) {
  ItemContent content;
  ItemContent::LoadEnglish();
  engine::Localization& texts = engine::Localization::instance();
  texts.set_translation("Item_Helm", "English", "Horn Helm");
  texts.set_translation("Item_HelmDes", "English", "Hard as bone");

  // The item is filled in by hand and never enters the definition table, so its tooltip comes from
  // its own fields and the texts alone.
  EquipmentItem helm;
  helm.name = "Helm";
  helm.toolTip_Term_Name = "Item_Helm";
  helm.toolTip_Term_Des = "Item_HelmDes";
  helm.buyPrice = 120;
  helm.sellPrice = 60;
  helm.sellable = false;
  helm.cooldown = 1.5f;
  helm.category = "Head";
  // The six bonuses all differ, so two placeholders that were mixed up would show in the result.
  helm.healthBonus = 1;
  helm.manaBonus = 2;
  helm.damageBonus = 3;
  helm.defenseBonus = 4;
  helm.speedBonus = 5;
  helm.cooldownBonus = 6;
  // Placeholders are case-sensitive: {Amount} is a translated label, while {AMOUNT} is the number
  // of units. The doubled {NAME} checks that every occurrence is replaced.
  helm.toolTip =
      "{NAME} {NAME}|{Description}|{BUYPRICE}|{SELLPRICE}|{SELLABLE}|{COOLDOWN}|{Amount}|{CATEGORY}|"
      "{HEALTHBONUS}|{MANABONUS}|{DAMAGEBONUS}|{DEFENSEBONUS}|{SPEEDBONUS}|{COOLDOWNBONUS}|"
      "{Cooldown Time}|{Damage}|{Speed}|{Defence}|{Health}|{AMOUNT}";
  // {AMOUNT} is still there at the end because a definition does not know how many units a slot
  // holds. The slot fills it in later.
  EXPECT_EQ(helm.ToolTip(),
            "Horn Helm Horn Helm|Hard as bone|120|60|No|1.5|Amount|Head|1|2|3|4|5|6|Cooldown|Damage|Speed|Defence|"
            "Health|{AMOUNT}");

  PotionItem potion;
  potion.toolTip = "{NAME}: +{USAGEVALUE} ({SELLABLE}, {Cooldown Time})";
  potion.toolTip_Term_Name = "Item_HealthPotion";
  // A whole number is shown without decimals, so 30.0 has to read as 30, while the cooldown of 1.5
  // above keeps its fraction.
  potion.usageValue = 30.0f;
  // A potion has no equipment labels: those stay as written.
  EXPECT_EQ(potion.ToolTip(), "Health Potion: +30 (Yes, {Cooldown Time})");

  // A slot fills {AMOUNT}; an empty one is blank even while it still names an item.
  content.Definition("Stone", 5, R"(, "toolTip": "{NAME} x{AMOUNT}")");
  texts.set_translation("Item_Stone", "English", "Stone");
  EXPECT_EQ(ItemSlot(Item("Stone", "Item_Stone"), 4).ToolTip(), "Stone x4");
  EXPECT_EQ(ItemSlot(Item("Stone", "Item_Stone"), 0).ToolTip(), "");
  // An Item outside a slot has no amount either, so the placeholder stays as it is.
  EXPECT_EQ(Item("Stone", "Item_Stone").ToolTip(), "Stone x{AMOUNT}");
}

TEST(LevelBasedValues, GrowByTheBonusFromLevelOneAndSaturate) {
  struct Case {
    int base, bonus, level, expected;
  };
  // The value is base + bonus * (level - 1), so level 1 gives the base alone: 10 + 5 * 2 = 20 at
  // level 3, and 10 - 5 * 3 = -5 at level 4. The last two cases would leave the int range and stop
  // at its ends. Levels below 1 are not raised to 1: level -3 counts the bonus -4 times.
  const Case ints[] = {{10, 5, 1, 10}, {10, 5, 3, 20}, {10, -5, 4, -5}, {INT_MAX - 1, 5, 3, INT_MAX},
                       {INT_MIN + 1, 5, -3, INT_MIN}};
  for (const Case& c : ints) {
    EXPECT_EQ((LevelBasedInt{c.base, c.bonus}).Get(c.level), c.expected) << c.base << " + " << c.bonus << " at " << c.level;
  }
  EXPECT_EQ((LevelBasedLong{10, 5}).Get(3), 20);
  EXPECT_EQ((LevelBasedLong{INT64_MAX - 1, 5}).Get(3), INT64_MAX);
  // Here the product already overflows, as INT64_MAX is multiplied by -6 before the base is added.
  // Saturating only the sum would come too late.
  EXPECT_EQ((LevelBasedLong{0, INT64_MAX}).Get(-5), INT64_MIN);
  EXPECT_FLOAT_EQ((LevelBasedFloat{1.5f, 0.5f}).Get(3), 2.5f);
}

TEST(ExtensionsUtilities, ToIntFindDuplicatesAndHasDuplicates) {
  struct IntCase {
    const char* text;
    int expected;
  };
  // The whole text has to be a number that fits an int. "12a" gives the fallback, not 12, and so
  // does a number that is too large.
  for (const IntCase& c : {IntCase{"12", 12}, IntCase{"x", 0}, IntCase{"-3", -3}, IntCase{"12a", 0}, IntCase{"", 0},
                           IntCase{"99999999999", 0}}) {
    EXPECT_EQ(Extensions::ToInt(c.text, 0), c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(Extensions::ToInt("x", 7), 7);

  const std::vector<std::string> names{"a", "b", "a", "c", "b", "a"};
  // Each repeated value is listed once, however often it occurs: "a" is there three times and
  // appears once in the result.
  EXPECT_EQ(Extensions::FindDuplicates(names, [](const std::string& s) { return s; }),
            (std::vector<std::string>{"a", "b"}));
  // Duplicates are judged by the key the function returns. The keys are 1, 0 and 1, so a repeat is
  // found although the three numbers all differ.
  EXPECT_EQ(Extensions::FindDuplicates(std::vector<int>{1, 2, 3}, [](int v) { return v % 2; }), (std::vector<int>{1}));
  EXPECT_TRUE(Extensions::HasDuplicates(names));
  EXPECT_FALSE(Extensions::HasDuplicates(std::vector<int>{1, 2, 3}));
}

TEST(ExtensionsUtilities, SetListenerLeavesOnlyTheNewListener) {
  engine::Event<int> changed;
  int others = 0, mine = 0;
  // The connections are kept in variables because a scoped connection ends with its handle.
  // Dropped at once, these listeners would be gone before SetListener had anything to remove.
  engine::Connection a = changed.connect([&](int) { ++others; });
  engine::Connection b = changed.connect([&](int) { ++others; });
  // SetListener removes every listener already on the event, also those connected by other code.
  // It suits only an event that has a single owner.
  engine::Connection c = Extensions::SetListener(changed, [&](int v) { mine += v; });
  changed.raise(3);
  EXPECT_EQ(others, 0);
  EXPECT_EQ(mine, 3);
  c.disconnect();  // the connection is scoped like any other
  changed.raise(3);
  EXPECT_EQ(mine, 3);

  engine::UiAction<> clicked;
  engine::Connection d = clicked.connect([&] { ++others; });
  engine::Connection e = Extensions::SetListener(clicked, [&] { ++mine; });
  engine::Connection f = Extensions::SetListener(clicked, [&] { mine += 10; });
  clicked.invoke();
  EXPECT_EQ(others, 0);
  // The first invoke adds 3 from the event above and 10 from the second listener. Had the first
  // listener survived, the total would be 14.
  EXPECT_EQ(mine, 13);  // the first listener was removed by the second call
  EXPECT_EQ(clicked.listener_count(), 1u);
  // Connection e is still held here, but its listener was removed earlier, so after f is cut the
  // action calls nobody.
  f.disconnect();
  clicked.invoke();
  EXPECT_EQ(mine, 13);
}

TEST(ExtensionsUtilities, ResetMovementClearsThePathAndStopsTheAgent) {
  engine::World world;
  auto* agent = world.create_node("Agent")->add_component<engine::PathMover>();
  // The agent is given a speed first, so the zero below has to come from ResetMovement.
  agent->set_velocity({1.0f, 0.0f, 2.0f});
  Extensions::ResetMovement(*agent);
  EXPECT_FALSE(agent->has_path());
  EXPECT_EQ(agent->velocity(), engine::Vec3::zero());
}

// ---------------------------------------------------------------- definitions

TEST(ItemDefinitions, LoadWithTheirNameAndTheSellPriceRule) {
  ItemContent content;
  // The sell price does not fit in 32 bits. It has to be read as a 64-bit number first and then
  // lowered to the buy price of 100; a narrower read would spoil the value before the rule
  // applies.
  content.Asset("Inventory/Potions/Tonic",
                R"({"type": "PotionItem", "maxStack": 10, "buyPrice": 100, "sellPrice": 9000000000,
                    "toolTip_Term_Name": "Item_Tonic", "CurrentType": "HasteElixir", "usageValue": 2})");
  content.Asset("Inventory/Helm", R"({"type": "EquipmentItem", "buyPrice": 300, "sellPrice": 120, "damageBonus": 4})");
  content.Asset("Inventory/Bone", R"({"type": "ScriptableItem", "maxStack": 20})");
  const ScriptableItem::Table& table = ScriptableItem::dict();
  // Tonic lies in a subfolder and still counts. The table is keyed by the file name alone, without
  // the path.
  ASSERT_EQ(table.size(), 3u);

  // The cast succeeds only if the loader made the class named in the file, not just the base type.
  const auto* tonic = dynamic_cast<const PotionItem*>(ScriptableItem::Find("Tonic"));
  ASSERT_NE(tonic, nullptr);
  EXPECT_EQ(tonic->name, "Tonic");
  EXPECT_EQ(tonic->sellPrice, 100) << "never above the buy price";
  EXPECT_EQ(tonic->CurrentType, PotionItem::UsageType::HasteElixir);
  const auto* helm = dynamic_cast<const EquipmentItem*>(ScriptableItem::Find("Helm"));
  ASSERT_NE(helm, nullptr);
  EXPECT_EQ(helm->sellPrice, 120);
  // The file gives no maxStack, so this is the default: an item does not stack unless its
  // definition says so.
  EXPECT_EQ(helm->maxStack, 1);
  EXPECT_EQ(helm->damageBonus, 4);
  EXPECT_EQ(Item(*helm), Item("Helm", ""));
  EXPECT_EQ(ScriptableItem::Find("Bone")->maxStack, 20);
  // An unknown name gives null, so a caller has to check the result before using it.
  EXPECT_EQ(ScriptableItem::Find("Nothing"), nullptr);
}

TEST(ItemDefinitions, BadDefinitionsFailNamingTheFileAndTheItem) {
  struct Case {
    const char* path;
    const char* json;
    const char* reason;
  };
  // An underscore is refused in a name because the stored slots use it as their separator, as in
  // "2_Vest_1". A name that contained one could not be split off again.
  const Case cases[] = {
      {"Inventory/Horn_Big", R"({"type": "ScriptableItem"})", "'Horn_Big' contains '_'"},
      {"Inventory/Flat", R"({"type": "ScriptableItem", "maxStack": 0})", "maxStack 0 is below 1"},
      {"Inventory/Cheap", R"({"type": "ScriptableItem", "sellPrice": "lots"})", "/sellPrice: expected a 64-bit integer"},
      {"Inventory/Half", R"({"type": "ScriptableItem", "sellPrice": 1.5})", "/sellPrice: expected a 64-bit integer"},
      {"Inventory/Odd", R"({"type": "PotionItem", "colour": 1})", "unknown field 'colour'"},
      {"Inventory/Abstract", R"({"type": "UsableItem"})", "not a data asset type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Every case gets a new folder and an empty table, so the one bad file is the only definition
    // and no other error can mix with it.
    ItemContent content;
    content.Asset(c.path, c.json);
    engine::LogCapture log;
    auto r = engine::assets().try_load<ScriptableItem>(c.path);
    ASSERT_FALSE(r.ok());
    const std::string message = r.error().message();
    // The message has to name the file as well as the reason, so that someone editing content can
    // find the mistake from the log alone.
    EXPECT_NE(message.find(std::string("assets/") + c.path + ".json"), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_TRUE(ScriptableItem::dict().empty());
  }
}

TEST(ItemDefinitions, DefaultItemsMustBeDefinitionsUnderInventory) {
  ItemContent content;
  content.Definition("Stone", 5);
  // This item has the same name as the valid one but lies outside Inventory. The rule therefore
  // has to go by the path, since the name would match.
  content.Asset("Loot/Stone", R"({"type": "ScriptableItem"})");
  // The first default item is valid in both templates, so the error has to point at the second
  // entry, which is index 1.
  auto bag = [](const char* item) {
    return std::string(R"({"template": {"name": "Player", "components": [{"type": "PlayerInventory",
             "defaultItems": [{"item": "Inventory/Stone", "amount": 2}, {"item": ")") +
           item + R"(", "amount": 1}]}]}})";
  };
  content.Asset("Players/Good", bag("Inventory/Stone"));
  content.Asset("Players/Bad", bag("Loot/Stone"));
  engine::LogCapture log;
  // Default items are checked when the template loads, before any player is created from it.
  EXPECT_TRUE(engine::assets().try_load<engine::Template>("Players/Good").ok());
  auto bad = engine::assets().try_load<engine::Template>("Players/Bad");
  ASSERT_FALSE(bad.ok());
  const std::string message = bad.error().message();
  EXPECT_NE(message.find("assets/Players/Bad.json"), std::string::npos) << message;
  EXPECT_NE(message.find("defaultItems/1"), std::string::npos) << message;
  EXPECT_NE(message.find("the default item 'Loot/Stone' is not an item definition under 'Inventory'"),
            std::string::npos)
      << message;

  content.Asset("Players/ShortTable", R"({"template": {"components": [{"type": "PlayerInventory",
                                            "slotPriceTable": [1, 2, 3]}]}})");
  auto shortTable = engine::assets().try_load<engine::Template>("Players/ShortTable");
  ASSERT_FALSE(shortTable.ok());
  // A table with too few prices is refused at load, so a purchase never has to look up a price
  // that is not there.
  EXPECT_NE(shortTable.error().message().find("slotPriceTable has 3 prices"), std::string::npos);
}

TEST(ItemDefinitions, DuplicatedNamesLeaveNoTableAndEveryAccessTriesAgain) {
  ItemContent content;
  // The two files lie in different folders but share the file name, and so would share one key in
  // the table.
  content.Asset("Inventory/Warrior/Ring", R"({"type": "ScriptableItem"})");
  content.Asset("Inventory/Archer/Ring", R"({"type": "ScriptableItem"})");
  content.Definition("Stone", 5);
  engine::LogCapture log;
  // One clash empties the whole table. Stone is valid and unique, yet it cannot be found either.
  EXPECT_TRUE(ScriptableItem::dict().empty());
  const std::string line =
      "Resources folder contains multiple ScriptableItems with the name Ring. If you are using subfolders like "
      "'Warrior/Ring' and 'Archer/Ring', then rename them to 'Warrior/(Warrior)Ring' and 'Archer/(Archer)Ring' "
      "instead.";
  EXPECT_EQ(log.count_containing(line), 1u);
  EXPECT_EQ(log.count_containing("multiple ScriptableItems"), 1u) << "one line per duplicated name";
  // A lookup logs that the item is missing (after the table tried again) and reads as nothing.
  EXPECT_EQ(Item("Stone", "Item_Stone").maxStack(), 0);
  // The failed table is not remembered. The lookup of Stone tried to build it again and logged the
  // clash a second time, so every access repeats the error until the names differ.
  EXPECT_EQ(log.count_containing(line), 2u);
  EXPECT_TRUE(log.contains("There is no ScriptableItem with name=Stone."));
}

// Every definition the game ships loads, and its tooltip in a slot has every placeholder filled by
// English texts.
TEST(GameItemDefinitions, LoadWithEnglishTextsAndFilledTooltips) {
  ItemContent content;
  // The root moves to the real content folder, but the fixture still remembers its temporary one.
  // Its destructor deletes only that folder and then the earlier root is in use again.
  engine::assets().set_root(zevo_test::RepositoryContent());
  ItemContent::LoadEnglish();
  // The capture has to be in place before the first access to the table, because that access loads
  // the definitions and reports their errors.
  engine::LogCapture log;
  const ScriptableItem::Table& table = ScriptableItem::dict();
  EXPECT_EQ(log.count(engine::LogLevel::Error), 0u) << (log.lines().empty() ? "" : log.lines()[0].text);
  // This is a lower bound, so adding items to the game does not break the test.
  EXPECT_GE(table.size(), 5u);
  const engine::Localization& texts = engine::Localization::instance();
  for (const auto& [name, item] : table) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(texts.lookup(item->toolTip_Term_Name).usable());
    EXPECT_TRUE(texts.lookup(item->toolTip_Term_Des).usable());
    EXPECT_LE(item->sellPrice, item->buyPrice);
    // The tooltip is taken through a slot with one unit. Without the slot {AMOUNT} would stay
    // unfilled and the search for a brace below would fail.
    const std::string tip = ItemSlot(Item(*item), 1).ToolTip();
    EXPECT_FALSE(tip.empty());
    EXPECT_EQ(tip.find('{'), std::string::npos) << tip;
  }
  // These terms are looked up by name here because the loop over the items only checks each item's
  // own name and description terms.
  for (const char* term : {"Item_Amount", "Item_Cooldown", "Item_Damage", "Item_Speed", "Item_Defence", "Item_Health",
                           "Inventory_MaxSlots", "UIPrompt_NotEnoughDiamonds"}) {
    EXPECT_TRUE(texts.lookup(term).usable()) << term;
  }
}

}  // namespace
