// The game scene played end to end without a display: ten simulated minutes of the default
// population (and of the coast's), and a driver that steers the player's Carnotaurus by the stick to a Pachycephalosaurus
// and bites it until it dies.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/kits/quest.hpp"
#include "engine/platform/application.hpp"
#include "engine/terrain/terrain.hpp"
#include "engine/ui/ui_text.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/manager.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/foundation/kill_tracker.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_prefs_quest.hpp"
#include "tests/app/game_scene_fixture.hpp"

namespace {

using zevo_test::GameScene;

// Deaths as the population records them: the scene's list of dead animals takes each animal once
// when it dies and lets it go when its body is taken away or revived.
struct DeathRecords {
  std::set<std::uint64_t> listed;
  int deaths = 0;
  void Sample(const Manager* m) {
    if (!m) return;
    std::set<std::uint64_t> now;
    for (const engine::Handle<engine::Node>& h : m->deadList) {
      const engine::Node* n = h.get();
      if (!n) continue;
      const engine::ObjectId id = n->object_id();
      const std::uint64_t key = (static_cast<std::uint64_t>(id.generation) << 32) | id.index;
      now.insert(key);
      if (!listed.count(key)) ++deaths;
    }
    listed = std::move(now);
  }
};

struct TenMinutes {
  RunSummary summary;
  int recorded_deaths = 0;
};

TenMinutes RunTenMinutes(std::uint64_t seed) {
  GameScene g(seed);
  EXPECT_TRUE(g.loaded) << g.error;
  if (!g.loaded) return {};
  RunMonitor monitor(*g.world);
  DeathRecords records;
  GameRunOptions options;
  options.seconds = 600.0;
  options.before_frame = [&](engine::World&, std::int64_t) { records.Sample(g.manager()); };
  TenMinutes out;
  out.summary = run_game(*g.world, monitor, options);
  records.Sample(g.manager());
  out.recorded_deaths = records.deaths;
  return out;
}

TEST(GameSceneRun, TenMinutesOfTheDefaultPopulation) {
  const TenMinutes run = RunTenMinutes(7);
  const RunSummary& a = run.summary;
  SCOPED_TRACE(summary_json(a));
  EXPECT_NEAR(a.game_seconds, 600.0, 1e-6) << "the simulated time after the load";
  EXPECT_EQ(a.frames, 36000);
  EXPECT_EQ(a.fixed_steps, 30000);
  EXPECT_GT(a.drinks, 0) << "animals drink";
  EXPECT_GT(a.meals, 0) << "animals eat";
  EXPECT_GT(a.hunts, 0) << "animals hunt";
  EXPECT_GT(a.deaths, 0) << "animals die";
  EXPECT_EQ(a.deaths, run.recorded_deaths) << "every death counted once, respawned bodies included";
  EXPECT_GT(a.spawns_after_death, 0) << "the population is refilled";
  EXPECT_GE(a.peak_alive, 55);
  EXPECT_LE(a.peak_alive, 78) << "the population keeps to its targets";
  EXPECT_EQ(a.below_terrain, 0) << "lowest clearance " << a.lowest_clearance;
  EXPECT_EQ(a.bodies_without_parts, 0) << "every animal's trunk is measured";
  EXPECT_EQ(a.bad_poses, 0);
  // The horned, tail-swinging, rearing and sprawling quadrupeds and the flyers, one to three of each, are in the
  // scene at the end: living, or as bodies their row still counts until they are taken away and it is refilled.
  for (const char* species : {"Styra", "Tric", "Proto", "Kent", "Anky", "Steg", "Arge", "Brach", "Igua", "Para", "Oura",
                              "Olorotitan", "Quet", "Ptera", "Dimo", "Dime"}) {
    const auto living = a.alive.find(species), bodies = a.bodies.find(species);
    EXPECT_TRUE(living != a.alive.end() && bodies != a.bodies.end() && living->second + bodies->second > 0)
        << species;
  }
  // Predators thin the rows and the refill brings them back: once in the scene, no species is missing
  // for long (the refill looks every 15 s; spawns out of the camera's sight may take a few tries).
  for (const auto& [species, seconds] : a.longest_absence) EXPECT_LE(seconds, 60.0) << species;

  const RunSummary b = RunTenMinutes(7).summary;
  EXPECT_EQ(summary_json(a, false), summary_json(b, false)) << "the same seed plays the same game";
}

// The coast: the player's animal walks down to the shore (set there at the start), the sea fills, and
// ten minutes later every sea species is still among the living, none through the ground or NaN.
TEST(GameSceneRun, TenMinutesOnTheCoast) {
  GameScene g(11, "GameAsset/Scenes/Scene_2/GameScene");
  ASSERT_TRUE(g.loaded) << g.error;
  const engine::Node* shore = g.world->find_node("ShoreVolumes");
  ASSERT_NE(shore, nullptr);
  const Manager* m = g.manager();
  const engine::Vec3 at = shore->transform().position();
  const engine::Vec3 stand{at.x, m->T->world_height(at) + 0.5f, at.z};
  g.Seconds(1.0);  // the walkers' volumes at the start clearing bring them in
  Player::Instance->node().transform().set_position(stand);
  RunMonitor monitor(*g.world);
  GameRunOptions options;
  options.seconds = 600.0;
  const RunSummary a = run_game(*g.world, monitor, options);
  SCOPED_TRACE(summary_json(a));
  EXPECT_EQ(a.below_terrain, 0) << "lowest clearance " << a.lowest_clearance;
  EXPECT_EQ(a.bad_poses, 0);
  EXPECT_EQ(a.bodies_without_parts, 0);
  // Every sea species and the crocodilian are in the scene at the end, living or as bodies their row
  // still counts (a sea row refills only while the player is in or on the water).
  for (const char* species : {"Mosa", "Mega", "Plesio", "Ichthy", "Oncho", "Heli", "Leed", "Xena", "Dunk", "Anom", "Arche",
                              "Came", "Ammo", "Sarco"}) {
    const auto living = a.alive.find(species), bodies = a.bodies.find(species);
    EXPECT_TRUE(living != a.alive.end() && bodies != a.bodies.end() && living->second + bodies->second > 0)
        << species;
  }
}

// Heading of a direction in degrees, as the orbit camera's X axis counts it (0 along +Z, 90 along +X).
float Heading(engine::Vec3 d) { return std::atan2(d.x, d.z) * 57.29578f; }
float Wrap(float a) {
  while (a > 180.0f) a -= 360.0f;
  while (a <= -180.0f) a += 360.0f;
  return a;
}

// Counts each kill toast once, from the frame it appears.
struct ToastWatch {
  std::map<std::uint64_t, bool> shown;
  int kills = 0;
  void Sample() {
    const SpawnManager* spawner = SpawnManager::Instance.get();
    const engine::Node* holder = spawner ? spawner->PickUps.get() : nullptr;
    if (!holder) return;
    for (int i = 0; i < holder->child_count(); ++i) {
      const engine::Node* toast = holder->child(i);
      const engine::Node* header = toast->find("Header");
      const engine::UiText* text = header ? header->get_component<engine::UiText>() : nullptr;
      // A toast shown in the same frame as a newer one (the quest it completed) has its lines blanked
      // before the frame ends; its header text still tells it.
      const bool now = toast->active_in_hierarchy() && text && text->text() == "OneKill";
      const engine::ObjectId id = toast->object_id();
      bool& was = shown[(static_cast<std::uint64_t>(id.generation) << 32) | id.index];
      if (now && !was) ++kills;
      was = now;
    }
  }
};

TEST(GameSceneRun, ThePlayerRunsDownAPachycephalosaurusAndIsPaidForIt) {
  GameScene g(3);
  ASSERT_TRUE(g.loaded) << g.error;
  engine::World& w = *g.world;
  engine::ControllerLayer& stick = engine::InputSystem::of(w).controller();
  Player* player = Player::Instance.get();
  ASSERT_NE(player, nullptr);
  Creature* me = player->PlayerCreature.get();
  ASSERT_NE(me, nullptr);
  // Only the prey's kind stays near, from the start and through the whole chase: the Carnotauri of the
  // map take the player for a rival and fight it, with the hunters that join them, and a bite that
  // lands on a passer-by (or on a hunter that wandered in after the same prey) would pay for that
  // animal too.
  const engine::Terrain* ground = engine::Terrain::active();
  ASSERT_NE(ground, nullptr);
  auto keep_others_away = [&] {
    for (const auto& h : g.manager()->creaturesList) {
      engine::Node* n = h.get();
      const Creature* c = n ? n->get_component<Creature>() : nullptr;
      if (!c || c->IsPlayer || !n->active_in_hierarchy() || n->name().find("Pachy") != std::string::npos) continue;
      const engine::Vec3 at = n->transform().position();
      const engine::Vec3 mine = me->transform().position();
      if (engine::distance(at, mine) > 150.0f) continue;
      engine::Vec3 away{mine.x < 1024.0f ? mine.x + 400.0f : mine.x - 400.0f, 0.0f, at.z};
      away.y = ground->world_height(away) + 2.0f;
      n->transform().set_position(away);
    }
  };
  for (double waited = 0.0, wait = g.PopulationWait(); waited < wait; waited += 1.0) {
    g.Seconds(1.0);
    keep_others_away();
  }
  const float health0 = me->Health;
  auto* orbit = w.find_first<engine::OrbitCamera>();
  ASSERT_NE(orbit, nullptr);
  const int coins0 = PlayerPrefsKey::GameCoins();

  ToastWatch toasts;
  engine::Handle<Creature> prey;
  std::string preyName;
  float closest = 1e9f;
  bool killed = false;
  for (int frame = 0; frame < 60 * 240 && !killed; ++frame) {
    if (frame % 60 == 59) keep_others_away();
    // The nearest live Pachycephalosaurus, looked for again each second: one that flees is let go
    // for a nearer one of the herd.
    if (!prey || prey->behavior == Behavior::Dead || !prey->node().active_in_hierarchy() || frame % 60 == 0) {
      prey.reset();
      float best = 1e9f;
      for (const auto& h : g.manager()->creaturesList) {
        engine::Node* n = h.get();
        Creature* c = n ? n->get_component<Creature>() : nullptr;
        if (!c || !n->active_in_hierarchy() || c->IsPlayer || c->behavior == Behavior::Dead) continue;
        if (n->name().find("Pachy") == std::string::npos) continue;
        const float d = engine::distance(n->transform().position(), me->transform().position());
        if (d < best) best = d, prey = c;
      }
      ASSERT_TRUE(prey) << "no Pachycephalosaurus in the scene";
      preyName = prey->CreatureName;
    }
    const engine::Vec3 to = prey->transform().position() - me->transform().position();
    const float dist = std::hypot(to.x, to.z);
    closest = std::min(closest, dist);
    // Stick X swings the camera round the animal and the body follows the camera.
    const float turn = Wrap(Heading(to) - orbit->x_axis());
    stick.set_stick({engine::clamp(turn / 20.0f, -1.0f, 1.0f), dist > 4.0f ? 1.0f : 0.3f});
    if (dist < 12.0f) {
      stick.press_action(1);
    } else {
      stick.release_action(1);
    }
    w.step_frame(1.0 / 60.0);
    toasts.Sample();
    // In the herd a bite may fell a neighbour of the one chased: the first kill paid ends the chase,
    // whichever Pachycephalosaurus it was.
    killed = engine::app().store().get_int("Game_Kill_" + preyName) > 0;
  }
  stick.set_stick({0.0f, 0.0f});
  stick.release_action(1);
  ASSERT_TRUE(killed) << "closest approach " << closest << ", player health " << me->Health << " of " << health0
                      << " at the start";
  for (int i = 0; i < 30; ++i) {
    w.step_frame(1.0 / 60.0);
    toasts.Sample();
  }

  EXPECT_EQ(PlayerPrefsKey::GameCoins() - coins0, 7 + 24)
      << "the kill pays 1.5 times the species' coin value, here " << prey->Coins
      << ", and the first kill quest 1.2 times its 20 coins";
  EXPECT_EQ(engine::app().store().get_int("Game_Kill_" + preyName), 1);
  EXPECT_EQ(toasts.kills, 1);
  // The paid kill is the player's one kill in the statistics, both counts on disk already.
  ASSERT_NE(KillTracker::instance.get(), nullptr);
  EXPECT_EQ(KillTracker::instance->SessionKills, 1);
  engine::KeyValueStore onDisk(engine::app().data_folder());
  EXPECT_EQ(onDisk.get_int("TotalKillCount"), 1);
  EXPECT_EQ(onDisk.get_int("BestSessionKillCount"), 1);
  // The kill reached the quest over the bus: it is completed and stored, and the next one came.
  EXPECT_EQ(engine::app().store().get_int("Game_Quest_Kill_First"), 2);
  EXPECT_EQ(PlayerPrefsQuest::QuestKeys(), (std::vector<std::string>{"Eat_Food", "Drink_Water", "Kill_Hunter"}));
  const engine::QuestInstance* next = engine::quest_system(w).find_instance("Kill_Hunter");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->state(), engine::QuestState::Active);
  EXPECT_EQ(next->counter(0)->value(), 0);
}

}  // namespace
