/*
 * Resolves an item's properties through its definition, which is looked up by name on every read,
 * and moves units in and out of slots. The getters share data(), so a name without a definition is
 * logged at each read and yields zero, false or empty text. The slot methods return how many units
 * actually moved, which lets a caller carry the rest on to the next slot.
 */
#include "game/rpg/item.hpp"

#include "engine/core/log.hpp"
#include "game/rpg/item_text.hpp"

void Item::describe(engine::TypeBuilder<Item>& t) {
  t.field("name", &Item::name);
  t.field("term_Name", &Item::term_Name);
}

const ScriptableItem* Item::data() const {
  const ScriptableItem* found = ScriptableItem::Find(name);
  if (!found) {
    engine::log_error(
        "There is no ScriptableItem with name={}. Make sure that all ScriptableItems are in the Resources folder so "
        "they are loaded properly.",
        name);
  }
  return found;
}

int Item::maxStack() const {
  const ScriptableItem* d = data();
  return d ? d->maxStack : 0;
}

int Item::buyPrice() const {
  const ScriptableItem* d = data();
  return d ? d->buyPrice : 0;
}

std::int64_t Item::sellPrice() const {
  const ScriptableItem* d = data();
  return d ? d->sellPrice : 0;
}

bool Item::sellable() const {
  const ScriptableItem* d = data();
  return d && d->sellable;
}

std::string Item::image() const {
  const ScriptableItem* d = data();
  return d ? d->image : std::string();
}

std::string Item::ToolTip() const {
  const ScriptableItem* d = data();
  return d ? d->ToolTip() : std::string();
}

// ---------------------------------------------------------------- ItemSlot

void ItemSlot::describe(engine::TypeBuilder<ItemSlot>& t) {
  t.field("item", &ItemSlot::item);
  t.field("amount", &ItemSlot::amount);
}

// With 5 held, a request for 8 takes 5 and a request for -2 takes none. A negative amount counts
// as nothing held, so it stays as it is.
int ItemSlot::DecreaseAmount(int reduceBy) {
  const int held = amount > 0 ? amount : 0;
  const int taken = reduceBy < 0 ? 0 : (reduceBy > held ? held : reduceBy);
  amount -= taken;
  return taken;
}

int ItemSlot::IncreaseAmount(int increaseBy) {
  const ScriptableItem* d = item.data();
  if (!d) return 0;
  // The lower bound first: a negative request adds nothing even to an overfull slot, while any other
  // request cuts an overfull slot down to its stack size.
  const long long room = static_cast<long long>(d->maxStack) - amount;
  // With a maxStack of 10, asking for 5 on top of 7 adds 3. On top of 12 the room is -2, so asking
  // for 5 leaves 10 and returns -2.
  long long added = increaseBy;
  if (added < 0) {
    added = 0;
  } else if (added > room) {
    added = room;
  }
  amount = static_cast<int>(amount + added);
  return static_cast<int>(added);
}

std::string ItemSlot::ToolTip() const {
  if (amount <= 0) return {};
  std::string text = item.ToolTip();
  ReplaceAll(text, "{AMOUNT}", std::to_string(amount));
  return text;
}
