/*
 * Turns an animal towards a target and makes it strike from the frame callback, while the physics
 * callbacks choose the target and take damage. Entering the trigger sets Target, leaving it may
 * clear it, and on_frame measures the range from it. A blow runs from on_contact_stay through
 * ShowHealth to Die, which sets IsDeath; after that no strike starts and no blow counts. lastHit
 * links the two sides: a blow sets it and on_frame counts it down.
 */
#include "game/creatures/core/elongata.hpp"

#include <array>

#include "engine/core/math.hpp"
#include "engine/kits/quest.hpp"
#include "engine/physics/body.hpp"
#include "engine/scene/layers.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/get_follow_blood.hpp"
#include "game/rpg/player.hpp"

namespace {

const engine::Name kAttackTag("Attack");
const std::array<engine::Name, 3> kAttack{engine::Name("Attack0"), engine::Name("Attack1"), engine::Name("Attack2")};
const std::array<engine::Name, 2> kHit{engine::Name("Hit0"), engine::Name("Hit1")};
const engine::Name kDeath("Death");

}  // namespace

void Elongata::describe(engine::TypeBuilder<Elongata>& t) {
  t.field("ChildItem", &Elongata::ChildItem);
  t.field("AniSet", &Elongata::AniSet);
  t.field("AudioSet", &Elongata::AudioSet);
  t.field("AttackClip", &Elongata::AttackClip);
  t.field("PainClip", &Elongata::PainClip);
  t.field("Target", &Elongata::Target);
  t.field("FollowBlood", &Elongata::FollowBlood);
  t.field("ColliderSet", &Elongata::ColliderSet);
  t.field("IsActive", &Elongata::IsActive);
  t.field("AttackCD", &Elongata::AttackCD);
  t.field("AttackRange", &Elongata::AttackRange);
  t.field("Health", &Elongata::Health);
}

bool Elongata::IsAttacking() const {
  const engine::Animator* a = AniSet.get();
  return a && a->current_state().has_tag(kAttackTag);
}

void Elongata::on_start() { EffectPool = engine::Pool::find(world(), engine::Name("EffectPool")); }

void Elongata::PlayClip(const std::vector<engine::AssetRef<engine::AudioClip>>& clips, int index, float volume) {
  engine::AudioSource* source = AudioSet.get();
  if (!source || index < 0 || index >= static_cast<int>(clips.size())) return;
  if (const auto& clip = clips[static_cast<std::size_t>(index)]) source->play_one_shot(clip.asset, volume);
}

void Elongata::SetTrigger(engine::Name trigger) {
  if (engine::Animator* a = AniSet.get()) a->set_trigger(trigger);
}

void Elongata::on_frame() {
  if (!IsActive) return;
  engine::Node* target = Target.get();
  if (!target || IsDeath) {
    CanAttack = false;
    return;
  }
  // This sits below the target check, so the pause between blows only runs down while the animal
  // is active and has a target.
  if (lastHit > 0) --lastHit;

  const double now = world().time().time;
  // CurrentCD holds the time of the last strike, not the time left: with AttackCD 6, a strike at
  // 20 allows the next from 26. CanAttack is the range result of an earlier frame.
  if (CanAttack && now - static_cast<double>(CurrentCD) >= static_cast<double>(AttackCD)) {
    CurrentCD = static_cast<float>(now);
    const int i = world().random().range(0, 3);
    SetTrigger(kAttack[static_cast<std::size_t>(i)]);
    PlayClip(AttackClip, i, 1.0f);
  }

  engine::Transform& self = transform();
  const engine::Vec3 to = target->transform().position() - self.position();
  CanAttack = to.length() <= AttackRange;

  const engine::Vec3 flat{to.x, 0.0f, to.z};
  const float f = engine::min(1.0f, 2.0f * static_cast<float>(world().time().delta));
  // flat keeps its full length, so distance speeds up the turn. With a delta of 0.02, f is 0.04: a
  // target 10 units to the side gives 0.96 ahead and 0.4 sideways, about 23 degrees, while one 1
  // unit away gives about 2.
  const engine::Vec3 forward = engine::lerp(self.forward(), flat, f);
  if (forward.length() > 1e-6f) self.set_rotation(engine::Quat::look_rotation(forward));
}

engine::Node* Elongata::PlayerRoot(engine::Node& touched) {
  engine::Node& root = touched.transform().root().node();
  return root.layer() == engine::kLayerPlayer ? &root : nullptr;
}

void Elongata::on_trigger_enter(engine::Collider& other) {
  if (IsDeath) return;
  engine::Node* root = PlayerRoot(other.node());
  if (!root || other.node().name() != "root") return;
  PlayClip(AttackClip, 0, 1.0f);
  if (engine::Node* item = ChildItem.get()) item->set_active(true);
  if (engine::CapsuleCollider* c = ColliderSet.get()) c->set_enabled(true);
  if (const Creature* animal = root->get_component<Creature>()) {
    if (animal->CanAttack) {
      if (GetFollowBlood* bar = FollowBlood.get()) {
        bar->set_enabled(true);
        bar->Show();
      }
      IsActive = true;
    } else {
      // on_frame then returns at once, so the animal neither turns nor strikes; a touch still
      // reaches on_contact_stay, where such a visitor leads to Die(1).
      IsActive = false;
    }
  }
  if (Creature* found = other.node().get_component_in_parent<Creature>()) Target = &found->node();
}

void Elongata::on_trigger_exit(engine::Collider& other) {
  if (IsDeath || !PlayerRoot(other.node()) || other.node().name() != "root") return;
  engine::Node* target = Target.get();
  if (!target) return;
  // Leaving the trigger does not drop a target that is still within reach: with AttackRange 10, a
  // distance of 9 keeps it and 10 releases it.
  if (engine::distance(target->transform().position(), transform().position()) < AttackRange) return;
  Target.reset();
  if (engine::CapsuleCollider* c = ColliderSet.get()) c->set_enabled(false);
  if (GetFollowBlood* bar = FollowBlood.get()) bar->Hide();
}

void Elongata::on_contact_stay(const engine::Contact& contact) {
  if (IsDeath) return;
  engine::Node* touched = contact.other_body ? &contact.other_body->node()
                          : contact.other_collider ? &contact.other_collider->node()
                                                   : nullptr;
  engine::Node* root = touched ? PlayerRoot(*touched) : nullptr;
  if (!root) return;
  const Creature* animal = root->get_component<Creature>();
  if (!animal) return;

  if (!animal->CanAttack) {
    Die(1);
    return;
  }
  if (lastHit != 0 || !animal->OnAttack) return;
  lastHit = kHitPause;
  const Player* player = Player::Instance.get();
  const bool players = player && player->PlayerCreature.get() == animal;
  const float b = players ? player->PlayerAttack() +
                                (animal->DamageMultiplier + static_cast<float>(player->DamageBouns)) / 4000.0f
                          : animal->DamageMultiplier;
  const int i = world().random().range(0, 2);
  PlayClip(PainClip, i, 1.0f);
  SpawnBlood(contact.point);
  // The loss is held between 5 and 10: b of 0 costs 5, 3 costs 8, and 5 or more costs 10, so 100
  // health lasts 10 to 20 blows.
  Health -= engine::clamp(b + 5.0f, 5.0f, 10.0f);
  ShowHealth();
  // ShowHealth may have called Die, and a hit trigger must not follow the death trigger.
  if (IsDeath) return;
  const engine::Animator* a = AniSet.get();
  const bool striking = a && (a->current_state().has_tag(kAttackTag) || a->next_state().has_tag(kAttackTag));
  if (!striking) SetTrigger(kHit[static_cast<std::size_t>(i)]);
}

void Elongata::SpawnBlood(engine::Vec3 at) {
  engine::Pool* pool = EffectPool.get();
  if (!pool) return;
  static const engine::Name kBlood("bloodparticle");
  engine::SubPool* sub = pool->sub_pool(kBlood);
  if (!sub) return;
  engine::Node* blood = pool->spawn(*sub, at, engine::Quat::euler(-90.0f, 0.0f, 0.0f));
  if (!blood) return;
  blood->transform().set_local_scale(engine::Vec3::one());
  pool->despawn(blood, 1.0);
}

void Elongata::ShowHealth() {
  if (GetFollowBlood* bar = FollowBlood.get()) {
    Health = engine::clamp(Health, 0.0f, 100.0f);
    bar->Show();
    bar->SetBloodProgress(Health / 100.0f);
  }
  // Tested outside the bar block, so an animal without a bar, whose Health may be below zero here,
  // dies as well.
  if (Health <= 0.0f) Die(0);
}

void Elongata::Die(int kind) {
  if (IsDeath) return;
  // Set before the other steps, so contacts during the removal delay cannot send the message or
  // schedule the removal a second time.
  IsDeath = true;
  if (engine::CapsuleCollider* c = ColliderSet.get()) c->set_enabled(false);
  SetTrigger(kDeath);
  world().destroy(&node(), kRemoveDelay);
  if (engine::QuestSignal* messages = get_component<engine::QuestSignal>()) {
    // kind is also the message index: with a single message, kind 0 is sent and kind 1 is skipped.
    if (static_cast<int>(messages->message_count()) > kind) messages->send(kind);
  }
}
