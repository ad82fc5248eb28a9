#pragma once
// The panel registry of a scene's screen. Each panel is named by a key and is either an object of the
// scene (hidden until opened) or a template instantiated under the canvas root the first time it is
// opened. The registry remembers the instances it made, the loads still running and the keys closed
// while their load ran (those instances are released on arrival and never shown), applies the player
// preview and fog side effects of open panels, and makes untracked transient panels on request.

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/handle.hpp"
#include "engine/data/asset_reference.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/routine.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_sprite.hpp"

namespace GameUI {

// One panel of a scene, as the scene data lists it.
struct UIPanelEntry {
  ZEVO_RECORD(UIPanelEntry)
  static void describe(engine::TypeBuilder<UIPanelEntry>& t);

  // Entries with an empty key are ignored.
  std::string Key;
  // Instantiated when there is no scene object.
  engine::AssetReference Template;
  // The panel itself when it is part of the scene; it wins over a template.
  engine::Handle<engine::Node> SceneObject;
  // While open: the player preview shows; the scene's fog is off.
  bool ShowPlayerRaw = false;
  bool HideFogOnOpen = false;
  // A template instance stays, hidden, after it closes instead of being released.
  bool CacheAfterClose = false;

  bool IsStatic() const { return static_cast<bool>(SceneObject); }
};

// The optional component on a panel's root: told when its panel opens (with the opener's arguments)
// and closes.
class UIPanelBase : public engine::Component {
  ZEVO_COMPONENT(UIPanelBase, engine::Component)
  static void describe(engine::TypeBuilder<UIPanelBase>& t);

  std::string Key;

  virtual void OnOpen(const std::any& args);
  virtual void OnClose();
  // Closes this panel through the scene's registry (nothing without one).
  void Close();
};

class UIManager : public engine::Component {
  ZEVO_COMPONENT(UIManager, engine::Component)
  static void describe(engine::TypeBuilder<UIManager>& t);

  // The registry of the most recently created scene screen.
  static inline engine::Handle<UIManager> Instance;

  // ---- scene data ----
  std::vector<UIPanelEntry> Panels;
  // Parent of every instantiated panel; the registry's own object when the scene names none.
  engine::Handle<engine::Node> CanvasRoot;
  // The camera that draws the player preview (read by the preview's rotation and the colour picker).
  engine::Handle<engine::Camera> UICamera;
  // Whether panels that hide the fog touch it in this scene.
  bool HaveFog = true;
  // The common panel background handed out by ApplyPanelBackground.
  engine::AssetRef<engine::UiSprite> PanelBg;

  // ---- set at run time ----
  // The player preview model, stored by the player set-up.
  engine::Handle<engine::Node> PlayerRaw;

  // (key, entry) after every open and close.
  engine::Event<const std::string&, const UIPanelEntry*> OnPanelOpened;
  engine::Event<const std::string&, const UIPanelEntry*> OnPanelClosed;

  void on_create() override;
  void on_destroy() override;

  void Open(std::string_view key, std::any args = {});
  void Close(std::string_view key);
  // Scene object: whether it is itself active; template: whether a live instance is itself active.
  bool IsOpen(std::string_view key) const;
  bool AnyOpen(const std::vector<std::string>& keys) const;
  // Null for an unregistered key.
  const UIPanelEntry* Get(std::string_view key);

  // A new untracked instance of the key's template under `parent` (the canvas root when null), moved
  // in front of its siblings and handed to `onLoaded` once it exists. Its receiver disposes of it
  // with Release.
  void Spawn(std::string_view key, engine::Node* parent = nullptr,
             std::function<void(engine::Node*)> onLoaded = {});
  // Releases an instance the asset system made; destroys any other object.
  static void Release(engine::Node* obj);
  // Releases every template instance and forgets every load.
  void ReleaseAll();
  // Gives `image` the common panel background (sprite, override sprite, opaque white).
  static void ApplyPanelBackground(engine::UiImage* image);

  // Keys loading, and loading with a close pending (for inspection).
  bool IsLoading(std::string_view key) const { return _loading.contains(std::string(key)); }
  bool IsClosePending(std::string_view key) const { return _closePending.contains(std::string(key)); }
  // The live template instance of the key (open or cached), null otherwise.
  engine::Node* Loaded(std::string_view key) const;

 private:
  void BuildMap();
  void Activate(engine::Node* obj, const UIPanelEntry& entry, const std::any& args);
  void ApplySideEffects(const UIPanelEntry& entry, bool opening);
  engine::Node* Parent(engine::Node* given);
  engine::Node* ArrivalHolder();
  engine::Routine LoadPanel(std::string key, UIPanelEntry entry, std::any args);
  engine::Routine SpawnPanel(std::string key, engine::AssetReference reference, engine::Handle<engine::Node> parent,
                             std::function<void(engine::Node*)> onLoaded);

  std::optional<std::unordered_map<std::string, UIPanelEntry>> _map;
  std::unordered_map<std::string, engine::Handle<engine::Node>> _loaded;
  std::unordered_set<std::string> _loading;
  std::unordered_set<std::string> _closePending;
  engine::Handle<engine::Node> _arrivals;
};

}  // namespace GameUI
