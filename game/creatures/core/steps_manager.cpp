/*
 * Turns foot contacts into footprints and dust. A StepTrigger that is touched starts two routines:
 * Pause blocks further contacts for a time, and Print waits briefly and then hands the foot to
 * StepsManager::EnterStep. That method probes for the ground and emits from effect instances it
 * makes on the first step. Two flags on the foot hold it to one print per contact: waitrack runs
 * out with time, while hastrack is cleared when the contact ends.
 */
#include "game/creatures/core/steps_manager.hpp"

#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/world.hpp"

void StepsManager::describe(engine::TypeBuilder<StepsManager>& t) {
  t.field("Active", &StepsManager::Active);
  t.field("GroundLayer", &StepsManager::GroundLayer);
  t.field("TracksLeft", &StepsManager::TracksLeft);
  t.field("TracksRight", &StepsManager::TracksRight);
  t.field("Dust", &StepsManager::Dust);
  t.field("DustParticles", &StepsManager::DustParticles);
  t.field("Scale", &StepsManager::Scale);
  t.field("trackOffset", &StepsManager::trackOffset);
  t.method("EnableSteps", &StepsManager::EnableSteps);
}

// Returns an empty handle when no effect is set, and EnterStep then skips that effect. The
// instance is a child of this node and so travels with the animal.
engine::Handle<engine::ParticleEmitter> StepsManager::MakeInstance(const engine::AssetRef<engine::Template>& effect) {
  if (!effect) return {};
  engine::Node* n = engine::instantiate(world(), *effect, &node());
  n->transform().set_local_scale(Scale);
  return n->get_component_in_children<engine::ParticleEmitter>();
}

// Emission values are read in the emitter's own simulation space, so a local emitter needs the
// world point converted. With an unturned, unscaled emitter at x = 10, a print at x = 12 is passed
// as x = 2.
void StepsManager::EmitAt(engine::ParticleEmitter& e, engine::Vec3 position, engine::Quat rotation, int count) {
  engine::EmitParams p;
  if (e.space == engine::SimulationSpace::World) {
    p.position = position;
    p.rotation = rotation.euler_angles();
  } else {
    const engine::Transform& t = e.node().transform();
    p.position = t.inverse_transform_point(position);
    p.rotation = (engine::inverse(t.rotation()) * rotation).euler_angles();
  }
  e.emit(p, count);
}

void StepsManager::EnterStep(StepTrigger& foot) {
  if (!made_) {
    // Set before the instances are made and never cleared, so an effect that yields nothing is not
    // tried again at each step.
    made_ = true;
    left_ = MakeInstance(TracksLeft);
    right_ = MakeInstance(TracksRight);
    dust_ = MakeInstance(Dust);
  }
  if (!Active || foot.hastrack) return;
  engine::Node* bone = foot.StepTrans.get();
  if (!bone) return;

  const engine::Transform& f = bone->transform();
  const engine::Vec3 at = f.position();
  engine::RayHit hit;
  // The probe goes one unit along the animal's own down direction, not the world's. A foot with no
  // ground in that reach leaves neither print nor dust.
  if (!engine::PhysicsWorld::of(world())
           .raycast(at, -transform().up(), hit, 1.0f, engine::QueryFilter(static_cast<engine::LayerMask>(GroundLayer)))) {
    return;
  }
  // The foot's sole (its back) turned onto the ground's normal.
  const engine::Quat onGround = engine::Quat::from_to_rotation(-f.forward(), hit.normal) * f.rotation();
  // The foot gives x and z, the ground gives the height; trackOffset lifts the print a little so
  // that it does not lie in the ground's own plane.
  const engine::Vec3 print{at.x, hit.point.y + trackOffset, at.z};

  engine::ParticleEmitter* track = foot.StepIndex == 1 ? left_.get() : foot.StepIndex == 2 ? right_.get() : nullptr;
  if (track) {
    EmitAt(*track, print, onGround, 1);
    (foot.StepIndex == 1 ? TracksVec : TracksVec2) = print;
  }
  if (engine::ParticleEmitter* puff = dust_.get()) {
    DustVec = print;
    engine::Transform& d = puff->node().transform();
    // Unlike the tracks, where one particle is placed and the emitter stays put, the dust emitter
    // itself is moved to the print and turned before it emits.
    d.set_position(print);
    d.set_rotation(onGround * engine::Quat::euler(-90.0f, 0.0f, 0.0f));
    puff->emit(DustParticles);
  }
}

void StepTrigger::describe(engine::TypeBuilder<StepTrigger>& t) {
  t.field("StepsManager", &StepTrigger::stepsManager);
  t.field("StepTrans", &StepTrigger::StepTrans);
  t.field("StepIndex", &StepTrigger::StepIndex);
  t.field("WaitNextStep", &StepTrigger::WaitNextStep);
  t.field("WaitStep", &StepTrigger::WaitStep);
}

// A trigger without a manager has nobody to print for, so its whole node is removed.
void StepTrigger::on_create() {
  StepsManager* manager = stepsManager.get();
  if (!manager) {
    world().destroy(&node());
    return;
  }
  // The node cannot be switched off inside its own activation: that waits for the start step.
  switchOff_ = !manager->Active;
}

void StepTrigger::on_start() {
  if (switchOff_) node().set_active(false);
}

void StepTrigger::on_trigger_enter(engine::Collider&) {
  // With the default times the print comes 0.1 seconds after the contact, and new contacts are
  // ignored for 0.5 seconds.
  if (waitrack || !stepsManager) return;
  start_routine(Pause(WaitNextStep));
  start_routine(Print(WaitStep));
}

void StepTrigger::on_trigger_exit(engine::Collider&) { hastrack = false; }

engine::Routine StepTrigger::Pause(double seconds) {
  waitrack = true;
  co_await engine::wait_seconds(seconds);
  waitrack = false;
}

engine::Routine StepTrigger::Print(double seconds) {
  co_await engine::wait_seconds(seconds);
  if (StepsManager* manager = stepsManager.get()) manager->EnterStep(*this);
  // Must follow EnterStep, which turns away a foot that already has its track. It is set even when
  // nothing was printed.
  hastrack = true;
}
