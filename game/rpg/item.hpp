#pragma once
// An item as bags and equipment hold it: the name of its definition and the definition's name term,
// never an object of its own. Every property is read from the definition table by name; a name
// the table does not know logs the lookup failure and reads as nothing, so the asking operation
// does nothing.

#include <cstdint>
#include <string>

#include "engine/scene/type.hpp"
#include "game/rpg/scriptable_item.hpp"

struct Item {
  ZEVO_RECORD(Item)
  static void describe(engine::TypeBuilder<Item>& t);

  std::string name;       // the definition's asset name
  std::string term_Name;  // the definition's toolTip_Term_Name

  Item() = default;
  Item(std::string itemName, std::string termName) : name(std::move(itemName)), term_Name(std::move(termName)) {}
  explicit Item(const ScriptableItem& data) : name(data.name), term_Name(data.toolTip_Term_Name) {}

  // Two texts compared as they stand: one name with two terms is two items.
  friend bool operator==(const Item& a, const Item& b) { return a.name == b.name && a.term_Name == b.term_Name; }

  // The definition, or null after logging that none has this name.
  const ScriptableItem* data() const;
  // Read from the definition; 0, false or empty when there is none.
  int maxStack() const;
  int buyPrice() const;
  std::int64_t sellPrice() const;
  bool sellable() const;
  std::string image() const;
  std::string ToolTip() const;
};

// A stack of one item. A slot holding 0 or less is empty, whatever its item still names.
struct ItemSlot {
  ZEVO_RECORD(ItemSlot)
  static void describe(engine::TypeBuilder<ItemSlot>& t);

  Item item;
  int amount = 0;

  ItemSlot() = default;
  ItemSlot(Item slotItem, int slotAmount) : item(std::move(slotItem)), amount(slotAmount) {}

  bool IsEmpty() const { return amount <= 0; }

  // Takes up to reduceBy units (none for a negative request); returns how many were taken.
  int DecreaseAmount(int reduceBy);
  // Adds up to the room left under maxStack (none for a negative request); a slot holding more than
  // maxStack is cut down to it and the result is negative. Nothing changes when the item has no
  // definition.
  int IncreaseAmount(int increaseBy);
  // Empty for an empty slot; otherwise the item's tooltip with {AMOUNT} filled.
  std::string ToolTip() const;
};
