/*
 * Turns item JSON assets into shared definitions, serves them by name from one table for the whole
 * program, and fills in their tooltips. A concrete kind's describe lists its content fields and
 * registers a loader, so asking for the kind's type info is what makes it loadable; dict() does
 * this for the whole set before it loads the folder. Find and TableReady both go through dict(),
 * which builds the table on demand and keeps it until ClearCache. Each ToolTip override starts
 * from its base class's text and fills further placeholders. Using equipment from a bag moves or
 * merges the stack into the first equipment slot and then refreshes the player's bonuses.
 */
#include "game/rpg/scriptable_item.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/kits/localization.hpp"
#include "engine/scene/node.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/text_format.hpp"
#include "game/rpg/inventory.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_equipment.hpp"
#include "game/rpg/extensions.hpp"
#include "game/rpg/item_text.hpp"
#include "game/rpg/level_based.hpp"

std::string LocalizedTerm(std::string_view term) { return engine::Localization::instance().translate(term); }


// The lambda copies `kind` because it runs long after this call, when the local ItemKind built by
// the template overload is gone.
void RegisterItemLoader(const ItemKind& kind) {
  engine::assets().register_loader(
      *kind.type, [kind](const engine::AssetLoadContext& ctx) -> engine::LoadResult<std::shared_ptr<const void>> {
        const nlohmann::json* json = ctx.json();
        if (!json) return ctx.error("", "the asset does not exist");
        if (!json->is_object()) return ctx.error("", "expected an object");
        std::shared_ptr<ScriptableItem> item = kind.make();
        // Set before read_fields so that the checks declared in describe see the real name, both
        // for the '_' test and for their messages.
        item->name = std::string(engine::Assets::name_of(ctx.path()));
        if (auto it = json->find("sellPrice"); it != json->end()) {
          // ReadInt64 returns a reason only on failure. Without the key the price keeps its
          // default of 0.
          if (auto why = ReadInt64(*it, item->sellPrice)) return ctx.error("/sellPrice", *why);
        }
        static constexpr std::array<std::string_view, 2> kSkip = {"type", "sellPrice"};
        // read_fields writes through an untyped pointer, so it needs the address of the concrete
        // object; kind.self casts the base pointer down before the type is lost.
        auto read = ctx.read_fields(*kind.type, kind.self(item.get()), *json, "", kSkip);
        if (!read) return read.error();
        // Must follow read_fields, which is what fills buyPrice. With buyPrice 100 a sellPrice of
        // 250 becomes 100; with no buyPrice in the content, the default 0 turns any positive sell
        // price into 0.
        if (item->sellPrice > item->buyPrice) item->sellPrice = item->buyPrice;
        return kind.loaded(std::move(item));
      });
}

// ---------------------------------------------------------------- ScriptableItem

void ScriptableItem::describe(engine::TypeBuilder<ScriptableItem>& t) {
  t.field("maxStack", &ScriptableItem::maxStack);
  t.field("buyPrice", &ScriptableItem::buyPrice);
  t.field("sellable", &ScriptableItem::sellable);
  t.field("toolTip_Term_Name", &ScriptableItem::toolTip_Term_Name);
  t.field("toolTip_Term_Des", &ScriptableItem::toolTip_Term_Des);
  t.field("toolTip", &ScriptableItem::toolTip);
  t.field("image", &ScriptableItem::image);
  t.field("drop", &ScriptableItem::drop);
  t.check([](const ScriptableItem& v) -> std::optional<std::string> {
    if (v.name.find('_') != std::string::npos) {
      return fmt::format("the item name '{}' contains '_', which joins the parts of the saved records",
                         engine::quoted_excerpt(v.name));
    }
    // A stack size below 1 would cut every stack of the item down to nothing.
    if (v.maxStack < 1) {
      return fmt::format("item '{}': maxStack {} is below 1", engine::quoted_excerpt(v.name), v.maxStack);
    }
    return std::nullopt;
  });
  RegisterItemLoader<ScriptableItem>();
}

// Works on a copy, so the shared definition keeps its template. The translated name and
// description go in first, so a {BUYPRICE} written inside a translated description is filled by
// the later steps too.
std::string ScriptableItem::ToolTip() const {
  std::string text = toolTip;
  ReplaceAll(text, "{NAME}", LocalizedTerm(toolTip_Term_Name));
  ReplaceAll(text, "{Description}", LocalizedTerm(toolTip_Term_Des));
  ReplaceAll(text, "{BUYPRICE}", std::to_string(buyPrice));
  ReplaceAll(text, "{SELLPRICE}", std::to_string(sellPrice));
  ReplaceAll(text, "{SELLABLE}", sellable ? "Yes" : "No");
  return text;
}

const ScriptableItem::Table& ScriptableItem::dict() {
  // Static because the function returns a reference, which must stay valid after a failed build.
  static const Table kNone;
  if (built) return cache;
  // The loaders have to be registered before load_all can turn the folder's assets into items.
  RegisterItemTypes();
  const std::vector<std::shared_ptr<const ScriptableItem>> all =
      engine::assets().load_all<ScriptableItem>(kFolder);
  // Looked for before filling the table, because emplace would silently keep the first of two
  // equal names. 'Warrior/Ring' and 'Archer/Ring' collide, since both are named "Ring".
  const std::vector<std::string> duplicates =
      Extensions::FindDuplicates(all, [](const std::shared_ptr<const ScriptableItem>& i) { return i->name; });
  if (!duplicates.empty()) {
    for (const std::string& n : duplicates) {
      engine::log_error(
          "Resources folder contains multiple ScriptableItems with the name {}. If you are using subfolders like "
          "'Warrior/Ring' and 'Archer/Ring', then rename them to 'Warrior/(Warrior)Ring' and 'Archer/(Archer)Ring' "
          "instead.",
          n);
    }
    // `built` stays false here, so each further access loads the folder and logs the duplicates
    // again.
    return kNone;
  }
  cache.clear();
  for (const auto& item : all) cache.emplace(item->name, item);
  built = true;
  return cache;
}

// The lookup takes the string_view directly, without building a string, because the table's hash
// and comparison are transparent. The pointer is borrowed from the table: do not keep it across
// ClearCache.
const ScriptableItem* ScriptableItem::Find(std::string_view name) {
  const Table& table = dict();
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second.get();
}

bool ScriptableItem::TableReady() {
  (void)dict();
  // Tests the flag, not the size: a folder without items still builds a valid, empty table.
  return built;
}

// Both must be reset together; with `built` left true, dict() would go on serving an empty table.
void ScriptableItem::ClearCache() {
  cache.clear();
  built = false;
}

// ---------------------------------------------------------------- UsableItem

void UsableItem::describe(engine::TypeBuilder<UsableItem>& t) {
  // No loader is registered for this kind: its CanUse and Use are pure virtual, so no object of it
  // can be made.
  t.field("keepUsingWhileButtonDown", &UsableItem::keepUsingWhileButtonDown);
  t.field("successfulUseSound", &UsableItem::successfulUseSound);
  t.field("failedUseSound", &UsableItem::failedUseSound);
  t.field("emptySound", &UsableItem::emptySound);
  t.field("cooldown", &UsableItem::cooldown);
  t.field("shoulderLookAtWhileHolding", &UsableItem::shoulderLookAtWhileHolding);
}

std::string UsableItem::ToolTip() const {
  std::string text = ScriptableItem::ToolTip();
  ReplaceAll(text, "{COOLDOWN}", float_text(cooldown));
  ReplaceAll(text, "{Amount}", LocalizedTerm("Item_Amount"));
  return text;
}

// Both hooks do nothing by default, so a concrete kind may leave them out, unlike the pure CanUse
// and Use.
void UsableItem::OnUsed(Inventory&) const {}
void UsableItem::OnUsed(Equipment&, engine::Vec3) const {}

// ---------------------------------------------------------------- EquipmentItem

void EquipmentItem::describe(engine::TypeBuilder<EquipmentItem>& t) {
  t.field("modelPrefab", &EquipmentItem::modelPrefab);
  t.field("category", &EquipmentItem::category);
  t.field("healthBonus", &EquipmentItem::healthBonus);
  t.field("manaBonus", &EquipmentItem::manaBonus);
  t.field("damageBonus", &EquipmentItem::damageBonus);
  t.field("defenseBonus", &EquipmentItem::defenseBonus);
  t.field("speedBonus", &EquipmentItem::speedBonus);
  t.field("cooldownBonus", &EquipmentItem::cooldownBonus);
  RegisterItemLoader<EquipmentItem>();
}

// Upper-case placeholders take this item's values and the mixed-case ones take translated labels,
// so with damageBonus 5 the template text "{Damage}: {DAMAGEBONUS}" becomes the translated label
// followed by ": 5".
std::string EquipmentItem::ToolTip() const {
  std::string text = UsableItem::ToolTip();
  ReplaceAll(text, "{CATEGORY}", category);
  ReplaceAll(text, "{HEALTHBONUS}", std::to_string(healthBonus));
  ReplaceAll(text, "{MANABONUS}", std::to_string(manaBonus));
  ReplaceAll(text, "{DAMAGEBONUS}", std::to_string(damageBonus));
  ReplaceAll(text, "{DEFENSEBONUS}", std::to_string(defenseBonus));
  ReplaceAll(text, "{SPEEDBONUS}", std::to_string(speedBonus));
  ReplaceAll(text, "{COOLDOWNBONUS}", std::to_string(cooldownBonus));
  ReplaceAll(text, "{Cooldown Time}", LocalizedTerm("Item_Cooldown"));
  ReplaceAll(text, "{Damage}", LocalizedTerm("Item_Damage"));
  ReplaceAll(text, "{Speed}", LocalizedTerm("Item_Speed"));
  ReplaceAll(text, "{Defence}", LocalizedTerm("Item_Defence"));
  ReplaceAll(text, "{Health}", LocalizedTerm("Item_Health"));
  return text;
}

// A bag item goes on by use whenever the player has equipment slots; from a slot it is never used.
Usability EquipmentItem::CanUse(const Inventory& inventory, int) const {
  // An empty slot list counts as no equipment at all. Use makes the same test before it touches
  // slot 0.
  const auto* equipment = inventory.node().get_component<PlayerEquipment>();
  return equipment && !equipment->slots.empty() ? Usability::Usable : Usability::Never;
}
Usability EquipmentItem::CanUse(const Equipment&, int, engine::Vec3) const { return Usability::Never; }

void EquipmentItem::Use(Inventory& inventory, int inventoryIndex) const {
  auto* equipment = inventory.node().get_component<PlayerEquipment>();
  // Checked again here because Use does not rely on CanUse having been called; the index test also
  // guards the subscript into the bag below.
  if (!equipment || equipment->slots.empty() || !inventory.IsValidIndex(inventoryIndex)) return;
  // Every slot accepts equipment, so the first one ("LeftHand") is where it goes.
  constexpr int kTarget = 0;
  ItemSlot& from = inventory.slots[static_cast<std::size_t>(inventoryIndex)];
  ItemSlot& to = equipment->slots[static_cast<std::size_t>(kTarget)];
  if (from.amount > 0 && to.amount > 0 && from.item == to.item) {
    // Only what the slot accepted leaves the bag, so no unit is lost or doubled: if 5 are offered
    // and there is room for 2, `took` is 2 and 3 stay behind.
    const int took = to.IncreaseAmount(from.amount);
    if (took > 0) from.DecreaseAmount(took);
    if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound("DropEquip");
  } else {
    // Also the path when either slot is empty, so equipping into a free slot is a swap with
    // nothing.
    equipment->SwapInventoryEquip(inventoryIndex, kTarget);
  }
  // The bonuses follow the worn items at once, not only at the next drag or scene.
  if (Player* p = Player::Instance.get()) p->RefreshEquip();
}
void EquipmentItem::Use(Equipment&, int, engine::Vec3) const {}
bool EquipmentItem::CanEquip(const Equipment&, int, int) const { return true; }

// ---------------------------------------------------------------- PotionItem

void PotionItem::describe(engine::TypeBuilder<PotionItem>& t) {
  t.field("usageValue", &PotionItem::usageValue);
  t.field("CurrentType", &PotionItem::CurrentType);
  t.field("CurrentUsageScene", &PotionItem::CurrentUsageScene);
  RegisterItemLoader<PotionItem>();
}

std::string PotionItem::ToolTip() const {
  std::string text = UsableItem::ToolTip();
  ReplaceAll(text, "{USAGEVALUE}", float_text(usageValue));
  return text;
}

// The scene rule and the effects live in potion_item.cpp.

// ---------------------------------------------------------------- ScriptableItemAndAmount

void ScriptableItemAndAmount::describe(engine::TypeBuilder<ScriptableItemAndAmount>& t) {
  t.field("item", &ScriptableItemAndAmount::item);
  t.field("amount", &ScriptableItemAndAmount::amount);
  t.check([](const ScriptableItemAndAmount& v) -> std::optional<std::string> {
    // An unset reference is allowed and means there is no default item.
    if (!v.item) return std::nullopt;
    // The path the item was loaded from, as the asset cache keeps it.
    std::string_view path = engine::assets().path_of(v.item.get());
    // When the asset cache knows no path for the object, the path written in the reference is
    // judged instead.
    if (path.empty()) path = v.item.path;
    const std::string_view folder = ScriptableItem::kFolder;
    // The size test comes first so that path[9], the character after "Inventory", exists.
    // Requiring '/' there accepts "Inventory/Potions/HealthPotion" but rejects
    // "InventoryOld/Ring", which shares only the prefix.
    if (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/') {
      return std::nullopt;
    }
    return fmt::format("the default item '{}' is not an item definition under '{}'", engine::quoted_excerpt(path),
                       folder);
  });
}

void RegisterItemTypes() {
  (void)engine::type_of<ScriptableItem>();
  (void)engine::type_of<UsableItem>();
  (void)engine::type_of<EquipmentItem>();
  (void)engine::type_of<PotionItem>();
  (void)engine::type_of<ScriptableItemAndAmount>();
}
