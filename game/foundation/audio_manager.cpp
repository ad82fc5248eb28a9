/*
 * Plays interface sounds and background music through two audio sources, crossfades the sky's
 * ambient sound with a zone's music, and plays random clips from animation states. The static
 * Instance links the first two parts: AudioArea reaches the music through it, starts a track with
 * PlayBG and then pushes its own BGVolume frame by frame. Starting music cancels a running fade
 * first, because a fade ends by stopping the source and clearing its clip. SoundBehavior stands
 * apart and uses the audio source it finds when its state is entered.
 */
#include "game/foundation/audio_manager.hpp"

#include <array>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/kits/sky.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"
#include "game/foundation/player_prefs_key.hpp"

namespace {

constexpr std::string_view kLevelParameter = "AudioValue";

// The interface sounds by the names callers use.
using ClipField = engine::AssetRef<engine::AudioClip> AudioManager::*;
// Pointers to members, so one constant table serves whichever manager does the lookup. Three names
// differ from their fields: ClickButton, LevelUp and Revival. The size must match the rows: a
// larger one would add an empty name with a null member pointer.
constexpr std::array<std::pair<std::string_view, ClipField>, 10> kNamedSounds = {{
    {"QuestComplete", &AudioManager::QuestComplete},
    {"ClickButton", &AudioManager::ButtonClick},
    {"DropItemShow", &AudioManager::DropItemShow},
    {"DropItemInteract", &AudioManager::DropItemInteract},
    {"PanelHide", &AudioManager::PanelHide},
    {"DropEquip", &AudioManager::DropEquip},
    {"Gold", &AudioManager::Gold},
    {"PanelShow", &AudioManager::PanelShow},
    {"LevelUp", &AudioManager::PlayerLevelUp},
    {"Revival", &AudioManager::PlayerRevival},
}};

// Tests the node that carries the collider, while RootHeight measures the top node of the same
// hierarchy.
bool IsAudioDetect(const engine::Collider& other) {
  static const std::string kName = "AudioDetect";
  return other.node().name() == kName;
}

float RootHeight(const engine::Collider& other) { return other.node().transform().root().position().y; }

}  // namespace

// ------------------------------------------------------------------ AudioManager

void AudioManager::describe(engine::TypeBuilder<AudioManager>& t) {
  t.field("AudioSound", &AudioManager::AudioSound);
  t.field("AudioMusic", &AudioManager::AudioMusic);
  t.field("MixerSound", &AudioManager::MixerSound);
  t.field("MixerMusic", &AudioManager::MixerMusic);
  t.field("DropItemShow", &AudioManager::DropItemShow);
  t.field("DropItemInteract", &AudioManager::DropItemInteract);
  t.field("DropEquip", &AudioManager::DropEquip);
  t.field("Gold", &AudioManager::Gold);
  t.field("QuestComplete", &AudioManager::QuestComplete);
  t.field("ButtonClick", &AudioManager::ButtonClick);
  t.field("PanelShow", &AudioManager::PanelShow);
  t.field("PanelHide", &AudioManager::PanelHide);
  t.field("PlayerRevival", &AudioManager::PlayerRevival);
  t.field("PlayerLevelUp", &AudioManager::PlayerLevelUp);
  t.method("SetSoundValue", &AudioManager::SetSoundValue);
  t.method("SetMusicValue", &AudioManager::SetMusicValue);
  t.method("StopFadeOut", &AudioManager::StopFadeOut);
  t.method("MuteAmbientAudio", &AudioManager::MuteAmbientAudio);
  t.method("RestoreAmbientAudio", &AudioManager::RestoreAmbientAudio);
}

void AudioManager::on_create() {
  // The newcomer wins: an earlier manager that still exists is destroyed and Instance moves on to
  // this one.
  if (AudioManager* other = Instance.get(); other && other != this) world().destroy(other);
  Instance = this;
}

void AudioManager::on_start() {
  SetSoundValue();
  SetMusicValue();
}

// Deactivating the node stops its routines, the fade among them.
void AudioManager::on_disable() { fadeRoutine = 0; }

void AudioManager::on_destroy() {
  // A replaced manager is destroyed after Instance already points to its successor, so it must not
  // clear the handle.
  if (Instance.get() == this) Instance.reset();
}

// Reads the stored level at the moment of the call, so a changed setting is heard only after
// calling this again.
void AudioManager::SetSoundValue() {
  if (const engine::AudioMixer* m = MixerSound.get()) m->set_float(kLevelParameter, PlayerPrefsKey::GameSoundValue());
}

void AudioManager::SetMusicValue() {
  if (const engine::AudioMixer* m = MixerMusic.get()) m->set_float(kLevelParameter, PlayerPrefsKey::GameMusicValue());
}

void AudioManager::PlaySound(std::shared_ptr<const engine::AudioClip> clip) {
  if (!clip) return;
  if (engine::AudioSource* s = AudioSound.get()) s->play_one_shot(std::move(clip));
}

void AudioManager::PlaySound(std::string_view clipName) {
  engine::AudioSource* s = AudioSound.get();
  if (!s) return;
  for (const auto& [name, field] : kNamedSounds) {
    if (name != clipName) continue;
    // A known name whose clip is not assigned plays nothing and logs nothing; the warning is for
    // unknown names.
    if (const auto& clip = (this->*field).asset) s->play_one_shot(clip);
    return;
  }
  engine::log_warning("No This AudioClip");
}

void AudioManager::PlayBG(std::shared_ptr<const engine::AudioClip> bgClip) {
  StopFadeOut();
  engine::AudioSource* music = AudioMusic.get();
  if (!music) return;
  music->set_clip(std::move(bgClip));
  music->play();
}

void AudioManager::UpdateBGVolume(float volume) {
  if (engine::AudioSource* music = AudioMusic.get()) music->set_volume(volume);
}

void AudioManager::PlayBGFromResources(std::string_view resourcePath) {
  StopFadeOut();
  auto clip = engine::assets().load<engine::AudioClip>(resourcePath);
  if (!clip) return;  // the loader logged why; the music that plays goes on
  // Copied before the move below, which leaves clip empty.
  loadedBGClip = clip;
  if (engine::AudioSource* music = AudioMusic.get()) {
    music->set_clip(std::move(clip));
    music->play();
  }
}

void AudioManager::FadeOutBG(float duration) {
  engine::AudioSource* music = AudioMusic.get();
  if (!music || !music->is_playing()) return;
  StopFadeOut();
  fadeRoutine = start_routine(FadeOut(duration));
}

void AudioManager::StopFadeOut() {
  if (fadeRoutine == 0) return;
  const engine::RoutineId id = std::exchange(fadeRoutine, 0);
  stop_routine(id);
}

// Lowers the volume linearly from where it stands: from 0.8 over 2 seconds, it is 0.6 after half a
// second. The source is looked up again after each wait, since it may vanish meanwhile. A duration
// of zero or less skips the loop, and with it the division, and goes straight to the stop.
engine::Routine AudioManager::FadeOut(float duration) {
  engine::Handle<engine::AudioSource> source = AudioMusic;
  const float startVolume = source ? source->volume() : 1.0f;
  double t = 0.0;
  while (t < static_cast<double>(duration)) {
    if (engine::AudioSource* music = source.get()) {
      const float f = engine::clamp01(static_cast<float>(t / static_cast<double>(duration)));
      music->set_volume(startVolume + f * (0.0f - startVolume));
    }
    co_await engine::next_frame();
    t += world().time().unscaled_delta;
  }
  if (engine::AudioSource* music = source.get()) {
    music->set_volume(0.0f);
    music->stop();
    music->set_clip(nullptr);
    // Restored only after the stop, so the old music is not heard jumping back to full level.
    music->set_volume(startVolume);
  }
  loadedBGClip.reset();
  fadeRoutine = 0;
}

engine::SkySystem* AudioManager::Sky() const { return world().find_first<engine::SkySystem>(); }

// Touches only the sky's modifiers, not the ambient volume that AudioArea fades, so
// RestoreAmbientAudio needs no remembered level.
void AudioManager::MuteAmbientAudio() {
  if (engine::SkySystem* sky = Sky()) {
    sky->set_ambient_volume_modifier(-1.0f);
    sky->set_weather_volume_modifier(-1.0f);
  }
}

void AudioManager::RestoreAmbientAudio() {
  if (engine::SkySystem* sky = Sky()) {
    sky->set_ambient_volume_modifier(0.0f);
    sky->set_weather_volume_modifier(0.0f);
  }
}

// ------------------------------------------------------------------ AudioArea

void AudioArea::describe(engine::TypeBuilder<AudioArea>& t) {
  t.field("MusicClip", &AudioArea::MusicClip);
  t.field("BGVolume", &AudioArea::BGVolume);
  t.field("Active", &AudioArea::Active);
  t.field("DeActive", &AudioArea::DeActive);
  t.field("StartVolume", &AudioArea::StartVolume);
  t.field("ExitTime", &AudioArea::ExitTime);
  t.field("UseHeight", &AudioArea::UseHeight);
  t.field("AreaHeight", &AudioArea::AreaHeight);
}

engine::SkySystem* AudioArea::Sky() const { return sky_.get(); }

void AudioArea::on_start() {
  // Found once: the zone's frame step must not walk the scene every frame.
  sky_ = world().find_first<engine::SkySystem>();
  if (engine::SkySystem* sky = Sky()) StartVolume = sky->ambient_volume();
  // Top of the zone from its centre and height: a centre at 10 with a scale of 6 gives 13. This
  // replaces any AreaHeight set in the data.
  if (UseHeight) AreaHeight = transform().position().y + transform().local_scale().y * 0.5f;
}

void AudioArea::on_trigger_enter(engine::Collider& other) {
  if (Active || !IsAudioDetect(other)) return;
  if (UseHeight && RootHeight(other) > AreaHeight) return;
  // Set before the manager is looked up, so the ambient sound fades out even when there is no
  // manager to play music.
  Active = true;
  AudioManager* manager = AudioManager::Instance.get();
  if (!manager) return;
  manager->PlayBG(MusicClip.asset);
  // The fade in continues from the source's present volume instead of jumping to a new one.
  if (engine::AudioSource* music = manager->AudioMusic.get()) BGVolume = music->volume();
}

void AudioArea::on_trigger_exit(engine::Collider& other) {
  if (!Active || !IsAudioDetect(other)) return;
  // Leaving counts only half a unit below the top, so an animal moving along the top of the zone
  // does not switch the music on and off.
  if (UseHeight && RootHeight(other) > AreaHeight - 0.5f) return;
  Active = false;
  DeActive = true;
  ExitTime = static_cast<float>(world().time().time);
}

// Active is handled first, so a DeActive left over from an earlier exit waits while the animal is
// inside. Steps count frames, not seconds: a full fade from 0 to 1 takes about 100 frames. After
// an exit nothing changes until kExitDelay has passed; then the ambient sound rises to StartVolume
// while the music sinks.
void AudioArea::on_frame() {
  if (!Active && !DeActive) return;
  engine::SkySystem* sky = Sky();
  AudioManager* manager = AudioManager::Instance.get();
  if (Active) {
    if (sky && sky->ambient_volume() > 0.0f) sky->set_ambient_volume(sky->ambient_volume() - kStep);
    if (BGVolume < 1.0f) {
      BGVolume += kStep;
      if (manager) manager->UpdateBGVolume(BGVolume);
    }
    return;
  }
  if (world().time().time - static_cast<double>(ExitTime) <= kExitDelay) return;
  // Without a sky there is no ambient sound to bring back: only the music fades.
  const float ambient = sky ? sky->ambient_volume() : StartVolume;
  if (sky && ambient < StartVolume) sky->set_ambient_volume(ambient + kStep);
  if (BGVolume > 0.0f) {
    BGVolume -= kStep;
    if (manager) manager->UpdateBGVolume(BGVolume);
  }
  // Both sides must arrive before the zone goes idle. Each step is taken while its limit is not
  // yet reached, so the last one may overshoot by less than kStep, which is why these tests are
  // not for equality.
  if ((!sky || sky->ambient_volume() >= StartVolume) && BGVolume <= 0.0f) DeActive = false;
}

// ------------------------------------------------------------------ SoundBehavior

void SoundBehavior::describe(engine::TypeBuilder<SoundBehavior>& t) {
  t.field("sounds", &SoundBehavior::sounds);
  t.field("playOnEnter", &SoundBehavior::playOnEnter);
  t.field("playOnTime", &SoundBehavior::playOnTime);
  t.field("NormalizedTime", &SoundBehavior::NormalizedTime);
  t.field("pitch", &SoundBehavior::pitch);
}

void SoundBehavior::on_state_enter(const engine::StateContext& c) {
  source_ = c.get_component<engine::AudioSource>();
  if (playOnEnter && source_) PlaySound();
}

void SoundBehavior::on_state_update(const engine::StateContext& c) {
  if (!playOnTime) return;
  engine::AudioSource* s = source_.get();
  // No flag records that the sound was played: it starts again whenever the source falls idle
  // while the state is past NormalizedTime and not in transition. A clip started on entry
  // therefore finishes first.
  if (!s || c.normalized_time() <= NormalizedTime || s->is_playing() || c.in_transition()) return;
  PlaySound();
}

void SoundBehavior::PlaySound() {
  engine::AudioSource* s = source_.get();
  if (!s || sounds.empty() || !s->enabled()) return;
  // The upper bound is exclusive: three sounds give 0 to 2. The empty list was turned away above,
  // as it has no valid index.
  const int i = s->world().random().range(0, static_cast<int>(sounds.size()));
  s->set_clip(sounds[static_cast<std::size_t>(i)].asset);
  s->set_pitch(pitch);
  s->play();
}
