#pragma once
// The player's own equipment, on its animal beside Player and PlayerInventory: five slots
// ("LeftHand", "Head", "Chest", "RightHand", "Feet") filled from their defaults and then the store.
// The equipment screen's drag-and-drop layer sends the player's object the messages
// "OnDragAndDrop_InventorySlot_EquipmentSlot" (bag, slot) and "OnDragAndDrop_EquipmentSlot_InventorySlot"
// (slot, bag); a drag off the screen has no handler and changes nothing.

#include <vector>
#include <string>
#include <unordered_map>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "game/rpg/equipment.hpp"
#include "game/rpg/scriptable_item.hpp"

namespace engine {
class Animator;
class AudioSource;
class Node;
class SkinnedMeshDrawer;
}  // namespace engine
class Inventory;

// One slot: its name, where its item would hang on the animal, and what it holds with nothing stored.
struct EquipmentInfo {
  ZEVO_RECORD(EquipmentInfo)
  static void describe(engine::TypeBuilder<EquipmentInfo>& t);

  std::string requiredCategory;
  engine::Handle<engine::Node> location;
  ScriptableItemAndAmount defaultItem;
};

class PlayerEquipment : public Equipment {
  ZEVO_COMPONENT(PlayerEquipment, Equipment)
  static void describe(engine::TypeBuilder<PlayerEquipment>& t);

  static constexpr std::size_t kSlotCount = 5;

  // ---- fields, in declaration order ----
  engine::Handle<Inventory> inventory;  // the bag items are exchanged with
  engine::Handle<engine::Animator> animator;  // nothing reads it
  engine::Handle<engine::AudioSource> audioSource;  // plays an item's empty sound
  std::vector<EquipmentInfo> slotInfo = DefaultSlots();
  double usageEndTime = 0.0;  // nothing reads it
  std::unordered_map<std::string, engine::Handle<engine::Node>> skinBones;

  // ---- engine steps ----
  // The animal's skinned bones by name.
  void on_create() override;
  // The slots from their defaults, then the stored slots, then the player's bonuses.
  void on_start() override;
  // Uses the right hand's item while the first button is held over the world.
  void on_frame() override;

  // ---- drag and drop ----
  void OnDragAndDrop_InventorySlot_EquipmentSlot(int inventoryIndex, int equipmentIndex);
  void OnDragAndDrop_EquipmentSlot_InventorySlot(int equipmentIndex, int inventoryIndex);
  // Exchanges a bag slot with an equipment slot; only equipment (or nothing) goes into the equipment.
  void SwapInventoryEquip(int inventoryIndex, int equipmentIndex);
  void MergeInventoryEquip(int inventoryIndex, int equipmentIndex);
  void MergeEquipInventory(int equipmentIndex, int inventoryIndex);

  // ---- lookups ----
  int GetItemIndexByName(std::string_view itemName) const;
  int GetEquipmentTypeIndex(std::string_view category) const;
  engine::Node* leftHandLocation() const;
  engine::Node* rightHandLocation() const;
  const UsableItem* GetUsableItemOrHands(int index) const;
  const UsableItem* GetCurrentUsableItemOrHands() const;

  // ---- using ----
  void TryUseItem(const UsableItem& item, int index);
  void UseItem(int index, engine::Vec3 lookAt);
  void OnUsedItem(const UsableItem& item, engine::Vec3 lookAt);

  void DropItemAndClearSlot(int index);
  void OnDeath();
  void OnRespawn();

  // ---- skins ----
  bool CanReplaceAllBones(const engine::SkinnedMeshDrawer& mesh) const;
  void ReplaceAllBones(engine::SkinnedMeshDrawer& mesh) const;
  void RebindAnimators();

  static std::vector<EquipmentInfo> DefaultSlots();

 private:
  // Either drag: equal items stack onto the target, anything else is exchanged; then the bonuses.
  void Drag(int inventoryIndex, int equipmentIndex, bool toBag);
  Inventory* Bag() const;
  void Refresh() const;
};
