// The species' skinned meshes as the game loads them: closed parts facing out that together make one
// body, weights that sum to 1 on bones near each vertex, and bind poses that match the template's
// rest pose (so a CPU reference skinning reproduces the mesh at rest and opens the jaw alone).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/app/engine_types.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/render/mesh_file.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace {

using engine::Mat4;
using engine::Vec3;

const char* const kSpecies[] = {"Carn", "Rex", "Bary", "Pachy", "Spino", "Styra", "Tric", "Proto",
                                "Kent", "Anky", "Steg"};
// The swimmers: a trunk, a jaw, four flippers and their fins, no legs.
const char* const kSwimmers[] = {"Mosa", "Mega", "Plesio", "Ichthy", "Oncho", "Heli", "Leed", "Xena", "Dunk", "Anom", "Arche"};

// One species' body, instantiated from its committed template with its mesh.
struct Body {
  engine::World world;
  engine::Node* node = nullptr;
  engine::SkinnedMeshDrawer* drawer = nullptr;
  const engine::Mesh* mesh = nullptr;

  explicit Body(const std::string& species) {
    engine::register_engine_types();
    auto t = engine::assets().load<engine::Template>("Dinos/" + species + "Body");
    if (!t) return;
    node = engine::instantiate(world, *t);
    // The mesh hangs on the body's first child, named by the species.
    const engine::Transform* model = node->transform().child_count() > 0 ? node->transform().child(0) : nullptr;
    if (!model) return;
    drawer = model->node().get_component<engine::SkinnedMeshDrawer>();
    if (drawer && drawer->mesh()) mesh = drawer->mesh().get();
  }

  engine::Node* bone(const std::string& name) const {
    for (const auto& h : drawer->bones) {
      if (h.get() && h->name() == name) return h.get();
    }
    return nullptr;
  }
  int bone_index(const std::string& name) const {
    for (std::size_t i = 0; i < drawer->bones.size(); ++i) {
      if (drawer->bones[i]->name() == name) return static_cast<int>(i);
    }
    return -1;
  }
  // A bone in the drawer's space, as the skinning sees it.
  Mat4 bone_in_model(std::size_t i) const {
    return drawer->transform().world_to_local() * drawer->bones[i]->transform().local_to_world();
  }
  Vec3 joint(std::size_t i) const { return bone_in_model(i).get_translation(); }

  // The reference skinning: each vertex moved by its bones' current pose against their bind pose.
  std::vector<Vec3> skinned() const {
    std::vector<Mat4> m(drawer->bones.size());
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = bone_in_model(i) * mesh->bind_poses[i];
    std::vector<Vec3> out;
    for (std::size_t v = 0; v < mesh->vertices.size(); ++v) {
      Vec3 p;
      for (int k = 0; k < 4; ++k) {
        const float w = mesh->skin[v].weight[k];
        if (w > 0) p += m[mesh->skin[v].bone[k]].multiply_point3x4(mesh->vertices[v]) * w;
      }
      out.push_back(p);
    }
    return out;
  }

  int dominant(std::size_t v) const {
    const engine::BoneWeights& w = mesh->skin[v];
    return w.bone[std::max_element(w.weight, w.weight + 4) - w.weight];
  }
};

// Runs `check` on the body of every landed species, each with the mesh its template draws.
template <class F>
void each_body(F check) {
  for (const char* species : kSpecies) {
    SCOPED_TRACE(species);
    Body body(species);
    ASSERT_NE(body.mesh, nullptr) << "the body template draws its mesh";
    check(body, *body.mesh);
  }
}

float distance_to_segment(Vec3 p, Vec3 a, Vec3 b) {
  const Vec3 ab = b - a;
  const float t = std::clamp(engine::dot(p - a, ab) / std::max(engine::dot(ab, ab), 1e-12f), 0.0f, 1.0f);
  return engine::distance(p, a + ab * t);
}

// Vertices welded by position: a part's texture seam duplicates its positions.
std::vector<int> welded(const engine::Mesh& m) {
  std::map<std::tuple<float, float, float>, int> at;
  std::vector<int> id;
  for (const Vec3& p : m.vertices) id.push_back(at.emplace(std::make_tuple(p.x, p.y, p.z), static_cast<int>(at.size())).first->second);
  return id;
}

// Closed parts, each wound to face out, that overlap into one body; at least `parts` of them.
void check_closed_parts(const engine::Mesh& m, std::size_t parts, const char* which) {
    EXPECT_GT(m.vertices.size(), 1000u);
    EXPECT_LT(m.vertices.size(), 8000u);
    const std::vector<int> id = welded(m);
    // Closed and consistently wound: every directed edge once, and its reverse once.
    std::map<std::pair<int, int>, int> edges;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
      for (int k = 0; k < 3; ++k) ++edges[{id[m.indices[t + k]], id[m.indices[t + (k + 1) % 3]]}];
    }
    int open = 0;
    for (const auto& [e, n] : edges) {
      if (n != 1 || edges.count({e.second, e.first}) == 0 || edges.at({e.second, e.first}) != 1) ++open;
    }
    EXPECT_EQ(open, 0) << "edges not shared by exactly two triangles";
    // Parts: triangles joined by shared welded vertices.
    std::vector<int> part(static_cast<std::size_t>(*std::max_element(id.begin(), id.end()) + 1));
    std::iota(part.begin(), part.end(), 0);
    const auto find = [&](int x) {
      while (part[static_cast<std::size_t>(x)] != x) x = part[static_cast<std::size_t>(x)];
      return x;
    };
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
      for (int k = 1; k < 3; ++k) part[static_cast<std::size_t>(find(id[m.indices[t]]))] = find(id[m.indices[t + k]]);
    }
    std::map<int, double> volume;  // six times the signed volume of each part
    std::map<int, engine::Bounds> box;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
      const Vec3 a = m.vertices[m.indices[t]], b = m.vertices[m.indices[t + 1]], c = m.vertices[m.indices[t + 2]];
      volume[find(id[m.indices[t]])] += engine::dot(a, engine::cross(b - a, c - a));
    }
    for (std::size_t v = 0; v < m.vertices.size(); ++v) {
      const int p = find(id[v]);
      if (!box.count(p)) box[p] = {m.vertices[v], Vec3::zero()};
      box[p].encapsulate(m.vertices[v]);
    }
    EXPECT_GE(volume.size(), parts) << which;
    for (const auto& [p, v] : volume) EXPECT_GT(v, 0.0) << "a part faces inwards";
    // One silhouette: the parts' boxes overlap into one connected group.
    std::set<int> reached{box.begin()->first};
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [p, b] : box) {
        if (reached.count(p)) continue;
        for (const int q : reached) {
          if (b.intersects(box.at(q))) {
            reached.insert(p);
            grew = true;
            break;
          }
        }
      }
    }
    EXPECT_EQ(reached.size(), box.size()) << "a part stands apart from the body";
}

TEST(BodyMeshes, EveryPartIsClosedFacesOutAndTouchesTheBody) {
  each_body([](Body&, const engine::Mesh& m) {
    EXPECT_GT(m.vertices.size(), 2000u);
    check_closed_parts(m, 12, "trunk, jaw, two legs, six toes and two arms, or four legs, four toes and two extras");
  });
  for (const char* species : kSwimmers) {
    SCOPED_TRACE(species);
    Body body(species);
    ASSERT_NE(body.mesh, nullptr);
    check_closed_parts(*body.mesh, 6, "trunk, jaw and four flippers");
  }
}

TEST(BodyMeshes, WeightsSumToOneOnBonesNearEachVertex) {
  each_body([](Body& body, const engine::Mesh& m) {
    const std::size_t bones = body.drawer->bones.size();
    ASSERT_EQ(m.bind_poses.size(), bones);
    // Each bone's extent: from its joint to each of its child bones' joints.
    std::vector<std::vector<std::pair<Vec3, Vec3>>> extent(bones);
    for (std::size_t i = 0; i < bones; ++i) {
      const engine::Transform* parent = body.drawer->bones[i]->transform().parent();
      const int p = parent ? body.bone_index(parent->node().name()) : -1;
      if (p >= 0) extent[static_cast<std::size_t>(p)].push_back({body.joint(static_cast<std::size_t>(p)), body.joint(i)});
      extent[i].push_back({body.joint(i), body.joint(i)});
    }
    int far = 0;
    // Four legs with bones of their own put four more bones beside the belly than two do.
    const long ranks = body.bone("Left_Arm0") ? 8 : 6;
    for (std::size_t v = 0; v < m.vertices.size(); ++v) {
      float sum = 0;
      for (const float w : m.skin[v].weight) sum += w;
      ASSERT_NEAR(sum, 1.0f, 1e-5f) << "vertex " << v;
      std::vector<std::pair<float, std::size_t>> near;
      for (std::size_t b = 0; b < bones; ++b) {
        float d = 1e9f;
        for (const auto& [a, e] : extent[b]) d = std::min(d, distance_to_segment(m.vertices[v], a, e));
        near.emplace_back(d, b);
      }
      std::sort(near.begin(), near.end());
      // Skin near a joint lies near several bones (the belly between the thighs is nearer them than
      // the root that carries it): the one carrying it is among the nearest and not much farther.
      const auto dominant = static_cast<std::size_t>(body.dominant(v));
      // An extra (v 3..4: a dome, a frill, a horn) rides on its bone however far it reaches.
      if (m.uvs[v].y >= 3.0f) continue;
      const auto rank = std::find_if(near.begin(), near.end(), [&](const auto& n) { return n.second == dominant; });
      if (rank - near.begin() >= ranks || rank->first > near.front().first + 0.75f) ++far;
    }
    EXPECT_EQ(far, 0) << "vertices weighted mostly to a bone that is not near them";
    // The tail tip follows the last tail bone, the tip of the left foot its toes (the last bone
    // below the foot).
    std::size_t tail_tip = 0, toe_tip = 0;
    for (std::size_t v = 0; v < m.vertices.size(); ++v) {
      if (m.vertices[v].z < m.vertices[tail_tip].z) tail_tip = v;
      const Vec3 p = m.vertices[v];
      if (p.x < 0 && p.y < 0.3f && (m.vertices[toe_tip].x >= 0 || p.z > m.vertices[toe_tip].z)) toe_tip = v;
    }
    const std::string tail_bone = body.drawer->bones[static_cast<std::size_t>(body.dominant(tail_tip))]->name();
    EXPECT_TRUE(tail_bone.starts_with("Tail") && body.bone(tail_bone)->transform().child_count() == 0) << tail_bone;
    const std::string toe_bone = body.drawer->bones[static_cast<std::size_t>(body.dominant(toe_tip))]->name();
    EXPECT_TRUE(toe_bone.starts_with("Left_") && body.bone(toe_bone)->transform().child_count() == 0 &&
                (toe_bone.starts_with("Left_Toe") || toe_bone.starts_with("Left_Hand") ||
                 toe_bone.starts_with("Left_Foot")))
        << toe_bone;
  });
}

TEST(BodyMeshes, ReferenceSkinningKeepsTheRestPoseAndOpensTheJawAlone) {
  each_body([](Body& body, const engine::Mesh& m) {
    const std::vector<Vec3> rest = body.skinned();
    float worst = 0;
    for (std::size_t v = 0; v < rest.size(); ++v) worst = std::max(worst, engine::distance(rest[v], m.vertices[v]));
    EXPECT_LT(worst, 1e-4f) << "the bind poses are not the template's rest pose";

    engine::Node* jaw = body.bone("Jaw");
    engine::Node* head = body.bone("Head");
    ASSERT_TRUE(jaw && head);
    const int jaw_index = body.bone_index("Jaw"), tip_index = body.bone_index("JawTip"), head_index = body.bone_index("Head");
    jaw->transform().set_local_rotation(jaw->transform().local_rotation() * engine::Quat::euler(25, 0, 0));
    const std::vector<Vec3> open = body.skinned();
    const float head_y = body.joint(static_cast<std::size_t>(head_index)).y;
    int jaw_moved = 0, jaw_vertices = 0, skull_top = 0;
    float lowest_tip = 0;
    for (std::size_t v = 0; v < m.vertices.size(); ++v) {
      const int d = body.dominant(v);
      const Vec3 moved = open[v] - rest[v];
      if (d == jaw_index || d == tip_index) {
        ++jaw_vertices;
        if (moved.length() > 0.02f) ++jaw_moved;
        if (d == tip_index) lowest_tip = std::min(lowest_tip, moved.y);
      }
      if (d == head_index && m.skin[v].weight[0] == 1.0f && m.vertices[v].y > head_y) {
        ++skull_top;
        EXPECT_LT(moved.length(), 1e-5f) << "the top of the skull moves with the jaw (vertex " << v << ")";
      }
    }
    EXPECT_GT(jaw_vertices, 50);
    EXPECT_GT(jaw_moved, jaw_vertices * 3 / 4) << "the jaw stays shut";
    EXPECT_LT(lowest_tip, -0.1f) << "the jaw's tip does not drop";
    EXPECT_GT(skull_top, 20);
  });
}

}  // namespace

// A rig whose bones are turned off the body's axes (the swimmers': each bone's negated up axis points
// ahead) still has its skull run forward from the head to the snout, not up along the bone's own z.
TEST(BodyMeshes, TheSkullRunsAheadOfTheHeadOnTurnedBones) {
  for (const char* species : {"Mosa", "Mega", "Heli", "Dunk", "Carn"}) {
    SCOPED_TRACE(species);
    Body body(species);
    ASSERT_NE(body.mesh, nullptr);
    const Vec3 head = body.joint(static_cast<std::size_t>(body.bone_index("Head")));
    const Vec3 tip = body.joint(static_cast<std::size_t>(body.bone_index("JawTip")));
    float ahead = -1e9f, above = -1e9f;
    for (std::size_t v = 0; v < body.mesh->vertices.size(); ++v) {
      if (body.dominant(v) != body.bone_index("Head")) continue;
      ahead = std::max(ahead, body.mesh->vertices[v].z);
      above = std::max(above, body.mesh->vertices[v].y);
    }
    EXPECT_GT(ahead, head.z + 0.6f * (tip.z - head.z)) << "the snout reaches toward the jaw's tip";
    EXPECT_LT(above - head.y, tip.z - head.z) << "the skull does not stand up off the head";
  }
}
