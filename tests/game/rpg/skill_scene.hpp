#pragma once
// A game scene for skill tests: the spawner scene with an audio manager whose button click is
// recorded, and the player's animal carrying PlayerSkills (its default skills loaded from a content
// root the test writes) and the skill bar, started. The skill table, the run state and the root
// come back afterwards.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/sound_file.hpp"
#include "engine/data/assets.hpp"
#include "engine/kits/effects.hpp"
#include "engine/kits/particles.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/rpg/scriptable_skill.hpp"
#include "game/rpg/skills.hpp"
#include "tests/game/creatures/core/spawner_scene.hpp"
#include "tests/game/rpg/item_content.hpp"

namespace zevo_test {

struct SkillScene : SpawnerScene {
  PlayerSkills* skills = nullptr;
  Skillbar* bar = nullptr;
  AudioManager* audio = nullptr;

  SkillScene() {
    engine::Node* n = world.create_node("AudioManager");
    n->set_active(false);
    auto* sound = n->add_component<engine::AudioSource>();
    audio = n->add_component<AudioManager>();
    audio->AudioSound = sound;
    audio->ButtonClick.asset = engine::AudioClip::make("ButtonClick", 0.2f);
    n->set_active(true);
  }

  // The player with these skill assets ("Skills/..." paths) as its default skills, after one frame.
  TestCreature* AddSkilledPlayer(const std::vector<std::string>& paths, engine::Vec3 at = {0.0f, 0.0f, 5.0f},
                                 const std::function<void(TestCreature&)>& configure = {}) {
    playerAnimal = Spawn(at, [&](TestCreature& c) {
      c.IsPlayer = true;
      skills = c.node().add_component<PlayerSkills>();
      for (const std::string& p : paths) {
        skills->defaultSkills.push_back({p, engine::assets().load<ScriptableSkill>(p)});
      }
      skills->playerCreature = &c;
      bar = c.node().add_component<Skillbar>();
      bar->skills = skills;
      if (configure) configure(c);
    });
    playerAnimal->loop = 0;
    player = playerAnimal->node().add_component<Player>();
    Frames(1);
    return playerAnimal;
  }

  engine::RecordingAudioBackend& plays() { return *world.ensure_system<engine::AudioSystem>().recording(); }

  // Puts the game clock at `t` (the next frame adds its delta).
  void SetClock(double t) {
    engine::Time& time = world.time();
    time.frame_time = time.time = time.fixed_time = t;
  }
  // Frames of `dt` until the clock reaches `t`.
  void RunUntil(double t, double dt = 0.02) {
    while (world.time().time + dt * 0.5 < t) world.step_frame(dt);
  }
};

// A content root of its own with a fresh skill table around each test.
struct SkillContent : ItemContent {
  SkillContent() {
    // The engine types effect templates use (the app registers them all at start).
    engine::register_effect_types();
    engine::register_physics_types();
    (void)engine::type_of<engine::ParticleEmitter>();
    engine::register_audio_loaders(engine::assets());
    ScriptableSkill::ClearCache();
    PlayerPrefsKey::ResetRunState();
  }
  ~SkillContent() {
    ScriptableSkill::ClearCache();
    PlayerPrefsKey::ResetRunState();
  }
  SkillContent(const SkillContent&) = delete;
  SkillContent& operator=(const SkillContent&) = delete;

  // A skill asset "Skills/<name>" of `type` with the extra fields in `more` (JSON members, no braces).
  void Skill(const std::string& name, const std::string& type, const std::string& more = "") {
    Asset("Skills/" + name, R"({"type": ")" + type + "\"" + (more.empty() ? "" : ", " + more) + "}");
  }
};

}  // namespace zevo_test
