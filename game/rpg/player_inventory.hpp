#pragma once
// The player's bag, on the player's animal beside Player: base slots plus rows of five bought for
// gems, filled from the store in the start step. The screens never change slots themselves: they call
// the operations here, and their drag-and-drop layer sends the player's object the messages
// "OnDragAndDrop_InventorySlot_InventorySlot" (from, to) and "OnDragAndClear_InventorySlot" (index).
// Walking into a pickup (tag "DropItem") hands it the player's object.

#include <vector>

#include "engine/input/key.hpp"
#include "game/rpg/inventory.hpp"
#include "game/rpg/scriptable_item.hpp"

namespace engine {
class Collider;
}

class PlayerInventory : public Inventory {
  ZEVO_COMPONENT(PlayerInventory, Inventory)
  static void describe(engine::TypeBuilder<PlayerInventory>& t);

  static constexpr int slotsPerPurchase = 5;
  static constexpr int maxPurchases = 12;

  // ---- fields, in declaration order ----
  int baseSize = 15;
  int purchaseCount = 0;  // rows bought; read from the store in the start step
  std::vector<ScriptableItemAndAmount> defaultItems;  // what OnRespawn gives back
  // Key codes (engine::Key) that turn a drag onto an empty slot into a split.
  std::vector<int> splitKeys{static_cast<int>(engine::Key::LeftShift), static_cast<int>(engine::Key::RightShift)};
  // A discarded item is not placed in the world, so these two have no effect.
  float dropRadius = 1.0f;
  int dropSolverAttempts = 3;
  // Gem price of the first to the twelfth row.
  std::vector<int> slotPriceTable{120, 180, 220, 300, 380, 500, 650, 800, 1000, 1200, 1500, 1900};

  // ---- engine steps ----
  // The slots of the bought size, then the stored bag.
  void on_start() override;
  // The pickup trigger.
  void on_trigger_enter(engine::Collider& other) override;

  // ---- operations ----
  // Uses the item of a slot when it is usable there; anything else does nothing.
  void UseItem(int index);
  int GetCurrentSize() const { return baseSize + slotsPerPurchase * purchaseCount; }
  int GetMaxPossibleSlots() const { return baseSize + slotsPerPurchase * maxPurchases; }
  bool CanPurchaseMoreSlots() const { return purchaseCount < maxPurchases; }
  int GetRemainingPurchases() const { return maxPurchases - purchaseCount; }
  int GetSlotsPerPurchase() const { return slotsPerPurchase; }
  int GetPurchaseCount() const { return purchaseCount; }
  // The gem price of the next row; -1 once every row is bought.
  int GetNextSlotPrice() const;
  // Buys the next row for gems and stores the new count at once; false (with a message) at the
  // limit or with too few gems.
  bool PurchaseInventorySlot();
  // A message prompt: the term's text as the header, or the fallback when it has none.
  void ShowMessage(std::string_view term, std::string_view fallback);

  // Drag from one bag slot to another: merge equal items, split with a split key held, else swap.
  void OnDragAndDrop_InventorySlot_InventorySlot(int from, int to);
  // Drag of a bag slot out of the bag: discards it.
  void OnDragAndClear_InventorySlot(int index);
  void DropItem(int index);
  // Discards every slot. No caller in the game.
  void OnDeath();
  // Slot i takes default item i, every further slot becomes empty. No caller in the game.
  void OnRespawn();

 private:
  bool SplitKeyHeld() const;
};
