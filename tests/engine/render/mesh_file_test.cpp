// Mesh files are outside data: a damaged file is refused with its reason, never read past its end;
// and a skinned drawer finds the bones a mesh names once, below its own node.

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/render/mesh_file.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/world.hpp"

namespace {

using engine::MeshFile;
using engine::Vec3;

// Two triangles of a square, weighted to two bones.
engine::Mesh square() {
  engine::Mesh m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m.normals.assign(4, {0, 0, -1});
  m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Both triangles wind to match the normals above: for 0, 2, 1 the edges (1, 1, 0) and (1, 0, 0)
  // have the cross product (0, 0, -1).
  m.indices = {0, 2, 1, 0, 3, 2};
  for (int i = 0; i < 4; ++i) {
    engine::BoneWeights w;
    w.bone[0] = 0;
    w.bone[1] = 1;
    // Vertices 0 and 1 hang wholly on bone 0, the other two are split 0.25 to 0.75. Each pair sums
    // to 1, which the reader insists on.
    w.weight[0] = i < 2 ? 1.0f : 0.25f;
    w.weight[1] = i < 2 ? 0.0f : 0.75f;
    m.skin.push_back(w);
  }
  m.bind_poses = {engine::Mat4::identity(), engine::Mat4::translation({0, -1, 0})};
  return m;
}

// The position in this list is the bone number the weights use: Root is 0 and Jaw is 1, in step
// with the two bind poses.
const std::vector<std::string> kBones = {"Root", "Jaw"};

// Where things lie in the square's file (see the layout in mesh_file.hpp).
constexpr std::size_t kHeader = 20, kVertices = 4, kIndices = 6;
// Each vertex takes 32 bytes ahead of the indices, so these start at 20 + 4 * 32 = 148.
constexpr std::size_t kIndexAt = kHeader + kVertices * 32;
// Six indices of 4 bytes follow, which puts the skin at 148 + 24 = 172.
constexpr std::size_t kSkinAt = kIndexAt + kIndices * 4;

// Overwrites four bytes in place, lowest byte first, so 9 becomes 09 00 00 00. It does not
// lengthen the string: at + 4 must lie within it.
void put_u32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST(MeshFile, WritesAndReadsBackEveryArray) {
  const engine::Mesh m = square();
  std::string error;
  const auto file = engine::read_mesh_file(engine::write_mesh_file(m, kBones), error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(file->bone_names, kBones);
  const engine::Mesh& r = *file->mesh;
  EXPECT_EQ(r.vertices, m.vertices);
  EXPECT_EQ(r.normals, m.normals);
  EXPECT_EQ(r.uvs, m.uvs);
  EXPECT_EQ(r.indices, m.indices);
  // Guards the reads of skin[3] below, which need the skin array to be there.
  ASSERT_TRUE(r.skinned());
  EXPECT_EQ(r.skin[3].bone[1], 1);
  EXPECT_EQ(r.skin[3].weight[1], 0.75f);
  EXPECT_EQ(r.bind_poses, m.bind_poses);
  EXPECT_EQ(r.bounds().max(), (Vec3{1, 1, 0}));
}

TEST(MeshFile, DamagedFilesAreRefusedWithTheReason) {
  const std::string good = engine::write_mesh_file(square(), kBones);
  // Each row spoils one thing, so the reason can be matched to it. The header holds the version at
  // byte 4, then the vertex, index and bone counts at 8, 12 and 16. Positions are packed 12 bytes
  // apart, so kHeader + 12 is vertex 1. A skin entry takes 24 bytes with its weights from byte 8:
  // halving the first weight of vertex 0 leaves 0.5 + 0 = 0.5 as the sum.
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* reason;
  } cases[] = {
      {"empty", [](std::string& b) { b.clear(); }, "too short for a mesh file header"},
      {"truncated in the vertices", [](std::string& b) { b.resize(kHeader + 40); }, "need at least"},
      {"truncated in the bone names", [](std::string& b) { b.resize(b.size() - 2); }, "inside the name of bone 1"},
      {"bad magic", [](std::string& b) { b[0] = 'X'; }, "not a mesh file"},
      {"unknown version", [](std::string& b) { put_u32(b, 4, 9); }, "version 9"},
      {"a vertex count far beyond the file", [](std::string& b) { put_u32(b, 8, 0xFFFFFFFFu); }, "need at least"},
      {"an index count that is not triangles", [](std::string& b) { put_u32(b, 12, 5); }, "not a whole number of triangles"},
      {"more bones than the file holds", [](std::string& b) { put_u32(b, 16, 3); }, "need at least"},
      {"an index out of range", [](std::string& b) { put_u32(b, kIndexAt + 4, 4); }, "index 1 is 4, beyond the 4 vertices"},
      {"a bone number out of range", [](std::string& b) { b[kSkinAt + 24 * 2 + 2] = 2; }, "vertex 2 is weighted to bone 2"},
      {"a NaN weight",
       [](std::string& b) { put_u32(b, kSkinAt + 24 * 3 + 8, 0x7FC00000u); },
       "vertex 3 has a bone weight that is not a number"},
      {"weights that do not sum to 1",
       [](std::string& b) { put_u32(b, kSkinAt + 8, std::bit_cast<std::uint32_t>(0.5f)); },
       "weights of vertex 0 sum to 0.5"},
      {"an infinite position", [](std::string& b) { put_u32(b, kHeader + 12, 0x7F800000u); }, "vertex 1 has a position"},
      {"trailing bytes", [](std::string& b) { b += "xx"; }, "2 bytes after the end"},
      {"two bones of one name",
       [](std::string& b) {
         // Four bytes are one length byte and the three letters of Jaw. The new name has length 4;
         // the hex escape ends before the R, which is no hex digit.
         b.resize(b.size() - 4);  // the last name, "Jaw" and its length
         b += "\x04Root";
       },
       "two bones are named 'Root'"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each row, so damage does not pile up.
    std::string bytes = good;
    c.damage(bytes);
    std::string error;
    EXPECT_EQ(engine::read_mesh_file(bytes, error), nullptr) << c.what;
    // The reason is looked for inside the message, which may say more around it.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

// Content names a mesh by its path; a damaged file fails that load with the file's name and why.
TEST(MeshFile, AssetsLoadMeshFilesByPath) {
  // The process number keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zevo-meshes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "assets" / "Meshes");
  const std::string good = engine::write_mesh_file(square(), kBones);
  // The unnamed stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(dir / "assets" / "Meshes" / "Good.mesh", std::ios::binary) << good;
  // Half the bytes still include the whole 20-byte header, so this load fails on the size the
  // counts call for, not on a short header.
  std::ofstream(dir / "assets" / "Meshes" / "Bad.mesh", std::ios::binary) << good.substr(0, good.size() / 2);
  engine::LogCapture log;  // the bad file's load is logged
  const std::filesystem::path before = engine::assets().root();
  engine::assets().set_root(dir);
  (void)engine::type_of<MeshFile>();
  const auto loaded = engine::assets().try_load<MeshFile>("Meshes/Good");
  const auto again = engine::assets().try_load<MeshFile>("Meshes/Good");
  const auto bad = engine::assets().try_load<MeshFile>("Meshes/Bad");
  // The asset root is shared by the process. It is put back, and the folder removed, before the
  // first ASSERT, because a failing one returns at once and would skip the clean-up.
  engine::assets().set_root(before);
  std::filesystem::remove_all(dir);

  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded.value()->bone_names, kBones);
  // The mesh is named by the path as it was asked for, without the folder and ending that the
  // error below gives for the bad file.
  EXPECT_EQ(loaded.value()->mesh->name, "Meshes/Good");
  EXPECT_EQ(again.value(), loaded.value()) << "one mesh shared by everything that names it";
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().file, "assets/Meshes/Bad.mesh");
  EXPECT_NE(bad.error().reason.find("need at least"), std::string::npos) << bad.error().message();
}

// Model/Root/<jaw> with a drawer on Model that names its mesh's bones.
struct Rig {
  // Members are built in the order they are declared, so the log is listening before the world and
  // its nodes exist, and the world is there before jaw is created in the constructor's list.
  engine::LogCapture log;
  engine::World world;
  engine::Node* model = world.create_node("Model");
  engine::Node* root = world.create_node("Root");
  engine::Node* jaw;
  engine::SkinnedMeshDrawer* drawer = nullptr;

  explicit Rig(std::vector<std::string> names, const char* jaw_name = "Jaw") : jaw(world.create_node(jaw_name)) {
    root->transform().set_parent(&model->transform());
    jaw->transform().set_parent(&root->transform());
    model->set_active(false);  // the drawer's fields are set before its creation step
    drawer = model->add_component<engine::SkinnedMeshDrawer>();
    auto file = std::make_shared<MeshFile>();
    file->mesh = std::make_shared<engine::Mesh>(square());
    // The mesh side always names Root and Jaw; the tests vary the drawer's own list and the name
    // of the jaw's node.
    file->bone_names = kBones;
    drawer->mesh_file.path = "Meshes/Test";
    drawer->mesh_file.asset = file;
    drawer->bone_names = std::move(names);
    drawer->bounds_extents = {2, 2, 2};
    // Activation runs the creation step, which takes the mesh file and looks up the bones, so
    // every field has to be filled in by now.
    model->set_active(true);
  }
};

TEST(SkinnedMeshDrawer, FindsTheBonesOfItsMeshByNameOnce) {
  // An empty list on the drawer is allowed: the names in the mesh file are then used, with the
  // same result.
  for (const auto& names : {kBones, std::vector<std::string>{}}) {
    Rig rig(names);
    ASSERT_NE(rig.drawer->mesh(), nullptr);
    ASSERT_EQ(rig.drawer->bones.size(), 2u);
    EXPECT_EQ(rig.drawer->bones[0].get(), rig.root);
    EXPECT_EQ(rig.drawer->bones[1].get(), rig.jaw);
    EXPECT_EQ(rig.drawer->local_bounds().extents, (Vec3{2, 2, 2})) << "content's bounds stay";
    EXPECT_EQ(rig.log.count(engine::LogLevel::Error), 0u);
  }
}

TEST(SkinnedMeshDrawer, ABoneThatIsNotThereLeavesItWithoutAMesh) {
  // The rows fail in turn on a missing node, on a list of the wrong length, and on the right names
  // in the wrong order, although in the last both nodes exist.
  const struct {
    std::vector<std::string> names;
    const char* jaw_node;
    const char* error;
  } cases[] = {
      {{"Root", "Jaw"}, "Snout", "no bone 'Jaw' below 'Model' for the mesh 'Meshes/Test'"},
      {{"Root"}, "Jaw", "lists 1 bones, the mesh 'Meshes/Test' is weighted to 2"},
      {{"Jaw", "Root"}, "Jaw", "bone 0 is 'Jaw', the mesh 'Meshes/Test' has 'Root' there"},
  };
  for (const auto& c : cases) {
    Rig rig(c.names, c.jaw_node);
    EXPECT_EQ(rig.drawer->mesh(), nullptr) << c.error;
    // It is all or nothing: in the first row Root does exist, yet no bones are kept once Jaw is
    // not found.
    EXPECT_TRUE(rig.drawer->bones.empty()) << c.error;
    EXPECT_EQ(rig.log.count(engine::LogLevel::Error), 1u) << c.error;
    EXPECT_TRUE(rig.log.contains(c.error)) << (rig.log.lines().empty() ? "" : rig.log.lines()[0].text);
  }
}

}  // namespace
