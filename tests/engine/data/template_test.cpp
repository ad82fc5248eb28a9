// Templates: nested instances, overrides, references inside each copy, placement, and every field kind.

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "tests/engine/data/test_types.hpp"

namespace {

using namespace data_test;
using engine::Handle;
using engine::Node;
using engine::Quat;
using engine::Vec3;

// Compares axis by axis with an absolute tolerance of 1e-4, because composed rotations and parent
// transforms leave rounding error. A failure is reported at the line in here, so callers that loop
// need a trace of their own.
void expect_near(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

using Templates = ContentTest;

TEST_F(Templates, NestedInstancesAndReferencesStayInsideEachCopy) {
  engine::World world;
  auto carn = engine::assets().load<engine::Template>("Dinos/Carn");
  ASSERT_TRUE(carn);
  // Both copies exist before any check runs. With the same names present twice in the world, a
  // reference resolved outside its own copy would fail the pointer checks for at least one of
  // them.
  Node* a = engine::instantiate(world, *carn, {10, 0, 0}, Quat::identity());
  Node* b = engine::instantiate(world, *carn, {-10, 0, 0}, Quat::euler(0, 90, 0));
  ASSERT_TRUE(a && b);
  ASSERT_NE(a, b);

  for (Node* copy : {a, b}) {
    SCOPED_TRACE(copy == a ? "first copy" : "second copy");
    Node* head = copy->find("Head");
    Node* jaw = copy->find("Head/Jaw");
    Node* tip = copy->find("Head/Jaw/Tip");
    Node* tail = copy->find("Tail");
    // Stops the test here if a path is missing, since the lines below dereference these pointers.
    ASSERT_TRUE(head && jaw && tip && tail);
    EXPECT_TRUE(copy->active_in_hierarchy());
    EXPECT_EQ(copy->tag(), "Creature");
    EXPECT_EQ(copy->layer(), 8);  // "WalkLayer"
    EXPECT_EQ(head->tag(), "Head");  // an override on the instance root
    EXPECT_EQ(tail->layer(), 9);
    EXPECT_FALSE(tail->active_self());
    // Placement passes only a position and a rotation, so the scale still comes from the template.
    EXPECT_EQ(copy->transform().local_scale(), (Vec3{2, 2, 2}));
    // Local positions do not depend on where the copy was placed or on its scale of 2, so one set
    // of numbers fits both copies.
    expect_near(head->transform().local_position(), {0, 1.5f, 1});
    expect_near(jaw->transform().local_position(), {0, -0.2f, 0.4f});  // set by Head's instance
    expect_near(tip->transform().local_position(), {0, 0, 0.5f});      // overridden two levels out

    auto* beast = copy->get_component<Beast>();
    ASSERT_NE(beast, nullptr);
    EXPECT_FLOAT_EQ(beast->MaxHealth, 250.0f);
    EXPECT_EQ(beast->Kind, Size::Large);
    EXPECT_EQ(beast->Target.get(), tip);
    EXPECT_EQ(beast->target_at_create, tip);  // fields and references are set before the creation step
    EXPECT_FLOAT_EQ(beast->health_at_create, 250.0f);
    // FangBone is a JawBone too, so the order of the components decides which one a path without a
    // type gives. The plain bone has to come first.
    auto* jaw_bone = jaw->get_components<JawBone>().at(0);
    auto* fang = jaw->get_component<FangBone>();
    ASSERT_TRUE(jaw_bone && fang);
    EXPECT_EQ(beast->Jaw.get(), jaw_bone);  // "Head/Jaw": the first JawBone
    EXPECT_EQ(beast->Fang.get(), fang);     // "Head/Jaw:FangBone"
    EXPECT_FLOAT_EQ(jaw_bone->radius, 0.4f);
    EXPECT_FLOAT_EQ(fang->radius, 0.05f);
    // A component may refer to itself. In each copy this must be that copy's own Beast.
    EXPECT_EQ(beast->Self.get(), beast);
    ASSERT_TRUE(beast->Skin);
    EXPECT_EQ(beast->Skin.path, "Skins/Plain");
    // The size is asserted before the elements are indexed.
    ASSERT_EQ(beast->Legs.size(), 2u);
    EXPECT_EQ(beast->Legs[0].bone, "Leg.L");
    EXPECT_FLOAT_EQ(beast->Legs[1].length, 1.0f);  // left out: the record's default

    auto* watcher = head->get_component<Watcher>();  // references written inside the nested template
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(watcher->target.get(), tip);
    EXPECT_EQ(watcher->grip.get(), jaw_bone);
  }
  expect_near(a->transform().position(), {10, 0, 0});
  // A yaw of 90 degrees turns the forward axis from +z to +x: (sin 90, 0, cos 90) is (1, 0, 0).
  expect_near(b->transform().forward(), {1, 0, 0});  // the given rotation replaces the template's

  // The nested template on its own keeps its own values.
  Node* lone = engine::instantiate(world, *engine::assets().load<engine::Template>("Parts/Head"));
  ASSERT_NE(lone, nullptr);
  // The same bone had radius 0.4 inside the larger template. Reading 0.2 here shows that the
  // override was applied to the copy and not written into the shared template.
  EXPECT_FLOAT_EQ(lone->find("Jaw")->get_component<JawBone>()->radius, 0.2f);

  // An inactive node of a copy can be activated later; its disabled component is created then.
  Node* tail = a->find("Tail");
  // The lookup finds the component even while it is disabled and its node is inactive.
  auto* tail_bone = tail->get_component<JawBone>();
  tail->set_active(true);
  EXPECT_TRUE(tail->active_in_hierarchy());
  // The node's active state and the component's enabled flag are separate, and both must be on.
  // Activating the node alone is not enough.
  EXPECT_FALSE(tail_bone->is_active_and_enabled());
  tail_bone->set_enabled(true);
  EXPECT_TRUE(tail_bone->is_active_and_enabled());

  // Destroying one copy leaves the other's references intact.
  Handle<Node> first(a);
  // The handle is checked after a step, so the test holds whether removal is immediate or waits
  // for the end of the frame. From here on the raw pointer must not be dereferenced.
  world.destroy(a);
  world.step_frame(0.02);
  EXPECT_FALSE(first);
  auto* beast_b = b->get_component<Beast>();
  EXPECT_EQ(beast_b->Target.get(), b->find("Head/Jaw/Tip"));
  EXPECT_EQ(b->find("Head")->get_component<Watcher>()->target.get(), b->find("Head/Jaw/Tip"));
}

TEST_F(Templates, AnOverrideAddsComponentsAndChildrenInsideTheInstance) {
  engine::World world;
  Node* horned = engine::instantiate(world, *engine::assets().load<engine::Template>("Dinos/Horned"));
  ASSERT_NE(horned, nullptr);
  Node* jaw = horned->find("Head/Jaw");
  ASSERT_NE(jaw, nullptr);
  const auto fangs = jaw->get_components<FangBone>();
  ASSERT_EQ(fangs.size(), 2u) << "added after the jaw's own";
  // Own components come first and added ones follow: 0.05 is the nested template's fang, 0.3 the
  // one from the override.
  EXPECT_FLOAT_EQ(fangs[0]->radius, 0.05f);
  EXPECT_FLOAT_EQ(fangs[1]->radius, 0.3f);
  EXPECT_NE(jaw->find("Tip"), nullptr) << "the instance's own children stay";
  Node* horn = jaw->find("Horn");
  ASSERT_NE(horn, nullptr);
  auto* watcher = horn->get_component<Watcher>();
  ASSERT_NE(watcher, nullptr);
  // Paths in what an override adds start at the root of the file that writes it.
  EXPECT_EQ(watcher->target.get(), horned);
  EXPECT_EQ(watcher->grip.get(), jaw->get_component<JawBone>());
  // The nested template itself is unchanged.
  Node* plain = engine::instantiate(world, *engine::assets().load<engine::Template>("Parts/Head"));
  EXPECT_EQ(plain->find("Jaw/Horn"), nullptr);
  // Had the override changed the loaded template instead of the instance, this count would be 2.
  EXPECT_EQ(plain->find("Jaw")->get_components<FangBone>().size(), 1u);
}

TEST_F(Templates, PlacementUnderAParentKeepsLocalOrWorldLayout) {
  engine::World world;
  Node* canvas = world.create_node("Canvas");
  canvas->transform().set_position({100, 0, 0});
  auto panel = engine::assets().load<engine::Template>("UI/Panel");
  ASSERT_TRUE(panel);

  Node* local = engine::instantiate(*panel, canvas);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->parent_node(), canvas);
  // With only a parent given, the template's position counts as local: 100 + 10 on x, 0 + 20 on y.
  expect_near(local->transform().position(), {110, 20, 0});

  // The third argument keeps the template's position as a world position, so under a parent at x =
  // 100 the local x becomes -90.
  Node* world_space = engine::instantiate(*panel, canvas, true);
  expect_near(world_space->transform().position(), {10, 20, 0});

  // An explicit position is in world space even with a parent. The local position here works out
  // as (-99, 2, 3).
  Node* placed = engine::instantiate("UI/Panel", {1, 2, 3}, Quat::identity(), canvas);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->parent_node(), canvas);
  expect_near(placed->transform().position(), {1, 2, 3});
  EXPECT_NE(placed->find("Title"), nullptr);

  // The capture has to exist before the calls it counts. Both calls return null, but the same
  // missing path is logged once only.
  engine::LogCapture log;
  EXPECT_EQ(engine::instantiate("UI/Nope", canvas), nullptr);
  EXPECT_EQ(engine::instantiate("UI/Nope", canvas), nullptr);
  EXPECT_EQ(log.count_containing("UI/Nope"), 1u);
}

TEST_F(Templates, EveryFieldKindReadsFromItsJsonForm) {
  auto all = engine::assets().load<AllKinds>("Kinds/All");
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->flag);
  EXPECT_EQ(all->count, -12);
  EXPECT_FLOAT_EQ(all->ratio, 0.25f);
  EXPECT_DOUBLE_EQ(all->precise, 1e-9);
  EXPECT_EQ(all->label, "text");
  // An enum reads from its registered name or from its number: 7 is Huge, 1 is Large.
  EXPECT_EQ(all->size, Size::Huge);
  EXPECT_EQ(all->size_by_number, Size::Large);
  EXPECT_EQ(all->uv, (engine::Vec2{0.5f, 1.0f}));
  EXPECT_EQ(all->offset, (Vec3{1, 2, 3}));
  // The member starts as (9, 9, 9). The zeros show that the object form replaces the whole vector
  // instead of merging into it.
  EXPECT_EQ(all->offset_object, (Vec3{0, 4, 0}));  // the object form: axes left out are 0
  EXPECT_EQ(all->plane, (engine::Vec4{1, 2, 3, 4}));
  expect_near(all->turn * Vec3::forward(), {0, -1, 0});  // Euler x = 90 pitches forward below the horizon
  EXPECT_EQ(all->tint, (engine::Color{0.1f, 0.2f, 0.3f, 1.0f}));
  // Alpha is a byte divided by 255, so 128 gives about 0.502 and not exactly one half.
  EXPECT_EQ(all->tint_hex, (engine::Color{0.0f, 1.0f, 0.0f, 128.0f / 255.0f}));
  EXPECT_EQ(all->leg.bone, "Hip");
  EXPECT_FLOAT_EQ(all->leg.length, 1.0f);
  ASSERT_EQ(all->legs.size(), 1u);  // the list replaces the default one
  EXPECT_EQ(all->legs[0].bone, "");
  EXPECT_FLOAT_EQ(all->legs[0].length, 2.0f);
  EXPECT_EQ(all->grid, (std::vector<std::vector<int>>{{1, 2}, {}, {3}}));
  ASSERT_TRUE(all->skin);
  // Compares addresses: loading the same path again must return the same object, not an equal one.
  EXPECT_EQ(all->skin.get(), engine::assets().load<HideSkin>("Skins/Plain").get());
  EXPECT_FALSE(all->no_skin);
  EXPECT_EQ(all->panel.path, "UI/Panel");
  // 42 is the member's own initializer, which reading the rest of the record must not reset.
  EXPECT_FLOAT_EQ(all->untouched, 42.0f);
}

}  // namespace
