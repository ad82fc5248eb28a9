/*
 * Carries voices from play to end. A source starts a voice on the system's backend and is put on
 * the system's active list; frame_begin moves positions on, ends finished voices and drops sources
 * left without any, and frame_end sends changed parameters. The two sides hold raw pointers to
 * each other: a source gets its system when enabled, and leaves the list when disabled.
 */
#include "engine/audio/audio_source.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"

namespace engine {

// ---------------------------------------------------------------- AudioSource

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip_);
  t.field("output", &AudioSource::output_);
  t.field("volume", &AudioSource::volume_);
  t.field("pitch", &AudioSource::pitch_);
  t.field("loop", &AudioSource::loop_);
  t.field("mute", &AudioSource::mute_);
  t.field("play_on_enable", &AudioSource::play_on_enable_);
  t.field("spatial_blend", &AudioSource::spatial_blend_);
  t.field("min_distance", &AudioSource::min_distance_);
  t.field("max_distance", &AudioSource::max_distance_);
}

void AudioSource::set_clip(std::shared_ptr<const AudioClip> clip) {
  clip_.asset = std::move(clip);
  clip_.path.clear();
}

void AudioSource::set_output(std::shared_ptr<const AudioMixer> mixer) {
  output_.asset = std::move(mixer);
  output_.path.clear();
}

void AudioSource::on_enable() {
  system_ = &world().ensure_system<AudioSystem>();
  if (play_on_enable_) play();
}

void AudioSource::on_disable() {
  // A disabled source is silent; it does not resume when enabled again.
  if (main_.id) end_voice(main_, false);
  for (Voice& v : shots_) end_voice(v, false);
  shots_.clear();
  paused_ = false;
  // The list holds raw pointers, so the source leaves it now instead of waiting for the next
  // frame_begin.
  if (system_) system_->deactivate(this);
}

// Guards every start: system_ is null until the first on_enable, and start_voice uses it
// unchecked.
bool AudioSource::can_play(const char* op) const {
  if (is_active_and_enabled() && system_) return true;
  log_warning_once(fmt::format("audio-disabled:{}", node().name()),
                   fmt::format("AudioSource on '{}': {} on a disabled source plays nothing", node().name(), op));
  return false;
}

float AudioSource::current_gain() const {
  float g = mute_ ? 0.0f : 1.0f;
  if (const AudioMixer* m = output()) g *= m->gain();
  if (spatial_blend_ > 0.0f && system_) {
    if (AudioReceiver* l = system_->listener()) {
      const float d = distance(transform().position(), l->transform().position());
      float fade = 1.0f;
      if (d >= max_distance_) {
        fade = 0.0f;
      } else if (d > min_distance_) {
        // Here min < d < max holds, so the divisor is positive even if the two distances were set
        // the wrong way round. With min 10, max 30 and d 20, fade is 0.5.
        fade = 1.0f - (d - min_distance_) / (max_distance_ - min_distance_);
      }
      // The blend decides how much of the fade counts: fade 0.5 at blend 0.5 gives a factor of
      // 0.75.
      g *= lerp(1.0f, fade, spatial_blend_);
    }
  }
  return g;
}

VoiceParams AudioSource::params_for(const Voice& v, float gain) const {
  return {pitch_, volume_ * v.scale, gain};
}

// Expects the clip and scale to be set and can_play() to have passed. What is sent is remembered
// in v.sent, so frame_end reports only differences.
void AudioSource::start_voice(Voice& v, bool one_shot) {
  v.id = system_->next_voice();
  v.position = 0.0f;
  v.sent = params_for(v, current_gain());
  VoiceStart s;
  s.clip = v.clip;
  s.source = Handle<AudioSource>(this);
  s.params = v.sent;
  s.loop = !one_shot && loop_;
  s.one_shot = one_shot;
  s.time = world().time().time;
  system_->backend().start(v.id, s);
  if (paused_) system_->backend().set_paused(v.id, true);
  system_->activate(this);
}

// Id 0 marks a voice as free, so a second call does nothing. The entry itself stays in shots_;
// removing it is left to the caller, which may be looping over the vector.
void AudioSource::end_voice(Voice& v, bool ended) {
  if (!v.id) return;
  if (system_) system_->backend().stop(v.id, ended);
  v.id = 0;
  v.clip.reset();
  v.position = 0.0f;
}

void AudioSource::play() {
  if (!can_play("play")) return;
  if (!clip_.asset) return;
  // The old voice ends before the unpause below, so the backend is not told to resume a voice that
  // is about to be replaced. One-shots paused with it do resume.
  if (main_.id) end_voice(main_, false);
  // Playing resumes a paused source.
  if (paused_) unpause();
  main_.clip = clip_.asset;
  main_.scale = 1.0f;
  start_voice(main_, false);
}

void AudioSource::play_one_shot(std::shared_ptr<const AudioClip> clip, float volume_scale) {
  if (!clip) return;
  if (!can_play("play_one_shot")) return;
  if (paused_) unpause();
  Voice v;
  v.clip = std::move(clip);
  // Only the lower end is bounded: a scale of 2 doubles the source's volume.
  v.scale = max(0.0f, volume_scale);
  // Stored before it starts, so the id and sent values are written to the element that is kept.
  shots_.push_back(std::move(v));
  start_voice(shots_.back(), true);
}

// The source stays on the active list until the next frame_begin finds it without voices, so
// playing_source_count() still includes it until then.
void AudioSource::stop() {
  if (main_.id) end_voice(main_, false);
  for (Voice& v : shots_) end_voice(v, false);
  shots_.clear();
  paused_ = false;
}

void AudioSource::pause() {
  // Without voices there is nothing to hold, so paused_ stays false. Having voices also means
  // system_ is set, as they start only after can_play().
  if (paused_ || !has_voices()) return;
  paused_ = true;
  if (main_.id) system_->backend().set_paused(main_.id, true);
  for (Voice& v : shots_) system_->backend().set_paused(v.id, true);
}

void AudioSource::unpause() {
  if (!paused_) return;
  paused_ = false;
  if (main_.id) system_->backend().set_paused(main_.id, false);
  for (Voice& v : shots_) system_->backend().set_paused(v.id, false);
}

bool AudioSource::is_playing() const { return !paused_ && has_voices(); }

// ---------------------------------------------------------------- AudioReceiver

void AudioReceiver::on_enable() {
  auto& s = world().ensure_system<AudioSystem>();
  s.listeners_.emplace_back(this);
}

void AudioReceiver::on_disable() {
  if (auto* s = world().system<AudioSystem>()) std::erase(s->listeners_, Handle<AudioReceiver>(this));
}

// ---------------------------------------------------------------- AudioSystem

AudioSystem::AudioSystem() : backend_(std::make_unique<RecordingAudioBackend>()) {}

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
  // backend_ must not be null, since it is dereferenced unchecked; set_backend() falls back the
  // same way.
  if (!backend_) backend_ = std::make_unique<RecordingAudioBackend>();
}

AudioSystem::~AudioSystem() = default;

// Voices keep their ids, positions and last sent parameters across the swap, so the sources notice
// nothing.
void AudioSystem::set_backend(std::unique_ptr<AudioBackend> backend) {
  for (AudioSource* s : active_) {
    if (s->main_.id) backend_->stop(s->main_.id, false);
    for (auto& v : s->shots_) backend_->stop(v.id, false);
  }
  // Lets a backend that batches its changes carry out the stops before it is replaced.
  backend_->flush();
  backend_ = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>();
  // What played goes on from where it was on the new backend.
  for (AudioSource* s : active_) {
    auto restart = [&](AudioSource::Voice& v, bool one_shot) {
      VoiceStart st;
      st.clip = v.clip;
      st.source = Handle<AudioSource>(s);
      st.params = v.sent;
      st.loop = !one_shot && s->loop_;
      st.one_shot = one_shot;
      st.position = v.position;
      backend_->start(v.id, st);
      if (s->paused_) backend_->set_paused(v.id, true);
    };
    if (s->main_.id) restart(s->main_, false);
    for (auto& v : s->shots_) restart(v, true);
  }
}

RecordingAudioBackend* AudioSystem::recording() const { return dynamic_cast<RecordingAudioBackend*>(backend_.get()); }

AudioReceiver* AudioSystem::listener() const {
  // Searched from the newest; a handle that yields null is passed over, so an earlier listener
  // takes its place.
  for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it) {
    if (AudioReceiver* l = it->get()) return l;
  }
  return nullptr;
}

// The flag on the source keeps it on the list once, however many voices it starts.
void AudioSystem::activate(AudioSource* s) {
  if (s->active_) return;
  s->active_ = true;
  active_.push_back(s);
}

void AudioSystem::deactivate(AudioSource* s) {
  if (!s->active_) return;
  s->active_ = false;
  std::erase(active_, s);
}

void AudioSystem::advance(AudioSource& s, float dt) {
  if (s.paused_) return;
  // The sign of the pitch does not matter for time: a 3 second clip at pitch -2 ends after 1.5
  // seconds.
  const float step = dt * std::fabs(s.pitch_);
  if (AudioSource::Voice& v = s.main_; v.id) {
    const float length = v.clip->length;
    v.position += step;
    if (v.position >= length) {
      // The overshoot is kept: position 2.5 in a 2 second loop becomes 0.5, also when one step
      // spans several loops. A clip of length 0 ends instead, as fmod by 0 gives NaN.
      if (s.loop_ && length > 0.0f) {
        v.position = std::fmod(v.position, length);
      } else {
        s.end_voice(v, true);
      }
    }
  }
  for (AudioSource::Voice& v : s.shots_) {
    v.position += step;
    if (v.position >= v.clip->length) s.end_voice(v, true);
  }
  // Finished shots were only marked with id 0 above; erasing them inside the loop would invalidate
  // its iterators.
  std::erase_if(s.shots_, [](const AudioSource::Voice& v) { return v.id == 0; });
}

void AudioSystem::frame_begin(World&, double dt) {
  const auto fdt = static_cast<float>(dt);
  for (AudioSource* s : active_) advance(*s, fdt);
  // Removal waits until every source has advanced, so the loop above runs over an unchanged list.
  // Paused sources still have voices and stay.
  std::erase_if(active_, [](AudioSource* s) {
    if (s->has_voices()) return false;
    s->active_ = false;
    return true;
  });
}

void AudioSystem::frame_end(World&) {
  for (AudioSource* s : active_) {
    // Computed afresh each frame, because distance and mixer levels change without the source
    // being told; all its voices share the result.
    const float gain = s->current_gain();
    auto send = [&](AudioSource::Voice& v) {
      const VoiceParams p = s->params_for(v, gain);
      if (p.pitch != v.sent.pitch || p.volume != v.sent.volume || p.gain != v.sent.gain) {
        v.sent = p;
        backend_->update(v.id, p);
      }
    };
    if (s->main_.id) send(s->main_);
    for (auto& v : s->shots_) send(v);
  }
  backend_->flush();
}

}  // namespace engine
