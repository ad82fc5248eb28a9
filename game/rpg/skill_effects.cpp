/*
 * Carries out what a finished skill leaves in the world: particle hits and delayed blasts that
 * hurt creatures, a field that freezes them, a bubble around the player and a delayed move of the
 * caster. Spawned components act from on_start, a particle callback or a direct call, and leave
 * later steps to call_later under the method names that describe registers, so the two spellings
 * must agree. Both damage paths take their amount from a linked SkillDamage and pass over players
 * and followers. Nodes spawned here are given a removal time, except the frost, which hangs on the
 * animal it covers.
 */
#include "game/rpg/skill_effects.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/layers.hpp"
#include "engine/scene/world.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/rpg/player.hpp"

namespace {

// One shared name for scheduling and cancelling, so RefreshBuff cancels the very call it made
// earlier.
const engine::Name& DestroySelfName() {
  static const engine::Name n("DestroySelf");
  return n;
}

// The animal a collider belongs to: the creature on its root object.
Creature* RootCreature(engine::Node& n) { return n.transform().root().node().get_component<Creature>(); }

// Keeps the player and the followers out of both damage paths; a new damage path has to ask this
// too.
bool Spared(const Creature& c) { return c.IsPlayer || c.IsFollower; }

}  // namespace

void SkillDamage::describe(engine::TypeBuilder<SkillDamage>& t) {
  t.field("damage", &SkillDamage::damage);
  t.field("range", &SkillDamage::range);
}

// ---------------------------------------------------------------- particle hits

void ParticleCollisionInstance::describe(engine::TypeBuilder<ParticleCollisionInstance>& t) {
  t.field("Damage", &ParticleCollisionInstance::Damage);
  t.field("EffectsOnCollision", &ParticleCollisionInstance::EffectsOnCollision);
  t.field("DestroyTimeDelay", &ParticleCollisionInstance::DestroyTimeDelay);
  t.field("UseWorldSpacePosition", &ParticleCollisionInstance::UseWorldSpacePosition);
  t.field("Offset", &ParticleCollisionInstance::Offset);
  t.field("rotationOffset", &ParticleCollisionInstance::rotationOffset);
  t.field("useOnlyRotationOffset", &ParticleCollisionInstance::useOnlyRotationOffset);
  t.field("UseFirePointRotation", &ParticleCollisionInstance::UseFirePointRotation);
  t.field("DestoyMainEffect", &ParticleCollisionInstance::DestoyMainEffect);
}

// Without an emitter on this node no contact effects are spawned, but hits still do damage.
void ParticleCollisionInstance::on_start() { part = node().get_component<engine::ParticleEmitter>(); }

// Effects come first and damage last, so striking something that is no animal still leaves its
// effects and can still end the projectile.
void ParticleCollisionInstance::on_particle_hit(const engine::ParticleHit& hit) {
  engine::Node* other = hit.other;
  if (!other) return;
  engine::ParticleEmitter* emitter = part.get();
  if (!EffectsOnCollision.empty() && emitter) {
    emitter->collision_events(other, collisionEvents);
    // Every contact gets each effect in the list: three contacts and two effects make six nodes.
    for (const engine::ParticleContact& e : collisionEvents) {
      for (const auto& effect : EffectsOnCollision) {
        if (!effect) continue;
        engine::Node* spawned =
            engine::instantiate(world(), *effect, e.intersection + e.normal * Offset, engine::Quat::identity());
        if (!spawned) continue;
        engine::Transform& xf = spawned->transform();
        if (!UseWorldSpacePosition) xf.set_parent(&transform());
        // The first rule that fits sets the rotation: face back to this node, take the fixed
        // offset alone, or face along the surface normal and then add the offset. The offset is
        // tested by squared length, so one shorter than 0.00001 counts as zero and falls through
        // to the normal.
        if (UseFirePointRotation) {
          xf.look_at(transform().position());
        } else if (rotationOffset.sqr_length() >= 1e-10f && useOnlyRotationOffset) {
          xf.set_rotation(engine::Quat::euler(rotationOffset));
        } else {
          xf.look_at(e.intersection + e.normal);
          xf.set_rotation(xf.rotation() * engine::Quat::euler(rotationOffset));
        }
        world().destroy(spawned, DestroyTimeDelay);
      }
    }
  }
  // The extra half second lets the spawned effects go first, since they may be children of this
  // node: with the default delay of 5 they go at 5 s and the node at 5.5 s.
  if (DestoyMainEffect) world().destroy(&node(), DestroyTimeDelay + 0.5);
  // One hit per node per frame; a struck part of an animal reports the animal's root, its body's node.
  if (other->tag() != "Creature") return;
  Creature* c = other->get_component<Creature>();
  if (!c || Spared(*c)) return;
  const SkillDamage* d = Damage.get();
  // A projectile with no damage carrier still costs the animal 1.
  c->OnParticleHit(d ? d->damage : 1);
}

// ---------------------------------------------------------------- area blast

void EnergyExplo::describe(engine::TypeBuilder<EnergyExplo>& t) {
  t.field("Damage", &EnergyExplo::Damage);
  t.field("DelayTime", &EnergyExplo::DelayTime);
  t.method("AttackEnemy", &EnergyExplo::AttackEnemy);
}

// Damage and range are read when the blast goes off, not here, so changes made to the carrier
// during the delay count.
void EnergyExplo::on_start() { call_later("AttackEnemy", DelayTime); }

void EnergyExplo::AttackEnemy() {
  const SkillDamage* d = Damage.get();
  if (!d) {
    engine::log_warning("EnergyExplo '{}': no damage to deal", node().name());
    return;
  }
  static const engine::LayerMask kDefault = engine::layer_bit(engine::kLayerDefault);
  engine::PhysicsWorld::of(world()).overlap_sphere(transform().position(), d->range, found_, kDefault);
  for (engine::Collider* col : found_) {
    Creature* c = RootCreature(col->node());
    if (!c || Spared(*c)) continue;
    // An animal with several colliders turns up once for each, so hits are counted by the creature
    // on the root: three colliders, one hit. The list outlives the call, so a repeated blast of
    // this component would not strike the same animal again.
    const bool already = std::any_of(HitCreatures.begin(), HitCreatures.end(),
                                     [c](const engine::Handle<Creature>& h) { return h.get() == c; });
    if (already) continue;
    c->OnParticleHit(d->damage);
    HitCreatures.emplace_back(c);
  }
}

// ---------------------------------------------------------------- frost field

void Frozen::describe(engine::TypeBuilder<Frozen>& t) {
  t.field("Effect", &Frozen::Effect);
  t.field("effectSetting", &Frozen::effectSetting);
  t.field("destroyAfter", &Frozen::destroyAfter);
  t.method("DestroySelf", &Frozen::DestroySelf);
}

void Frozen::on_start() {
  FrozenEnemy();
  call_later(DestroySelfName(), destroyAfter);
}

void Frozen::FrozenEnemy() {
  const engine::EffectSettings* settings = effectSetting.get();
  if (!settings) {
    engine::log_warning("Frozen '{}': no effect settings; nothing is frozen", node().name());
    return;
  }
  engine::PhysicsWorld::of(world()).overlap_sphere(transform().position(), settings->radius(), found_,
                                                   static_cast<engine::LayerMask>(settings->layer_mask()));
  for (engine::Collider* col : found_) {
    engine::Node& root = col->transform().root().node();
    Creature* c = root.get_component<Creature>();
    // An animal that is already frozen gets no second layer of frost.
    if (!c || c->isFrozen || c->IsFollower) continue;
    c->Frozen(true);
    const engine::Renderer* first = root.get_component_in_children<engine::Renderer>();
    if (!first || !Effect) continue;
    // The frost goes under the animal's first renderer and not under this field, so it can outlast
    // the field and thaw the animal on its own time.
    engine::Node* frost = engine::instantiate(world(), *Effect, &first->node());
    if (!frost) continue;
    frost->transform().set_local_position(engine::Vec3{});
    engine::MaterialOnHit* hit = frost->get_component_in_children<engine::MaterialOnHit>();
    if (!hit) {
      engine::log_warning_once("Frozen.no-material-on-hit", "Frozen: the frost effect has no material-on-hit; the animal stays frozen until it dies");
      continue;
    }
    // The thaw: when the frost material comes off (its time ran out, or the effect went), the animal
    // it was laid over moves again.
    hit->on_removed = [](engine::MaterialOnHit& self, engine::Node* body) {
      // The callback captures nothing, because this field may be gone when it runs. It finds the
      // animal again from the root above the body, or above the frost itself when no body is
      // given.
      engine::Node* owner = body ? body : &self.node();
      if (Creature* frozen = RootCreature(*owner)) frozen->Frozen(false);
    };
    // Over the whole animal: the collider that was reached sits on a bone, below which no renderer
    // is, and a layer there would never show.
    hit->lay_over(root.transform());
  }
}

void Frozen::DestroySelf() { world().destroy(&node()); }

// ---------------------------------------------------------------- buff bubble

void BuffSkillEffect::describe(engine::TypeBuilder<BuffSkillEffect>& t) {
  t.field("collider", &BuffSkillEffect::collider);
  t.field("EffectOnCollision", &BuffSkillEffect::EffectOnCollision);
  t.field("CollisionOffset", &BuffSkillEffect::CollisionOffset);
  t.field("CollisionEffectInWorldSpace", &BuffSkillEffect::CollisionEffectInWorldSpace);
  t.field("CollisionEffectDestroyTimeDelay", &BuffSkillEffect::CollisionEffectDestroyTimeDelay);
  t.field("buffName", &BuffSkillEffect::buffName);
  t.field("destroyAfter", &BuffSkillEffect::destroyAfter);
  t.method("DestroySelf", &BuffSkillEffect::DestroySelf);
}

void BuffSkillEffect::on_start() {
  if (engine::Collider* own = collider.get()) {
    if (const engine::Node* c = caster.get()) {
      engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world());
      for (engine::Collider* theirs : c->get_components_in_children<engine::Collider>(true)) {
        // The bubble may hang below the caster, in which case its own collider is in this list
        // too.
        if (theirs != own) physics.ignore_collision(*own, *theirs);
      }
    }
  }
  engine::Transform& xf = transform();
  // The template's own scale must be read before it is overwritten below; scaleValue is measured
  // against it.
  scaleStart = xf.local_scale().x;
  const Player* player = Player::Instance.get();
  // A ShieldSize above 0.1 sets size and position outright. Otherwise the scale is four times the
  // longest side of the creature's box: sides 0.5, 1 and 2 give 8.
  if (player && player->ShieldSize > 0.1f) {
    xf.set_local_scale(engine::Vec3::one() * player->ShieldSize);
    xf.set_local_position(player->ShieldPos);
  } else {
    const Creature* body = player ? player->PlayerCreature.get() : nullptr;
    const engine::Vec3 box = body ? body->boxscale : engine::Vec3{};
    xf.set_local_scale(engine::Vec3::one() * (4.0f * std::max({box.x, box.y, box.z})));
  }
  xf.set_local_rotation(engine::Quat::identity());
  // The growth factor that OnCollision passes on to hit effects: from 2 to 8 gives 4. A zero start
  // would divide by zero, so it counts as no growth.
  scaleValue = scaleStart != 0.0f ? xf.local_scale().x / scaleStart : 1.0f;
}

void BuffSkillEffect::RefreshBuff() {
  // Without the cancel, the earlier timer would still fire and take the bubble away before the
  // renewed time is over.
  cancel_calls(DestroySelfName());
  call_later(DestroySelfName(), destroyAfter);
}

void BuffSkillEffect::DestroySelf() { world().destroy(&node()); }

void BuffSkillEffect::OnCollision(engine::Vec3 point, engine::Vec3 normal) {
  for (const auto& effect : EffectOnCollision) {
    if (!effect) continue;
    engine::Node* spawned = engine::instantiate(world(), *effect, point, engine::Quat::identity());
    if (!spawned) continue;
    engine::Transform& xf = spawned->transform();
    // Faces against the normal, into the surface that was hit.
    xf.look_at(point - normal - normal * CollisionOffset);
    // Scaled before any parenting, so the factor applies to the scale the template gave it.
    xf.set_local_scale(xf.local_scale() * scaleValue);
    if (!CollisionEffectInWorldSpace) xf.set_parent(&transform());
    world().destroy(spawned, CollisionEffectDestroyTimeDelay);
  }
}

// ---------------------------------------------------------------- teleport

void Teleport::describe(engine::TypeBuilder<Teleport>& t) {
  t.field("targetPostion", &Teleport::targetPostion);
  t.field("effectObj", &Teleport::effectObj);
  t.field("TelportClip", &Teleport::TelportClip);
  t.method("TeleportStart", &Teleport::TeleportStart);
  t.method("PlaySound", &Teleport::PlaySound);
  t.method("TeleportDur", &Teleport::TeleportDur);
}

// Nothing in this class calls this by itself; whoever spawns the effect starts it.
void Teleport::TeleportStart() {
  if (engine::Node* fx = effectObj.get()) fx->set_active(true);
  call_later("PlaySound", 2.5);
  call_later("TeleportDur", 3.0);
}

void Teleport::PlaySound() {
  AudioManager* audio = AudioManager::Instance.get();
  if (audio && TelportClip) audio->PlaySound(TelportClip.asset);
}

void Teleport::TeleportDur() {
  // Caster and target are read only now, so the target may still change during the wait. If the
  // caster is gone, the effect is removed all the same.
  if (engine::Node* c = caster.get()) c->transform().set_position(targetPostion);
  world().destroy(&node());
}
