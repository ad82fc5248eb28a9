/*
 * Holds what the player wears, trades it with the bag and uses the item in the right hand.
 * slotInfo describes the slots and slots holds their contents; both are addressed by the same
 * index, so their order must stay in step. on_start builds the slots from the defaults, lets the
 * store change them and then has Player recompute its bonuses. A drag stacks or swaps and ends
 * with the same refresh, while on_frame turns a held button into item use. The bone methods fit
 * another mesh to the skeleton collected in on_create.
 */
#include "game/rpg/player_equipment.hpp"

#include <algorithm>

#include "engine/animation/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/foundation/rpg_tool_utils.hpp"
#include "game/rpg/inventory.hpp"
#include "game/rpg/player.hpp"

namespace {

void PlayDropSound() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound("DropEquip");
}

// The amount alone decides whether a slot is empty. Clearing a slot sets the amount to 0 and
// leaves the item in place, so test this before looking at the item.
bool Holds(const ItemSlot& s) { return s.amount > 0; }

}  // namespace

void EquipmentInfo::describe(engine::TypeBuilder<EquipmentInfo>& t) {
  t.field("requiredCategory", &EquipmentInfo::requiredCategory);
  t.field("location", &EquipmentInfo::location);
  t.field("defaultItem", &EquipmentInfo::defaultItem);
}

std::vector<EquipmentInfo> PlayerEquipment::DefaultSlots() {
  std::vector<EquipmentInfo> out(kSlotCount);
  // The order fixes the slot indexes that drag messages carry: "LeftHand" is 0 and "RightHand" is
  // 3. The lookups below match these strings exactly.
  const char* names[kSlotCount] = {"LeftHand", "Head", "Chest", "RightHand", "Feet"};
  for (std::size_t i = 0; i < kSlotCount; ++i) out[i].requiredCategory = names[i];
  return out;
}

void PlayerEquipment::describe(engine::TypeBuilder<PlayerEquipment>& t) {
  t.field("inventory", &PlayerEquipment::inventory);
  t.field("animator", &PlayerEquipment::animator);
  t.field("audioSource", &PlayerEquipment::audioSource);
  t.field("slotInfo", &PlayerEquipment::slotInfo);
  // The equipment screen sends these two names as messages, so they must match its strings.
  t.method("OnDragAndDrop_InventorySlot_EquipmentSlot", &PlayerEquipment::OnDragAndDrop_InventorySlot_EquipmentSlot);
  t.method("OnDragAndDrop_EquipmentSlot_InventorySlot", &PlayerEquipment::OnDragAndDrop_EquipmentSlot_InventorySlot);
}

// ---------------------------------------------------------------- lifecycle

void PlayerEquipment::on_create() {
  for (engine::SkinnedMeshDrawer* mesh : node().get_components_in_children<engine::SkinnedMeshDrawer>(true)) {
    for (const engine::Handle<engine::Node>& bone : mesh->bones) {
      // Bones are keyed by name, so if two differ but share a name, the one met last is kept.
      if (engine::Node* b = bone.get()) skinBones[b->name()] = b;
    }
  }
  // Only a warning: nothing is changed here. A missing slot or an unset location skips the test.
  if (engine::Node* left = leftHandLocation(); left && left->child_count() > 0) {
    engine::log_warning("{} PlayerEquipment.leftHandLocation should have no children, otherwise they will be destroyed.",
                        node().name());
  }
  if (engine::Node* right = rightHandLocation(); right && right->child_count() > 0) {
    engine::log_warning(
        "{} PlayerEquipment.rightHandLocation should have no children, otherwise they will be destroyed.",
        node().name());
  }
}

void PlayerEquipment::on_start() {
  slots.clear();
  for (const EquipmentInfo& info : slotInfo) {
    if (const ScriptableItem* item = info.defaultItem.item.get()) {
      slots.emplace_back(Item(*item), info.defaultItem.amount);
    } else {
      // A slot without a default still gets an empty entry; skipping it would shift the slots
      // after it away from their slotInfo index.
      slots.emplace_back();
    }
  }
  // The load has to follow the defaults, since clearing and filling the slots afterwards would
  // wipe what it brought. The refresh comes last because the bonuses are taken from the finished
  // slots.
  PlayerPrefsKey::LoadEquipment(*this);
  Refresh();
}

void PlayerEquipment::Refresh() const {
  // Goes through the active player, so nothing happens while none is registered.
  if (Player* p = Player::Instance.get()) p->RefreshEquip();
}

Inventory* PlayerEquipment::Bag() const {
  // The assigned inventory wins over one on the same node. The result can be null, which callers
  // test.
  if (Inventory* bag = inventory.get()) return bag;
  return node().get_component<Inventory>();
}

// ---------------------------------------------------------------- drag and drop

void PlayerEquipment::OnDragAndDrop_InventorySlot_EquipmentSlot(int inventoryIndex, int equipmentIndex) {
  Drag(inventoryIndex, equipmentIndex, false);
}

void PlayerEquipment::OnDragAndDrop_EquipmentSlot_InventorySlot(int equipmentIndex, int inventoryIndex) {
  // This message carries the equipment index first, whereas Drag takes the bag index first.
  Drag(inventoryIndex, equipmentIndex, true);
}

void PlayerEquipment::Drag(int inventoryIndex, int equipmentIndex, bool toBag) {
  const Inventory* bag = Bag();
  // An invalid index or a missing bag leaves this false, and SwapInventoryEquip then refuses the
  // drag by its own checks.
  bool merge = false;
  if (bag && bag->IsValidIndex(inventoryIndex) && IsValidIndex(equipmentIndex)) {
    const ItemSlot& inBag = bag->slots[static_cast<std::size_t>(inventoryIndex)];
    const ItemSlot& worn = slots[static_cast<std::size_t>(equipmentIndex)];
    merge = Holds(inBag) && Holds(worn) && inBag.item == worn.item;
  }
  if (!merge) {
    // An exchange gives the same result from either side, so only stacking needs the direction.
    SwapInventoryEquip(inventoryIndex, equipmentIndex);
  } else if (toBag) {
    MergeEquipInventory(equipmentIndex, inventoryIndex);
  } else {
    MergeInventoryEquip(inventoryIndex, equipmentIndex);
  }
  // The stacking and swapping methods do not refresh the bonuses themselves; code that calls them
  // directly has to see to it.
  Refresh();
}

void PlayerEquipment::SwapInventoryEquip(int inventoryIndex, int equipmentIndex) {
  Inventory* bag = Bag();
  if (!bag || !bag->IsValidIndex(inventoryIndex) || !IsValidIndex(equipmentIndex)) return;
  ItemSlot& from = bag->slots[static_cast<std::size_t>(inventoryIndex)];
  // Only an item coming from the bag is tested. An empty bag slot passes, which is how an item is
  // taken off: the worn item moves to the bag and the equipment slot becomes empty.
  if (Holds(from)) {
    const auto* equip = dynamic_cast<const EquipmentItem*>(from.item.data());
    if (!equip || !equip->CanEquip(*this, inventoryIndex, equipmentIndex)) return;
  }
  std::swap(from, slots[static_cast<std::size_t>(equipmentIndex)]);
  PlayDropSound();
}

namespace {

// Stacks `from` onto `to` as far as `to` has room.
void Merge(ItemSlot& from, ItemSlot& to) {
  if (!Holds(from) || !Holds(to) || !(from.item == to.item)) return;
  // The target reports how much it took, and just that much leaves the source. If it takes 2 of 5,
  // 3 stay behind; if it takes none, both slots stay as they were.
  const int took = to.IncreaseAmount(from.amount);
  if (took > 0) from.DecreaseAmount(took);
}

}  // namespace

void PlayerEquipment::MergeInventoryEquip(int inventoryIndex, int equipmentIndex) {
  Inventory* bag = Bag();
  if (!bag || !bag->IsValidIndex(inventoryIndex) || !IsValidIndex(equipmentIndex)) return;
  Merge(bag->slots[static_cast<std::size_t>(inventoryIndex)], slots[static_cast<std::size_t>(equipmentIndex)]);
}

void PlayerEquipment::MergeEquipInventory(int equipmentIndex, int inventoryIndex) {
  Inventory* bag = Bag();
  if (!bag || !bag->IsValidIndex(inventoryIndex) || !IsValidIndex(equipmentIndex)) return;
  Merge(slots[static_cast<std::size_t>(equipmentIndex)], bag->slots[static_cast<std::size_t>(inventoryIndex)]);
}

// ---------------------------------------------------------------- lookups

int PlayerEquipment::GetItemIndexByName(std::string_view itemName) const {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Empty slots are skipped because a cleared one still carries its old item's name. The first
    // match wins.
    if (Holds(slots[i]) && slots[i].item.name == itemName) return static_cast<int>(i);
  }
  return -1;
}

int PlayerEquipment::GetEquipmentTypeIndex(std::string_view category) const {
  for (std::size_t i = 0; i < slotInfo.size(); ++i) {
    // The result serves as an index into both slotInfo and slots. Callers must test for -1 before
    // casting, as it would turn into a huge unsigned index.
    if (slotInfo[i].requiredCategory == category) return static_cast<int>(i);
  }
  return -1;
}

engine::Node* PlayerEquipment::leftHandLocation() const {
  const int i = GetEquipmentTypeIndex("LeftHand");
  return i < 0 ? nullptr : slotInfo[static_cast<std::size_t>(i)].location.get();
}

engine::Node* PlayerEquipment::rightHandLocation() const {
  const int i = GetEquipmentTypeIndex("RightHand");
  return i < 0 ? nullptr : slotInfo[static_cast<std::size_t>(i)].location.get();
}

const UsableItem* PlayerEquipment::GetUsableItemOrHands(int index) const {
  // Despite the name there is no bare-hands item: an invalid index, an empty slot and an item that
  // is not usable all give null.
  if (!IsValidIndex(index) || !Holds(slots[static_cast<std::size_t>(index)])) return nullptr;
  return dynamic_cast<const UsableItem*>(slots[static_cast<std::size_t>(index)].item.data());
}

const UsableItem* PlayerEquipment::GetCurrentUsableItemOrHands() const {
  const int i = GetEquipmentTypeIndex("RightHand");
  return i < 0 ? nullptr : GetUsableItemOrHands(i);
}

// ---------------------------------------------------------------- using

void PlayerEquipment::on_frame() {
  if (!engine::Input::mouse_held(0)) return;
  // Use needs a locked cursor, a pointer off the interface and no second touch, so clicks on the
  // interface do not swing the item.
  if (engine::Input::cursor_lock() != engine::CursorLock::Locked) return;
  if (RPGTool::Utils::IsCursorOverUserInterface() || engine::Input::touch_count() > 1) return;
  const int hand = GetEquipmentTypeIndex("RightHand");
  if (hand < 0) return;
  if (const UsableItem* item = GetUsableItemOrHands(hand)) TryUseItem(*item, hand);
}

void PlayerEquipment::TryUseItem(const UsableItem& item, int index) {
  const bool fresh = engine::Input::mouse_pressed(0);
  // An item without keepUsingWhileButtonDown is used once per press; one with it is tried again
  // each frame while the button is held.
  if (!item.keepUsingWhileButtonDown && !fresh) return;
  switch (item.CanUse(*this, index, engine::Vec3{})) {
    case Usability::Empty:
      // Tied to the press itself, since a held button would otherwise start the sound again on
      // each frame.
      if (fresh && item.emptySound) {
        if (engine::AudioSource* source = audioSource.get()) source->play_one_shot(item.emptySound.asset);
      }
      break;
    case Usability::Usable: UseItem(index, engine::Vec3{}); break;
    default: break;
  }
}

void PlayerEquipment::UseItem(int index, engine::Vec3 lookAt) {
  if (!IsValidIndex(index)) return;
  // A copy, because Use may change or empty the slot, and the cooldown and OnUsedItem below still
  // need the item that was used.
  const ItemSlot slot = slots[static_cast<std::size_t>(index)];
  const auto* item = dynamic_cast<const UsableItem*>(slot.item.data());
  if (!item) return;
  // Tested again here because UseItem can be called without going through TryUseItem.
  if (item->CanUse(*this, index, lookAt) == Usability::Usable) {
    item->Use(*this, index, lookAt);
    usageEndTime = world().time().time + item->cooldown;
    OnUsedItem(*item, lookAt);
  } else {
    engine::log_warning("UseItem rejected for: {} item={}@{}", node().name(), item->name, world().time().time);
  }
}

void PlayerEquipment::OnUsedItem(const UsableItem& item, engine::Vec3 lookAt) {
  // A cooldown of 0.5 begun at time 12 gives 12.5.
  usageEndTime = world().time().time + item.cooldown;
  item.OnUsed(*this, lookAt);
}

void PlayerEquipment::DropItemAndClearSlot(int index) {
  if (!IsValidIndex(index)) return;
  ItemSlot& slot = slots[static_cast<std::size_t>(index)];
  if (slot.amount > 0) slot.amount = 0;
}

void PlayerEquipment::OnDeath() {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (Holds(slots[i])) DropItemAndClearSlot(static_cast<int>(i));
  }
}

void PlayerEquipment::OnRespawn() {
  // Stops at the shorter list, so neither index runs out of range. Each slot reached is
  // overwritten, and one without a default ends up empty.
  for (std::size_t i = 0; i < slots.size() && i < slotInfo.size(); ++i) {
    const ScriptableItemAndAmount& d = slotInfo[i].defaultItem;
    slots[i] = d.item ? ItemSlot(Item(*d.item), d.amount) : ItemSlot();
  }
}

// ---------------------------------------------------------------- skins

bool PlayerEquipment::CanReplaceAllBones(const engine::SkinnedMeshDrawer& mesh) const {
  // A bone handle that is empty or dead fails the test, while a mesh with no bones passes.
  return std::all_of(mesh.bones.begin(), mesh.bones.end(), [this](const engine::Handle<engine::Node>& bone) {
    const engine::Node* b = bone.get();
    return b && skinBones.count(b->name()) != 0;
  });
}

void PlayerEquipment::ReplaceAllBones(engine::SkinnedMeshDrawer& mesh) const {
  std::vector<engine::Handle<engine::Node>> replaced;
  replaced.reserve(mesh.bones.size());
  for (const engine::Handle<engine::Node>& bone : mesh.bones) {
    const engine::Node* b = bone.get();
    const std::string name = b ? b->name() : std::string();
    auto it = skinBones.find(name);
    if (it == skinBones.end()) {
      engine::log_warning("{} bone {} not found in original player bones. Make sure to check CanReplaceAllBones before.",
                          mesh.node().name(), name);
      // A missing bone leaves an empty handle instead of being dropped, because skinning refers to
      // bones by position and the later ones must not move up.
      replaced.emplace_back();
    } else {
      replaced.push_back(it->second);
    }
  }
  // The list is built aside and swapped in at the end, as the loop is still reading mesh.bones.
  mesh.bones = std::move(replaced);
}

void PlayerEquipment::RebindAnimators() {
  // ReplaceAllBones does not call this, so a caller that wants the animators bound anew does so
  // separately.
  for (engine::Animator* a : node().get_components_in_children<engine::Animator>(true)) a->rebind();
}
