// The transform hierarchy: world values from local ones, re-parenting, paths and conversions.

#include <gtest/gtest.h>

#include "engine/scene/world.hpp"

namespace {

using engine::Quat;
using engine::Vec3;

// The tolerance applies to each axis by itself and allows for the rounding in the turns.
void expect_near(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, WorldValuesComposeParentRotationAndScale) {
  engine::World world;
  auto* parent = world.create_node("parent");
  auto* child = world.create_node("child", parent);
  parent->transform().set_local_position({10, 0, 0});
  parent->transform().set_local_rotation(Quat::euler(0, 90, 0));  // forward turns to +X
  parent->transform().set_local_scale({2, 2, 2});
  child->transform().set_local_position({0, 0, 1});
  // The child's (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by the parent's 10
  // along X, giving 12.
  expect_near(child->transform().position(), {12, 0, 0});
  expect_near(child->transform().forward(), {1, 0, 0});
  expect_near(child->transform().world_scale(), {2, 2, 2});
  // Moving the parent moves the child: cached world values are refreshed.
  const auto v0 = child->transform().version();
  parent->transform().set_position({0, 5, 0});
  EXPECT_NE(child->transform().version(), v0);
  // Only the parent's position changed; the scaled and turned offset of (2, 0, 0) is added to (0,
  // 5, 0).
  expect_near(child->transform().position(), {2, 5, 0});
  // Round trips.
  const Vec3 p{3, -1, 7};
  expect_near(child->transform().inverse_transform_point(child->transform().transform_point(p)), p);
  expect_near(child->transform().inverse_transform_direction(child->transform().transform_direction(p)), p);
  // Sets a world position under a turned and scaled parent, so the local value has to be solved
  // for before it reads back as given.
  child->transform().set_position({1, 2, 3});
  expect_near(child->transform().position(), {1, 2, 3});
}

// A turn about a world line: a node on the line keeps its place, one off it swings round with its
// rotation, under a turned and scaled parent too.
TEST(Transform, TurnAboutAWorldLine) {
  engine::World world;
  auto* parent = world.create_node("parent");
  auto* on = world.create_node("on", parent);
  auto* off = world.create_node("off", parent);
  parent->transform().set_local_rotation(Quat::euler(0, 30, 0));
  parent->transform().set_local_scale({2, 2, 2});
  on->transform().set_position({4, 1, 5});
  off->transform().set_position({4, 1, 6});
  // With the up axis this gives the vertical line through x = 4, z = 5. The first node is on it at
  // height 1, the second one unit away along Z. The point's own height makes no difference.
  const Vec3 point{4, 0, 5};
  on->transform().turn_about(point, Vec3::up(), 90);
  off->transform().turn_about(point, Vec3::up(), 90);
  expect_near(on->transform().position(), {4, 1, 5});
  expect_near(on->transform().forward(), Quat::angle_axis(90, Vec3::up()) * Quat::euler(0, 30, 0) * Vec3::forward());
  expect_near(off->transform().position(), Vec3{4, 1, 5} + Quat::angle_axis(90, Vec3::up()) * Vec3{0, 0, 1});
  // Both nodes began with the parent's rotation and are turned by the same amount, so they still
  // face the same way.
  expect_near(off->transform().forward(), on->transform().forward());
}

TEST(Transform, ReparentKeepingWorldOrLocalPlacement) {
  engine::World world;
  auto* a = world.create_node("a");
  auto* b = world.create_node("b");
  auto* n = world.create_node("n");
  a->transform().set_position({5, 0, 0});
  b->transform().set_position({0, 0, 5});
  b->transform().set_rotation(Quat::euler(0, 180, 0));
  n->transform().set_position({1, 1, 1});
  n->transform().set_parent(&a->transform(), true);
  expect_near(n->transform().position(), {1, 1, 1});
  // The world position stays at x = 1 under a parent at x = 5, so the local x becomes -4.
  expect_near(n->transform().local_position(), {-4, 1, 1});
  n->transform().set_parent(&b->transform(), false);
  expect_near(n->transform().local_position(), {-4, 1, 1});
  // Now the local values stay. Half a turn about Y takes (-4, 1, 1) to (4, 1, -1), and the
  // parent's 5 along Z makes it (4, 1, 4).
  expect_near(n->transform().position(), {4, 1, 4});
  n->transform().set_parent(nullptr, true);
  expect_near(n->transform().position(), {4, 1, 4});
  // A node moved to the top joins the end of the root list.
  EXPECT_EQ(world.roots().back(), n);
}

TEST(Transform, ChildrenByIndexPathsSiblingsAndDetach) {
  engine::World world;
  auto* root = world.create_node("Root");
  auto* canvas = world.create_node("Canvas", root);
  auto* name = world.create_node("NameText", canvas);
  auto* icon = world.create_node("Icon", canvas);
  // Paths start below the node asked, so "Root" is not part of them; a path with no match gives
  // null.
  EXPECT_EQ(root->find("Canvas/NameText"), name);
  EXPECT_EQ(root->find("Canvas/Missing"), nullptr);
  EXPECT_EQ(canvas->child(1), icon);
  // An index past the last child gives null, so callers can probe without asking for the count.
  EXPECT_EQ(canvas->child(2), nullptr);
  EXPECT_EQ(icon->transform().sibling_index(), 1);
  // Moves the icon in front of the text, so child 0 changes although no node was added or removed.
  icon->transform().set_as_first_sibling();
  EXPECT_EQ(canvas->child(0), icon);
  EXPECT_EQ(&name->transform().root(), &root->transform());
  // A node cannot become a child of its own descendant.
  engine::LogCapture cap;
  // This would close a loop in the hierarchy. The call is refused with one warning and the root
  // keeps its null parent.
  root->transform().set_parent(&name->transform());
  EXPECT_EQ(root->transform().parent(), nullptr);
  EXPECT_EQ(cap.count(engine::LogLevel::Warning), 1u);
  canvas->transform().detach_children();
  EXPECT_EQ(canvas->child_count(), 0);
  EXPECT_EQ(name->transform().parent(), nullptr);
}

}  // namespace
