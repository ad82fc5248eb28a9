#pragma once
// The Mosasaurus (`Mosa`, `MosaMove`) and the Megalodon (`Mega`, `MegaMove`), both on the "Mosa|"
// states. The shark swims along its neck bone's negated right axis, rolls its root instead of pitching
// it, bends no chain and marks its mouth by the head's second child; its player class sprints.

#include <vector>

#include "game/creatures/flyers_swimmers/fin_swimmer.hpp"

// The fin swimmers' clips before their voices.
#define ZEVO_FIN_CLIPS(CLIP, SPLASH) \
  CLIP(Waterflush) CLIP(Hit_jaw) CLIP(Hit_head) CLIP(Hit_tail) CLIP(Slip) CLIP(Bite) CLIP(Swallow) CLIP(SPLASH)

#define ZEVO_MOSA_BONES(BONE)                                                                             \
  BONE(Root) BONE(Spine0) BONE(Spine1) BONE(Spine2) BONE(Spine3) BONE(Neck0) BONE(Neck1) BONE(Neck2)      \
  BONE(Tail0) BONE(Tail1) BONE(Tail2) BONE(Tail3) BONE(Tail4) BONE(Tail5) BONE(Tail6) BONE(Tail7) BONE(Tail8)
#define ZEVO_MOSA_FIELDS(BONE, CLIP) \
  ZEVO_MOSA_BONES(BONE) ZEVO_FIN_CLIPS(CLIP, Largesplash) CLIP(Mosa1) CLIP(Mosa2) CLIP(Mosa3) CLIP(Mosa4)
#define ZEVO_MEGA_FIELDS(BONE, CLIP) \
  BONE(Root) BONE(Neck0) ZEVO_FIN_CLIPS(CLIP, Largesplash) CLIP(Mosa1) CLIP(Mosa2) CLIP(Mosa3) CLIP(Mosa4)

// The player's swim states of the "Mosa|" controller, and its full-speed ones.
inline constexpr std::string_view kMosaSwimStates =
    "Swim- Swim SwimGrowl SwimAtk SwimGlide SwimFast SwimFastGrowl SwimFastAtk";
inline constexpr std::string_view kMosaFastStates = "SwimGlide SwimFast SwimFastGrowl SwimFastAtk";

const fin::FinRow& MosaFin();
const fin::FinRow& MegaFin();
const std::vector<species::SoundRow>& MosaSounds();
const species::SpeciesRows& MosaRows();
const species::SpeciesRows& MosaMoveRows();
const species::HarnessRow& MosaMoveHarness();
const species::SpeciesRows& MegaRows();
const species::SpeciesRows& MegaMoveRows();
const species::HarnessRow& MegaMoveHarness();

ZEVO_FIN_PAIR(Mosa, MosaMove, MosaFin, ZEVO_MOSA_FIELDS)
ZEVO_FIN_AI_CLASS(Mega, MegaFin, ZEVO_MEGA_FIELDS)

// The player's Megalodon: action 10 starts a two-second sprint ("Attack", "Move" 2, pushed along the
// swim direction with four times the player's speed, in or out of the water); a leap of 10 above the
// water during it sends the first message of the object's quest signal, once a sprint. Death ends it.
class MegaMove : public FinSwimmerMove {
  ZEVO_COMPONENT(MegaMove, PlayerHarness)
  static void describe(engine::TypeBuilder<MegaMove>& t);
  MegaMove() : FinSwimmerMove(&MegaFin(), &MegaMoveRows(), &MegaMoveHarness()) {}
  ZEVO_DECLARE_FIELDS(ZEVO_MOSA_FIELDS)

  bool Sprint = false;
  float SprintTime = 0.0f;
  bool CanSendMessage = false;

  static constexpr int kSprintAction = 10;
  static constexpr float kSprintSeconds = 2.0f;

 protected:
  void AnimatorStep() override;
  bool PlayerInput() override;
  bool AirborneHook() override;
  void MoveStep(const engine::StateInfo& CurrAnm) override;
};
