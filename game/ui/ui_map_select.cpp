/*
 * Fills the lobby's map list and turns a click on a row into the stored map choice. LoadMaps sorts
 * the lobby's maps, copies the template for each and hands the map to the row through Init. A
 * click goes from ItemMap::OnSelect back to UIMapSelect::OnMapSelected, which moves the marks,
 * stores the id and tells the lobby and the analytics. The stored id links the two paths: the next
 * LoadMaps reads it to choose the first row.
 */
#include "game/ui/ui_map_select.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/data/assets.hpp"
#include "engine/kits/localization.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/data_assets.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/services/analytics_manager.hpp"
#include "game/ui/ui_prepar_scene.hpp"

namespace {

// An empty handle is skipped, so a row may lack a mark or badge, and a node already in the wanted
// state is not touched.
void SetActive(const engine::Handle<engine::Node>& node, bool on) {
  if (engine::Node* n = node.get(); n && n->active_self() != on) n->set_active(on);
}

}  // namespace

// ---------------------------------------------------------------- the list

void UIMapSelect::describe(engine::TypeBuilder<UIMapSelect>& t) {
  t.field("MapContainer", &UIMapSelect::MapContainer);
  t.field("ItemTemplate", &UIMapSelect::ItemTemplate);
  t.method("Close", &UIMapSelect::Close);
}

int UIMapSelect::GetSelectedMapId() {
  // Zero or less counts as nothing stored. With 0 stored and a default map of id 4 the answer is
  // 4; without a lobby it is 1.
  const int stored = PlayerPrefsKey::SceneId();
  if (stored > 0) return stored;
  if (const UIPreparScene* lobby = UIPreparScene::Instance.get()) {
    if (const MapData* map = lobby->DefaultMap()) return map->SceneId;
  }
  return 1;
}

void UIMapSelect::ClearMaps() {
  for (const engine::Handle<ItemMap>& row : _spawnedItems) {
    if (ItemMap* item = row.get()) world().destroy(&item->node());
  }
  _spawnedItems.clear();
  _currentSelected.reset();
}

void UIMapSelect::LoadMaps() {
  // Clearing comes first, so a repeated call doubles no rows and the early return below leaves an
  // empty list.
  ClearMaps();
  const UIPreparScene* lobby = UIPreparScene::Instance.get();
  if (!lobby || lobby->MapDataList.empty() || !ItemTemplate) return;
  const int selected = GetSelectedMapId();
  // Empty references are left out here, because the sort and the row loop read each map without a
  // null check.
  std::vector<std::shared_ptr<const MapData>> maps;
  for (const engine::AssetRef<MapData>& map : lobby->MapDataList) {
    if (map) maps.push_back(map.asset);
  }
  using Map = std::shared_ptr<const MapData>;
  // The selected map comes first, the rest by rising id: ids 3, 1, 2 with 2 selected become 2, 1,
  // 3. If no id matches, the order is simply 1, 2, 3. Maps with equal ids keep the lobby's order.
  std::stable_sort(maps.begin(), maps.end(), [selected](const Map& a, const Map& b) {
    const bool aFirst = a->SceneId == selected, bFirst = b->SceneId == selected;
    if (aFirst != bFirst) return aFirst;
    return a->SceneId < b->SceneId;
  });
  engine::Node* parent = MapContainer ? MapContainer.get() : &node();
  for (const Map& map : maps) {
    engine::Node* copy = engine::instantiate(world(), *ItemTemplate, parent);
    if (!copy) continue;
    // Named by map, so the rows can be told apart by path.
    copy->set_name("Map" + std::to_string(map->SceneId));
    copy->set_active(true);
    ItemMap* row = copy->get_component<ItemMap>();
    if (!row) continue;
    row->Init(this, map, selected);
    _spawnedItems.emplace_back(row);
    if (map->SceneId == selected) _currentSelected = row;
  }
}

// Picking the current row again skips the deselect but still stores, previews and reports it.
void UIMapSelect::OnMapSelected(ItemMap* row) {
  if (!row) return;
  ItemMap* current = _currentSelected.get();
  if (current && current != row) current->OnDeselect();
  row->SetSelected(true);
  _currentSelected = row;
  const int id = row->SceneId();
  // Stored before the preview call, so lobby code that reads the stored id during it gets the new
  // one.
  PlayerPrefsKey::SetSceneId(id);
  if (UIPreparScene* lobby = UIPreparScene::Instance.get()) lobby->UpdateMapPreview(id);
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) {
    analytics->TrackEventDesign("Click:SelectMap:" + std::to_string(id), -1);
  }
}

void UIMapSelect::Close() {
  if (GameUI::UISceneBase* screen = GameUI::UISceneBase::Active.get()) screen->HidePanel(kPanelKey);
}

// ---------------------------------------------------------------- one row

void ItemMap::describe(engine::TypeBuilder<ItemMap>& t) {
  t.field("Border", &ItemMap::Border);
  t.field("Check", &ItemMap::Check);
  t.field("Locked", &ItemMap::Locked);
  t.field("Coin", &ItemMap::Coin);
  t.field("Gem", &ItemMap::Gem);
  t.field("CoinText", &ItemMap::CoinText);
  t.field("GemText", &ItemMap::GemText);
  t.field("MapName", &ItemMap::MapName);
  t.method("OnSelect", &ItemMap::OnSelect);
}

int ItemMap::SceneId() const { return _mapData ? _mapData->SceneId : 0; }

void ItemMap::Init(UIMapSelect* mapSelect, std::shared_ptr<const MapData> mapData, int selectedId) {
  _mapSelect = mapSelect;
  _mapData = std::move(mapData);
  // Read from the member, since the parameter has been moved from. The row shares ownership, so
  // the map data lives at least as long as the row holds it.
  const MapData* map = _mapData.get();
  // If the path, child, image or sprite is missing, the template's own picture stays.
  if (map && !map->MapSprite.empty()) {
    engine::Node* picture = node().find("ImageMap");
    engine::UiImage* image = picture ? picture->get_component<engine::UiImage>() : nullptr;
    if (image) {
      if (auto sprite = engine::assets().load<engine::UiSprite>(map->MapSprite)) image->set_sprite(sprite);
    }
  }
  if (engine::UiText* name = MapName.get()) {
    name->set_text(map ? engine::Localization::instance().translate(map->NameTerm) : std::string());
  }
  // SceneId reads _mapData, so this has to follow the assignment above.
  SetSelected(selectedId == SceneId());
  SetActive(Coin, false);
  SetActive(Gem, false);
  SetActive(Locked, false);
}

void ItemMap::OnSelect() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound("ClickButton");
  // The list calls back into this row to set its marks, so the row does not mark itself; without a
  // list only the sound plays.
  if (UIMapSelect* list = _mapSelect.get()) list->OnMapSelected(this);
}

void ItemMap::OnDeselect() {
  SetActive(Border, false);
  SetActive(Check, false);
}

void ItemMap::SetSelected(bool selected) {
  SetActive(Border, selected);
  SetActive(Check, selected);
}
