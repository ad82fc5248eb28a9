/*
 * Turns the wild partner into a follower when the player's animal touches it. An entry has to pass
 * several checks; then the trigger goes off, the partner befriends the animal, a prompt appears,
 * the quest system gets its event and the found flag is stored. A missing partner or manager skips
 * only its own step, so the flag is stored regardless.
 */
#include "game/home/follower.hpp"

#include "engine/core/log.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/quest.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/type.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"

namespace Home {

void Follower::describe(engine::TypeBuilder<Follower>& t) {
  t.field("CreatureSet", &Follower::CreatureSet);
  t.field("ColSet", &Follower::ColSet);
}

void Follower::on_trigger_enter(engine::Collider& other) {
  // The touching collider may belong to a child node, so the tag and the Creature are looked up on
  // the root, which is also what the partner befriends.
  engine::Node& root = other.node().transform().root().node();
  if (root.tag() != "Creature") return;
  const Creature* animal = root.get_component<Creature>();
  if (!animal || !animal->IsPlayer) return;
  // Two of the animal's colliders entering in one physics step raise two entries; the first one
  // switched the trigger off and did the recruiting.
  engine::Collider* trigger = ColSet.get();
  if (trigger && !trigger->enabled()) return;
  // Without a ColSet this test is what stops a second recruiting, because the last step below
  // deactivates the node.
  if (!node().active_in_hierarchy()) return;

  if (trigger) trigger->set_enabled(false);
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound("DropItemInteract");

  if (Creature* partner = CreatureSet.get()) {
    if (engine::Transform* marker = partner->transform().find("HUD Element Pivot")) marker->node().set_active(false);
    partner->IsFollower = true;
    partner->AddFriend(&root);
  } else {
    engine::log_warning("Follower '{}': no partner creature set; only the found flag is stored", node().name());
  }

  if (SpawnManager* spawner = SpawnManager::Instance.get()) {
    const engine::Localization& texts = engine::Localization::instance();
    spawner->SpawnUI("", texts.translate("UIPrompt_Partner"), texts.translate("UIPrompt_PartnerDes"), "");
  }

  static const engine::Name kFind("Find"), kMate("Mate");
  engine::quest_system(world()).bus().send(this, nullptr, kFind, kMate);
  PlayerPrefsKey::SetFoundPartner(true);
  node().set_active(false);
}

}  // namespace Home
