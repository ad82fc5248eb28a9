#pragma once
// The Dilophosaurus: `Dilo` (AI) and `DiloMove` (player), a jumping biped whose player animal spits:
// in its attack states, asked by "Spit" and while its spit effect is not playing, the spit takes the
// place of the attack's last call.

#include "engine/kits/particles.hpp"
#include "game/creatures/small_bipeds/small_biped.hpp"

#define ZEVO_DILO_FIELDS(BONE, CLIP) ZEVO_JUMPING_BIPED_FIELDS(BONE, CLIP, Dilo)

const species::SpeciesRows& DiloRows();
const species::SpeciesRows& DiloMoveRows();
const species::HarnessRow& DiloMoveHarness();

ZEVO_SPECIES_AI_CLASS(Dilo, DiloRows, ZEVO_DILO_FIELDS)

class DiloMove : public PlayerHarness {
  ZEVO_COMPONENT(DiloMove, PlayerHarness)
  static void describe(engine::TypeBuilder<DiloMove>& t);
  DiloMove() : PlayerHarness(&DiloMoveRows(), &DiloMoveHarness()) {}
  ZEVO_DECLARE_FIELDS(ZEVO_DILO_FIELDS)
  engine::AssetRef<engine::AudioClip> Spit;
  engine::Handle<engine::ParticleEmitter> AttackParticle;

 protected:
  bool ReplacesLastSound(const engine::StateInfo& CurrAnm) override;
  std::string MissingFields() const override;

 private:
  engine::AnimatorParam spit_;
  const engine::AnimationGraph* spit_for_ = nullptr;
};
