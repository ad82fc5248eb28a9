// The GL renderer's debug view: skeletons as capsules along their bones and the physics colliders
// as translucent shapes.

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/gl/gl_internal.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/node.hpp"

namespace engine {

namespace {

Vec3 abs_of(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

constexpr Color kSolidCollider{0.15f, 0.95f, 0.35f, 0.45f};
constexpr Color kTriggerCollider{1.0f, 0.85f, 0.1f, 0.35f};

}  // namespace

// The cylinder is scaled by the length along its own y and placed at `from`, so the unit mesh has
// to start at its origin and rise to y = 1 to end at `to`.
void GlRenderer::Impl::draw_bone(Vec3 from, Vec3 to, float radius) {
  const Vec3 d = to - from;
  const float length = d.length();
  // Ends that nearly coincide give no direction to divide out. The two balls are still drawn, so
  // such a bone shows as a sphere.
  if (length > 1e-5f) {
    const Quat turn = Quat::from_to_rotation(Vec3::up(), d / length);
    draw_mesh(unit_cylinder, Mat4::trs(from, turn, {radius, length, radius}));
  }
  draw_mesh(unit_sphere, Mat4::trs(from, Quat::identity(), Vec3::one() * radius));
  draw_mesh(unit_sphere, Mat4::trs(to, Quat::identity(), Vec3::one() * radius));
}

void GlRenderer::Impl::draw_skeleton(const SkinnedMeshDrawer& r) {
  const Node* root = r.root_bone() ? r.root_bone() : &r.node();
  const Transform& root_t = root->transform();
  auto segment = [&](const Node& bone) {
    const Node* parent = bone.parent_node();
    // The root ends no segment, since the bone leading to it lies outside this skeleton.
    if (!parent || !bone.active_in_hierarchy() || &bone == root) return;
    if (!parent->transform().is_child_of(root_t)) return;
    const Vec3 a = parent->transform().position(), b = bone.transform().position();
    const float length = distance(a, b);
    // A bone of length 1 gets radius 0.16; one of 0.05 is raised to 0.02 and one of 5 held at 0.6.
    draw_bone(a, b, clamp(length * 0.16f, 0.02f, 0.6f));
    ++stats.bones;
  };
  if (!r.bones.empty()) {
    for (const Handle<Node>& h : r.bones) {
      if (const Node* bone = h.get()) segment(*bone);
    }
    return;
  }
  // Every node below the root, depth first; recursion keeps the walk free of allocations.
  struct Walk {
    const decltype(segment)& fn;
    void operator()(const Transform& t) const {
      for (int i = 0; i < t.child_count(); ++i) {
        const Transform* c = t.child(i);
        // An inactive node cuts off its whole subtree here, so testing its own flag is enough.
        if (!c->node().active_self()) continue;
        fn(c->node());
        (*this)(*c);
      }
    }
  };
  Walk{segment}(root_t);
}

void GlRenderer::Impl::draw_colliders(const Camera& camera) {
  const PhysicsWorld* physics = camera.world().system<PhysicsWorld>();
  if (!physics) return;
  gl::SurfaceLook look;
  for (const Collider* c : physics->colliders()) {
    if (!c->registered() || !camera.sees_layer(c->node().layer())) continue;
    const Transform& t = c->transform();
    const Vec3 scale = abs_of(t.world_scale());
    const Quat rotation = t.rotation();
    look.color1 = c->is_trigger() ? kTriggerCollider : kSolidCollider;
    if (const auto* box = dynamic_cast<const BoxCollider*>(c)) {
      set_look(look);
      draw_mesh(unit_box, Mat4::trs(t.transform_point(box->center()), rotation, engine::scale(abs_of(box->size()), scale)));
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(c)) {
      // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at scale
      // (1, 3, 2) gives 1.5.
      const float r = std::fabs(sphere->radius()) * std::max({scale.x, scale.y, scale.z});
      set_look(look);
      draw_mesh(unit_sphere, Mat4::trs(t.transform_point(sphere->center()), rotation, Vec3::one() * r));
    } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(c)) {
      // As the physics layer sizes it: the radius by the larger cross axis, the caps inside the height.
      const int axis = std::clamp(capsule->direction(), 0, 2);
      const float cross = axis == 0 ? std::max(scale.y, scale.z) : axis == 1 ? std::max(scale.x, scale.z) : std::max(scale.x, scale.y);
      const float r = std::fabs(capsule->radius()) * cross;
      // Half the distance between the cap centres. At scale 1, height 2 and radius 0.5 give 0.5;
      // height 0.5 is raised to the diameter 1 and gives 0, which draw_bone shows as a ball.
      const float half = std::max(std::fabs(capsule->height()) * scale[axis], 2.0f * r) * 0.5f - r;
      Vec3 along;
      along[axis] = 1.0f;
      const Vec3 centre = t.transform_point(capsule->center());
      const Vec3 dir = rotation * along;
      set_look(look);
      draw_bone(centre - dir * half, centre + dir * half, r);
    } else {
      // Other collider shapes are neither drawn nor counted.
      continue;
    }
    ++stats.colliders;
  }
}

}  // namespace engine
