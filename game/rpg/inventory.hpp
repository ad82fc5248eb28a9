#pragma once
// A list of item slots with the stacking rules. Operations read a slot, change the copy and write it
// back; they look definitions up only for slots that hold something, and a definition that cannot be
// found makes the asking operation do nothing.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/scene/component.hpp"
#include "game/rpg/item.hpp"

class Inventory : public engine::Component {
  ZEVO_COMPONENT(Inventory, engine::Component)
  static void describe(engine::TypeBuilder<Inventory>& t);

  // Index = the slot number shown on screen.
  std::vector<ItemSlot> slots;
  std::int64_t gold = 0;  // nothing reads it

  // The first slot holding something whose item has that name; -1 when none.
  int GetItemIndexByName(std::string_view itemName) const;
  int SlotsFree() const;
  int Count(const Item& item) const;
  // Whether Add would succeed.
  bool CanAdd(const Item& item, int amount) const;
  // Fills the stacks of the item first, then empty slots; false (and nothing changed) when it does
  // not fit.
  bool Add(const Item& item, int amount);
  // Takes the amount out of the stacks in slot order; true when all of it was taken (what was taken
  // before a false result stays taken).
  bool Remove(const Item& item, int amount);

  bool IsValidIndex(int index) const { return index >= 0 && static_cast<std::size_t>(index) < slots.size(); }

 protected:
  Inventory() = default;
};
