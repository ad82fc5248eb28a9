#pragma once
// The lobby's map list: one row per map of the lobby's map list, the selected map first and marked;
// picking a row stores its map for the next game and shows it in the lobby's preview. Every map is
// open to the player, so the lock and price badges of a row stay hidden.

#include <memory>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/data/template.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/ui_text.hpp"

struct MapData;
class ItemMap;

class UIMapSelect : public engine::Component {
  ZEVO_COMPONENT(UIMapSelect, engine::Component)
  static void describe(engine::TypeBuilder<UIMapSelect>& t);

  static constexpr const char* kPanelKey = "SelectMapPanel";

  // Parent of the rows.
  engine::Handle<engine::Node> MapContainer;
  // One copy per map; its root carries an ItemMap.
  engine::AssetRef<engine::Template> ItemTemplate;

  void on_enable() override { LoadMaps(); }
  void on_disable() override { ClearMaps(); }

  // Rebuilds the rows from the lobby's map list.
  void LoadMaps();
  // Destroys every row.
  void ClearMaps();
  // The stored map when one is, else the lobby's default map, else 1. Stores nothing.
  static int GetSelectedMapId();
  // Moves the marks to the row, stores its map, previews it in the lobby and reports the pick.
  void OnMapSelected(ItemMap* row);
  // The close button: hides the panel through the scene's screen, so the lobby menu returns.
  void Close();

  const std::vector<engine::Handle<ItemMap>>& SpawnedItems() const { return _spawnedItems; }
  ItemMap* CurrentSelected() const { return _currentSelected.get(); }

 private:
  std::vector<engine::Handle<ItemMap>> _spawnedItems;
  engine::Handle<ItemMap> _currentSelected;
};

class ItemMap : public engine::Component {
  ZEVO_COMPONENT(ItemMap, engine::Component)
  static void describe(engine::TypeBuilder<ItemMap>& t);

  // The selection marks, active exactly while the row is selected.
  engine::Handle<engine::Node> Border;
  engine::Handle<engine::Node> Check;
  // Lock and price badges: no map is locked or priced, so they are always hidden.
  engine::Handle<engine::Node> Locked;
  engine::Handle<engine::Node> Coin;
  engine::Handle<engine::Node> Gem;
  engine::Handle<engine::UiText> CoinText;
  engine::Handle<engine::UiText> GemText;
  engine::Handle<engine::UiText> MapName;

  // The map's id, 0 without map data.
  int SceneId() const;
  const MapData* Map() const { return _mapData.get(); }

  // Shows the map (picture on the child "ImageMap", translated name) and marks the row when its id
  // is the selected one.
  void Init(UIMapSelect* mapSelect, std::shared_ptr<const MapData> mapData, int selectedId);
  // The row's button: the click sound, then the selection.
  void OnSelect();
  void OnDeselect();
  void SetSelected(bool selected);

 private:
  engine::Handle<UIMapSelect> _mapSelect;
  std::shared_ptr<const MapData> _mapData;
};
