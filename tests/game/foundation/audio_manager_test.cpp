// The scene's audio manager (interface sounds by name, music, its fade and the mixer levels), the
// music zones over the sky's ambient sound, and the animation-state behaviour that plays clips.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/animation/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/kits/sky.hpp"
#include "engine/physics/collider.hpp"
#include "engine/platform/application.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"
#include "tests/game/rpg/item_content.hpp"
#include "tests/support/animation_rig.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

using engine::AudioClip;
using engine::AudioSource;

// Drives the audio manager, its music zones and an animation-state behaviour in a small world, and
// judges them by recorded plays, source volumes and mixer values. AudioScene wires a complete
// manager, ZoneScene adds a sky, a zone and a detector to it, and the animation test builds its
// own rig. Zone entry and exit are called by hand rather than left to physics. The scenes advance
// in fixed steps of 0.05 s, so fades and waits are counted in frames, and an expected volume
// follows from the number of frames stepped since the call.
std::shared_ptr<const AudioClip> Clip(const std::string& name, float length = 0.5f) {
  return AudioClip::make(name, length);
}

// A manager with its two sources, two mixers and every named clip (each clip named as its field).
struct AudioScene {
  engine::World world;
  AudioManager* manager = nullptr;
  AudioSource* sound = nullptr;
  AudioSource* music = nullptr;
  // Each mixer has one parameter, and both use the same name for it; being separate objects they
  // can still hold different levels.
  std::shared_ptr<engine::AudioMixer> mixerSound = std::make_shared<engine::AudioMixer>("Sound", std::vector<std::string>{"AudioValue"});
  std::shared_ptr<engine::AudioMixer> mixerMusic = std::make_shared<engine::AudioMixer>("Music", std::vector<std::string>{"AudioValue"});

  AudioScene() {
    engine::Node* n = world.create_node("AudioManager");
    // The node stays inactive while components are added and wired, so the activation at the end
    // of the constructor finds sources, mixers and clips already in place.
    n->set_active(false);
    sound = n->add_component<AudioSource>();
    music = n->add_component<AudioSource>();
    manager = n->add_component<AudioManager>();
    manager->AudioSound = sound;
    manager->AudioMusic = music;
    manager->MixerSound.asset = mixerSound;
    manager->MixerMusic.asset = mixerMusic;
    // Only the first pair spells out its type and the braced ones convert to it, so a field added
    // here must have the same member type. A clip carries its field's name, which lets a recorded
    // play be traced back to the field it came from.
    for (auto [field, name] : {std::pair{&AudioManager::DropItemShow, "DropItemShow"},
                               {&AudioManager::DropItemInteract, "DropItemInteract"},
                               {&AudioManager::DropEquip, "DropEquip"},
                               {&AudioManager::Gold, "Gold"},
                               {&AudioManager::QuestComplete, "QuestComplete"},
                               {&AudioManager::ButtonClick, "ButtonClick"},
                               {&AudioManager::PanelShow, "PanelShow"},
                               {&AudioManager::PanelHide, "PanelHide"},
                               {&AudioManager::PlayerRevival, "PlayerRevival"},
                               {&AudioManager::PlayerLevelUp, "PlayerLevelUp"}}) {
      (manager->*field).asset = Clip(name);
    }
    n->set_active(true);
  }
  // The pointer is dereferenced unchecked, so the world's audio system must be using the recording
  // backend.
  engine::RecordingAudioBackend& plays() { return *world.ensure_system<engine::AudioSystem>().recording(); }
  // At the default step 20 frames make one second.
  void Frames(int n, double dt = 0.05) {
    for (int i = 0; i < n; ++i) world.step_frame(dt);
  }
};

struct AudioTest : ::testing::Test {
  zevo_test::FreshApp app;
};

TEST_F(AudioTest, OfTwoManagersTheLastCreatedIsTheInstance) {
  AudioScene s;
  // A handle turns false once its target is destroyed, so it can be tested after the frame below;
  // the raw pointer in the scene cannot.
  engine::Handle<AudioManager> first = s.manager;
  auto* second = s.world.create_node("Second")->add_component<AudioManager>();
  // The newer manager takes over at once, before any frame has run.
  EXPECT_EQ(AudioManager::Instance.get(), second);
  s.Frames(1);
  EXPECT_FALSE(first) << "the earlier manager is destroyed";
}

TEST_F(AudioTest, NamedSoundsPlayTheirClipsOnceAndOtherNamesOnlyWarn) {
  AudioScene s;
  // Pairs of requested name and expected clip. Three differ: ClickButton plays ButtonClick,
  // LevelUp plays PlayerLevelUp and Revival plays PlayerRevival.
  const std::pair<const char*, const char*> names[] = {
      {"QuestComplete", "QuestComplete"}, {"ClickButton", "ButtonClick"}, {"DropItemShow", "DropItemShow"},
      {"DropItemInteract", "DropItemInteract"}, {"PanelHide", "PanelHide"}, {"DropEquip", "DropEquip"},
      {"Gold", "Gold"}, {"PanelShow", "PanelShow"}, {"LevelUp", "PlayerLevelUp"}, {"Revival", "PlayerRevival"}};
  for (const auto& [name, clip] : names) {
    SCOPED_TRACE(name);
    s.manager->PlaySound(std::string_view(name));
    s.Frames(1);
    ASSERT_FALSE(s.plays().plays().empty());
    EXPECT_EQ(s.plays().plays().back().clip_name(), clip);
    EXPECT_TRUE(s.plays().plays().back().one_shot);
  }
  // Ten names and ten records: no request played twice.
  EXPECT_EQ(s.plays().plays().size(), 10u);

  // Capture starts after the valid names, so the counts below cover only the calls that follow.
  engine::LogCapture lines;
  s.manager->PlaySound(std::string_view("Interface/PickUpHeadshot"));
  // A null clip is accepted quietly: together with the unknown name above it gives one warning and
  // no play.
  s.manager->PlaySound(std::shared_ptr<const AudioClip>());
  s.Frames(1);
  EXPECT_EQ(lines.count_containing("No This AudioClip"), 1u);
  EXPECT_EQ(s.plays().plays().size(), 10u);

  // With the source gone, even the unknown name is not reported, so the warning count stays at
  // one.
  s.manager->AudioSound.reset();
  s.manager->PlaySound(std::string_view("Interface/PickUpHeadshot"));
  EXPECT_EQ(lines.count_containing("No This AudioClip"), 1u) << "without a sound source nothing happens";
}

TEST_F(AudioTest, TheMixersTakeTheStoredLevels) {
  // The levels are stored before the scene exists, so the manager has to pick them up by itself
  // when it starts.
  PlayerPrefsKey::SetGameSoundValue(-12.0f);
  PlayerPrefsKey::SetGameMusicValue(-30.0f);
  AudioScene s;
  s.Frames(1);
  float db = 0.0f;
  ASSERT_TRUE(s.mixerSound->get_float("AudioValue", db));
  EXPECT_FLOAT_EQ(db, -12.0f);
  ASSERT_TRUE(s.mixerMusic->get_float("AudioValue", db));
  EXPECT_FLOAT_EQ(db, -30.0f);
  PlayerPrefsKey::SetGameSoundValue(-3.0f);
  // A level stored later reaches the mixer through this call, with no frame needed in between.
  s.manager->SetSoundValue();
  ASSERT_TRUE(s.mixerSound->get_float("AudioValue", db));
  EXPECT_FLOAT_EQ(db, -3.0f);
}

TEST_F(AudioTest, TheFadeRunsOnUnscaledTimeThenStopsTheMusicAndRestoresItsVolume) {
  AudioScene s;
  s.Frames(1);
  // No clip has been started yet, so the request is refused instead of leaving a fade pending.
  s.manager->FadeOutBG(1.5f);
  EXPECT_FALSE(s.manager->IsFading()) << "no music, no fade";

  s.music->set_volume(0.8f);
  s.manager->PlayBG(Clip("Theme", 60.0f));
  s.world.time().time_scale = 0.0;  // a paused game still fades
  s.manager->FadeOutBG(1.5f);
  ASSERT_TRUE(s.manager->IsFading());
  s.Frames(15);  // 0.75 s
  // The fade is linear: 0.75 s of 1.5 s leaves 0.8 * (1 - 0.5) = 0.4.
  EXPECT_NEAR(s.music->volume(), 0.4f, 1e-4f);
  EXPECT_TRUE(s.music->is_playing());
  // 31 frames in total are 1.55 s, just past the end of the fade.
  s.Frames(16);
  EXPECT_FALSE(s.manager->IsFading());
  EXPECT_FALSE(s.music->is_playing());
  EXPECT_EQ(s.music->clip(), nullptr);
  // The starting volume comes back once the music has stopped, so the next track does not begin
  // silent.
  EXPECT_FLOAT_EQ(s.music->volume(), 0.8f);

  // New music stops a fade where it is.
  s.manager->PlayBG(Clip("Theme", 60.0f));
  s.manager->FadeOutBG(1.0f);
  // 0.5 s of a 1 s fade brings 0.8 down to 0.4.
  s.Frames(10);
  s.manager->PlayBG(Clip("Next", 60.0f));
  // Another second would have carried the old fade past its end. The volume still at 0.4 and the
  // music still playing show that PlayBG cancelled it without restoring the volume.
  s.Frames(20);
  EXPECT_NEAR(s.music->volume(), 0.4f, 1e-4f);
  EXPECT_TRUE(s.music->is_playing());
}

TEST_F(AudioTest, MusicFromAResourcePlaysAndOneThatDoesNotLoadLeavesTheMusicOn) {
  zevo_test::ItemContent content;
  content.Asset("Audios/Music/Game_Over", R"({"type": "AudioClip", "length": 30})");
  AudioScene s;
  s.Frames(1);
  s.manager->PlayBG(Clip("Theme", 60.0f));
  {
    // The capture lives only in this block, around the load that is expected to fail.
    engine::LogCapture quiet;
    s.manager->PlayBGFromResources("Audios/Music/Missing");
  }
  // A failed load must leave the current clip alone, or a bad path would silence the scene.
  EXPECT_EQ(s.music->clip()->name, "Theme");
  s.manager->PlayBGFromResources("Audios/Music/Game_Over");
  ASSERT_NE(s.manager->LoadedBGClip(), nullptr);
  // The manager remembers the clip it loaded itself, and the source plays that same object.
  EXPECT_EQ(s.music->clip(), s.manager->LoadedBGClip());
  EXPECT_TRUE(s.music->is_playing());
  s.manager->FadeOutBG(0.2f);
  // 0.3 s, longer than the 0.2 s fade, so its closing steps have run.
  s.Frames(6);
  EXPECT_EQ(s.manager->LoadedBGClip(), nullptr) << "the fade unloads the clip it played";
}

TEST_F(AudioTest, AmbientSoundIsMutedAndRestoredOnTheSky) {
  AudioScene s;
  s.manager->MuteAmbientAudio();  // no sky: nothing to do
  auto* sky = s.world.create_node("Sky")->add_component<engine::SkySystem>();
  // The sky was added after the first call, so this call has to find it for itself.
  s.manager->MuteAmbientAudio();
  // Muting sets both modifiers to -1, and restoring brings them back to 0.
  EXPECT_FLOAT_EQ(sky->ambient_volume_modifier(), -1.0f);
  EXPECT_FLOAT_EQ(sky->weather_volume_modifier(), -1.0f);
  s.manager->RestoreAmbientAudio();
  EXPECT_FLOAT_EQ(sky->ambient_volume_modifier(), 0.0f);
  EXPECT_FLOAT_EQ(sky->weather_volume_modifier(), 0.0f);
}

TEST_F(AudioTest, APromptPlaysItsSoundThroughTheManager) {
  zevo_test::SpawnerScene spawner;
  auto* manager = spawner.world.create_node("Audio")->add_component<AudioManager>();
  auto* sound = manager->node().add_component<AudioSource>();
  manager->AudioSound = sound;
  // The clip's name differs from the sound name, so the count below can only match if the name was
  // mapped to this field.
  manager->PlayerLevelUp.asset = Clip("LevelUpClip");
  // The spawner is not handed the manager; the prompt has to reach it on its own.
  spawner.spawner->SpawnUI("LevelUp", "Level up", "", "LevelUp");
  spawner.Frames(1);
  EXPECT_EQ(spawner.world.ensure_system<engine::AudioSystem>().recording()->count("LevelUpClip"), 1u);
}

// ------------------------------------------------------------------ music zones

struct ZoneScene : AudioScene {
  engine::SkySystem* sky = nullptr;
  AudioArea* zone = nullptr;
  engine::Node* animal = nullptr;
  engine::Collider* detect = nullptr;

  ZoneScene() {
    sky = world.create_node("Sky")->add_component<engine::SkySystem>();
    // Set before the zone starts, because the zone takes this value as its StartVolume.
    sky->set_ambient_volume(0.6f);
    engine::Node* z = world.create_node("Zone");
    z->set_active(false);
    z->transform().set_position({0.0f, 10.0f, 0.0f});
    // The zone's top is its centre plus half its height: 10 + 4 / 2 = 12.
    z->transform().set_local_scale({20.0f, 4.0f, 20.0f});
    zone = z->add_component<AudioArea>();
    zone->UseHeight = true;
    zone->MusicClip.asset = Clip("Lake", 60.0f);
    z->set_active(true);
    animal = world.create_node("Player");
    detect = world.create_node("AudioDetect", animal)->add_component<engine::BoxCollider>();
    // A level between silent and full leaves room to see the music both rise and fall.
    music->set_volume(0.3f);
    Frames(1);
  }
  // The animal's root at `y` (the zone's top is 12).
  void At(float y) { animal->transform().set_position({0.0f, y, 0.0f}); }
};

TEST_F(AudioTest, AZoneWithAHeightLimitReactsOnlyBelowItsTop) {
  ZoneScene s;
  ASSERT_FLOAT_EQ(s.zone->AreaHeight, 12.0f);
  EXPECT_FLOAT_EQ(s.zone->StartVolume, 0.6f);
  // 0.2 above the top: the detector's entry is ignored although its name is right.
  s.At(12.2f);
  s.zone->on_trigger_enter(*s.detect);
  EXPECT_FALSE(s.zone->Active);
  EXPECT_FALSE(s.music->is_playing());

  auto* other = s.world.create_node("Body", s.animal)->add_component<engine::BoxCollider>();
  s.At(11.0f);
  s.zone->on_trigger_enter(*other);
  EXPECT_FALSE(s.zone->Active) << "only the collider named AudioDetect counts";
  s.zone->on_trigger_enter(*s.detect);
  EXPECT_TRUE(s.zone->Active);
  EXPECT_TRUE(s.music->is_playing());
  EXPECT_EQ(s.music->clip()->name, "Lake");
  // Entry notes the music volume at that moment, here the 0.3 set by the scene.
  EXPECT_FLOAT_EQ(s.zone->BGVolume, 0.3f);

  s.At(11.7f);
  s.zone->on_trigger_exit(*s.detect);
  EXPECT_TRUE(s.zone->Active) << "0.3 below the top the zone is kept";
  // 0.6 below the top the exit counts. Exits close to the top are ignored, so a test that wants to
  // leave the zone must first move the animal well below it.
  s.At(11.4f);
  s.zone->on_trigger_exit(*s.detect);
  EXPECT_FALSE(s.zone->Active);
  EXPECT_TRUE(s.zone->DeActive);
}

TEST_F(AudioTest, AZoneFadesInWhileInsideAndBackTwoSecondsAfterLeaving) {
  ZoneScene s;
  s.At(11.0f);
  s.zone->on_trigger_enter(*s.detect);
  s.Frames(10);
  // Both volumes move 0.01 a frame, or 0.2 a second: ten frames take the sky from 0.6 to 0.5 and
  // the music from 0.3 to 0.4.
  EXPECT_NEAR(s.sky->ambient_volume(), 0.5f, 1e-4f);
  EXPECT_NEAR(s.music->volume(), 0.4f, 1e-4f);

  s.At(10.0f);
  s.zone->on_trigger_exit(*s.detect);
  s.Frames(20);  // 1 s: nothing moves yet
  EXPECT_NEAR(s.sky->ambient_volume(), 0.5f, 1e-4f);
  EXPECT_NEAR(s.music->volume(), 0.4f, 1e-4f);

  // Back within 2 s: the fade-in goes on from the volumes as they are.
  s.At(11.0f);
  s.zone->on_trigger_enter(*s.detect);
  // Re-entry notes the music volume again, so BGVolume is now 0.4 and not the 0.3 of the first
  // entry.
  EXPECT_NEAR(s.zone->BGVolume, 0.4f, 1e-4f);
  s.Frames(5);
  // Five more steps of 0.01 from 0.5 down and from 0.4 up meet at 0.45.
  EXPECT_NEAR(s.sky->ambient_volume(), 0.45f, 1e-4f);
  EXPECT_NEAR(s.music->volume(), 0.45f, 1e-4f);

  s.At(10.0f);
  s.zone->on_trigger_exit(*s.detect);
  // 41 frames are 2.05 s, so the wait is over while the fade back is still under way.
  s.Frames(41);  // past 2 s
  EXPECT_TRUE(s.zone->DeActive);
  // The sky needs about 15 steps from 0.45 to 0.6 and the music about 45 down to 0, so 60 frames
  // cover both.
  s.Frames(60);
  EXPECT_FALSE(s.zone->DeActive);
  // The tolerance is slightly more than one 0.01 step, since a fade may end one step short of its
  // target.
  EXPECT_NEAR(s.sky->ambient_volume(), 0.6f, 0.011f);
  EXPECT_NEAR(s.music->volume(), 0.0f, 0.011f);
}

TEST_F(AudioTest, WithoutASkyAZoneStillFadesItsMusic) {
  AudioScene s;
  auto* zone = s.world.create_node("Zone")->add_component<AudioArea>();
  zone->MusicClip.asset = Clip("Lake", 60.0f);
  auto* detect = s.world.create_node("AudioDetect")->add_component<engine::BoxCollider>();
  // Starting from silence makes the rise equal to the steps taken: ten frames give 0.1.
  s.music->set_volume(0.0f);
  s.Frames(1);
  zone->on_trigger_enter(*detect);
  s.Frames(10);
  EXPECT_NEAR(s.music->volume(), 0.1f, 1e-4f);
  zone->on_trigger_exit(*detect);
  // 41 frames pass the two-second wait, then ten steps of 0.01 undo the 0.1.
  s.Frames(41 + 10);
  EXPECT_NEAR(s.music->volume(), 0.0f, 1e-4f);
  EXPECT_FALSE(zone->DeActive);
}

TEST_F(AudioTest, AFadeStoppedByDeactivatingTheManagerIsOver) {
  AudioScene s;
  s.Frames(1);
  s.manager->PlayBG(Clip("Theme", 60.0f));
  s.manager->FadeOutBG(1.0f);
  // Deactivating the node ends the fade at once, and IsFading must not stay true, or later fades
  // could appear to be running already.
  s.manager->node().set_active(false);
  EXPECT_FALSE(s.manager->IsFading());
  s.manager->node().set_active(true);
  s.manager->PlayBG(Clip("Theme", 60.0f));
  s.manager->FadeOutBG(0.5f);
  // 0.6 s, past the end of the 0.5 s fade.
  s.Frames(12);
  EXPECT_FALSE(s.music->is_playing()) << "a new fade runs to its end";
}

// ------------------------------------------------------------------ the state behaviour

TEST_F(AudioTest, ASoundBehaviourPlaysOnEntryAndPastItsTimeWhileTheSourceIsIdle) {
  (void)engine::type_of<SoundBehavior>();
  struct Case {
    bool onEnter;
    bool onTime;
  };
  // One trigger is enabled at a time, so a play can be put down to entry or to elapsed time alone.
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.onEnter);
    const std::string behaviour = std::string(R"({"type": "SoundBehavior", "pitch": 1.5, "playOnEnter": )") +
                                  (c.onEnter ? "true" : "false") + R"(, "playOnTime": )" + (c.onTime ? "true" : "false") +
                                  "}";
    // The behaviour's text is spliced between two raw strings. The view refers to a temporary
    // string, which lives until the parse call has returned.
    auto controller = engine::AnimationGraph::parse(std::string_view(R"({
      "parameters": [{"name": "Idle", "type": "int"}],
      "states": [
        {"name": "R|Idle", "length": 1.0, "transitions": [
          {"to": "R|Roar", "duration": 0, "conditions": [{"parameter": "Idle", "mode": "equals", "value": 2}]}]},
        {"name": "R|Roar", "length": 1.0, "behaviours": [)" + behaviour + R"(]}]})"),
                                                    "Roar");
    zevo_test::AnimatedRig rig(controller);
    auto* source = rig.root->add_component<AudioSource>();
    auto* sounds = rig.animator->get_behaviour<SoundBehavior>();
    ASSERT_NE(sounds, nullptr);
    sounds->sounds.resize(1);
    // The higher pitch shortens the play: 0.4 / 1.5 is about 0.27 s.
    sounds->sounds[0].asset = Clip("Roar", 0.4f);  // 0.27 s at the behaviour's pitch
    rig.frames(2);
    // The value 2 meets the transition's condition, and its zero duration means there is no blend
    // before Roar is entered.
    rig.animator->set_int("Idle", 2);
    rig.frames(1);
    auto& rec = *rig.world.ensure_system<engine::AudioSystem>().recording();
    EXPECT_EQ(rec.count("Roar"), c.onEnter ? 1u : 0u);
    if (c.onEnter) {
      EXPECT_FLOAT_EQ(rec.plays().back().pitch, 1.5f);
      // The entry case ends here, as the rest concerns only the timed trigger.
      continue;
    }
    rig.frames(20);  // 0.46 s into the state
    EXPECT_EQ(rec.count("Roar"), 0u);
    rig.frames(4);  // past half: once, and not again while it plays
    EXPECT_EQ(rec.count("Roar"), 1u);
    EXPECT_TRUE(source->is_playing());
    rig.frames(5);
    EXPECT_EQ(rec.count("Roar"), 1u);
    rig.frames(8);  // it ended: the state is still past its time
    EXPECT_EQ(rec.count("Roar"), 2u);
  }
}

}  // namespace
