/*
 * Logs what the audio pass asks for instead of making sound. A start both appends to the play log
 * and opens an entry in the live voice map; updates, pauses and stops touch only the map, so the
 * log keeps the values each play began with.
 */
#include "engine/audio/audio_backend.hpp"

namespace engine {

std::string_view RecordingAudioBackend::Play::clip_name() const {
  return clip ? std::string_view(clip->name) : std::string_view();
}

void RecordingAudioBackend::start(VoiceId id, const VoiceStart& v) {
  Play p;
  p.id = id;
  p.clip = v.clip;
  p.source = v.source;
  p.pitch = v.params.pitch;
  p.volume = v.params.volume;
  p.gain = v.params.gain;
  p.time = v.time;
  p.one_shot = v.one_shot;
  p.loop = v.loop;
  plays_.push_back(std::move(p));
  // Trimming happens only on a start and leaves voices_ alone: with a limit of 2, a third play
  // drops the first from the log while its voice can still be live.
  if (limit_ > 0) {
    while (plays_.size() > limit_) plays_.pop_front();
  }
  voices_[id] = Voice{v.params, false};
}

void RecordingAudioBackend::update(VoiceId id, const VoiceParams& params) {
  if (auto it = voices_.find(id); it != voices_.end()) it->second.params = params;
}

void RecordingAudioBackend::set_paused(VoiceId id, bool paused) {
  if (auto it = voices_.find(id); it != voices_.end()) it->second.paused = paused;
}

void RecordingAudioBackend::stop(VoiceId id, bool ended) {
  // An unknown or already stopped id leaves the counters alone, so a repeated stop is not counted
  // twice.
  if (voices_.erase(id) == 0) return;
  if (ended) {
    ++ended_;
  } else {
    ++stopped_;
  }
}

std::size_t RecordingAudioBackend::count(std::string_view clip_name) const {
  std::size_t n = 0;
  for (const Play& p : plays_) n += p.clip_name() == clip_name ? 1 : 0;
  return n;
}

const RecordingAudioBackend::Voice* RecordingAudioBackend::voice(VoiceId id) const {
  auto it = voices_.find(id);
  return it == voices_.end() ? nullptr : &it->second;
}

}  // namespace engine
