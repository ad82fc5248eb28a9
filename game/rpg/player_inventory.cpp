/*
 * Runs the player's bag: it sizes and loads the slots, takes pickups, uses items, sells extra rows
 * for gems and moves stacks between slots. The stored purchase count comes first, then the slots
 * are added, and only then is their content loaded. Indexes arrive from by-name calls and are
 * checked before a slot is touched. A slot is empty when its amount is 0, whatever item it still
 * carries.
 */
#include "game/rpg/player_inventory.hpp"

#include <optional>
#include <utility>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/interactable.hpp"
#include "game/rpg/item_text.hpp"
#include "game/ui/ui_prepar_scene.hpp"

void PlayerInventory::describe(engine::TypeBuilder<PlayerInventory>& t) {
  t.field("baseSize", &PlayerInventory::baseSize);
  t.field("purchaseCount", &PlayerInventory::purchaseCount);
  t.field("defaultItems", &PlayerInventory::defaultItems);
  t.field("splitKeys", &PlayerInventory::splitKeys);
  t.field("dropRadius", &PlayerInventory::dropRadius);
  t.field("dropSolverAttempts", &PlayerInventory::dropSolverAttempts);
  t.field("slotPriceTable", &PlayerInventory::slotPriceTable);
  t.method("UseItem", &PlayerInventory::UseItem);
  t.method("PurchaseInventorySlot", &PlayerInventory::PurchaseInventorySlot);
  t.method("OnDragAndDrop_InventorySlot_InventorySlot", &PlayerInventory::OnDragAndDrop_InventorySlot_InventorySlot);
  t.method("OnDragAndClear_InventorySlot", &PlayerInventory::OnDragAndClear_InventorySlot);
  t.method("DropItem", &PlayerInventory::DropItem);
  t.method("OnDeath", &PlayerInventory::OnDeath);
  t.method("OnRespawn", &PlayerInventory::OnRespawn);
  // Reports the first problem found as text, and an empty result means the settings are accepted.
  // A base size or a price of 0 passes.
  t.check([](const PlayerInventory& v) -> std::optional<std::string> {
    if (v.baseSize < 0) return fmt::format("baseSize {} is negative", v.baseSize);
    // One price per row: a row without one could never be priced, a negative price would pay gems.
    if (v.slotPriceTable.size() != static_cast<std::size_t>(maxPurchases)) {
      return fmt::format("slotPriceTable has {} prices, one per row of the {} rows is needed",
                         v.slotPriceTable.size(), maxPurchases);
    }
    for (std::size_t i = 0; i < v.slotPriceTable.size(); ++i) {
      if (v.slotPriceTable[i] < 0) return fmt::format("slotPriceTable[{}] = {} is negative", i, v.slotPriceTable[i]);
    }
    for (int code : v.splitKeys) {
      if (!engine::is_valid_key(code)) return fmt::format("splitKeys: {} is not a key code", code);
    }
    return std::nullopt;
  });
}

// ---------------------------------------------------------------- engine steps

void PlayerInventory::on_start() {
  const int stored = PlayerPrefsKey::InventoryPurchaseCount();
  // Keeps the count within 0..maxPurchases, so a stored -1 becomes 0. GetNextSlotPrice uses it as
  // an index into the price table.
  purchaseCount = stored < 0 ? 0 : (stored > maxPurchases ? maxPurchases : stored);
  if (purchaseCount != stored) {
    engine::log_warning("PlayerInventory: the stored purchase count {} lies outside 0..{}; {} is used", stored,
                        maxPurchases, purchaseCount);
  }
  // Adds to the slots already there instead of setting the total: with none yet and a size of 30
  // there are 30. LoadInventory runs after this, so it finds the slots in place.
  slots.resize(slots.size() + static_cast<std::size_t>(GetCurrentSize()));
  PlayerPrefsKey::LoadInventory(*this);
}

void PlayerInventory::on_trigger_enter(engine::Collider& other) {
  engine::Node& pickup = other.node();
  if (!pickup.compare_tag("DropItem")) return;
  // Two of the animal's colliders entering the pickup in one step raise two entries; the first one
  // switched the collider off and handed the pickup over.
  if (!other.enabled()) return;
  other.set_enabled(false);
  // The collider is already off at this point, so a tagged object without an Interactable is not
  // picked up but no longer triggers either.
  if (Interactable* interactable = pickup.get_component<Interactable>()) interactable->OnInteract(node());
}

// ---------------------------------------------------------------- using

void PlayerInventory::UseItem(int index) {
  if (!IsValidIndex(index)) return;
  // A copy, so that the item is still known after Use has changed or emptied the slot.
  const ItemSlot slot = slots[static_cast<std::size_t>(index)];
  if (slot.amount <= 0) return;
  const auto* usable = dynamic_cast<const UsableItem*>(slot.item.data());
  if (!usable) return;
  if (usable->CanUse(*this, index) != Usability::Usable) return;
  usable->Use(*this, index);
  // Looked up by the item the slot held before the use, which may have emptied or changed it.
  if (const auto* before = dynamic_cast<const UsableItem*>(slot.item.data())) before->OnUsed(*this);
}

// ---------------------------------------------------------------- buying slots

int PlayerInventory::GetNextSlotPrice() const {
  // -1 means no row can be sold. Otherwise the count is the index of the next price: after 2
  // purchases, entry 2 holds the price of the third.
  if (purchaseCount < 0 || purchaseCount >= maxPurchases) return -1;
  if (static_cast<std::size_t>(purchaseCount) >= slotPriceTable.size()) return -1;
  return slotPriceTable[static_cast<std::size_t>(purchaseCount)];
}

bool PlayerInventory::PurchaseInventorySlot() {
  if (purchaseCount > maxPurchases - 1) {
    ShowMessage("Inventory_MaxSlots", "You have reached the maximum inventory capacity!");
    return false;
  }
  // Read before the count goes up, since the count selects the price. The refusals all come before
  // the payment, so a failed purchase changes neither gems nor slots.
  const int price = GetNextSlotPrice();
  if (price < 0) return false;  // a price table without this row's price (refused by content checks)
  // Gems equal to the price are enough: 100 gems buy a row that costs 100.
  if (PlayerPrefsKey::GameGems() < price) {
    ShowMessage("UIPrompt_NotEnoughDiamonds", "You need more diamonds to purchase this expansion!");
    if (UIPreparScene* lobby = UIPreparScene::Instance.get()) lobby->ShowPanel("CoinShopPanel");
    return false;
  }
  PlayerPrefsKey::AddGameGems(-price);
  ++purchaseCount;
  // New slots go on the end, so the items already held keep their indexes.
  slots.resize(slots.size() + static_cast<std::size_t>(slotsPerPurchase));
  // The count is what on_start reads back; without this the paid row would not be counted on the
  // next load.
  PlayerPrefsKey::SetInventoryPurchaseCount(purchaseCount);
  return true;
}

void PlayerInventory::ShowMessage(std::string_view term, std::string_view fallback) {
  SpawnManager* spawner = SpawnManager::Instance.get();
  if (!spawner) return;
  // Held in a named local because SpawnUI gets a view of it, and a temporary would be gone before
  // the call. The fallback is shown when the term yields no text.
  const std::string text = LocalizedTerm(term);
  spawner->SpawnUI("Message", text.empty() ? fallback : std::string_view(text), "", "", "");
}

// ---------------------------------------------------------------- drag and drop

bool PlayerInventory::SplitKeyHeld() const {
  const engine::InputSystem& input = engine::InputSystem::of(world());
  for (int code : splitKeys) {
    // One held key is enough, and an empty list never splits. The code is checked before the cast
    // because splitKeys holds plain integers.
    if (engine::is_valid_key(code) && input.key_held(static_cast<engine::Key>(code))) return true;
  }
  return false;
}

void PlayerInventory::OnDragAndDrop_InventorySlot_InventorySlot(int from, int to) {
  const bool inside = IsValidIndex(from) && IsValidIndex(to);
  if (inside) {
    // Works on copies and writes them back only after something was taken, so a refused stack
    // leaves both slots untouched. Equal items are stacked even while a split key is held.
    ItemSlot source = slots[static_cast<std::size_t>(from)];
    ItemSlot target = slots[static_cast<std::size_t>(to)];
    if (source.amount > 0 && target.amount > 0 && source.item == target.item) {
      // Dropping a stack on itself must stop here, as the two copies would be written back to the
      // same slot and falsify its amount.
      if (from == to) return;
      // A target already at (or, after a smaller stack size, above) its size takes nothing and
      // keeps what it holds.
      const int took = target.IncreaseAmount(source.amount);
      if (took <= 0) return;
      source.DecreaseAmount(took);
      slots[static_cast<std::size_t>(to)] = target;
      slots[static_cast<std::size_t>(from)] = source;
      return;
    }
  }
  if (SplitKeyHeld()) {
    // While a split key is held the drag ends in this block, so a split that is not possible does
    // not turn into a swap.
    if (!inside) return;
    ItemSlot& source = slots[static_cast<std::size_t>(from)];
    ItemSlot& target = slots[static_cast<std::size_t>(to)];
    if (source.amount >= 2 && target.amount <= 0) {
      // Integer division leaves the larger half behind: of 7, 3 move and 4 stay. A single item
      // cannot be split, as its half would be 0.
      const int moved = source.amount / 2;
      target = ItemSlot(source.item, moved);
      source.amount -= moved;
    }
    return;
  }
  // Reached for different items or when a side is empty, so dragging onto an empty slot moves the
  // whole stack.
  if (inside && from != to) std::swap(slots[static_cast<std::size_t>(from)], slots[static_cast<std::size_t>(to)]);
}

void PlayerInventory::OnDragAndClear_InventorySlot(int index) { DropItem(index); }

void PlayerInventory::DropItem(int index) {
  if (!IsValidIndex(index)) return;
  ItemSlot& slot = slots[static_cast<std::size_t>(index)];
  // The item is removed by its amount alone, and nothing is placed in the world.
  if (slot.amount > 0) slot.amount = 0;
}

void PlayerInventory::OnDeath() {
  for (ItemSlot& slot : slots) {
    if (slot.amount > 0) slot.amount = 0;
  }
}

void PlayerInventory::OnRespawn() {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Slots past the end of defaultItems are emptied: with 3 defaults and 30 slots, 0 to 2 are
    // filled and 3 to 29 cleared. The number of slots does not change, so purchased rows remain.
    if (i < defaultItems.size() && defaultItems[i].item) {
      slots[i] = ItemSlot(Item(*defaultItems[i].item), defaultItems[i].amount);
    } else {
      slots[i] = ItemSlot();
    }
  }
}
