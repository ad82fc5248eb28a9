#pragma once
// Footprints and dust: each foot's trigger, a short while after it touches something, prints a track
// on the ground under the foot (left or right effect, turned to the slope) and raises a puff of dust;
// a pause keeps one foot from printing more than once per step.

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/data/template.hpp"
#include "engine/kits/particles.hpp"
#include "engine/scene/asset_ref.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/routine.hpp"

class StepTrigger;

class StepsManager : public engine::Component {
  ZEVO_COMPONENT(StepsManager, engine::Component)
  static void describe(engine::TypeBuilder<StepsManager>& t);

  bool Active = true;
  int GroundLayer = 1;  // bit per layer
  // Effect templates; the first step makes one instance of each under the animal.
  engine::AssetRef<engine::Template> TracksLeft;
  engine::AssetRef<engine::Template> TracksRight;
  engine::AssetRef<engine::Template> Dust;
  int DustParticles = 30;
  engine::Vec3 Scale = engine::Vec3::one();
  float trackOffset = 0.0085f;
  engine::Vec3 TracksVec, TracksVec2, DustVec;

  void EnterStep(StepTrigger& foot);
  virtual void EnableSteps(bool value) { Active = value; }

  // The effect instances, once made.
  engine::ParticleEmitter* LeftTracks() const { return left_.get(); }
  engine::ParticleEmitter* RightTracks() const { return right_.get(); }
  engine::ParticleEmitter* DustPuff() const { return dust_.get(); }

 private:
  engine::Handle<engine::ParticleEmitter> MakeInstance(const engine::AssetRef<engine::Template>& effect);
  static void EmitAt(engine::ParticleEmitter& e, engine::Vec3 position, engine::Quat rotation, int count);

  engine::Handle<engine::ParticleEmitter> left_, right_, dust_;
  bool made_ = false;
};

class StepTrigger : public engine::Component {
  ZEVO_COMPONENT(StepTrigger, engine::Component)
  static void describe(engine::TypeBuilder<StepTrigger>& t);

  // Content key "StepsManager" (the member cannot share the type's name).
  engine::Handle<StepsManager> stepsManager;
  engine::Handle<engine::Node> StepTrans;  // the foot bone
  int StepIndex = 1;  // 1 left, 2 right, anything else dust only
  float WaitNextStep = 0.5f;
  float WaitStep = 0.1f;
  bool hastrack = false;
  bool waitrack = false;

  bool HasTrack() const { return hastrack; }

  void on_create() override;
  void on_start() override;
  void on_trigger_enter(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;

 private:
  bool switchOff_ = false;
  engine::Routine Pause(double seconds);
  engine::Routine Print(double seconds);
};
