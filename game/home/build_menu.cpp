/*
 * Runs the home base's build menu, from picking a category to starting to place a piece. A
 * CategorySlot marks itself selected and hands its group to UIHomeScene; ItemPanel fills its fixed
 * list of ItemSlots with the registry's kinds of a group, each with its stock from the key-value
 * store. Clicking an ItemSlot then either starts building or, with no stock left, asks the home
 * scene for the purchase view. Selection is kept in each slot, so the panels clear their slots
 * before a clicked one selects itself.
 */
#include "game/home/build_menu.hpp"

#include <map>
#include <optional>
#include <string>

#include "engine/animation/animator.hpp"
#include "engine/core/log.hpp"
#include "engine/data/template.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/key_value_store.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/home/family_data.hpp"
#include "game/home/ui_home_scene.hpp"

namespace Home {

namespace {

std::string StockKey(int pieceId) { return "Home_Pieces_" + std::to_string(pieceId); }

// Switches the component's whole node, not just the component, and accepts null because handles
// that aren't set yield it.
void SetShown(engine::Component* c, bool shown) {
  if (c) c->node().set_active(shown);
}

}  // namespace

// The default of 1 applies only while the key is absent, so a kind placed until its stock is
// stored as 0 stays at 0.
int PieceStock(int pieceId) { return engine::app().store().get_int(StockKey(pieceId), 1); }

void SetPieceStock(int pieceId, int stock) { engine::app().store().set_int(StockKey(pieceId), stock); }

// --- UISlot -----------------------------------------------------------------------------------------

void UISlot::describe(engine::TypeBuilder<UISlot>& t) {
  t.field("index", &UISlot::index);
  t.method("ClickSlot", &UISlot::ClickSlot);
}

void UISlot::on_create() { button = node().get_component<engine::UiButton>(); }

// The lambda calls the virtual ClickSlot, so a derived slot's own version runs. A derived on_start
// must call this one, or its button does nothing.
void UISlot::on_start() {
  if (engine::UiButton* b = button.get()) click_ = b->on_click.connect([this] { ClickSlot(); });
}

void UISlot::Hide() { node().set_active(false); }

void UISlot::ClickSlot() { engine::log_info(" ============ ClickSlot 11"); }

void UISlot::OnClick() { engine::log_info(" ============ ClickSlot 22"); }

// --- CategorySlot -----------------------------------------------------------------------------------

void CategorySlot::describe(engine::TypeBuilder<CategorySlot>& t) {
  t.field("group", &CategorySlot::group);
  t.field("icon", &CategorySlot::icon);
  t.field("highlight", &CategorySlot::highlight);
}

// True only for the "Tree" and "Coral" groups, and only while no other slot of the panel is
// selected. This slot is left out of that search, so its own earlier selection doesn't stop it
// from listing again.
bool CategorySlot::OpensAtOnce() const {
  if (!group || (group->group_id != "Tree" && group->group_id != "Coral")) return false;
  // A menu with both lists the first: a second would replace the list and leave two highlights.
  if (CategoryPanel* panel = node().get_component_in_parent<CategoryPanel>()) {
    for (const engine::Handle<CategorySlot>& s : panel->slots) {
      if (CategorySlot* other = s.get(); other && other != this && other->selected) return false;
    }
  }
  return true;
}

void CategorySlot::on_start() {
  UISlot::on_start();
  IsInit = true;
  if (engine::UiImage* image = icon.get(); image && group) image->set_sprite(group->icon.asset);
  // Must come before the selection below, which turns the highlight back on.
  SetShown(highlight.get(), false);
  if (OpensAtOnce()) SelectSlot();
}

// IsInit leaves the first opening to on_start, which would otherwise hide the highlight again
// after a selection made here.
void CategorySlot::on_enable() {
  // Each opening of the menu lists that category again.
  if (IsInit && OpensAtOnce()) SelectSlot();
}

void CategorySlot::SetSlot(const engine::AssetRef<GroupData>& g) {
  group = g;
  if (engine::UiImage* image = icon.get(); image && group) image->set_sprite(group->icon.asset);
  node().set_active(true);
}

// Leaves the other slots alone; a caller that wants a single selection clears the panel first.
void CategorySlot::SelectSlot() {
  selected = true;
  SetShown(highlight.get(), true);
  if (UIHomeScene* home = UIHomeScene::Instance.get(); home && group) home->OpenItem(*group);
}

void CategorySlot::UnselectSlot() {
  selected = false;
  SetShown(highlight.get(), false);
}

// The panel's CancelSelection also unselects this slot, so it has to run before SelectSlot.
void CategorySlot::ClickSlot() {
  if (CategoryPanel* panel = node().get_component_in_parent<CategoryPanel>()) panel->CancelSelection();
  SelectSlot();
}

// --- CategoryPanel ----------------------------------------------------------------------------------

void CategoryPanel::describe(engine::TypeBuilder<CategoryPanel>& t) {
  t.field("animator", &CategoryPanel::animator);
  t.field("GoldText", &CategoryPanel::GoldText);
  t.field("slots", &CategoryPanel::slots);
}

void CategoryPanel::on_enable() {
  if (engine::Animator* a = animator.get()) a->set_bool("Visible", true);
  // Coin changes aren't heard while the panel is disabled, so the text is refreshed at each
  // enabling before the connection is made again.
  SetCoin();
  coin_changed_ = PlayerPrefsKey::OnCoinChanged().connect([this] { SetCoin(); });
  CancelSelection();
}

void CategoryPanel::on_disable() { coin_changed_.disconnect(); }

void CategoryPanel::SetCoin() {
  if (engine::UiText* text = GoldText.get()) text->set_text(std::to_string(PlayerPrefsKey::GameCoins()));
}

void CategoryPanel::CancelSelection() {
  for (const engine::Handle<CategorySlot>& s : slots) {
    if (CategorySlot* slot = s.get()) slot->UnselectSlot();
  }
}

void CategoryPanel::Show(bool) {
  if (engine::Animator* a = animator.get()) a->set_bool("Visible", true);
}

void CategoryPanel::Hide() {
  CancelSelection();
  if (engine::Animator* a = animator.get()) a->set_bool("Visible", false);
}

// --- ItemSlot ---------------------------------------------------------------------------------------

void ItemSlot::describe(engine::TypeBuilder<ItemSlot>& t) {
  t.field("icon", &ItemSlot::icon);
  t.field("highlight", &ItemSlot::highlight);
  t.field("value", &ItemSlot::value);
  t.field("title", &ItemSlot::title);
}

void ItemSlot::on_start() {
  UISlot::on_start();
  animator = node().get_component<engine::Animator>();
  SetShown(highlight.get(), false);
}

void ItemSlot::ShowValue(bool shown) { SetShown(value.get(), shown); }

// A null piece empties the slot but still leaves its node shown. With a piece, a count of 0 is
// displayed and only a negative one is hidden; the title shows only when the slot is selected.
void ItemSlot::SetSlot(const engine::PieceKind* piece, int qty, bool isSelected) {
  if (piece) {
    item = *piece;
    if (engine::UiImage* image = icon.get()) {
      image->set_override_sprite(piece->icon);
      image->node().set_active(true);
    }
    quantity = qty;
    if (engine::UiText* text = value.get()) text->set_text(std::to_string(qty));
    ShowValue(qty >= 0);
    selected = isSelected;
    if (engine::UiText* text = title.get()) {
      text->set_text(piece->object_name);
      text->node().set_active(isSelected);
    }
    AnimateGain();
  } else {
    item.reset();
    quantity = 0;
    SetShown(icon.get(), false);
    ShowValue(false);
    selected = false;
    SetShown(title.get(), false);
  }
  node().set_active(true);
}

// Fills the slot with no piece behind it, so GetPiece returns null afterwards. The count is hidden
// up to 1 here, unlike in SetSlot: a quantity of 1 shows no number, 2 shows "2".
void ItemSlot::SetSlotCustom(std::shared_ptr<const engine::UiSprite> sprite, const std::string& text, int qty,
                             bool isSelected) {
  item.reset();
  quantity = qty;
  if (engine::UiImage* image = icon.get()) {
    if (sprite) image->set_sprite(sprite);
    image->node().set_active(sprite != nullptr);
  }
  if (engine::UiText* v = value.get()) v->set_text(std::to_string(qty));
  ShowValue(qty > 1);
  selected = isSelected;
  if (engine::UiText* t = title.get()) {
    t->set_text(text);
    t->node().set_active(isSelected);
  }
  node().set_active(true);
}

void ItemSlot::AnimateGain() {
  if (engine::Animator* a = animator.get()) a->set_trigger("Gain");
}

void ItemSlot::ShowTitle() { SetShown(title.get(), true); }

void ItemSlot::SelectSlot() {
  selected = true;
  SetShown(title.get(), true);
  SetShown(highlight.get(), true);
  AnimateGain();
}

void ItemSlot::UnselectSlot() {
  selected = false;
  SetShown(title.get(), false);
  SetShown(highlight.get(), false);
}

// With no stock the click goes to the purchase view and the current selection stays as it was.
// Otherwise the old selection is cleared first, since clearing would also undo this slot's.
// StartBuild gets a pointer to the slot's own copy of the kind, which the next SetSlot overwrites
// or resets.
void ItemSlot::ClickSlot() {
  UIHomeScene* home = UIHomeScene::Instance.get();
  if (!home) return;
  if (quantity <= 0) {
    home->ShowBuyPieces(this);
    return;
  }
  if (ItemPanel* panel = node().get_component_in_parent<ItemPanel>()) panel->CancelSelection();
  SelectSlot();
  home->StartBuild(GetPiece(), this);
}

// Changes only the slot's count and text; the stored stock is written through SetPieceStock.
void ItemSlot::RefreshQuantity(int n) {
  quantity = n;
  if (engine::UiText* text = value.get()) text->set_text(std::to_string(n));
}

// --- ItemPanel --------------------------------------------------------------------------------------

void ItemPanel::describe(engine::TypeBuilder<ItemPanel>& t) {
  t.field("ItemList", &ItemPanel::ItemList);
  t.field("registry", &ItemPanel::registry);
  // Categories are listed one at a time, so the largest one sets the size needed, not the total.
  // With 6 kinds in one category, 4 in another and 5 slots, the 6 is reported. A panel without a
  // registry passes.
  t.check([](const ItemPanel& p) -> std::optional<std::string> {
    if (!p.registry) return std::nullopt;
    // Every kind of the largest category needs its own slot.
    std::map<std::string, int> perCategory;
    for (int i = 0; i < p.registry->count(); ++i) {
      if (const engine::PieceKind* kind = p.registry->kind(i)) ++perCategory[kind->category];
    }
    for (const auto& [category, n] : perCategory) {
      if (n > static_cast<int>(p.ItemList.size())) {
        return "category '" + category + "' has " + std::to_string(n) + " pieces but the list has " +
               std::to_string(p.ItemList.size()) + " slots";
      }
    }
    return std::nullopt;
  });
}

// Active slots are hidden first and SetSlot shows the ones it fills, so going from a category of 5
// kinds to one of 3 leaves no old entries behind. Matching kinds take slots in registry order
// without gaps, because next advances only on a match.
void ItemPanel::Show(const GroupData& group) {
  for (const engine::Handle<ItemSlot>& s : ItemList) {
    if (ItemSlot* slot = s.get(); slot && slot->node().active_self()) slot->Hide();
  }
  if (!registry) return;
  std::size_t next = 0;
  for (int i = 0; i < registry->count(); ++i) {
    const engine::PieceKind* kind = registry->kind(i);
    if (!kind || kind->category != group.group_id) continue;
    // Keeps the index below in range if the list is shorter than the category.
    if (next >= ItemList.size()) break;
    if (ItemSlot* slot = ItemList[next++].get()) slot->SetSlot(kind, PieceStock(kind->id), false);
  }
}

void ItemPanel::CancelSelection() {
  for (const engine::Handle<ItemSlot>& s : ItemList) {
    if (ItemSlot* slot = s.get(); slot && slot->node().active_self()) slot->UnselectSlot();
  }
}

}  // namespace Home
