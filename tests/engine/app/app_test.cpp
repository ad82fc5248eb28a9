// The command line and the session's store flushes.

#include <gtest/gtest.h>

#include "engine/app/engine_types.hpp"
#include "engine/app/headless.hpp"
#include "engine/app/options.hpp"
#include "engine/app/session.hpp"
#include "engine/data/assets.hpp"
#include "engine/physics/layers.hpp"
#include "engine/platform/key_value_store.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

// Checks the pieces that start and end a run: options parsed from text, a headless run's frame and
// step counts, a session that saves the store as it is destroyed, and the layer and type tables
// that content looks names up in. The tests stand apart, but the layer, store and type tests work
// on process-wide objects, so what they load or register is not confined to a local variable.
TEST(AppOptions, ParsesTheGameCommandLine) {
  std::string error;
  auto o = engine::parse_app_options({"--headless", "--app", "com.tarnwick.baryonyx", "--data-dir", "/tmp/x",
                                      "--seconds", "5.5", "--seed", "42", "--debug-view", "--map", "2", "--scene", "MapTest"},
                                     error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->app_id, "com.tarnwick.baryonyx");
  EXPECT_EQ(o->data_dir, "/tmp/x");
  EXPECT_DOUBLE_EQ(o->seconds, 5.5);
  EXPECT_TRUE(o->seconds_given);
  EXPECT_EQ(o->seed, 42u);
  EXPECT_TRUE(o->seed_given);
  EXPECT_TRUE(o->debug_view);
  EXPECT_EQ(o->map, 2);
  EXPECT_TRUE(o->map_given);
  EXPECT_EQ(o->scene, "MapTest");
  // Each list breaks one rule: a missing or empty value, a map number outside the range (0 and 100
  // both are), a seed that is not whole, or an unknown option. The seconds are strict on purpose:
  // strtod would take "inf", "nan", "0x10" and " 5", and would stop quietly at the "s" of "5s",
  // but the option refuses them all.
  const std::vector<std::vector<std::string>> bad = {
      {"--scene"}, {"--scene", ""}, {"--map", "0"}, {"--map", "x"}, {"--map", "100"}, {"--map"},
      {"--seconds"}, {"--seconds", "abc"}, {"--seconds", "-1"}, {"--seed", "1.5"}, {"--what"}, {"--seconds", "inf"},
      {"--seconds", "0x10"}, {"--seconds", "nan"}, {"--seconds", " 5"}, {"--seconds", "5s"}, {"--seconds", "1e999"}};
  for (const auto& args : bad) {
    EXPECT_FALSE(engine::parse_app_options(args, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_FALSE(error.empty());
  }
  // An empty command line succeeds with defaults. The given flag tells a default map 1 from one
  // that was asked for.
  auto d = engine::parse_app_options({}, error);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->app_id, "com.tarnwick.carnotaurus");
  EXPECT_DOUBLE_EQ(d->seconds, 60.0);
  EXPECT_FALSE(d->debug_view);
  EXPECT_EQ(d->map, 1);
  EXPECT_FALSE(d->map_given);
  EXPECT_TRUE(d->scene.empty());
}

TEST(HeadlessRun, CountsFramesAndPhysicsSteps) {
  engine::World world;
  // 300 frames in 5 s is 60 a second, while 250 physics steps is one per 0.02 s, so some frames
  // run no physics step.
  const engine::HeadlessRun run = engine::run_headless(world, 5.0);
  EXPECT_EQ(run.frames, 300);
  EXPECT_EQ(run.fixed_steps, 250);
  EXPECT_NEAR(run.game_seconds, 5.0, 1e-9);
}

TEST(AppSession, FlushesTheStoreWhenTheSessionEnds) {
  zevo_test::FreshApp fresh;
  {
    engine::World world;
    // Declared after the world, so the session is destroyed first, while the world still exists.
    // The inner scope ends it before the store is read again.
    engine::AppSession session(world);
    engine::app().store().set_int("Game_Gold", 321);
  }
  // A new store over the same folder sees the value: it reached the file.
  engine::KeyValueStore reread(fresh.folder());
  EXPECT_EQ(reread.get_int("Game_Gold"), 321);
}

TEST(AppSession, LoadsTheContentLayerTable) {
  ASSERT_TRUE(engine::load_layer_table());
  EXPECT_EQ(engine::LayerTable::instance().find("WalkLayer"), 8);
  EXPECT_EQ(engine::assets().layer_index("Player"), engine::LayerTable::instance().find("Player"));
  EXPECT_GE(engine::assets().layer_index("Trees"), 0);
}

TEST(EngineTypes, ContentCanNameTheEngineComponents) {
  engine::register_engine_types();
  for (const char* name : {"Body", "BoxCollider", "CapsuleCollider", "Terrain", "Animator", "AudioSource", "Camera",
                           "MeshDrawer", "SkinnedMeshDrawer", "UiCanvas", "UiButton", "UiImage", "UiText", "Pool",
                           "ParticleEmitter", "OrbitCamera", "FollowBar", "SkySystem", "UiLocalize"}) {
    // Being registered is not enough: the entry also needs a create function for content to build
    // the component from its name.
    const engine::TypeInfo* t = engine::TypeRegistry::instance().find(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_TRUE(t->create) << name;
  }
}

}  // namespace
