/*
 * Runs the world objects the player triggers by contact: drops that go into the bag, coins and
 * boxes that pay money, and props that break apart. Pickups are entered through OnInteract with
 * their collider already off, then give their reward, show effects and leave the world or return
 * to a pool. A drop that cannot be stored stays and polls in the fixed step until the player has
 * left, then switches its collider on again. Audio and spawn managers are optional throughout:
 * without them the rewards still count, only sounds, prompts and effects are missing.
 */
#include "game/rpg/pickups.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/kits/pool.hpp"
#include "engine/kits/quest.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/layers.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/inventory.hpp"
#include "game/rpg/item_text.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_inventory.hpp"

namespace {

void PlayNamed(std::string_view sound) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound(sound);
}

void PlayClip(const engine::AssetRef<engine::AudioClip>& clip) {
  if (!clip) return;
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound(clip.asset);
}

// Pays the coins with the "Gold" prompt and the flight to the coin counter.
void PayCoins(int coins, engine::Vec3 from) {
  // The coins are credited before the spawner is asked for, so payment does not depend on there
  // being anything to show it.
  PlayerPrefsKey::AddGameCoins(coins);
  if (SpawnManager* spawner = SpawnManager::Instance.get()) {
    spawner->SpawnUI("Gold", "Gold", fmt::format("Nice! ${}", coins), "", "");
    spawner->SpawnPickEffect("Coin", from);
  }
}

void SpawnEffectAt(engine::Vec3 at, std::string_view path) {
  if (SpawnManager* spawner = SpawnManager::Instance.get()) spawner->SpawnEffect(at, path);
}

void SendFirstQuestMessage(engine::Node& n) {
  // A signal with no messages is passed over, since index 0 would not exist.
  if (auto* signal = n.get_component<engine::QuestSignal>(); signal && signal->message_count() > 0) signal->Send(0);
}

bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// ---------------------------------------------------------------- ItemDrop

void ItemDrop::describe(engine::TypeBuilder<ItemDrop>& t) {
  t.field("itemData", &ItemDrop::itemData);
  t.field("amount", &ItemDrop::amount);
  t.field("item", &ItemDrop::item);
}

void ItemDrop::TakeItemFromData() {
  // A name already set on the item wins over itemData, so repeated calls change nothing once the
  // item is filled.
  if (Blank(item.name) && itemData) item = Item(*itemData);
}

void ItemDrop::on_start() {
  TakeItemFromData();
  NoteReach();
  PlayNamed("DropItemShow");
}

void ItemDrop::NoteReach() {
  const engine::Collider* trigger = node().get_component<engine::Collider>();
  // Leaving early keeps the last noted reach, which on_fixed_step needs while the collider is off.
  if (!trigger || !trigger->registered()) return;
  const engine::Bounds box = trigger->bounds();
  reachOffset = box.center - transform().position();
  // The length of the half-size vector reaches the box's corners: extents of 1, 2 and 2 give a
  // radius of 3.
  reachRadius = box.extents.length();
}

std::string ItemDrop::GetInteractionText() const {
  if (!Player::player || !itemData || amount <= 0) return {};
  const std::string name = LocalizedTerm(itemData->toolTip_Term_Name);
  // A term without a text falls back to the definition's asset name. Three units then read as that
  // name followed by "x 3".
  const std::string& shown = name.empty() ? itemData->name : name;
  return amount == 1 ? shown : fmt::format("{} x {}", shown, amount);
}

void ItemDrop::OnInteract(engine::Node& player) {
  // Repeated here so that a drop touched before its start has run still knows its item.
  TakeItemFromData();
  if (amount <= 0) return;
  NoteReach();  // the player's trigger normally switched it off already; then the start's note holds
  Inventory* bag = player.get_component<Inventory>();
  // Add leaves the bag untouched when it fails, so the drop keeps its full amount for the next
  // try. An object without a bag is treated like a full one.
  if (!bag || !bag->Add(item, amount)) {
    PlayNamed("ClickButton");
    if (SpawnManager* spawner = SpawnManager::Instance.get()) {
      spawner->SpawnUI("InventoryFull", LocalizedTerm("UIPrompt_InventoryFull"), "", "", "");
    }
    // The trigger is off now; it comes back once the player has stepped off, so the drop can still
    // be taken after making room, without the prompt repeating while the player stands on it.
    waitingForRoom = true;
    return;
  }
  // Zero marks the drop as taken, so another call returns at the amount check and cannot put the
  // item in twice.
  amount = 0;
  if (const auto* playerBag = dynamic_cast<const PlayerInventory*>(bag)) PlayerPrefsKey::SaveInventory(*playerBag);
  SendFirstQuestMessage(node());
  PlayNamed("DropItemInteract");
  const engine::Vec3 at = transform().position();
  SpawnEffectAt(at, "Effect/InteractEffect");
  if (SpawnManager* spawner = SpawnManager::Instance.get()) {
    const std::string name = LocalizedTerm(item.term_Name);
    spawner->SpawnUI("PickUp", LocalizedTerm("UIPrompt_PickUp"),
                     "Great! " + (name.empty() ? item.name : name) + " +1", "", "");
    spawner->SpawnPickEffect("Item", at);
  }
  world().destroy(&node());
}

void ItemDrop::on_fixed_step() {
  if (!waitingForRoom) return;
  engine::Collider* trigger = node().get_component<engine::Collider>();
  if (!trigger) return;
  const engine::QueryFilter filter(engine::layer_bit(engine::kLayerPlayer), engine::TriggerHits::Collide, &node());
  // The noted offset and radius stand in for the disabled collider. While anything on the player
  // layer is inside that sphere, the drop keeps waiting.
  if (engine::PhysicsWorld::of(world()).check_sphere(transform().position() + reachOffset, reachRadius, filter)) return;
  waitingForRoom = false;
  trigger->set_enabled(true);
}

// ---------------------------------------------------------------- ItemCoins

void ItemCoins::describe(engine::TypeBuilder<ItemCoins>& t) {
  t.field("CoinSound", &ItemCoins::CoinSound);
  t.field("CoinSound2", &ItemCoins::CoinSound2);
  t.field("EffectPool", &ItemCoins::EffectPool);
  t.method("DelayHide", &ItemCoins::DelayHide);
}

void ItemCoins::on_enable() {
  PlayClip(CoinSound);
  // A coin from the pool may have been collected before, which left its collider off; without this
  // it could not be picked up again.
  if (engine::Collider* c = node().get_component<engine::Collider>()) c->set_enabled(true);
  // The call goes by name, so it relies on DelayHide being registered in describe.
  call_later("DelayHide", kLifetime);
}

void ItemCoins::OnInteract(engine::Node&) {
  PlayClip(CoinSound2);
  const engine::Vec3 at = transform().position();
  PayCoins(kValue, at);
  SpawnEffectAt(at, "Effect/InteractEffect");
  // A timer left running could fire after the pool has handed this coin out again and hide it too
  // early.
  if (is_call_pending()) cancel_calls();
  DelayHide();
}

void ItemCoins::DelayHide() {
  if (!EffectPool) EffectPool = engine::Pool::find("EffectPool");
  engine::Pool* pool = EffectPool.get();
  if (!pool || !pool->despawn(&node())) {
    // Not one of a pool's coins: nothing would ever take it back.
    world().destroy(&node());
  }
}

// ---------------------------------------------------------------- ItemBox

void ItemBox::describe(engine::TypeBuilder<ItemBox>& t) { t.field("CoinSound", &ItemBox::CoinSound); }

void ItemBox::on_start() { PlayNamed("DropItemShow"); }

void ItemBox::OnInteract(engine::Node&) {
  PlayClip(CoinSound);
  const engine::Vec3 at = transform().position();
  SpawnEffectAt(at, "Effect/MoneyEffect");
  // The upper bound is exclusive, so the payment is 10 to 29 coins.
  PayCoins(world().random().range(10, 30), at);
  world().destroy(&node());
}

// ---------------------------------------------------------------- Props

void Props::describe(engine::TypeBuilder<Props>& t) {
  t.field("CollisionSound", &Props::CollisionSound);
  t.field("IsDetachChild", &Props::IsDetachChild);
  t.field("DefaultStrength", &Props::DefaultStrength);
  t.field("DefaultDrag", &Props::DefaultDrag);
  t.method("Damage", &Props::Damage);
}

void Props::on_trigger_enter(engine::Collider& other) {
  if (other.node().layer() == engine::kLayerPlayer) Damage();
}

void Props::Damage() {
  PlayClip(CollisionSound);
  SpawnEffectAt(transform().position(), "Effect/InteractEffect");
  if (IsDetachChild) {
    // Cleared before the pieces are released, so a repeated call cannot scatter them a second
    // time.
    IsDetachChild = false;
    DetachChild();
    if (engine::Collider* c = node().get_component<engine::Collider>()) c->set_enabled(false);
    if (engine::Body* b = node().get_component<engine::Body>()) b->set_kinematic(true);
  }
  SendFirstQuestMessage(node());
  world().destroy(&node());
}

std::vector<engine::Node*> Props::UnparentChildren() {
  std::vector<engine::Node*> pieces;
  // The pieces are gathered before any is unparented, so the hierarchy does not change during the
  // search. An object with several mesh drawers is listed once and so gets a single push.
  for (engine::MeshDrawer* mesh : node().get_components_in_children<engine::MeshDrawer>(true)) {
    engine::Node* n = &mesh->node();
    if (std::find(pieces.begin(), pieces.end(), n) == pieces.end()) pieces.push_back(n);
  }
  for (engine::Node* n : pieces) {
    // Released pieces no longer belong to the prop, so they outlive its destruction in Damage.
    if (n != &node()) n->transform().set_parent(nullptr, true);
  }
  return pieces;
}

void Props::DetachChild() {
  const engine::Vec3 centre = transform().position();
  for (engine::Node* piece : UnparentChildren()) {
    engine::Body* body = piece->get_component<engine::Body>();
    if (!body) body = piece->add_component<engine::Body>();
    // Only a piece that gets its box here is given this density; one with its own collider keeps
    // the body settings it came with.
    if (!piece->get_component<engine::Collider>()) {
      piece->add_component<engine::BoxCollider>();
      body->set_density(2.75f);
    }
    body->set_linear_damping(DefaultDrag);
    body->set_angular_damping(0.6f);
    const engine::Vec3 offset = piece->transform().position() - centre;
    // A piece at the prop's centre has no direction to normalise. It gets a zero vector, so it is
    // thrown straight up and receives no torque.
    const engine::Vec3 direction = offset.length() <= 1e-5f ? engine::Vec3{} : offset.normalized();
    ImpactForce(*body, direction, DefaultStrength);
    // Loose pieces vanish 5 to 6 seconds later, spread at random. The prop's own object is left
    // out because Damage destroys it.
    if (piece != &node()) world().destroy(piece, 5.0 + static_cast<double>(world().random().range(0.0f, 1.0f)));
  }
}

void Props::ImpactForce(engine::Body& body, engine::Vec3 direction, float strength) {
  engine::Random& random = world().random();
  // The lift grows with mass: a mass of 2 gives 2.3 to 3.7. At strength 5 the factor is 400, so a
  // level direction gets an upward force of 920 to 1480.
  const float lift = random.range(0.3f, 1.0f) * body.mass() + 1.7f;
  body.add_force((direction + engine::Vec3::up() * lift) * (strength * 80.0f));
  // Turns the direction 70 to 110 degrees about the vertical. For a piece flying level, the torque
  // axis then lies roughly across its path, so it tumbles along its flight.
  const float turn = static_cast<float>(random.range(-20, 21) + 90);
  body.add_torque(engine::Quat::angle_axis(turn, engine::Vec3::up()) * direction * 1000.0f);
}
