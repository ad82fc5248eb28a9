// The game scene as content: every type content may name is registered, the scene loads with the
// pieces the game's systems look for, and the species volumes bring the default population in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "engine/app/engine_types.hpp"
#include "engine/data/assets.hpp"
#include "tests/support/fresh_app.hpp"
#include "engine/core/log.hpp"
#include "game/foundation/quality_set.hpp"
#include "engine/kits/effects.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_log.hpp"
#include "engine/kits/camera_rig.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/renderer.hpp"
#include "engine/kits/localization.hpp"
#include "engine/kits/pool.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/layers.hpp"
#include "engine/scene/type.hpp"
#include "engine/terrain/terrain.hpp"
#include "game/creatures/core/blood_progress_control.hpp"
#include "game/creatures/core/combat_state_manager.hpp"
#include "game/creatures/core/creature.hpp"
#include "game/creatures/core/spawn_manager.hpp"
#include "game/creatures/core/zevo_spawn_manager.hpp"
#include "game/creatures/armoured_quadrupeds/kent.hpp"
#include "game/creatures/large_bipeds/carn.hpp"
#include "game/foundation/audio_manager.hpp"
#include "game/foundation/data_assets.hpp"
#include "game/game_types.hpp"
#include "game/rpg/init_player.hpp"
#include "game/rpg/player.hpp"
#include "game/rpg/player_equipment.hpp"
#include "game/rpg/player_inventory.hpp"
#include "game/rpg/player_skin.hpp"
#include "game/rpg/scriptable_item.hpp"
#include "game/rpg/player_prefs_quest.hpp"
#include "game/rpg/skill_effects.hpp"
#include "game/rpg/skills.hpp"
#include "game/ui/ui_main_scene.hpp"
#include "tests/app/game_scene_fixture.hpp"
#include "tests/game/creatures/large_bipeds/species_fixture.hpp"

namespace {

using zevo_test::GameScene;

const engine::Vec3 kFallbackPosition{902.5703f, 105.8839f, 1245.922f};

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A type added to the game without registering it would make every scene naming it fail to load.
TEST(GameTypes, EveryGameTypeDeclaredInTheSourcesIsRegistered) {
  engine::register_engine_types();
  register_game_types();
  const std::filesystem::path game = engine::assets().root().parent_path() / "game";
  ASSERT_TRUE(std::filesystem::is_directory(game)) << game;
  std::set<std::string> names;
  auto is_name_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // Macro definitions name their parameters, not types; the species helpers declare the classes named
  // by their first argument (the pair: by its first two).
  auto without_defines = [](const std::string& text) {
    std::string out;
    std::istringstream in(text);
    bool continued = false;
    for (std::string line; std::getline(in, line);) {
      const std::size_t first = line.find_first_not_of(" \t");
      const bool define = continued || (first != std::string::npos && line.compare(first, 7, "#define") == 0);
      continued = define && !line.empty() && line.back() == '\\';
      if (!define) out += line + '\n';
    }
    return out;
  };
  const std::pair<std::string_view, int> macros[] = {{"ZEVO_COMPONENT(", 1},        {"ZEVO_RECORD(", 1},
                                                     {"ZEVO_SPECIES_AI_CLASS(", 1}, {"ZEVO_SPECIES_PLAYER_CLASS(", 1},
                                                     {"ZEVO_SPECIES_PAIR(", 2},     {"ZEVO_FLYER_PAIR(", 2},
                                                     {"ZEVO_FIN_AI_CLASS(", 1},     {"ZEVO_FIN_PLAYER_CLASS(", 1},
                                                     {"ZEVO_FIN_PAIR(", 2},         {"ZEVO_SHELL_AI_CLASS(", 1},
                                                     {"ZEVO_SHELL_PLAYER_CLASS(", 1}};
  for (const auto& e : std::filesystem::recursive_directory_iterator(game)) {
    if (e.path().extension() != ".hpp") continue;
    const std::string text = without_defines(read_file(e.path()));
    for (const auto& [macro, count] : macros) {
      for (std::size_t at = text.find(macro); at != std::string::npos; at = text.find(macro, at + 1)) {
        std::size_t b = at + macro.size();
        for (int i = 0; i < count; ++i) {
          while (b < text.size() && (std::isspace(static_cast<unsigned char>(text[b])) || text[b] == ',')) ++b;
          std::size_t end = b;
          while (end < text.size() && is_name_char(text[end])) ++end;
          if (end > b) names.insert(text.substr(b, end - b));
          b = end;
        }
      }
    }
  }
  ASSERT_GT(names.size(), 40u);
  for (const char* species : {"Carn", "CarnMove", "Pachy", "PachyMove", "Spino_NoSwim", "SpinoMove_NoSwim", "Troo",
                              "TrooMove", "Comp", "CompMove", "Dilo", "DiloMove", "Ovi", "OviMove", "Rap", "RapMove",
                              "Galli", "GalliMove", "Dryo", "DryoMove", "Styra", "StyraMove", "Tric",
                              "TricMove", "Proto", "ProtoMove", "Kent", "KentMove", "Anky", "AnkyMove", "Steg",
                              "StegMove", "Arge", "ArgeMove", "Brach", "BrachMove", "Igua",
                              "IguaMove", "Para", "ParaMove", "Oura", "OuraMove", "Olorotitan", "OlorotitanMove",
                              "Quet", "QuetMove", "Ptera", "PteraMove", "Dimo", "DimoMove"})
    EXPECT_EQ(names.count(species), 1u) << species << " not found in the sources";
  for (const char* species : {"Mosa", "MosaMove", "Mega", "MegaMove", "Plesio", "PlesioMove", "Ichthy", "IchthyMove",
                              "Oncho", "Heli", "HeliMove", "Leed", "LeedMove", "Xena", "Dunk", "DunkMove", "Anom",
                              "Arche", "ArcheMove"})
    EXPECT_EQ(names.count(species), 1u) << species << " not found in the sources";
  for (const char* species : {"Came", "CameMove", "Ammo"})
    EXPECT_EQ(names.count(species), 1u) << species << " not found in the sources";
  for (const std::string& n : names) EXPECT_NE(engine::TypeRegistry::instance().find(n), nullptr) << n;
}

TEST(GameSceneContent, LoadsWithThePiecesTheGameLooksFor) {
  GameScene g;
  ASSERT_TRUE(g.loaded) << g.error;
  engine::World& w = *g.world;

  // Scene creature settings on the main camera.
  Manager* m = g.manager();
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->WaterAlt, 55.0f);
  EXPECT_EQ(m->waterLayer, engine::kLayerWater);
  EXPECT_EQ(m->treeLayer, 1 << 9) << "the creation step turns the layer number into its mask";
  EXPECT_EQ(m->environmentState, Manager::EnvironmentState::GameScene);
  EXPECT_TRUE(m->T) << "the terrain was taken";
  EXPECT_TRUE(m->blood) << "blood effect";

  // The player's Carnotaurus at the fallback position, controlled, on the player layer.
  ASSERT_TRUE(Player::Instance);
  engine::Node& player = Player::Instance->node();
  EXPECT_EQ(player.layer(), engine::kLayerPlayer);
  EXPECT_NE(player.get_component<CarnMove>(), nullptr);
  ASSERT_TRUE(Player::Instance->PlayerCreature);
  EXPECT_TRUE(Player::Instance->PlayerCreature->IsPlayer);
  EXPECT_LT(engine::distance(player.transform().position(), kFallbackPosition), 1.0f);
  EXPECT_GT(m->T->world_height(kFallbackPosition), m->WaterAlt) << "dry ground";
  int colliders = 0;
  for (const engine::Collider* c : player.get_components_in_children<engine::Collider>()) {
    // The music zones' detector is on a layer of its own that meets only the zones.
    if (c->node().name() == "AudioDetect") continue;
    // So are the foot triggers, which meet only the ground.
    if (c->node().name() == "StepTrigger") {
      EXPECT_EQ(c->node().layer(), engine::kLayerFootprint);
      continue;
    }
    ++colliders;
    EXPECT_EQ(c->node().layer(), engine::kLayerPlayer) << c->node().name();
  }
  EXPECT_GT(colliders, 0);

  // The orbit rig follows the player with the three orbits the harness reads.
  auto* orbit = w.find_first<engine::OrbitCamera>();
  ASSERT_NE(orbit, nullptr);
  EXPECT_GE(orbit->orbit_count(), 3);
  EXPECT_EQ(orbit->follow(), &player);
  EXPECT_EQ(orbit->look_at(), &player);

  // The population director, its species rows and their volumes.
  ASSERT_TRUE(SpawnManager::Instance);
  const SpawnManager& spawner = *SpawnManager::Instance;
  ASSERT_EQ(spawner.Dinos.size(), 33u);
  int total = 0, most = 0;
  std::string mostNumerous;
  for (const DinosState& d : spawner.Dinos) {
    SCOPED_TRACE(d.ZevoName);
    EXPECT_NE(engine::assets().load<engine::Template>("Dinos/" + d.ZevoName), nullptr);
    EXPECT_LE(d.MinNumber, d.MaxNumber);
    total += d.MinNumber;
    if (d.MinNumber > most) most = d.MinNumber, mostNumerous = d.ZevoName;
  }
  EXPECT_GE(total, 60);
  EXPECT_LE(total, 78);
  EXPECT_EQ(mostNumerous, "Pachy");
  std::set<int> volumes;
  for (ZevoSpawnManager* v : w.find_all<ZevoSpawnManager>(true)) {
    EXPECT_EQ(v->Manager.get(), &spawner);
    volumes.insert(v->SpawnIndex);
  }
  std::set<int> every;
  for (int i = 0; i < 33; ++i) every.insert(i);
  EXPECT_EQ(volumes, every);
  EXPECT_EQ(spawner.PlayerTrans.get(), &player);

  // Combat director, heads-up display, health-bar factory and the shared effect pool.
  EXPECT_TRUE(CombatStateManager::Instance);
  EXPECT_TRUE(UIMainScene::Instance);
  EXPECT_TRUE(BloodProgressControl::Instance);
  engine::Pool* pool = engine::Pool::find("EffectPool");
  ASSERT_NE(pool, nullptr);
  for (const char* served : {"PickUp", "BloodDecreased", "Pickeffect", "Pickeffect2", "Blood"}) {
    EXPECT_NE(pool->sub_pool(served), nullptr) << served;
  }

  // The map's records.
  auto map = engine::assets().load<MapData>("Scene/Map1");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->SceneId, 1);
  auto placement = engine::assets().load<ZevoSceneData>("SceneData/SceneData1");
  ASSERT_NE(placement, nullptr);
  EXPECT_LT(engine::distance(placement->Postion, kFallbackPosition), 0.01f);
}

// The second map's game scene: the coast's terrain, the sea's trigger on the water layer over every
// sample below the water, the scene's water level at its top, and the player on dry ground on the shore.
TEST(CoastSceneContent, LoadsTheCoastWithItsSeaAndThePlayerOnTheShore) {
  GameScene g(1, "GameAsset/Scenes/Scene_2/GameScene");
  ASSERT_TRUE(g.loaded) << g.error;
  Manager* m = g.manager();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->T);
  const engine::Terrain& t = *m->T;
  EXPECT_FLOAT_EQ(m->WaterAlt, 80.0f);
  engine::Node* sea = g.world->find_node("Sea");
  ASSERT_NE(sea, nullptr);
  EXPECT_EQ(sea->layer(), engine::kLayerWater);
  auto* box = sea->get_component<engine::BoxCollider>();
  ASSERT_TRUE(box && box->is_trigger());
  const engine::Bounds water = box->bounds();
  EXPECT_NEAR(water.max().y, m->WaterAlt, 1e-3f);
  int wet = 0;
  for (int z = 0; z < t.resolution(); ++z)
    for (int x = 0; x < t.resolution(); ++x) {
      const float y = t.height(x, z) * t.size().y;
      if (y >= m->WaterAlt) continue;
      ++wet;
      const engine::Vec3 p{static_cast<float>(x) * t.spacing_x(), y, static_cast<float>(z) * t.spacing_z()};
      EXPECT_TRUE(water.contains(p)) << p;
    }
  EXPECT_GT(wet, 20000);

  auto map = engine::assets().load<MapData>("Scene/Map2");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->SceneId, 2);
  auto placement = engine::assets().load<ZevoSceneData>("SceneData/SceneData2");
  ASSERT_NE(placement, nullptr);
  ASSERT_TRUE(Player::Instance);
  const engine::Vec3 start = Player::Instance->node().transform().position();
  EXPECT_LT(engine::distance(start, placement->Postion), 1.0f);
  EXPECT_NEAR(t.world_height(start), start.y, 1.0f);
  EXPECT_GT(start.y, m->WaterAlt + 10.0f);
  EXPECT_TRUE(engine::Localization::instance().lookup("MapName_2").usable());
}

// The coast's sea rows: every sea animal (the turtle too) is held back until the player reaches the
// shore; once its animal stands in the shore volume, on dry ground, each of those rows fills within 30
// seconds with animals of its kind in water at least 25 deep.
TEST(CoastSceneContent, TheSeaFillsOnceThePlayerIsAtTheShore) {
  GameScene g(3, "GameAsset/Scenes/Scene_2/GameScene");
  ASSERT_TRUE(g.loaded) << g.error;
  SpawnManager& spawner = *SpawnManager::Instance;
  const Manager* m = g.manager();
  // The sea's rows are those the shore's volumes bring in: every Swim row and the turtle; the
  // crocodilian comes in with the walkers at the start.
  engine::Node* shore = g.world->find_node("ShoreVolumes");
  ASSERT_NE(shore, nullptr);
  std::vector<int> sea;
  for (int c = 0; c < shore->child_count(); ++c) {
    const ZevoSpawnManager* volume = shore->child(c)->get_component<ZevoSpawnManager>();
    ASSERT_NE(volume, nullptr);
    ASSERT_LT(static_cast<std::size_t>(volume->SpawnIndex), spawner.Dinos.size());
    const DinosState& d = spawner.Dinos[static_cast<std::size_t>(volume->SpawnIndex)];
    sea.push_back(volume->SpawnIndex);
    EXPECT_NE(d.ZevoMoveType, MoveType::Walk) << d.ZevoName;
    EXPECT_FALSE(d.IsRandomPoint) << d.ZevoName;
    EXPECT_FALSE(d.SpawnerPoints.empty()) << d.ZevoName;
  }
  for (std::size_t i = 0; i < spawner.Dinos.size(); ++i) {
    if (spawner.Dinos[i].ZevoMoveType != MoveType::Swim) continue;
    EXPECT_NE(std::find(sea.begin(), sea.end(), static_cast<int>(i)), sea.end()) << spawner.Dinos[i].ZevoName;
  }
  EXPECT_EQ(sea.size(), 13u);
  g.Seconds(20.0);
  for (int i : sea) EXPECT_EQ(spawner.Dinos[static_cast<std::size_t>(i)].CurrentNumber, 0) << "before the shore";

  engine::Node& player = Player::Instance->node();
  const engine::Vec3 at = shore->transform().position();
  const engine::Vec3 stand{at.x, m->T->world_height(at) + 0.5f, at.z};
  ASSERT_GT(stand.y, m->WaterAlt) << "the volume stands on the dry shore";
  player.transform().set_position(stand);
  if (engine::Body* b = player.get_component<engine::Body>()) b->set_position(stand);
  g.Seconds(30.0);
  EXPECT_TRUE(Player::Instance->PlayerCreature->IsOnGround);
  std::map<std::string, int> alive;
  for (const auto& h : g.manager()->creaturesList) {
    const engine::Node* n = h.get();
    const Creature* c = n ? n->get_component<Creature>() : nullptr;
    if (!c || !c->IsSpawned || !n->active_in_hierarchy()) continue;
    ++alive[c->type().name];
  }
  for (int i : sea) {
    const DinosState& d = spawner.Dinos[static_cast<std::size_t>(i)];
    SCOPED_TRACE(d.ZevoName);
    EXPECT_TRUE(d.IsPoolCreated);
    EXPECT_GE(d.CurrentNumber, d.MinNumber);
    EXPECT_GE(alive[d.ZevoName], d.MinNumber);
  }
}

TEST(GameSceneContent, EveryTextTheGameShowsHasEnglish) {
  GameScene g;
  ASSERT_TRUE(g.loaded) << g.error;
  const engine::Localization& texts = engine::Localization::instance();
  EXPECT_EQ(texts.language(), "English");
  for (const char* term : {"UIPrompt_KillNumber", "UIPrompt_LevelExp", "UIPrompt_SkillExp", "UIPrompt_Close",
                           "UIPrompt_LevelUp", "UIPrompt_LevelUpDes", "MapName_1"}) {
    EXPECT_TRUE(texts.lookup(term).usable()) << term;
  }
}

// The first three quests come at the end of the first frame; the scene's sounds are decoded clips, the
// species carry theirs, and the music zone by the lake plays its loop once the player's animal is in.
TEST(GameSceneContent, QuestsSoundsAndTheLakeMusic) {
  PlayerPrefsQuest::Reset();
  GameScene g;
  ASSERT_TRUE(g.loaded) << g.error;
  g.Seconds(0.1);
  EXPECT_EQ(PlayerPrefsQuest::QuestKeys(), (std::vector<std::string>{"Kill_First", "Eat_Food", "Drink_Water"}));
  const engine::Localization& texts = engine::Localization::instance();
  for (const char* term : {"UIPrompt_QuestComplete", "UIPrompt_NoAds", "UIPrompt_NoAdsDes", "Quest_Kill", "Quest_Find"})
    EXPECT_TRUE(texts.lookup(term).usable()) << term;

  AudioManager* audio = AudioManager::Instance.get();
  ASSERT_NE(audio, nullptr);
  for (const auto* clip : {&audio->DropItemShow, &audio->DropItemInteract, &audio->DropEquip, &audio->Gold,
                           &audio->QuestComplete, &audio->ButtonClick, &audio->PanelShow, &audio->PanelHide,
                           &audio->PlayerRevival, &audio->PlayerLevelUp}) {
    ASSERT_TRUE(*clip);
    EXPECT_FALSE((*clip)->samples.empty()) << (*clip)->name;
  }
  const CarnMove* carn = Player::Instance->node().get_component<CarnMove>();
  ASSERT_NE(carn, nullptr);
  for (const auto* clip : {&carn->Bigstep, &carn->Bite, &carn->Carn1}) {
    ASSERT_TRUE(*clip);
    EXPECT_FALSE((*clip)->samples.empty());
  }

  engine::Node& player = Player::Instance->node();
  ASSERT_NE(player.find("AudioDetect"), nullptr);
  // The detector meets only the zones (on "Ignore Raycast", which the animals' searches pass by), so
  // it changes nothing else the simulation sees.
  const engine::LayerTable& layers = engine::LayerTable::instance();
  const int detect = player.find("AudioDetect")->layer();
  for (int other = 0; other < engine::kLayerCount; ++other) {
    if (layers.name(other).empty()) continue;
    const auto& ignored = layers.ignored_pairs();
    const bool meets = std::none_of(ignored.begin(), ignored.end(), [&](const std::pair<int, int>& p) {
      return (p.first == detect && p.second == other) || (p.first == other && p.second == detect);
    });
    EXPECT_EQ(meets, other == engine::kLayerIgnoreRaycast) << layers.name(other);
  }
  EXPECT_EQ(g.world->find_node("LakeMusic")->layer(), engine::kLayerIgnoreRaycast);
  EXPECT_FALSE(audio->AudioMusic->is_playing());
  player.transform().set_position({1060.0f, 62.0f, 1080.0f});  // on the lake, inside the zone
  g.Seconds(0.5);
  ASSERT_NE(audio->AudioMusic->clip(), nullptr);
  EXPECT_EQ(audio->AudioMusic->clip()->name, "LakeLoop");
  EXPECT_TRUE(audio->AudioMusic->is_playing());
  PlayerPrefsQuest::Reset();
}

// The volumes around the player's start fire at once, so the refill has every species to work on.
TEST(GameSceneContent, TheDefaultPopulationComesIn) {
  GameScene g;
  ASSERT_TRUE(g.loaded) << g.error;
  const SpawnManager& spawner = *SpawnManager::Instance;
  g.AwaitPopulation();
  int spawned = 0, target = 0;
  for (const DinosState& d : spawner.Dinos) {
    SCOPED_TRACE(d.ZevoName);
    EXPECT_TRUE(d.IsPoolCreated);
    EXPECT_EQ(d.CurrentNumber, d.MinNumber);
    spawned += d.CurrentNumber;
    target += d.MinNumber;
  }
  EXPECT_EQ(spawned, target);
  std::set<std::string> words;
  for (ZevoSpawnManager* v : g.world->find_all<ZevoSpawnManager>(true)) EXPECT_FALSE(v->node().active_self());
  int listed = 0;
  for (const auto& h : g.manager()->creaturesList) {
    const engine::Node* n = h.get();
    if (!n || !n->active_in_hierarchy()) continue;
    const Creature* c = n->get_component<Creature>();
    ASSERT_NE(c, nullptr);
    if (!c->IsSpawned) continue;  // the player and the family
    ++listed;
    EXPECT_TRUE(c->UseAI) << n->name();
    // Herds, rivals and the resting state go by the species word: it is the prefix of the states the
    // animal plays, one word per kind of states.
    const auto* animator = n->get_component<engine::Animator>();
    ASSERT_TRUE(animator && animator->controller()) << n->name();
    EXPECT_EQ(c->specie, animator->controller()->prefix()) << n->name();
    words.insert(c->specie);
  }
  EXPECT_EQ(listed, target);
  EXPECT_GE(words.size(), 20u) << "animals of different kinds share one species word";
}

// What zevo --record writes, zevo --replay plays back: the same game, frame for frame.
TEST(GameSceneRun, AReplayedInputLogReplaysTheRun) {
  auto drive = [](engine::World& w, std::int64_t frame) {
    engine::ControllerLayer& stick = engine::InputSystem::of(w).controller();
    stick.set_stick({frame < 300 ? 0.4f : -0.2f, frame % 400 < 250 ? 1.0f : 0.0f});
    if (frame % 200 == 100) stick.press_action(1);
    if (frame % 200 == 150) stick.release_action(1);
  };
  std::string first;
  engine::Vec3 where;
  std::optional<engine::InputLog> log;
  {
    GameScene g(11);
    ASSERT_TRUE(g.loaded) << g.error;
    engine::InputRecorder recorder(*g.world);
    RunMonitor monitor(*g.world);
    GameRunOptions run;
    run.seconds = 15.0;
    run.before_frame = drive;
    first = summary_json(run_game(*g.world, monitor, run), false);
    where = Player::Instance->node().transform().position();
    recorder.stop();
    log = recorder.log();
  }
  ASSERT_GT(log->frames.size(), 800u);
  GameScene g(log->seed);
  ASSERT_TRUE(g.loaded) << g.error;
  engine::InputPlayer player(*g.world, *log);
  RunMonitor monitor(*g.world);
  GameRunOptions run;
  run.seconds = 15.0;
  run.replay = &player;
  EXPECT_EQ(summary_json(run_game(*g.world, monitor, run), false), first);
  EXPECT_EQ(Player::Instance->node().transform().position(), where);
  EXPECT_GT(engine::distance(where, kFallbackPosition), 5.0f) << "the recorded stick moved the player";
}

// A walk from the start down the valley side toward the lake, the stick steering downhill: the
// camera behind the player stays above the hillside, and the hillside never comes between them.
TEST(GameSceneRun, TheCameraStaysAboveTheHillsideOnAWalkDownhill) {
  GameScene g(5);
  ASSERT_TRUE(g.loaded) << g.error;
  engine::World& w = *g.world;
  engine::ControllerLayer& stick = engine::InputSystem::of(w).controller();
  auto* orbit = w.find_first<engine::OrbitCamera>();
  ASSERT_NE(orbit, nullptr);
  const engine::Terrain* terrain = g.manager()->T.get();
  ASSERT_NE(terrain, nullptr);
  engine::Node& player = Player::Instance->node();
  const engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);

  const float startHeight = player.transform().position().y;
  float lowestCamera = 1e9f, lowestSight = 1e9f;
  for (int frame = 0; frame < 60 * 28; ++frame) {
    // Downhill: against the terrain's gradient at the player.
    const engine::Vec3 p = player.transform().position();
    const float dx = terrain->world_height(p + engine::Vec3{1.0f, 0.0f, 0.0f}) -
                     terrain->world_height(p - engine::Vec3{1.0f, 0.0f, 0.0f});
    const float dz = terrain->world_height(p + engine::Vec3{0.0f, 0.0f, 1.0f}) -
                     terrain->world_height(p - engine::Vec3{0.0f, 0.0f, 1.0f});
    const float downhill = std::atan2(-dx, -dz) * engine::kRad2Deg;
    float turn = downhill - orbit->x_axis();
    while (turn > 180.0f) turn -= 360.0f;
    while (turn <= -180.0f) turn += 360.0f;
    stick.set_stick({engine::clamp(turn / 20.0f, -1.0f, 1.0f), 1.0f});
    w.step_frame(1.0 / 60.0);
    if (frame < 60 * 6) continue;  // from 6 s on: under way downhill
    const engine::Vec3 cam = camera->transform().position();
    lowestCamera = std::min(lowestCamera, cam.y - terrain->world_height(cam));
    const engine::Vec3 look = player.transform().position() + engine::Vec3{0.0f, 2.0f, 0.0f};
    for (int i = 3; i <= 20; ++i) {
      const engine::Vec3 q = engine::lerp_unclamped(look, cam, static_cast<float>(i) / 20.0f);
      lowestSight = std::min(lowestSight, q.y - terrain->world_height(q));
    }
  }
  stick.set_stick({0.0f, 0.0f});
  EXPECT_LT(player.transform().position().y, startHeight - 5.0f) << "the walk went downhill";
  EXPECT_GE(lowestCamera, 0.45f) << "the camera keeps its clearance above the ground";
  EXPECT_GE(lowestSight, 0.0f) << "the hillside never comes between the player and the camera";
}

TEST(GameSceneContent, ThePlayerLearnsCastsAndStoresItsSkills) {
  ScriptableSkill::ClearCache();
  GameScene g;
  ASSERT_TRUE(g.loaded) << g.error;
  g.Seconds(0.1);
  ASSERT_TRUE(Player::Instance);
  engine::Node& player = Player::Instance->node();
  PlayerSkills* skills = player.get_component<PlayerSkills>();
  Skillbar* bar = player.get_component<Skillbar>();
  ASSERT_NE(skills, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(skills->playerCreature.get(), Player::Instance->PlayerCreature.get());
  // One skill of each kind the bar casts, each with its definition and a bar entry.
  ASSERT_EQ(skills->skills.size(), 6u);
  EXPECT_EQ(ScriptableSkill::dict().size(), 6u);
  for (std::size_t i = 0; i < skills->skills.size(); ++i) {
    ASSERT_NE(skills->skills[i].data(), nullptr) << skills->skills[i].name;
    EXPECT_EQ(bar->slots[i].reference, skills->skills[i].name);
  }
  const int fireball = skills->GetSkillIndexByName("Fireball");
  ASSERT_EQ(fireball, 0);
  EXPECT_EQ(skills->skills[0].level, 1) << "learned from the start";
  ASSERT_TRUE(skills->skills[0].CanCast(&player));
  const float mana = Player::Instance->CurrentMana;
  skills->StartCast(fireball);
  g.Seconds(0.6);
  SkillDamage* ball = g.world->find_first<SkillDamage>();
  ASSERT_NE(ball, nullptr) << "the cast spawned its projectile";
  EXPECT_EQ(ball->damage, 20);
  EXPECT_LT(Player::Instance->CurrentMana, mana);
  EXPECT_GT(skills->skills[0].CooldownRemaining(), 0.0f);

  // The shield: its buff and its one bubble on the player.
  const int shield = skills->GetSkillIndexByName("Shield");
  skills->skills[static_cast<std::size_t>(shield)].level = 1;
  skills->FinishCast(shield);
  g.Seconds(0.1);
  EXPECT_NE(skills->GetBuffIndexByName("Shield"), -1);
  EXPECT_EQ(player.get_components_in_children<BuffSkillEffect>().size(), 1u);

  PlayerPrefsKey::SaveData({}, engine::Quat::identity(), false, false);
  EXPECT_EQ(engine::app().store().get_string("PlayerSkill0").substr(0, 11), "Fireball_1_");
  EXPECT_EQ(engine::app().store().get_string("PlayerSkill1"), "") << "not learned";
}

// The player enters through its set-up with the default skin, and what it did is back after the
// scene reloads, stored as the bag and equipment screens and the save-now operation store it.
TEST(GameSceneContent, ThePlayerKeepsItsBagEquipmentSkillsAndColoursAcrossAReload) {
  ScriptableSkill::ClearCache();
  GameScene g;
  ASSERT_TRUE(g.loaded) << g.error;
  engine::app().store().set_string("PlayerSkin_Belly", "0.9_0.1_0.1_1");
  g.Seconds(0.1);
  InitPlayer* setup = g.world->find_first<InitPlayer>();
  ASSERT_NE(setup, nullptr);
  ASSERT_TRUE(Player::Instance);
  engine::Node* player = &Player::Instance->node();
  EXPECT_EQ(setup->PlayerObj.get(), player);
  ASSERT_NE(setup->selectedSkin, nullptr);
  EXPECT_TRUE(setup->selectedSkin->IsDefault);
  EXPECT_EQ(g.world->find_first<engine::OrbitCamera>()->follow(), player);

  // Its colours: the stored belly, the default colours elsewhere, on the body it draws.
  const engine::Name belly("_Color1"), detail("_Color4");
  const auto* drawer = player->find("Carn")->get_component<engine::SkinnedMeshDrawer>();
  EXPECT_EQ(drawer->drawn_material()->color(belly), (engine::Color{0.9f, 0.1f, 0.1f, 1}));
  const auto colours = engine::assets().load<BodyColorData>("Skins/CarnColors");
  EXPECT_EQ(drawer->drawn_material()->color(detail), colours->Detail);

  auto* bag = player->get_component<PlayerInventory>();
  auto* worn = player->get_component<PlayerEquipment>();
  auto* skills = player->get_component<PlayerSkills>();
  ASSERT_TRUE(bag && worn && skills);
  EXPECT_EQ(worn->slots.size(), PlayerEquipment::kSlotCount);
  // A potion and a claw picked up; the potion drunk, the claw worn.
  const ScriptableItem* potion = ScriptableItem::Find("HealthPotion");
  const ScriptableItem* claw = ScriptableItem::Find("BoneClaw");
  ASSERT_TRUE(potion && claw);
  ASSERT_TRUE(bag->Add(Item(*potion), 2));
  ASSERT_TRUE(bag->Add(Item(*claw), 1));
  Player::Instance->PlayerCreature->Health -= 50.0f;
  bag->UseItem(bag->GetItemIndexByName("HealthPotion"));
  EXPECT_EQ(bag->Count(Item(*potion)), 1);
  worn->OnDragAndDrop_InventorySlot_EquipmentSlot(bag->GetItemIndexByName("BoneClaw"), 0);
  EXPECT_EQ(worn->slots[0].item.name, "BoneClaw");
  // A skill learned with paid skill experience, then cast.
  const int frost = skills->GetSkillIndexByName("FrostNova");
  ASSERT_GE(frost, 0);
  Player::Instance->CurrentLevel = 10;
  Player::Instance->AddSkillExp(10000.0f);
  ASSERT_TRUE(skills->Upgrade(frost));
  skills->StartCast(frost);
  g.Seconds(1.0);
  EXPECT_GT(skills->skills[static_cast<std::size_t>(frost)].CooldownRemaining(), 0.0f) << "cast";

  PlayerPrefsKey::SaveInventory(*bag);
  PlayerPrefsKey::SaveEquipment(*worn);
  PlayerPrefsKey::SaveData({}, engine::Quat::identity(), false, false);
  const engine::Vec3 where = player->transform().position();
  ASSERT_TRUE(load_game_scene(*g.world, "GameScene", &g.error)) << g.error;
  g.Seconds(0.1);

  ASSERT_TRUE(Player::Instance);
  player = &Player::Instance->node();
  EXPECT_LT(engine::distance(player->transform().position(), where), 1.0f) << "the stored position";
  bag = player->get_component<PlayerInventory>();
  worn = player->get_component<PlayerEquipment>();
  skills = player->get_component<PlayerSkills>();
  EXPECT_EQ(bag->Count(Item(*potion)), 1);
  EXPECT_EQ(worn->slots[0].item.name, "BoneClaw");
  EXPECT_EQ(skills->skills[static_cast<std::size_t>(frost)].level, 1);
  drawer = player->find("Carn")->get_component<engine::SkinnedMeshDrawer>();
  EXPECT_EQ(drawer->drawn_material()->color(belly), (engine::Color{0.9f, 0.1f, 0.1f, 1}));
}

// The lobby and the home base scenes build the default skin's animal and preview from the content.
TEST(PlayerSceneContent, TheLobbyAndTheHomeBaseBuildTheDefaultSkinsAnimal) {
  for (const char* scene : {"PrepareScene", "HomeScene"}) {
    SCOPED_TRACE(scene);
    zevo_test::FreshApp app;
    PlayerPrefsKey::ResetRunState();
    engine::World world;
    engine::AppSession session(world);
    prepare_game_content();
    engine::LogCapture log;
    std::string error;
    ASSERT_TRUE(load_game_scene(world, scene, &error)) << error;
    world.run_for(0.5, 1.0 / 60.0);
    EXPECT_EQ(log.count(engine::LogLevel::Error) + log.count(engine::LogLevel::Warning), 0u);
    const InitPlayer* setup = world.find_first<InitPlayer>();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(setup->PlayerObj);
    ASSERT_TRUE(setup->PlayerUIObj);
    const auto* body = setup->PlayerObj->get_component_in_children<engine::SkinnedMeshDrawer>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(engine::assets().path_of(body->shared_material().get()), "Materials/Skins/CarnDefault");
    EXPECT_NE(setup->PlayerUIObj->find("Camera"), nullptr);
    EXPECT_EQ(world.find_first<QualitySet>()->ColorSet2.get(),
              setup->PlayerUIObj->find("Camera")->get_component<engine::ColorCorrectionEffect>());
  }
}

}  // namespace

namespace {

// The trunk as the run's monitor takes it: the body's largest part.
const engine::Collider* largest_part(const engine::Body& b) {
  const engine::Collider* trunk = nullptr;
  float largest = -1.0f;
  for (const engine::Collider* part : b.parts()) {
    const engine::Bounds box = part->bounds();
    const float volume = box.extents.x * box.extents.y * box.extents.z;
    if (part->registered() && volume > largest) largest = volume, trunk = part;
  }
  return trunk;
}

}  // namespace

// How deep an animal's trunk is in the ground is measured by the trunk's own lowest point: the box
// of a long trunk tilted over flat ground reaches far below the shape inside it.
TEST(RunMonitorClearance, TakesTheTrunksOwnLowestPointNotItsBox) {
  struct Case {
    const char* what;
    engine::Quat tilt;
    float bottom;  // the trunk's lowest point against the ground
    bool sunk;
  };
  const Case cases[] = {
      {"rolled and pitched, resting on the ground", engine::Quat::euler(10.0f, 0.0f, -30.0f), -0.2f, false},
      {"level, sunk", engine::Quat::identity(), -0.7f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zevo_test::ContentWorld w;
    Kent* a = w.Spawn<Kent>("Dinos/Kent", {0.0f, 0.0f, 0.0f}, false);
    ASSERT_NE(a, nullptr);
    w.Seconds(0.1);
    a->set_enabled(false);
    a->anm->set_enabled(false);
    engine::Body* body = a->body.get();
    ASSERT_NE(body, nullptr);
    body->set_kinematic(true);
    a->transform().set_rotation(c.tilt);
    const engine::Collider* trunk = largest_part(*body);
    ASSERT_NE(trunk, nullptr);
    const engine::Vec3 centre = trunk->bounds().center;
    const float lowest = trunk->closest_point(centre - engine::Vec3::up() * 1000.0f).y;
    a->transform().set_position(a->transform().position() + engine::Vec3::up() * (c.bottom - lowest));
    w.world.step_frame(0.0);
    if (!c.sunk) {
      ASSERT_LT(trunk->bounds().min().y, -0.5f) << "the box alone would call it sunk";
    }
    RunMonitor monitor(w.world);
    for (int i = 0; i < 20; ++i) {
      w.world.step_frame(0.02);
      monitor.sample();
    }
    const RunSummary s = monitor.summary();
    EXPECT_NEAR(s.lowest_clearance, c.bottom, 0.05f);
    EXPECT_EQ(s.below_terrain > 0, c.sunk) << s.below_terrain;
  }
}
