/*
 * Opens, closes and tracks the panels of one scene by key. Open either goes straight to Activate,
 * when a scene object or a live instance exists, or starts the LoadPanel routine, which ends in
 * the same Activate. Close undoes this, but during a load it only leaves a mark in _closePending,
 * which LoadPanel reads when the instance arrives. Panels made by Spawn take a separate path and
 * enter none of these tables.
 */
#include "game/ui/ui_manager.hpp"

#include <utility>

#include "engine/core/log.hpp"
#include "engine/render/scene_lighting.hpp"
#include "engine/scene/world.hpp"

namespace GameUI {

void UIPanelEntry::describe(engine::TypeBuilder<UIPanelEntry>& t) {
  t.field("Key", &UIPanelEntry::Key);
  t.field("Template", &UIPanelEntry::Template);
  t.field("SceneObject", &UIPanelEntry::SceneObject);
  t.field("ShowPlayerRaw", &UIPanelEntry::ShowPlayerRaw);
  t.field("HideFogOnOpen", &UIPanelEntry::HideFogOnOpen);
  t.field("CacheAfterClose", &UIPanelEntry::CacheAfterClose);
}

void UIPanelBase::describe(engine::TypeBuilder<UIPanelBase>& t) {
  t.field("Key", &UIPanelBase::Key);
  t.method("Close", &UIPanelBase::Close);
}

void UIPanelBase::OnOpen(const std::any&) {}

void UIPanelBase::OnClose() {}

// Goes through the registry so that OnClose, the side effects and the event all run. Key has to
// equal the key the panel is registered under, or the registry looks up a different panel or none.
void UIPanelBase::Close() {
  if (UIManager* registry = UIManager::Instance.get()) registry->Close(Key);
}

void UIManager::describe(engine::TypeBuilder<UIManager>& t) {
  t.field("Panels", &UIManager::Panels);
  t.field("CanvasRoot", &UIManager::CanvasRoot);
  t.field("UICamera", &UIManager::UICamera);
  t.field("HaveFog", &UIManager::HaveFog);
  t.field("PanelBg", &UIManager::PanelBg);
  t.field("PlayerRaw", &UIManager::PlayerRaw);
}

void UIManager::on_create() {
  Instance = this;
  BuildMap();
}

// A newer registry may have taken over Instance already, so only the current holder clears it.
void UIManager::on_destroy() {
  if (Instance.get() == this) Instance.reset();
}

// The map holds copies, so a later change to Panels has no effect until the map is built again.
// emplace runs even for an empty list, which marks the map as built.
void UIManager::BuildMap() {
  _map.emplace();
  for (const UIPanelEntry& entry : Panels) {
    if (entry.Key.empty()) continue;
    // A later entry of the same key replaces the earlier one.
    (*_map)[entry.Key] = entry;
  }
}

// Builds the map when a caller arrives before on_create. The returned pointer points into _map and
// stays valid only until the next BuildMap.
const UIPanelEntry* UIManager::Get(std::string_view key) {
  if (!_map) BuildMap();
  auto it = _map->find(std::string(key));
  return it == _map->end() ? nullptr : &it->second;
}

engine::Node* UIManager::Loaded(std::string_view key) const {
  auto it = _loaded.find(std::string(key));
  return it == _loaded.end() ? nullptr : it->second.get();
}

engine::Node* UIManager::Parent(engine::Node* given) {
  if (given) return given;
  if (engine::Node* root = CanvasRoot.get()) return root;
  return &node();
}

// Made on first need, and made again if the node was destroyed, as the handle then reads null. It
// is switched off before any instance can arrive under it.
engine::Node* UIManager::ArrivalHolder() {
  if (engine::Node* holder = _arrivals.get()) return holder;
  engine::Node* holder = world().create_node("PanelArrivals");
  holder->transform().set_parent(&node().transform(), false);
  holder->set_active(false);
  _arrivals = holder;
  return holder;
}

void UIManager::ApplySideEffects(const UIPanelEntry& entry, bool opening) {
  if (entry.ShowPlayerRaw) {
    if (engine::Node* preview = PlayerRaw.get()) preview->set_active(opening);
  }
  if (entry.HideFogOnOpen && HaveFog) engine::SceneLighting::of(world()).fog = !opening;
}

// The order matters: the object is active before OnOpen runs, and listeners come last, so they see
// a panel that has handled its arguments.
void UIManager::Activate(engine::Node* obj, const UIPanelEntry& entry, const std::any& args) {
  obj->set_active(true);
  obj->set_as_last_sibling();
  ApplySideEffects(entry, true);
  if (UIPanelBase* panel = obj->get_component<UIPanelBase>()) panel->OnOpen(args);
  OnPanelOpened.raise(entry.Key, &entry);
}

void UIManager::Open(std::string_view key, std::any args) {
  const UIPanelEntry* entry = Get(key);
  if (!entry) {
    engine::log_error("[UIManager] Panel key not found in config: {}", key);
    return;
  }
  if (engine::Node* obj = entry->SceneObject.get()) {
    Activate(obj, *entry, args);
    return;
  }
  // Finds an open instance as well as a cached, hidden one, so both get the new arguments without
  // another load.
  if (engine::Node* obj = Loaded(key)) {
    Activate(obj, *entry, args);
    return;
  }
  std::string name(key);
  // The running load opens it; a close made meanwhile still wins.
  if (_loading.contains(name)) return;
  // Marked before the routine starts, so that the erase in LoadPanel comes after it even on the
  // early exit.
  _loading.insert(name);
  start_routine(LoadPanel(std::move(name), *entry, std::move(args)));
}

// The parameters are values because the routine outlives the call to Open, and the caller's key
// view or the map entry may be gone when it resumes.
engine::Routine UIManager::LoadPanel(std::string key, UIPanelEntry entry, std::any args) {
  if (!entry.Template.valid()) {
    engine::log_error("[UIManager] Panel has no valid template reference: {}", key);
    _loading.erase(key);
    _closePending.erase(key);
    co_return;
  }
  // The instance arrives under a hidden holder, so a panel closed before its arrival never enables
  // (its components would otherwise count a show or pause the scene for a panel never shown).
  std::shared_ptr<engine::InstantiateOperation> op = entry.Template.instantiate_async(ArrivalHolder());
  // A null operation skips the wait and ends in the same failure branch as a load without a
  // result.
  if (op) co_await engine::wait_for(op);
  _loading.erase(key);
  engine::Node* obj = op ? op->result() : nullptr;
  if (!obj) {
    engine::log_error("[UIManager] Failed to load panel: {}", key);
    _closePending.erase(key);
    co_return;
  }
  // erase returns the number of keys removed, so this tests the mark and clears it in one step;
  // the next Open of the key starts without it.
  if (_closePending.erase(key) > 0) {
    // Closed before it arrived: it never shows.
    Release(obj);
    co_return;
  }
  obj->transform().set_parent(&Parent(nullptr)->transform(), false);
  // Recorded before Activate, so a Close or IsOpen called from OnOpen or from a listener already
  // finds the instance.
  _loaded[key] = engine::Handle<engine::Node>(obj);
  // The registry's own entry when it still has one, so listeners see what Get answers.
  const UIPanelEntry* current = Get(key);
  Activate(obj, current ? *current : entry, args);
}

// Handles three cases in turn: a scene object, a running load, a live instance. In the first and
// last, OnClose, side effects and listeners run before the object is hidden or released, so they
// can still use it.
void UIManager::Close(std::string_view key) {
  const UIPanelEntry* entry = Get(key);
  if (entry && entry->SceneObject) {
    engine::Node* obj = entry->SceneObject.get();
    if (UIPanelBase* panel = obj->get_component<UIPanelBase>()) panel->OnClose();
    ApplySideEffects(*entry, false);
    OnPanelClosed.raise(entry->Key, entry);
    // A listener may have destroyed it.
    if (engine::Node* still = entry->SceneObject.get()) still->set_active(false);
    return;
  }
  std::string name(key);
  // Nothing has opened yet, so neither OnClose nor the event runs for this close.
  if (_loading.contains(name)) {
    _closePending.insert(std::move(name));
    return;
  }
  auto it = _loaded.find(name);
  if (it == _loaded.end()) return;
  // A copy, because OnClose or a listener may change _loaded and make the iterator invalid. After
  // those calls the entry is erased by name instead.
  engine::Handle<engine::Node> handle = it->second;
  if (!handle) {
    // Destroyed behind the registry's back: counts as closed.
    _loaded.erase(it);
    return;
  }
  if (UIPanelBase* panel = handle->get_component<UIPanelBase>()) panel->OnClose();
  if (entry) ApplySideEffects(*entry, false);
  OnPanelClosed.raise(name, entry);
  engine::Node* obj = handle.get();
  if (!obj) {
    _loaded.erase(name);
    return;
  }
  // The instance stays in _loaded, so the next Open finds it there and shows it again. Without an
  // entry the instance is released.
  if (entry && entry->CacheAfterClose) {
    obj->set_active(false);
    return;
  }
  _loaded.erase(name);
  engine::AssetReference::release_instance(obj);
}

// Being const, it does not build the map; before that, only _loaded is asked. A panel still
// loading is not in _loaded and so reads as not open.
bool UIManager::IsOpen(std::string_view key) const {
  if (_map) {
    auto it = _map->find(std::string(key));
    if (it != _map->end() && it->second.SceneObject) return it->second.SceneObject->active_self();
  }
  engine::Node* obj = Loaded(key);
  return obj && obj->active_self();
}

bool UIManager::AnyOpen(const std::vector<std::string>& keys) const {
  for (const std::string& key : keys) {
    if (IsOpen(key)) return true;
  }
  return false;
}

void UIManager::Spawn(std::string_view key, engine::Node* parent, std::function<void(engine::Node*)> onLoaded) {
  const UIPanelEntry* entry = Get(key);
  if (!entry || !entry->Template.valid()) {
    engine::log_error("[UIManager] Cannot spawn transient panel, its template reference is invalid: {}", key);
    return;
  }
  // The key and reference are copied and the parent travels as a handle, so the routine needs
  // neither the map entry nor a raw pointer across its wait.
  start_routine(SpawnPanel(entry->Key, entry->Template, engine::Handle<engine::Node>(Parent(parent)),
                           std::move(onLoaded)));
}

engine::Routine UIManager::SpawnPanel(std::string key, engine::AssetReference reference,
                                      engine::Handle<engine::Node> parent,
                                      std::function<void(engine::Node*)> onLoaded) {
  std::shared_ptr<engine::InstantiateOperation> op = reference.instantiate_async(parent.get());
  if (op) co_await engine::wait_for(op);
  engine::Node* obj = op ? op->result() : nullptr;
  if (!obj) {
    engine::log_error("[UIManager] Failed to spawn transient panel: {}", key);
    co_return;
  }
  // The callback runs after the move to the front, so it can still change the order. A failed load
  // never calls it.
  obj->set_as_last_sibling();
  if (onLoaded) onLoaded(obj);
}

void UIManager::Release(engine::Node* obj) {
  if (!obj) return;
  // A false result means the asset system did not release the object, so the world destroys it.
  if (!engine::AssetReference::release_instance(obj)) obj->world().destroy(obj);
}

// Scene objects are left alone, and no OnClose, side effect or close event runs here.
void UIManager::ReleaseAll() {
  for (auto& [key, handle] : _loaded) {
    if (engine::Node* obj = handle.get()) engine::AssetReference::release_instance(obj);
  }
  _loaded.clear();
  _loading.clear();
  _closePending.clear();
}

void UIManager::ApplyPanelBackground(engine::UiImage* image) {
  UIManager* registry = Instance.get();
  if (!image || !registry || !registry->PanelBg) return;
  image->set_sprite(registry->PanelBg.asset);
  image->set_override_sprite(registry->PanelBg.asset);
  image->set_color(engine::Color{1.0f, 1.0f, 1.0f, 1.0f});
}

}  // namespace GameUI
