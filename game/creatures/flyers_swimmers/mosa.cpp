/*
 * Builds the tables for the Mosa and the Mega, which share one chain builder, one sound table and
 * one player harness, and then gives the MegaMove its sprint. `PlayerInput` starts, times and ends
 * the sprint through the `Sprint` flag. While that flag is set, `MoveStep` replaces the normal
 * swim push and `AirborneHook` watches for a high leap. With the flag clear, input and movement
 * fall back to the base class.
 */
#include "game/creatures/flyers_swimmers/mosa.hpp"

#include "engine/animation/animator.hpp"
#include "engine/input/input.hpp"
#include "engine/kits/quest.hpp"
#include "engine/physics/body.hpp"
#include "engine/scene/world.hpp"
#include "game/rpg/player.hpp"

namespace sp = species;
using fin::Sound;
constexpr int kCur = sp::kCurrentSlot;

namespace {

// The "Mosa|" chain; `idle_growl`: the slot of the growl in the named idle states (0: none).
std::vector<sp::ChainRow> MosaChain(std::string_view idle_states, int idle_growl) {
  // Atk and Growl here are names of sound rows, not of states, so they cross over on purpose: the
  // SwimFastGrowl state plays Atk, and SwimFastAtk opens with Growl at 2, bites at 10 and closes
  // with Atk at 11.
  std::vector<sp::ChainRow> rows = {
      fin::DieRow(),
      fin::SwimRow("Swim SwimGlide Swim- SwimFast"),
      {{{"SwimGrowl", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Swim", kCur}}}},
        {"SwimFastGrowl", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Atk", 2}, {"Swim", kCur}}}}}},
      {{{"SwimAtk", sp::Window::Any, 0, 0, sp::kNoFlag,
         {{{"Atk", 2}, {"Bite", 3}, {"Bite", 8}, {"Atk", 9}, {"Swim", kCur}}}},
        {"SwimFastAtk", sp::Window::Any, 0, 0, sp::kNoFlag, {{{"Growl", 2}, {"Bite", 10}, {"Atk", 11}, {"Swim", kCur}}}}},
       sp::Push::None, 0.0f, sp::kOnAttack},
      fin::StrandedRow(60.0f, true),
      fin::EatRow("EatA", {{"Food", 2}}),
      fin::RiseRow({{"Atk", 2}}),
  };
  if (idle_growl > 0) rows.push_back(fin::SoundsRow(idle_states, {{"Growl", idle_growl}}));
  return rows;
}

// With slot 0 `MosaChain` never reads the state name, so the idle states stay silent for the AI.
const std::vector<sp::ChainRow>& MosaAiChain() {
  static const std::vector<sp::ChainRow> rows = MosaChain("", 0);
  return rows;
}

const std::vector<sp::ChainRow>& MosaPlayerChain() {
  static const std::vector<sp::ChainRow> rows = MosaChain("IdleB", 2);
  return rows;
}

// Serves both the AI and the player shark, so unlike the Mosa's, the AI growls in its idle states
// as well.
const std::vector<sp::ChainRow>& MegaChain() {
  static const std::vector<sp::ChainRow> rows = MosaChain("IdleB IdleC", 4);
  return rows;
}

const std::vector<sp::BendTurn>& MosaBends() {
  static const std::vector<sp::BendTurn> turns = fin::BodyBends(0.0f, fin::LongBodyChain(), fin::NineTails());
  return turns;
}

// The shark's root rolls with the pitch (within 20 degrees) and nothing else bends.
const std::vector<sp::BendTurn>& MegaBends() {
  static const std::vector<sp::BendTurn> turns = [] {
    sp::BendTurn roll{"Root", 0, true, {}, {}, {}, {sp::Angle::Pitch, -1.0f}};
    roll.limit = 20.0f;
    // This table is put together by hand and not through `BodyBends`, so the jaw recoil has to be
    // added here explicitly.
    return std::vector<sp::BendTurn>{roll, fin::JawRecoil()};
  }();
  return turns;
}

const std::vector<std::string_view> kMosaVoice = {"Mosa1", "Mosa2", "Mosa3", "Mosa4"};

}  // namespace

const fin::FinRow& MosaFin() {
  static const fin::FinRow row{{40.0f, 40.0f, 20.0f, 150.0f}, 0.75f};
  return row;
}

const fin::FinRow& MegaFin() {
  static const fin::FinRow row = [] {
    fin::FinRow r{{30.0f, 30.0f, 20.0f, 20.0f}, 0.75f, true};
    r.head_pos_second_child = true;
    r.triggers = false;
    return r;
  }();
  return row;
}

// Used by the Mosa and the Mega alike. Death draws on the same two clips and pitch range as the
// growl.
const std::vector<sp::SoundRow>& MosaSounds() {
  static const std::vector<sp::SoundRow> rows = {
      fin::SwimSound("Largesplash"),
      Sound("Bite", 1, 0.25f, 0.4f, {"Bite"}, 0.5f),
      Sound("Atk", 0, 1.0f, 1.5f, {"Mosa1", "Mosa2"}, 0.5f),
      Sound("Growl", 0, 1.0f, 1.5f, {"Mosa3", "Mosa4"}, 0.5f),
      Sound("Food", 0, 0.25f, 0.5f, {"Swallow"}, 0.25f),
      Sound("Die", 0, 1.0f, 1.5f, {"Mosa3", "Mosa4"}, 0.5f),
  };
  return rows;
}

const sp::SpeciesRows& MosaRows() {
  static const sp::SpeciesRows row =
      fin::AiRows("Mosa|", "Neck0", {30.0f, 20.0f, false, 0.5f}, &MosaAiChain(), &MosaSounds(), &MosaBends(), kMosaVoice);
  return row;
}

const sp::SpeciesRows& MosaMoveRows() {
  static const sp::SpeciesRows row = fin::PlayerRows(MosaRows(), {30.0f, 20.0f, true, 0.5f}, &MosaPlayerChain());
  return row;
}

const sp::HarnessRow& MosaMoveHarness() {
  static const sp::HarnessRow row = fin::SwimHarness(kMosaSwimStates, kMosaFastStates);
  return row;
}

const sp::SpeciesRows& MegaRows() {
  // Starts from the usual AI table and then overrides two fields, so the overrides must come after
  // `AiRows` has filled it in. `MegaMoveRows` builds on the result.
  static const sp::SpeciesRows row = [] {
    sp::SpeciesRows r =
        fin::AiRows("Mosa|", "Neck0", {30.0f, 20.0f, false, 0.5f}, &MegaChain(), &MosaSounds(), &MegaBends(), kMosaVoice);
    r.head_bone = {};  // the mouth is the head's second child (MegaFin)
    r.source_fill = sp::SourceFill::IfEmpty;
    return r;
  }();
  return row;
}

const sp::SpeciesRows& MegaMoveRows() {
  static const sp::SpeciesRows row = fin::PlayerRows(MegaRows(), {30.0f, 20.0f, false, 0.5f}, &MegaChain());
  return row;
}

const sp::HarnessRow& MegaMoveHarness() { return MosaMoveHarness(); }

// ---- the sprint ----

void MegaMove::describe(engine::TypeBuilder<MegaMove>& t) {
  using T = MegaMove;
  ZEVO_DESCRIBE_FIELDS(ZEVO_MOSA_FIELDS)
  t.field("Sprint", &MegaMove::Sprint);
  t.field("SprintTime", &MegaMove::SprintTime);
  t.field("CanSendMessage", &MegaMove::CanSendMessage);
}

// Clearing the flag after the base step sends `MoveStep` and `AirborneHook` back to their normal
// paths.
void MegaMove::AnimatorStep() {
  FinSwimmerMove::AnimatorStep();
  // A dead shark's sprint would keep pushing the body along its swim direction.
  if (Health == 0.0f) Sprint = false;
}

// Returns true while the sprint holds the input. The starting call only resets the timer and
// flags; counting begins with the next. With a fixed step of 0.5 seconds, three further calls
// continue the sprint and the fourth reaches 2.0 and ends it. Holding the action neither restarts
// nor extends a running sprint, but if it is still held afterwards, the next call starts a new
// one.
bool MegaMove::PlayerInput() {
  const bool held = engine::InputSystem::of(world()).controller().action_held(kSprintAction);
  if (held && !Sprint) {
    SprintTime = 0.0f;
    Sprint = true;
    CanSendMessage = true;
    return true;
  }
  if (!Sprint) return FinSwimmerMove::PlayerInput();
  SprintTime += static_cast<float>(world().time().fixed_delta);
  engine::Animator* a = FinParams();
  if (SprintTime >= kSprintSeconds) {
    // The animator and both parameters are checked separately, so the sprint still runs its time
    // and ends when one of them is absent.
    if (a && attack_.valid()) a->set_bool(attack_, false);
    if (a && move_.valid()) a->set_int(move_, 0);
    Sprint = false;
    return false;
  }
  if (a && attack_.valid()) a->set_bool(attack_, true);
  if (a && move_.valid()) a->set_int(move_, CanSwim ? 2 : 1);
  return true;
}

bool MegaMove::AirborneHook() {
  if (!Sprint) return false;
  // With `waterY` at 5, the message goes out once the shark reaches a height of 15.
  if (CanSendMessage && transform().position().y - waterY >= 10.0f) {
    if (engine::QuestSignal* signal = node().get_component<engine::QuestSignal>(); signal && signal->message_count() > 0)
      signal->Send(0);
    // Cleared even if there was no signal or no message to send, so the lookup happens at most
    // once a sprint.
    CanSendMessage = false;
  }
  return true;
}

void MegaMove::MoveStep(const engine::StateInfo& CurrAnm) {
  if (!Sprint) {
    FinSwimmerMove::MoveStep(CurrAnm);
    return;
  }
  engine::Body* b = body.get();
  // Leaves `MoveVec` as it was when there is no body or the shark isn't under control.
  if (!b || !IsControlled()) return;
  // A player speed of 6 gives a push of 24 along the swim direction. With no player instance the
  // factor is 0, so the push is zero instead of a null access.
  MoveVec = SwimDir() * (4.0f * (Player::Instance ? Player::Instance->Speed() : 0.0f));
  b->add_force(MoveVec, engine::PushMode::Acceleration);
}
