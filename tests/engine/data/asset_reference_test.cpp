// Asset references: asynchronous instantiation under a parent, completion control, validity, release.

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "tests/engine/data/test_types.hpp"

namespace {

using namespace data_test;
using engine::AssetReference;
using engine::Handle;
using engine::Node;

// Checks the life of an instance made from an asset reference: requested asynchronously under a
// parent, delivered by the world's instance loader in a later frame or an explicit pump, then
// released. Both tests configure the loader before the first request and step frames by hand, so
// the moment of completion is exact.
constexpr double kFrame = 1.0 / 60.0;

using AssetReferences = ContentTest;

TEST_F(AssetReferences, InstancesArriveOnALaterFrameUnderTheirParentAndReleaseOnlyTheirOwn) {
  engine::World world;
  Node* canvas = world.create_node("Canvas");
  canvas->transform().set_position({100, 0, 0});
  auto& loader = engine::instance_loader(world);
  // With a delay of 2 the operation is still pending after the first step_frame and done after the
  // second; the checks below pin both sides.
  loader.set_completion_delay(2);

  const AssetReference panel{"UI/Panel"};
  EXPECT_TRUE(panel.valid());
  EXPECT_FALSE(AssetReference{"UI/Nope"}.valid());
  EXPECT_FALSE(AssetReference{}.valid());

  auto op = panel.instantiate_async(canvas);
  ASSERT_NE(op, nullptr);
  EXPECT_FALSE(op->is_done());
  world.step_frame(kFrame);
  EXPECT_FALSE(op->is_done());
  EXPECT_EQ(canvas->child_count(), 0);
  world.step_frame(kFrame);
  ASSERT_TRUE(op->is_done());
  ASSERT_FALSE(op->failed());
  Node* instance = op->result();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->parent_node(), canvas);
  // The canvas sits at x = 100, so the instance's own offset of (10, 20, 0) comes out at (110, 20,
  // 0) in world space.
  EXPECT_EQ(instance->transform().position(), (engine::Vec3{110, 20, 0}));  // the local layout is kept
  EXPECT_TRUE(instance->active_in_hierarchy());

  Node* stranger = world.create_node("Stranger", canvas);
  EXPECT_FALSE(AssetReference::release_instance(stranger));  // the caller destroys it itself
  EXPECT_FALSE(AssetReference::release_instance(nullptr));
  EXPECT_TRUE(AssetReference::release_instance(instance));
  EXPECT_FALSE(AssetReference::release_instance(instance));  // released once
  world.step_frame(kFrame);
  EXPECT_EQ(op->result(), nullptr);
  EXPECT_EQ(canvas->child_count(), 1);
  EXPECT_EQ(canvas->child(0), stranger);
}

TEST_F(AssetReferences, ManualCompletionAndFailures) {
  engine::World world;
  Node* canvas = world.create_node("Canvas");
  Node* doomed = world.create_node("Doomed");
  auto& loader = engine::instance_loader(world);
  loader.set_manual(true);

  auto good = AssetReference{"UI/Panel"}.instantiate_async(canvas, true);
  auto orphan = AssetReference{"UI/Panel"}.instantiate_async(doomed);
  auto missing = AssetReference{"UI/Nope"}.instantiate_async(canvas);
  // In manual mode frames complete nothing, however many pass; the three requests wait for pump().
  for (int i = 0; i < 5; ++i) world.step_frame(kFrame);
  EXPECT_FALSE(good->is_done());
  EXPECT_EQ(loader.pending_count(), 3u);
  // The parent has to go while its request is still pending: the pump then finds no parent for it,
  // and the operation fails with a null result.
  world.destroy(doomed);
  world.step_frame(kFrame);

  engine::LogCapture log;
  loader.pump();
  EXPECT_EQ(loader.pending_count(), 0u);
  ASSERT_TRUE(good->is_done() && !good->failed());
  EXPECT_EQ(good->result()->transform().position(), (engine::Vec3{10, 20, 0}));  // world-space layout
  EXPECT_TRUE(orphan->failed());
  EXPECT_EQ(orphan->result(), nullptr);
  EXPECT_TRUE(missing->failed());
  EXPECT_NE(missing->error().find("UI/Nope"), std::string::npos);
  EXPECT_EQ(canvas->child_count(), 1);
  // One error for the destroyed parent and one for the unknown path; the good request logs none.
  EXPECT_EQ(log.count(engine::LogLevel::Error), 2u);
}

}  // namespace
