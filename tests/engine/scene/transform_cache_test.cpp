// Cached world poses after hierarchy edits: every node's cached position, rotation and scale must be
// the very floats a derivation from the local values gives, and its version must move exactly when
// its world placement may have moved. The caches are warmed in several patterns before each edit,
// because a stale flag only shows on a node that was read before the change.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/world.hpp"

namespace {

using engine::Node;
using engine::Quat;
using engine::Transform;
using engine::Vec3;

// Scale is kept per axis, as the product of the scales up the chain; no shear is represented.
struct Pose {
  Vec3 position;
  Quat rotation;
  Vec3 scale;
};

// The world pose from the locals alone, by the same expressions the hierarchy uses.
Pose derive(const Transform& t) {
  // Reads only local values and walks up to the root on each call. Using position() here would
  // compare the cache with itself.
  const Pose local{t.local_position(), t.local_rotation(), t.local_scale()};
  // A root's local values are its world values, which ends the recursion.
  if (!t.parent()) return local;
  const Pose p = derive(*t.parent());
  // Scale first, then rotation, then the parent's position. For other_child in the rig, local (0,
  // 1, 0) is scaled by 2 to (0, 2, 0), is unchanged by the turn about Y, and lands at (-5, 2, 2).
  // The tests compare exactly, so regrouping these operations could change the last bits and fail
  // them.
  return {p.position + p.rotation * engine::scale(p.scale, local.position), p.rotation * local.rotation,
          engine::scale(p.scale, local.scale)};
}

// Lists a node before its children, depth first. warm() depends on this order when it picks every
// other node.
void collect(Transform& t, std::vector<Transform*>& out) {
  out.push_back(&t);
  for (int i = 0; i < t.child_count(); ++i) collect(*t.child(i), out);
}

// Starts from the world's current roots, so it must be called again after an edit that makes or
// removes a root.
std::vector<Transform*> all_of(engine::World& world) {
  std::vector<Transform*> out;
  for (Node* r : world.roots()) collect(r->transform(), out);
  return out;
}

// A forest with what bodies have: a deep chain (a spine), siblings off it (legs, each two deep), a
// non-uniform scale half way down, and a second root to re-parent into.
struct Rig {
  // Owns the nodes behind the pointers below, which are therefore good only as long as the rig
  // lives.
  engine::World world;
  std::vector<Node*> chain;
  Node* leg_l = nullptr;
  Node* leg_r = nullptr;
  Node* foot_l = nullptr;
  Node* other = nullptr;
  Node* other_child = nullptr;

  Rig() {
    Node* parent = nullptr;
    // Each bone hangs from the one before and gets its own offset and turn, so that mixing up two
    // levels changes the result. Bone 3, for example, sits at (0.3, 0.3, 0.7) and is turned by (9,
    // 7, -2).
    for (int i = 0; i < 12; ++i) {
      Node* n = world.create_node("bone" + std::to_string(i), parent);
      n->transform().set_local_position({0.1f * static_cast<float>(i), 0.3f, 0.7f});
      n->transform().set_local_rotation(Quat::euler(3.0f * static_cast<float>(i), 7.0f, -2.0f));
      chain.push_back(n);
      parent = n;
    }
    // Replaces the position the loop gave bone 0, placing the whole chain away from the origin.
    chain[0]->transform().set_local_position({4.0f, 1.0f, -3.0f});
    // Affects bones 5 to 11 only. The legs branch off at bone 2 and keep unit scale.
    chain[5]->transform().set_local_scale({1.5f, 0.5f, 2.0f});
    // Both legs come after bone 3 among the children of bone 2. leg_r stays a leaf, while leg_l
    // carries a foot.
    leg_l = world.create_node("leg_l", chain[2]);
    leg_r = world.create_node("leg_r", chain[2]);
    foot_l = world.create_node("foot_l", leg_l);
    leg_l->transform().set_local_position({-0.4f, -0.6f, 0.0f});
    leg_r->transform().set_local_position({0.4f, -0.6f, 0.0f});
    leg_l->transform().set_local_rotation(Quat::euler(20.0f, 0.0f, 5.0f));
    foot_l->transform().set_local_position({0.0f, -0.8f, 0.1f});
    other = world.create_node("other");
    other->transform().set_local_position({-5.0f, 0.0f, 2.0f});
    other->transform().set_local_rotation(Quat::euler(0.0f, 90.0f, 0.0f));
    // Scaled and turned, so moving a bone under this root gives different local values when the
    // world pose is kept, and a different world pose when the local values are kept.
    other->transform().set_local_scale({2.0f, 2.0f, 2.0f});
    other_child = world.create_node("other_child", other);
    other_child->transform().set_local_position({0.0f, 1.0f, 0.0f});
  }
  Transform& bone(int i) { return chain[static_cast<std::size_t>(i)]->transform(); }
};

// Which nodes are read before the edit, and so which caches are fresh when it arrives.
enum class Warm { Nothing, Everything, LeavesOnly, EveryOther };

// With the rig's order, bones 0 to 11, leg_l, foot_l, leg_r, other, other_child, EveryOther reads
// the even places. That leaves bone 11 and foot_l, at places 11 and 13, unread below parents that
// were read.
void warm(Rig& rig, Warm how) {
  std::vector<Transform*> all = all_of(rig.world);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Transform& t = *all[i];
    const bool read = how == Warm::Everything || (how == Warm::LeavesOnly && t.child_count() == 0) ||
                      (how == Warm::EveryOther && i % 2 == 0);
    // The value is dropped; the call is made only so that the pose gets cached.
    if (read) (void)t.position();
  }
}

// One row of the table. The functions take the rig as an argument, so the same row can be run on a
// new rig for each warming pattern.
struct Edit {
  std::string name;
  std::function<void(Rig&)> apply;
  // The nodes whose whole subtrees may have moved; every other node must keep its version.
  std::function<std::vector<Node*>(Rig&)> moved;
};

// Built on the first call and shared afterwards. To add a row, name in its moved list the topmost
// node of each changed subtree; naming too few or too many fails the version checks.
const std::vector<Edit>& edits() {
  static const std::vector<Edit> table = {
      {"local position mid-chain", [](Rig& r) { r.bone(4).set_local_position({1.0f, 2.0f, 3.0f}); },
       [](Rig& r) { return std::vector<Node*>{r.chain[4]}; }},
      {"local rotation of the chain's root", [](Rig& r) { r.bone(0).set_local_rotation(Quat::euler(10, 20, 30)); },
       [](Rig& r) { return std::vector<Node*>{r.chain[0]}; }},
      {"non-uniform local scale", [](Rig& r) { r.bone(3).set_local_scale({0.5f, 3.0f, 1.0f}); },
       [](Rig& r) { return std::vector<Node*>{r.chain[3]}; }},
      {"world position of a deep bone", [](Rig& r) { r.bone(9).set_position({7.0f, -1.0f, 2.0f}); },
       [](Rig& r) { return std::vector<Node*>{r.chain[9]}; }},
      {"world rotation below the scaled bone", [](Rig& r) { r.bone(6).set_rotation(Quat::euler(-30, 45, 5)); },
       [](Rig& r) { return std::vector<Node*>{r.chain[6]}; }},
      {"world position and rotation of a leg",
       [](Rig& r) { r.leg_l->transform().set_position_and_rotation({1, 0, 1}, Quat::euler(0, 0, 40)); },
       [](Rig& r) { return std::vector<Node*>{r.leg_l}; }},
      {"one sibling turned, the other not", [](Rig& r) { r.leg_r->transform().rotate({15, 0, 0}); },
       [](Rig& r) { return std::vector<Node*>{r.leg_r}; }},
      {"translate, rotate in world space, look at",
       [](Rig& r) {
         // Three nodes are edited but two are listed as moved, since bone 8 lies below bone 7.
         r.bone(7).translate({0.2f, 0.0f, 0.1f});
         r.bone(8).rotate({0, 30, 0}, true);
         r.foot_l->transform().look_at({0, 0, 0});
       },
       [](Rig& r) { return std::vector<Node*>{r.chain[7], r.foot_l}; }},
      {"reparent keeping the world pose", [](Rig& r) { r.bone(6).set_parent(&r.other_child->transform(), true); },
       [](Rig& r) { return std::vector<Node*>{r.chain[6]}; }},
      {"reparent keeping the local values", [](Rig& r) { r.bone(6).set_parent(&r.other_child->transform(), false); },
       [](Rig& r) { return std::vector<Node*>{r.chain[6]}; }},
      {"reparent, read the moved bone, then turn its new parent",
       [](Rig& r) {
         // The read in between makes bone 10 fresh under its new parent. Turning other_child must
         // then make it stale again, which fails if the moved bones are not reached from there.
         r.bone(9).set_parent(&r.other_child->transform(), true);
         (void)r.bone(10).position();
         r.other_child->transform().set_local_rotation(Quat::euler(0, 0, 45));
       },
       [](Rig& r) { return std::vector<Node*>{r.chain[9], r.other_child}; }},
      {"reparent to the top", [](Rig& r) { r.leg_l->transform().set_parent(nullptr, true); },
       [](Rig& r) { return std::vector<Node*>{r.leg_l}; }},
      {"detach children", [](Rig& r) { r.bone(2).detach_children(); },
       [](Rig& r) { return std::vector<Node*>{r.chain[3], r.leg_l, r.leg_r}; }},
      {"edit under a deactivated node, then wake it",
       [](Rig& r) {
         // The edits fall above and below the sleeping bone 3, and bone 8 is read while inactive.
         // Caches must follow changes whether or not the nodes are active. Bone 5 needs no entry
         // of its own, being below bone 2.
         r.chain[3]->set_active(false);
         r.bone(2).set_local_rotation(Quat::euler(0, 0, 25));
         r.bone(5).set_local_position({0, 0, 2});
         (void)r.bone(8).position();
         r.chain[3]->set_active(true);
       },
       [](Rig& r) { return std::vector<Node*>{r.chain[2]}; }},
      {"a parent and then its child, nothing read between",
       [](Rig& r) {
         // All three edits lie on one branch, with the nodes possibly stale already when the later
         // ones arrive. Each must still leave everything below it stale.
         r.bone(1).set_local_position({0, 2, 0});
         r.bone(2).set_local_rotation(Quat::euler(5, 5, 5));
         r.bone(10).set_local_scale({2, 2, 2});
       },
       [](Rig& r) { return std::vector<Node*>{r.chain[1]}; }},
      {"a child and then its parent, the child read between",
       [](Rig& r) {
         // Reading bone 11 refreshes the branch after the first edit, so the second edit, one bone
         // higher, has to make it stale once more.
         r.bone(8).set_local_rotation(Quat::euler(0, 60, 0));
         (void)r.bone(11).rotation();
         r.bone(7).set_local_position({0.5f, 0.5f, 0.5f});
       },
       [](Rig& r) { return std::vector<Node*>{r.chain[7]}; }},
      {"the bend program: each bone turned from the root down, reading its rotation first",
       [](Rig& r) {
         // Each bone reads its world rotation after its parent has just been turned, so a stale
         // value would be written back as the new pose. The loop begins at 1, and so bone 0 must
         // keep its version.
         for (int i = 1; i < 12; ++i) r.bone(i).set_rotation(r.bone(i).rotation() * Quat::angle_axis(4.0f, {1, 0, 0}));
         r.leg_l->transform().set_rotation(r.leg_l->transform().rotation() * Quat::euler(0, 10, 0));
         (void)r.foot_l->transform().position();
         r.foot_l->transform().set_rotation(r.foot_l->transform().rotation() * Quat::euler(-5, 0, 0));
       },
       [](Rig& r) { return std::vector<Node*>{r.chain[1]}; }},
      {"the root moved again and again, a leaf and a foot read between the moves",
       [](Rig& r) {
         // Each read freshens part of the tree only, leaving fresh and stale branches side by side
         // when the root moves next.
         r.bone(0).set_position({1, 0, 0});
         (void)r.bone(11).position();
         r.bone(0).set_rotation(Quat::euler(0, 30, 0));
         (void)r.foot_l->transform().rotation();
         r.bone(0).set_position_and_rotation({2, 0, 1}, Quat::euler(0, 60, 0));
       },
       [](Rig& r) { return std::vector<Node*>{r.chain[0]}; }},
      {"re-parented away and back with reads between, then the old parent turned",
       [](Rig& r) {
         // The local values are kept both ways, so the trip alone would restore the old pose. The
         // last turn then checks that bone 6 is again reached from bone 5 and no longer from
         // other_child, whose version must not move.
         r.bone(6).set_parent(&r.other_child->transform(), false);
         (void)r.bone(11).position();
         r.bone(6).set_parent(&r.bone(5), false);
         (void)r.bone(11).position();
         r.bone(5).set_local_rotation(Quat::euler(0, 0, -35));
       },
       [](Rig& r) { return std::vector<Node*>{r.chain[5]}; }},
  };
  return table;
}

// is_child_of has to accept the node itself too, since the edited node belongs to the group whose
// version must change.
bool below(const Transform& t, const std::vector<Node*>& roots) {
  for (const Node* n : roots) {
    if (t.is_child_of(n->transform())) return true;
  }
  return false;
}

TEST(TransformCache, EveryCachedPoseEqualsAFreshDerivationAfterEachEdit) {
  for (const Edit& edit : edits()) {
    for (Warm how : {Warm::Nothing, Warm::Everything, Warm::LeavesOnly, Warm::EveryOther}) {
      SCOPED_TRACE(edit.name + ", warmed " + std::to_string(static_cast<int>(how)));
      // A new rig for each pairing, so that neither an earlier edit nor an earlier read decides
      // which caches are fresh.
      Rig rig;
      warm(rig, how);
      std::map<const Transform*, std::uint64_t> before;
      for (Transform* t : all_of(rig.world)) before[t] = t->version();
      // Asked before the edit, but the nodes below are worked out afterwards, in the new
      // hierarchy. A reparented bone therefore counts with its new branch, and detached children
      // must be listed one by one.
      const std::vector<Node*> moved = edit.moved(rig);
      edit.apply(rig);
      for (Transform* t : all_of(rig.world)) {
        SCOPED_TRACE(t->node().name());
        if (below(*t, moved)) {
          // Holds even where the pose comes out the same, as when reparenting keeps the world
          // pose: the version says that the node may have moved.
          EXPECT_NE(t->version(), before[t]);
        } else {
          EXPECT_EQ(t->version(), before[t]);
        }
        const Pose want = derive(*t);
        // Exact equality, with no tolerance: the cached path and derive() must carry out the same
        // float operations.
        EXPECT_EQ(t->position(), want.position);
        EXPECT_EQ(t->rotation(), want.rotation);
        EXPECT_EQ(t->world_scale(), want.scale);
      }
      // Reads do not move anything: a second pass sees the same versions and values.
      for (Transform* t : all_of(rig.world)) {
        const std::uint64_t v = t->version();
        const Pose want = derive(*t);
        EXPECT_EQ(t->position(), want.position);
        // The matrix has to be built from the same position, rotation and scale, again to the last
        // bit.
        EXPECT_EQ(t->local_to_world(), engine::Mat4::trs(want.position, want.rotation, want.scale));
        EXPECT_EQ(t->version(), v);
      }
    }
  }
}

// Long chains (a tail) edited at both ends and in the middle, read in both orders: the lazy path walks
// up through many dirty parents, the eager one starts from a clean parent.
TEST(TransformCache, DeepChainReadFromEitherEnd) {
  engine::World world;
  std::vector<Transform*> chain;
  Node* parent = nullptr;
  // parent always holds the node made last, so each new one goes one level deeper, 200 in all.
  for (int i = 0; i < 200; ++i) {
    parent = world.create_node("b", parent);
    parent->transform().set_local_position({0.0f, 0.01f, 0.2f});
    parent->transform().set_local_rotation(Quat::euler(0.5f, 1.0f, 0.25f));
    chain.push_back(&parent->transform());
  }
  // Runs from the root down. A failed ASSERT leaves only this lambda, so one bad node does not
  // report the rest of the chain again, and the test goes on with the next edit.
  const auto check = [&] {
    for (Transform* t : chain) {
      const Pose want = derive(*t);
      ASSERT_EQ(t->position(), want.position);
      ASSERT_EQ(t->rotation(), want.rotation);
    }
  };
  (void)chain.back()->position();  // leaf first: every parent derived on the way
  check();
  // The root, the middle and the leaf itself: an edit that makes 200 nodes stale, one that makes
  // 100 stale, and one that touches a single node.
  for (int at : {0, 100, 199}) {
    chain[static_cast<std::size_t>(at)]->set_local_rotation(Quat::euler(0.0f, 3.0f, 0.0f));
    (void)chain.back()->rotation();
    check();
    // Set in world space, so the node's local position has to be worked out from its parent's
    // pose.
    chain[static_cast<std::size_t>(at)]->set_position({1.0f, 2.0f, 3.0f});
    check();  // root first
  }
}

}  // namespace
