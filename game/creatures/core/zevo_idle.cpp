/*
 * Plays an idle animal's sounds in step with its animation loop. The frame update turns the
 * animator's normalized time into a slot from 0 to 15, and the fixed step compares it with the
 * slot where the current state's sound is due. The two share currframe and lastframe, so several
 * fixed steps within one frame give one sound.
 */
#include "game/creatures/core/zevo_idle.hpp"

#include <array>
#include <cmath>

#include "engine/scene/world.hpp"

namespace {

const engine::Name kIdle1B("Anky|Idle1B"), kIdle1C("Anky|Idle1C"), kIdle2B("Anky|Idle2B"), kIdle2C("Anky|Idle2C");

}  // namespace

void ZevoIdle::describe(engine::TypeBuilder<ZevoIdle>& t) {
  t.field("AudioSet", &ZevoIdle::AudioSet);
  t.field("Sniff1", &ZevoIdle::Sniff1);
  t.field("Sound1", &ZevoIdle::Sound1);
  t.field("Sound2", &ZevoIdle::Sound2);
  t.field("Sound3", &ZevoIdle::Sound3);
  t.field("Sound4", &ZevoIdle::Sound4);
  t.field("Idleherb", &ZevoIdle::Idleherb);
  t.field("Chew", &ZevoIdle::Chew);
  t.field("anm", &ZevoIdle::anm);
}

void ZevoIdle::on_frame() {
  const engine::Animator* a = anm.get();
  if (!a) return;
  if (currframe != 15.0f && a->transition_time() <= 0.5f) {
    // At a normalized time of 3.14 the fraction 0.14 gives 2.1, which is slot 2.
    const float t = a->current_state().normalized_time;
    // Halves go to the even slot (the default rounding mode).
    currframe = std::nearbyint((t - std::floor(t)) * 15.0f);
  } else {
    currframe = 0.0f;
    // Forgetting the last slot lets the next loop sound at the same slot again.
    lastframe = -1.0f;
  }
}

void ZevoIdle::on_fixed_step() {
  const engine::Animator* a = anm.get();
  if (!a) return;
  CurrAnm = a->current_state();
  if (CurrAnm.is_name(kIdle1B) || CurrAnm.is_name(kIdle1C) || CurrAnm.is_name(kIdle2B)) {
    const std::array<const engine::AssetRef<engine::AudioClip>*, 4> growls{&Sound1, &Sound2, &Sound3, &Sound4};
    // Cue repeats this test; making it here first avoids a random draw on steps that play nothing.
    if (currframe == 2.0f && currframe != lastframe) {
      Cue(2.0f, *growls[static_cast<std::size_t>(world().random().range(0, 4))], 1.0f);
    }
  } else if (CurrAnm.is_name(kIdle2C)) {
    Cue(1.0f, Sniff1, 0.5f);
  }
}

void ZevoIdle::Cue(float slot, const engine::AssetRef<engine::AudioClip>& clip, float volume) {
  if (currframe != slot || currframe == lastframe) return;
  if (engine::AudioSource* source = AudioSet.get()) {
    source->set_pitch(world().random().range(1.0f, 1.25f));
    if (clip) source->play_one_shot(clip.asset, volume);
  }
  lastframe = currframe;
}
