/*
 * Keeps a list of decibel levels in step with the exposed names and turns their sum into one
 * linear factor. Lookups and gain() call sync() first, so names that content filled in late are
 * found.
 */
#include "engine/audio/audio_mixer.hpp"

#include <cmath>

#include "engine/core/log.hpp"

namespace engine {

void AudioMixer::describe(TypeBuilder<AudioMixer>& t) {
  t.field("name", &AudioMixer::name);
  t.field("exposed", &AudioMixer::exposed);
}

AudioMixer::AudioMixer(std::string n, std::vector<std::string> e) : name(std::move(n)), exposed(std::move(e)) {}

// bound_ only moves forward, so names should only be appended: changing one already mirrored does
// not change its level's id.
void AudioMixer::sync() const {
  // Content fills `exposed` after construction; mirror any names added since.
  for (; bound_ < exposed.size(); ++bound_) levels_.push_back({Name(exposed[bound_]), 0.0f});
}

// The pointer leads into levels_, which a later sync() may reallocate, so use it at once.
AudioMixer::Level* AudioMixer::find(std::string_view parameter) const {
  sync();
  const Name id(parameter);
  for (Level& l : levels_) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

bool AudioMixer::set_float(std::string_view parameter, float db) const {
  Level* l = find(parameter);
  if (!l) {
    log_warning_once(fmt::format("mixer-parameter:{}:{}", name, parameter),
                     fmt::format("AudioMixer '{}' exposes no parameter '{}'", name, parameter));
    return false;
  }
  // NaN has no order to clamp by, so it becomes silence first.
  if (std::isnan(db)) db = kSilentDb;
  l->db = clamp(db, kSilentDb, kMaxDb);
  ++version_;
  return true;
}

bool AudioMixer::get_float(std::string_view parameter, float& db) const {
  const Level* l = find(parameter);
  if (!l) return false;
  db = l->db;
  return true;
}

bool AudioMixer::clear_float(std::string_view parameter) const {
  Level* l = find(parameter);
  if (!l) return false;
  l->db = 0.0f;
  ++version_;
  return true;
}

float AudioMixer::gain() const {
  sync();
  float sum = 0.0f;
  for (const Level& l : levels_) {
    // One silent level wins over any boost: -80 and +20 give 0, not 10^(-60 / 20) = 0.001.
    if (l.db <= kSilentDb) return 0.0f;
    sum += l.db;
  }
  return std::pow(10.0f, sum / 20.0f);
}

}  // namespace engine
