// The potions' scene rule and effects.

#include "engine/data/scenes.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/buff_manager.hpp"
#include "game/rpg/equipment.hpp"
#include "game/rpg/inventory.hpp"
#include "game/rpg/item_text.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_inventory.hpp"
#include "game/rpg/scriptable_item.hpp"
#include "game/ui/ui_main_scene.hpp"

namespace {

constexpr float kFrostBombDamage = 120.0f;
constexpr float kFrostBombRadius = 8.0f;
constexpr float kFrostBombSlowTime = 5.0f;
constexpr float kFrostBombSlowAmount = 0.4f;

// Returns a reference, so the case without a world needs a static string that outlives the call.
const std::string& ActiveSceneName() {
  static const std::string none;
  engine::World* w = engine::World::current();
  return w ? engine::scenes(*w).active_scene_name() : none;
}

// One set of arguments for BuffManager::ApplyBuff, passed on unchanged by ApplyEffects.
struct BuffPotion {
  BuffManager::BuffType type;
  float value;
  float duration;
  const char* name;
};

// The timed buff a kind starts, or null for the kinds that start none.
const BuffPotion* BuffOf(PotionItem::UsageType kind) {
  // The entries are static because the returned pointer is used after this call ends.
  static const BuffPotion kBerserk{BuffManager::BuffType::Attack, 1.25f, 30.0f, "Berserk Tonic"};
  static const BuffPotion kIronhide{BuffManager::BuffType::Defense, 1.25f, 30.0f, "Ironhide Draught"};
  static const BuffPotion kHaste{BuffManager::BuffType::Speed, 1.2f, 20.0f, "Haste Elixir"};
  static const BuffPotion kLure{BuffManager::BuffType::SpawnRate, 1.2f, 600.0f, "Lure Scent"};
  switch (kind) {
    case PotionItem::UsageType::BerserkTonic: return &kBerserk;
    case PotionItem::UsageType::IronhideDraught: return &kIronhide;
    case PotionItem::UsageType::HasteElixir: return &kHaste;
    case PotionItem::UsageType::LureScent: return &kLure;
    default: return nullptr;
  }
}

}  // namespace

// Asking has a side effect: a game-scene potion refused elsewhere also requests a prompt, while a
// home-scene potion is refused silently. Both CanUse overloads come through here, so polling them
// would repeat the request. Any other CurrentUsageScene value allows use everywhere.
bool PotionItem::CanUseInCurrentScene() const {
  switch (CurrentUsageScene) {
    case UsageScene::HomeScene: return ActiveSceneName() == "HomeScene";
    case UsageScene::GameScene:
      if (ActiveSceneName() == "GameScene") return true;
      if (SpawnManager* spawner = SpawnManager::Instance.get()) {
        spawner->SpawnUI("Items", "", LocalizedTerm("Tips_ItemUsageScene"), "", "");
      }
      return false;
    default: return true;
  }
}

Usability PotionItem::CanUse(const Inventory&, int) const {
  return CanUseInCurrentScene() ? Usability::Usable : Usability::Never;
}

Usability PotionItem::CanUse(const Equipment&, int, engine::Vec3) const {
  return CanUseInCurrentScene() ? Usability::Usable : Usability::Never;
}

// Does not ask CanUse itself, so the caller must have done so. The slot is looked up only after
// the effects have run, so no reference into the slots is held across them.
void PotionItem::Use(Inventory& inventory, int inventoryIndex) const {
  if (!inventory.IsValidIndex(inventoryIndex)) return;
  if (UIMainScene* ui = UIMainScene::Instance.get()) ui->HidePanel("InventoryPanel", false);
  ApplyEffects(&inventory.node());
  ItemSlot& slot = inventory.slots[static_cast<std::size_t>(inventoryIndex)];
  slot.DecreaseAmount(1);
  // Keeps a negative count from being stored with the bag just below.
  if (slot.amount < 0) slot.amount = 0;
  // Stored after the unit is gone: storing before (as the closing screen does) would bring a drunk
  // potion back with the next scene.
  if (const auto* bag = dynamic_cast<const PlayerInventory*>(&inventory)) PlayerPrefsKey::SaveInventory(*bag);
}

// Same order as the bag version, but no panel is hidden and nothing is saved here.
void PotionItem::Use(Equipment& equipment, int equipmentIndex, engine::Vec3) const {
  if (equipmentIndex < 0 || static_cast<std::size_t>(equipmentIndex) >= equipment.slots.size()) return;
  ApplyEffects(&equipment.node());
  ItemSlot& slot = equipment.slots[static_cast<std::size_t>(equipmentIndex)];
  slot.DecreaseAmount(1);
  if (slot.amount < 0) slot.amount = 0;
}

void PotionItem::ShowBuffPrompt() const {
  if (SpawnManager* spawner = SpawnManager::Instance.get()) {
    spawner->SpawnUI("Buff", LocalizedTerm(toolTip_Term_Name), LocalizedTerm(toolTip_Term_Des), "", "");
  }
}

// The node passed in is not used: the effects reach the player through Player::Instance. The
// direct kinds return inside the switch, and only kinds left to its default reach the buff lookup.
void PotionItem::ApplyEffects(engine::Node*) const {
  if (AudioManager* audio = AudioManager::Instance.get(); audio && successfulUseSound) {
    audio->PlaySound(successfulUseSound.asset);
  }
  Player* player = Player::Instance.get();
  Creature* animal = player ? player->PlayerCreature.get() : nullptr;
  switch (CurrentType) {
    case UsageType::Health:
      // Healing stops at the maximum: 80 of 100 with a usageValue of 50 gives 100, not 130.
      if (animal) animal->Health = engine::min(animal->MaxHealth, animal->Health + usageValue);
      return;
    case UsageType::Mana:
      if (player) player->AddMana(usageValue);
      return;
    case UsageType::Revival: PlayerPrefsKey::HaveUseRevival = true; return;
    case UsageType::SkillExperience:
      if (player) player->AddSkillExp(usageValue);
      return;
    case UsageType::LevelExperience:
      if (player) player->AddLevelExp(usageValue);
      return;
    case UsageType::Box: return;
    case UsageType::FrostBomb: FrostBomb(); return;
    default: break;
  }
  const BuffPotion* buff = BuffOf(CurrentType);
  if (!buff) return;
  if (BuffManager* buffs = BuffManager::Instance()) buffs->ApplyBuff(buff->type, buff->value, buff->duration, buff->name);
  // Lure Scent is the one timed buff that also requests an effect in the world, at the player's
  // position.
  if (CurrentType == UsageType::LureScent && player) {
    if (SpawnManager* spawner = SpawnManager::Instance.get()) {
      spawner->SpawnEffect(player->transform().position(), "ItemEffect/LureScent");
    }
  }
  ShowBuffPrompt();
}

// Without a creature on the player's node nothing happens at all, prompt included. The visual
// effect and UseFrostBomb are given the same centre.
void PotionItem::FrostBomb() const {
  Player* player = Player::Instance.get();
  Creature* animal = player ? player->node().get_component<Creature>() : nullptr;
  if (!animal) return;
  const engine::Vec3 at = player->transform().position();
  const bool water = animal->IsInWater || animal->IsOnWater;
  // On land the centre lies 2 units ahead and 6 up: a player at (0, 0, 0) facing (0, 0, 1) gives
  // (0, 6, 2). In or on water it is the player's own position.
  const engine::Vec3 centre =
      water ? at : at + player->transform().forward() * 2.0f + engine::Vec3{0.0f, 6.0f, 0.0f};
  if (SpawnManager* spawner = SpawnManager::Instance.get()) {
    spawner->SpawnEffect(centre, water ? "ItemEffect/FrostBombWater" : "ItemEffect/FrostBombMobile");
  }
  ShowBuffPrompt();
  if (BuffManager* buffs = BuffManager::Instance()) {
    buffs->UseFrostBomb(centre, kFrostBombDamage, kFrostBombRadius, kFrostBombSlowTime, kFrostBombSlowAmount);
  }
}
