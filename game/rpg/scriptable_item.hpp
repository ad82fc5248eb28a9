#pragma once
// Item definitions: data assets under "Inventory" (content/assets/Inventory/...), one per item,
// named by the last part of their path. A bag or equipment slot holds only the definition's name;
// every property is looked up here by that name.
//
//   {"type": "PotionItem", "maxStack": 10, "buyPrice": 100, "sellPrice": 40, "toolTip_Term_Name": "...",
//    "CurrentType": "Health", "usageValue": 30}
//
// The saved records join their parts with "_", so a definition whose name contains one fails to
// load; a sell price above the buy price is lowered to it as the definition loads.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/math.hpp"
#include "engine/data/template.hpp"
#include "engine/scene/type.hpp"

class Inventory;
class Equipment;
namespace engine {
class Node;
}

// The result of a use test; only Usable lets an item be used.
enum class Usability : std::uint8_t { Usable = 0, Cooldown = 1, Empty = 2, Never = 3 };

class ScriptableItem {
  ZEVO_RECORD(ScriptableItem)
  static void describe(engine::TypeBuilder<ScriptableItem>& t);

  ScriptableItem() = default;
  ScriptableItem(const ScriptableItem&) = default;
  ScriptableItem& operator=(const ScriptableItem&) = default;
  virtual ~ScriptableItem() = default;

  // The definition's identity: its asset name ("HealthPotion" for "Inventory/Potions/HealthPotion").
  std::string name;

  int maxStack = 1;
  int buyPrice = 0;
  std::int64_t sellPrice = 0;  // never above buyPrice once loaded
  bool sellable = true;
  std::string toolTip_Term_Name;  // also the second identity field of an Item
  std::string toolTip_Term_Des;
  std::string toolTip;  // template with {NAME}, {Description}, {BUYPRICE}, {SELLPRICE}, {SELLABLE}
  std::string image;    // asset path of the icon sprite
  std::string drop;     // asset path of this item's world pickup template; nothing reads it

  // The tooltip template with this kind's placeholders filled; each kind adds its own on top.
  virtual std::string ToolTip() const;

  // ---- the definition table ----
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  using Table = std::unordered_map<std::string, std::shared_ptr<const ScriptableItem>, NameHash, std::equal_to<>>;
  // Every definition under "Inventory" by name, built at the first access and kept for the run.
  // Duplicated names are logged and leave the table empty and unbuilt, so the next access tries again.
  static const Table& dict();
  // The definition of that name, or null (nothing logged).
  static const ScriptableItem* Find(std::string_view name);
  // Whether the table could be built (no duplicated names); tries to build it.
  static bool TableReady();
  // Forgets the table (a new content root; tests).
  static void ClearCache();

  // The resource folder the definitions live in.
  static constexpr std::string_view kFolder = "Inventory";

 private:
  static inline Table cache;
  static inline bool built = false;
};

// An item that can be used from a bag or an equipment slot.
class UsableItem : public ScriptableItem {
  ZEVO_RECORD_BASE(UsableItem, ScriptableItem)
  static void describe(engine::TypeBuilder<UsableItem>& t);

  // A held button keeps using the item; otherwise only a fresh press uses it.
  bool keepUsingWhileButtonDown = false;
  engine::AssetRef<engine::AudioClip> successfulUseSound;
  engine::AssetRef<engine::AudioClip> failedUseSound;
  engine::AssetRef<engine::AudioClip> emptySound;
  // Seconds; a use from an equipment slot notes the game time plus this.
  float cooldown = 0.0f;
  bool shoulderLookAtWhileHolding = false;  // nothing reads it

  // Adds {COOLDOWN} and the {Amount} label.
  std::string ToolTip() const override;

  virtual Usability CanUse(const Inventory& inventory, int inventoryIndex) const = 0;
  virtual Usability CanUse(const Equipment& equipment, int equipmentIndex, engine::Vec3 lookAt) const = 0;
  virtual void Use(Inventory& inventory, int inventoryIndex) const = 0;
  virtual void Use(Equipment& equipment, int equipmentIndex, engine::Vec3 lookAt) const = 0;
  virtual void OnUsed(Inventory& inventory) const;
  virtual void OnUsed(Equipment& equipment, engine::Vec3 lookAt) const;
};

class EquipmentItem : public UsableItem {
  ZEVO_RECORD_BASE(EquipmentItem, UsableItem)
  static void describe(engine::TypeBuilder<EquipmentItem>& t);

  engine::AssetRef<engine::Template> modelPrefab;  // nothing reads it
  std::string category;  // shown in the tooltip; equipping does not compare it with a slot's
  int healthBonus = 0;
  int manaBonus = 0;
  int damageBonus = 0;
  int defenseBonus = 0;
  int speedBonus = 0;
  int cooldownBonus = 0;

  // Adds {CATEGORY}, the six bonuses and their labels.
  std::string ToolTip() const override;

  Usability CanUse(const Inventory& inventory, int inventoryIndex) const override;
  Usability CanUse(const Equipment& equipment, int equipmentIndex, engine::Vec3 lookAt) const override;
  void Use(Inventory& inventory, int inventoryIndex) const override;
  void Use(Equipment& equipment, int equipmentIndex, engine::Vec3 lookAt) const override;

  bool CanEquip(const Equipment& equipment, int inventoryIndex, int equipmentIndex) const;
};

class PotionItem : public UsableItem {
  ZEVO_RECORD_BASE(PotionItem, UsableItem)
  static void describe(engine::TypeBuilder<PotionItem>& t);

  enum class UsageType {
    Health = 0,
    Mana = 1,
    Revival = 2,
    SkillExperience = 3,
    LevelExperience = 4,
    Box = 5,
    BerserkTonic = 6,
    IronhideDraught = 7,
    HasteElixir = 8,
    FrostBomb = 9,
    LureScent = 10,
  };
  enum class UsageScene { All = 0, GameScene = 1, HomeScene = 2 };

  float usageValue = 0.0f;  // health, mana or experience added (the first five kinds)
  UsageType CurrentType = UsageType::Health;
  UsageScene CurrentUsageScene = UsageScene::All;

  // Adds {USAGEVALUE}.
  std::string ToolTip() const override;

  // Whether the active scene allows this potion; a game-scene potion elsewhere says so in a tip.
  bool CanUseInCurrentScene() const;
  Usability CanUse(const Inventory& inventory, int inventoryIndex) const override;
  Usability CanUse(const Equipment& equipment, int equipmentIndex, engine::Vec3 lookAt) const override;
  // Applies the effect and takes one unit from the slot; a use from the player's bag stores the bag.
  void Use(Inventory& inventory, int inventoryIndex) const override;
  void Use(Equipment& equipment, int equipmentIndex, engine::Vec3 lookAt) const override;
  // The effect by kind, always on the scene's player (the argument is the user's object).
  void ApplyEffects(engine::Node* user) const;

 private:
  void ShowBuffPrompt() const;
  void FrostBomb() const;
};

ZEVO_ENUM(PotionItem::UsageType, {"Health", 0}, {"Mana", 1}, {"Revival", 2}, {"SkillExperience", 3},
          {"LevelExperience", 4}, {"Box", 5}, {"BerserkTonic", 6}, {"IronhideDraught", 7}, {"HasteElixir", 8},
          {"FrostBomb", 9}, {"LureScent", 10})
ZEVO_ENUM(PotionItem::UsageScene, {"All", 0}, {"GameScene", 1}, {"HomeScene", 2})

// The default contents of a bag or equipment slot. Content names the definition by its path, which
// must lie under "Inventory": anything else could never be found again by name.
struct ScriptableItemAndAmount {
  ZEVO_RECORD(ScriptableItemAndAmount)
  static void describe(engine::TypeBuilder<ScriptableItemAndAmount>& t);

  engine::AssetRef<ScriptableItem> item;
  int amount = 0;
};

// Makes the item types known to content and registers how their definitions load.
void RegisterItemTypes();

// How every concrete item kind loads: the name from the asset path, the fields, the 64-bit sell
// price (which content fields do not hold), the checks, then the sell-price rule. Each kind calls it
// from its describe.
struct ItemKind {
  const engine::TypeInfo* type = nullptr;
  std::shared_ptr<ScriptableItem> (*make)() = nullptr;
  void* (*self)(ScriptableItem*) = nullptr;  // the object as a pointer to its own type
  std::shared_ptr<const void> (*loaded)(std::shared_ptr<ScriptableItem>) = nullptr;
};
void RegisterItemLoader(const ItemKind& kind);
template <class T>
void RegisterItemLoader() {
  ItemKind kind;
  kind.type = &engine::type_of<T>();
  kind.make = []() -> std::shared_ptr<ScriptableItem> { return std::make_shared<T>(); };
  kind.self = [](ScriptableItem* item) -> void* { return static_cast<T*>(item); };
  kind.loaded = [](std::shared_ptr<ScriptableItem> item) -> std::shared_ptr<const void> {
    return std::shared_ptr<const T>(std::static_pointer_cast<T>(std::move(item)));
  };
  RegisterItemLoader(kind);
}
