#include "game/rpg/inventory.hpp"

#include "engine/core/log.hpp"

void Inventory::describe(engine::TypeBuilder<Inventory>&) {}

int Inventory::GetItemIndexByName(std::string_view itemName) const {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].amount > 0 && slots[i].item.name == itemName) return static_cast<int>(i);
  }
  return -1;
}

int Inventory::SlotsFree() const {
  int free = 0;
  for (const ItemSlot& s : slots) free += s.amount <= 0 ? 1 : 0;
  return free;
}

int Inventory::Count(const Item& item) const {
  long long total = 0;
  for (const ItemSlot& s : slots) {
    if (s.amount > 0 && s.item == item) total += s.amount;
  }
  return total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
}

namespace {

// The room a stack of the item has left. A stack above its size (a definition whose maxStack was
// lowered after the bag was saved) has none, and is never cut down by adding to it.
long long room_of(const ItemSlot& slot, int maxStack) {
  const long long room = static_cast<long long>(maxStack) - slot.amount;
  return room > 0 ? room : 0;
}

}  // namespace

bool Inventory::CanAdd(const Item& item, int amount) const {
  const ScriptableItem* data = item.data();
  if (!data) return false;
  long long rest = amount;
  for (const ItemSlot& s : slots) {
    if (s.amount <= 0) {
      rest -= data->maxStack;
    } else if (s.item == item) {
      rest -= room_of(s, data->maxStack);
    }
    if (rest <= 0) return true;
  }
  return false;
}

bool Inventory::Add(const Item& item, int amount) {
  if (!CanAdd(item, amount)) return false;
  if (amount <= 0) return true;  // it fits, and there is nothing to put in
  const ScriptableItem* data = item.data();
  long long rest = amount;
  for (ItemSlot& s : slots) {
    if (s.amount > 0 && s.item == item && room_of(s, data->maxStack) > 0) {
      rest -= s.IncreaseAmount(static_cast<int>(rest));
      if (rest <= 0) return true;
    }
  }
  for (ItemSlot& s : slots) {
    if (s.amount <= 0) {
      const long long put = rest < data->maxStack ? rest : data->maxStack;
      s = ItemSlot(item, static_cast<int>(put));
      rest -= put;
      if (rest <= 0) return true;
    }
  }
  engine::log_error("inventory add failed: {} {}", item.name, rest);
  return false;
}

bool Inventory::Remove(const Item& item, int amount) {
  int rest = amount;
  for (ItemSlot& s : slots) {
    if (s.amount > 0 && s.item == item) {
      rest -= s.DecreaseAmount(rest);
      if (rest <= 0) return true;
    }
  }
  return false;
}
