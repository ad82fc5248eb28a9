/*
 * Sets up a jumping biped with two chains, a plain one for the AI class and a spitting one for the
 * player, and plays the player's spit. The spitting chain puts the hook flag on attack cases, and
 * ReplacesLastSound decides whether the spit happens instead of the last call.
 */
#include "game/creatures/small_bipeds/dilo.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/scene/world.hpp"

namespace {

// Without a Call row, no state may ask for "Call"; kDilo keeps to this by setting idle_d to
// "Growl".
const std::vector<species::SoundRow>& sounds() {
  static const std::vector<species::SoundRow> rows = small_biped::JumpingSounds(
      {{"Growl", {{{"Dilo1"}, {"Dilo2"}}}}, {"AtkA", {{{"Dilo4"}, {"Dilo5"}}}}, {"AtkB", {{{"Dilo3"}, {"Dilo6"}}}}},
      0.25f, /*call=*/false);
  return rows;
}

constexpr small_biped::JumpingVariant kDilo{
    .walk_growl = "AtkA", .run_bite = "Growl", .idle_atk3 = "AtkA", .idle_atk = "AtkA", .idle_d = "Growl"};

species::SpeciesRows dilo_rows(const std::vector<species::ChainRow>& chain) {
  return small_biped::SpeciesRowsOf("Dilo|", &chain, &sounds(), {"Dilo3", "Dilo4", "Dilo5", "Dilo6"});
}

}  // namespace

const species::SpeciesRows& DiloRows() {
  static const std::vector<species::ChainRow> chain = small_biped::JumpingChain(kDilo);
  static const species::SpeciesRows row = dilo_rows(chain);
  return row;
}

// Starts from dilo_rows rather than DiloRows, since the player needs its own chain. The chain is
// static because the rows keep its address.
const species::SpeciesRows& DiloMoveRows() {
  static const std::vector<species::ChainRow> chain = [] {
    small_biped::JumpingVariant v = kDilo;
    v.spit = true;
    return small_biped::JumpingChain(v);
  }();
  static const species::SpeciesRows row = small_biped::PlayerRows(dilo_rows(chain), species::SourceFill::IfEmpty);
  return row;
}

const species::HarnessRow& DiloMoveHarness() {
  static const species::HarnessRow row{
      small_biped::kJumperStates, small_biped::kRunJumperRuns, 0.2f, species::kNotBackward, 0.3f, 0.3f, 0.5f, 0.3f};
  return row;
}

void DiloMove::describe(engine::TypeBuilder<DiloMove>& t) {
  using T = DiloMove;
  ZEVO_DESCRIBE_FIELDS(ZEVO_DILO_FIELDS)
  t.field("Spit", &DiloMove::Spit);
  t.field("AttackParticle", &DiloMove::AttackParticle);
}

std::string DiloMove::MissingFields() const { return AttackParticle ? std::string() : "AttackParticle (the spit)"; }

bool DiloMove::ReplacesLastSound(const engine::StateInfo& CurrAnm) {
  engine::ParticleEmitter* spit = AttackParticle.get();
  engine::Animator* a = anm.get();
  if (!spit || !a || spit->is_playing()) return false;
  // The parameter is looked up again only when the controller changes.
  if (spit_for_ != a->controller()) {
    spit_for_ = a->controller();
    spit_ = a->parameter("Spit");
  }
  const float t = CurrAnm.normalized_time;
  // Both ends are excluded: 0.4 fails, 0.5 passes. A request made too early stays set until the
  // window opens.
  if (!spit_.valid() || !a->get_bool(spit_) || t <= 0.4f || t >= 0.6f) return false;
  // Clearing the request makes one request give one spit.
  a->set_bool(spit_, false);
  spit->play();
  // Outside the slot gate: the spit neither waits for a slot nor takes one.
  if (engine::AudioSource* voice = source.empty() ? nullptr : source[0].get()) {
    voice->set_pitch(world().random().range(1.0f, 1.25f));
    if (Spit.asset) voice->play_one_shot(Spit.asset, 1.0f);
  }
  // The call counts as replaced even when there was no source or clip to sound.
  return true;
}
