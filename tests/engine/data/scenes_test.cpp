// Scenes: held asynchronous loads, blocking loads, the events, kept nodes and the build's list.

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/data/scenes.hpp"
#include "tests/engine/data/test_types.hpp"

namespace {

using namespace data_test;
using engine::Handle;
using engine::Node;
using engine::SceneInfo;
using Lines = std::vector<std::string>;

constexpr double kFrame = 1.0 / 60.0;

engine::Routine await_operation(std::shared_ptr<engine::PendingWork> op, bool* resumed) {
  co_await engine::wait_for(op);
  *resumed = true;
}

// A system after the scene switch in the frame-end pass, as the game's own systems are.
struct LateSystem : engine::WorldSystem {
  int order() const override { return 5000; }
  void frame_end(engine::World&) override { ++frames; }
  int frames = 0;
};

using Scenes = ContentTest;

TEST_F(Scenes, HeldAsyncLoadSwitchesOnlyWhenAllowedAndRaisesEachEventOnce) {
  engine::World world;
  auto& s = engine::scenes(world);
  auto& late = world.add_system<LateSystem>();
  ASSERT_TRUE(s.load("First"));
  EXPECT_EQ(s.active_scene_name(), "");  // takes effect at the end of the frame
  world.step_frame(kFrame);
  ASSERT_EQ(s.active_scene_name(), "First");
  Handle<Node> old = world.find_node("Old");
  ASSERT_TRUE(old);

  Node* keeper = world.create_node("Keeper");
  auto* keeper_probe = keeper->add_component<SceneProbe>();
  world.keep_across_loads(keeper);

  Lines& log = SceneProbe::log();
  int before = 0, changed = 0, loaded = 0;
  auto c1 = s.before_scene_change.connect([&](const SceneInfo& next) {
    ++before;
    log.push_back("before:" + next.name);
  });
  auto c2 = s.active_scene_changed.connect([&](const SceneInfo& prev, const SceneInfo& next) {
    ++changed;
    log.push_back("changed:" + prev.name + "->" + next.name);
  });
  auto c3 = s.scene_loaded.connect([&](const SceneInfo& scene) {
    ++loaded;
    log.push_back("loaded:" + scene.name);
  });

  auto op = s.load_async("Second", false);
  ASSERT_FALSE(op->failed());
  bool resumed = false;
  keeper_probe->start_routine(await_operation(op, &resumed));
  EXPECT_FLOAT_EQ(op->progress(), 0.0f);
  for (int i = 0; i < 5; ++i) {
    world.step_frame(kFrame);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->is_done());
    EXPECT_EQ(s.active_scene_name(), "First");
    EXPECT_TRUE(old);
  }
  {
    engine::LogCapture capture;
    auto refused = s.load_async("GameScene");
    EXPECT_TRUE(refused->failed());
    EXPECT_TRUE(refused->is_done());
    EXPECT_FALSE(s.load("GameScene"));
    EXPECT_EQ(capture.count(engine::LogLevel::Warning), 2u);
  }
  world.step_frame(kFrame);
  EXPECT_EQ(before + changed + loaded, 0);
  EXPECT_FALSE(resumed);

  log.clear();
  op->set_allow_activation(true);
  world.step_frame(kFrame);
  EXPECT_TRUE(op->is_done());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(s.active_scene_name(), "Second");
  EXPECT_EQ(s.active_scene().build_index, 1);
  // The old scene is torn down with its steps before the new one is built; every node of the new
  // scene exists before the first creation step; the events come after the creation steps.
  EXPECT_EQ(log, (Lines{"before:Second", "Old.disable", "OldChild.disable", "Old.destroy", "OldChild.destroy",
                        "First.create", "First.enable", "Last.create", "Last.enable", "changed:First->Second",
                        "loaded:Second"}));
  EXPECT_FALSE(old);
  EXPECT_EQ(world.find_node("Keeper"), keeper);

  Node* first = world.find_node("First");
  Node* last = world.find_node("Last");
  ASSERT_TRUE(first && last);
  auto* first_probe = first->get_component<SceneProbe>();
  auto* last_probe = last->get_component<SceneProbe>();
  EXPECT_TRUE(first_probe->saw_expected);  // "Last" comes after it in the file
  EXPECT_EQ(first_probe->scene_at_create, "Second") << "a creation step sees the scene it is in";
  EXPECT_TRUE(last_probe->saw_expected);
  EXPECT_EQ(first_probe->other.get(), world.find_node("Carn")->find("Head/Jaw"));  // from the scene's root
  EXPECT_EQ(last_probe->other.get(), first);
  Node* hidden = nullptr;
  for (Node* r : world.roots()) {
    if (r->name() == "Hidden") hidden = r;
  }
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->active_self());
  EXPECT_EQ(world.find_node("Carn")->get_component<Beast>()->Target.get(), world.find_node("Carn")->find("Head/Jaw/Tip"));

  log.clear();
  for (int i = 0; i < 3; ++i) world.step_frame(kFrame);
  EXPECT_EQ(log, (Lines{"First.start", "Last.start"}));
  EXPECT_TRUE(resumed);  // a routine on a kept node waited for the load
  ASSERT_TRUE(last_probe->spawned && last_probe->spawned->is_done());  // requested from a creation step
  EXPECT_EQ(last_probe->spawned->result()->parent_node(), last);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(late.frames, 11);
}

TEST_F(Scenes, BlockingLoadsResolveByPathOrNameAndBadScenesLeaveTheCurrentOne) {
  engine::World world;
  auto& s = engine::scenes(world);
  EXPECT_EQ(s.scene_count(), 7);
  EXPECT_EQ(s.build_index("GameScene"), 3);
  EXPECT_EQ(s.build_index("GameAsset/Scenes/Scene_3/GameScene"), 4);
  EXPECT_EQ(s.build_index("Scene_4/GameScene"), -1);
  EXPECT_EQ(s.build_index("Nope"), -1);

  Node* boot = world.create_node("Boot");  // made before any load: replaced by the first scene
  Handle<Node> boot_handle(boot);
  ASSERT_TRUE(s.load("GameAsset/Scenes/Scene_3/GameScene"));
  EXPECT_EQ(world.find_node("Map3"), nullptr);
  world.step_frame(kFrame);
  EXPECT_NE(world.find_node("Map3"), nullptr);
  EXPECT_FALSE(boot_handle);
  EXPECT_EQ(s.active_scene().name, "GameScene");
  EXPECT_EQ(s.active_scene().path, "GameAsset/Scenes/Scene_3/GameScene");

  ASSERT_TRUE(s.load("GameScene"));
  world.step_frame(kFrame);
  EXPECT_EQ(s.active_scene().path, "GameScene");
  EXPECT_NE(world.find_node("PlainGame"), nullptr);
  EXPECT_EQ(world.find_node("Map3"), nullptr);

  engine::LogCapture log;
  EXPECT_FALSE(s.load("Broken"));
  EXPECT_TRUE(log.contains("scenes/Broken.json: /nodes/1/components/0/bogus: unknown field 'bogus' on SceneProbe"));
  // A number the reader cannot hold and a component's own check fail the same way.
  EXPECT_FALSE(s.load("Overflow"));
  EXPECT_TRUE(log.contains("scenes/Overflow.json: /nodes/0/position/2: the number 1e400 is out of range"));
  EXPECT_FALSE(s.load("BadCheck"));
  EXPECT_TRUE(log.contains("scenes/BadCheck.json: /nodes/1/components/0: radius must be positive"));
  EXPECT_FALSE(s.load("Nope"));
  auto failed = s.load_async("Broken");  // read at the end of the frame, then failed
  world.step_frame(kFrame);
  EXPECT_TRUE(failed->is_done());
  EXPECT_TRUE(failed->failed());
  EXPECT_FALSE(s.is_loading());
  EXPECT_EQ(s.active_scene().path, "GameScene");
  EXPECT_NE(world.find_node("PlainGame"), nullptr);
  EXPECT_EQ(world.find_node("Fine"), nullptr);
}

}  // namespace
