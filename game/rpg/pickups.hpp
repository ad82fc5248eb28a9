#pragma once
// What the player collects by walking into it (an item drop, a pooled coin, a coin box) and the
// props it breaks by walking through them. The pickups carry the tag "DropItem" and a trigger the
// player's bag hands them the player through (Interactable).

#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/data/asset_reference.hpp"
#include "engine/scene/component.hpp"
#include "game/rpg/interactable.hpp"
#include "game/rpg/item.hpp"

namespace engine {
class Body;
class Pool;
}  // namespace engine

// An item of the definition table lying in the world; walking into it puts it into the bag.
class ItemDrop : public engine::Component, public Interactable {
  ZEVO_COMPONENT(ItemDrop, engine::Component)
  static void describe(engine::TypeBuilder<ItemDrop>& t);

  engine::AssetRef<ScriptableItem> itemData;
  int amount = 1;
  Item item;  // taken from itemData while its name is blank

  void on_start() override;
  // A drop touched with a full bag waits for the player to step off it before it can be taken again.
  void on_fixed_step() override;

  bool IsInteractable() const override { return true; }
  std::string GetInteractionText() const override;
  void OnInteract(engine::Node& player) override;

  // Whether a full bag turned the drop away and the player has not stepped off it yet.
  bool WaitingForRoom() const { return waitingForRoom; }

 private:
  void TakeItemFromData();
  // Where the trigger reaches, noted while it is on: a collider that is off has no extent to ask.
  void NoteReach();
  bool waitingForRoom = false;
  engine::Vec3 reachOffset;  // the trigger's centre from the drop's own position
  float reachRadius = 0.0f;  // a sphere around that centre holding the whole trigger
};

// A pooled kill-loot coin: worth 6, back in its pool once collected or 15 s after it appeared.
class ItemCoins : public engine::Component, public Interactable {
  ZEVO_COMPONENT(ItemCoins, engine::Component)
  static void describe(engine::TypeBuilder<ItemCoins>& t);

  static constexpr int kValue = 6;
  static constexpr double kLifetime = 15.0;

  engine::AssetRef<engine::AudioClip> CoinSound;   // handed out
  engine::AssetRef<engine::AudioClip> CoinSound2;  // collected
  engine::Handle<engine::Pool> EffectPool;

  void on_enable() override;

  bool IsInteractable() const override { return true; }
  std::string GetInteractionText() const override { return {}; }
  void OnInteract(engine::Node& player) override;

  void DelayHide();
};

// A coin box placed in the scene: pays 10 to 29 coins once.
class ItemBox : public engine::Component, public Interactable {
  ZEVO_COMPONENT(ItemBox, engine::Component)
  static void describe(engine::TypeBuilder<ItemBox>& t);

  engine::AssetRef<engine::AudioClip> CoinSound;

  void on_start() override;

  bool IsInteractable() const override { return true; }
  std::string GetInteractionText() const override { return {}; }
  void OnInteract(engine::Node& player) override;
};

// Breakable scenery: the player's own collider breaks it, into flying pieces when IsDetachChild.
class Props : public engine::Component {
  ZEVO_COMPONENT(Props, engine::Component)
  static void describe(engine::TypeBuilder<Props>& t);

  engine::AssetRef<engine::AudioClip> CollisionSound;
  bool IsDetachChild = false;
  float DefaultStrength = 5.0f;
  float DefaultDrag = 0.9f;

  void on_trigger_enter(engine::Collider& other) override;

  void Damage();
  void DetachChild();
  // Every object of the prop (its own included) that draws a mesh, released into the scene root.
  std::vector<engine::Node*> UnparentChildren();
  void ImpactForce(engine::Body& body, engine::Vec3 direction, float strength);
};
