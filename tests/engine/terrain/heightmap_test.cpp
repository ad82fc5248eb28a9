// Raw map files: the 16-bit heightmap and 8-bit detail map formats, and terrains loading them from
// content.

#include "engine/terrain/heightmap.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/data/template.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/terrain/terrain.hpp"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Parent folders are made first because an ofstream creates none. Binary mode keeps a 0x0A sample
// byte from being expanded on Windows. An empty vector leaves a zero-length file, which the
// "empty" case below needs.
void write_raw(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A content folder of its own; the previous content root comes back afterwards.
struct TempContent {
  fs::path root;
  // Read by its member initialiser, so it holds the old root before the constructor body calls
  // set_root().
  fs::path previous = assets().root();
  TempContent() {
    std::random_device rd;
    // Two random numbers in the name keep test processes running side by side out of each other's
    // folder.
    root = fs::temp_directory_path() / ("zevo-heightmap-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root / "assets");
    assets().set_root(root);
  }
  ~TempContent() {
    // The root goes back first, so assets() does not point at a folder that is being deleted.
    assets().set_root(previous);
    // The error_code overload reports a failed delete instead of throwing; an exception leaving a
    // destructor would end the whole test run.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // A copy would restore the root and delete the folder a second time, while the first object
  // still uses it.
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;
  fs::path asset(const std::string& relative) const { return root / "assets" / relative; }
};

TEST(HeightmapFile, ReadsLittleEndianSamplesAndRoundTrips) {
  TempContent c;
  // 2 x 2: 0, 65535, 0x1234, 0x00FF; bytes low first.
  write_raw(c.asset("h.r16"), {0x00, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0xFF, 0x00});
  std::string error;
  // The eight bytes are all samples, with no header, so the side length has to come from the file
  // size: 8 / 2 = 4 samples, a 2 x 2 grid.
  auto map = read_heightmap(c.asset("h.r16"), error);
  ASSERT_TRUE(map) << error;
  EXPECT_EQ(map->resolution, 2);
  EXPECT_EQ(map->samples, (std::vector<std::uint16_t>{0, 65535, 0x1234, 0x00FF}));
  const std::vector<float> h = normalised_heights(*map);
  EXPECT_EQ(h[0], 0.0f);
  EXPECT_EQ(h[1], 1.0f);
  // 0x1234 is 4660. Dividing by 65535 rather than 65536 is what lets the largest sample reach
  // exactly 1.
  EXPECT_FLOAT_EQ(h[2], 4660.0f / 65535.0f);

  Heightmap big{3, {1, 2, 3, 400, 500, 600, 65000, 8, 9}};
  ASSERT_TRUE(write_heightmap(c.asset("big.r16"), big, error)) << error;
  // 9 samples of 2 bytes each.
  EXPECT_EQ(fs::file_size(c.asset("big.r16")), 18u);
  auto back = read_heightmap(c.asset("big.r16"), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->samples, big.samples);
  // Resolution 3 needs 9 samples and this map has 2, so the write is refused.
  EXPECT_FALSE(write_heightmap(c.asset("bad.r16"), Heightmap{3, {1, 2}}, error));

  DetailMap detail{2, {0, 7, 255, 3}};
  ASSERT_TRUE(write_detail_map(c.asset("d.r8"), detail, error)) << error;
  auto detail_back = read_detail_map(c.asset("d.r8"), error);
  ASSERT_TRUE(detail_back) << error;
  EXPECT_EQ(densities(*detail_back), (std::vector<int>{0, 7, 255, 3}));
}

TEST(HeightmapFile, RejectsFilesThatAreNotSquareGridsAndNamesThem) {
  TempContent c;
  struct Case {
    const char* name;
    std::size_t bytes;  // 0 with `missing`: no file at all
    bool missing;
    const char* reason;
  };
  // Each size fails for its own reason: 9 bytes do not divide into 16-bit samples, 12 bytes give 6
  // samples, which is no square, and 2 bytes give a 1 x 1 grid, which is refused although 1 is a
  // square.
  const Case cases[] = {
      {"missing", 0, true, "no such heightmap file"},
      {"empty", 0, false, "0 bytes"},
      {"odd", 9, false, "9 bytes"},
      {"not_square", 12, false, "12 bytes"},  // 6 samples
      {"one_sample", 2, false, "2 bytes"},
  };
  for (const Case& k : cases) {
    const fs::path file = c.asset(std::string(k.name) + ".r16");
    if (!k.missing) write_raw(file, std::vector<std::uint8_t>(k.bytes, 7));
    std::string error;
    EXPECT_FALSE(read_heightmap(file, error, std::string("assets/") + k.name + ".r16")) << k.name;
    // The message must carry both the asset path and the cause, so that a log line alone is enough
    // to find the file.
    EXPECT_NE(error.find(std::string("assets/") + k.name + ".r16"), std::string::npos) << error;
    EXPECT_NE(error.find(k.reason), std::string::npos) << error;
  }
  // The same bytes are a fine 8-bit map when square (9 = 3 x 3), not when not.
  std::string error;
  write_raw(c.asset("d9.r8"), std::vector<std::uint8_t>(9, 1));
  write_raw(c.asset("d8.r8"), std::vector<std::uint8_t>(8, 1));
  EXPECT_TRUE(read_detail_map(c.asset("d9.r8"), error));
  EXPECT_FALSE(read_detail_map(c.asset("d8.r8"), error));
  EXPECT_NE(error.find("d8.r8"), std::string::npos);
}

TEST(HeightmapFile, AssetPathsStayInsideTheContentFolder) {
  TempContent c;
  EXPECT_EQ(map_file("Terrain/Map1", ".r16"), c.root / "assets/Terrain/Map1.r16");
  // An extension that is already there is not added twice.
  EXPECT_EQ(map_file("Terrain/Map1.r16", ".r16"), c.root / "assets/Terrain/Map1.r16");
  EXPECT_FALSE(map_file("", ".r16"));
  EXPECT_FALSE(map_file("/etc/passwd", ".r16"));
  // Climbs out of Terrain and then out of assets, so it would end in the content root, one level
  // above the allowed folder.
  EXPECT_FALSE(map_file("Terrain/../../secret", ".r16"));
}

// A 5 x 5 map rising along x: sample (x, z) = x * 16000.
std::vector<std::uint8_t> ramp_bytes() {
  std::vector<std::uint8_t> bytes;
  for (int z = 0; z < 5; ++z) {
    for (int x = 0; x < 5; ++x) {
      // The largest value is 4 * 16000 = 64000, which still fits 16 bits. For x = 1, 16000 is
      // 0x3E80 and is stored as 0x80, 0x3E.
      const int v = x * 16000;
      bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  }
  return bytes;
}

TEST(TerrainMaps, ContentFieldsLoadHeightsAndDetailLayersAtCreation) {
  TempContent c;
  // The template below names its components by string, so the types are registered before it is
  // loaded.
  register_terrain_types();
  write_raw(c.asset("Maps/Ramp.r16"), ramp_bytes());
  // 16 one-byte cells make a 4 x 4 layer. Each cell holds its own index, plus 200 for flowers, so
  // a swapped axis or layer shows up in the densities.
  std::vector<std::uint8_t> grass(16), flowers(16);
  for (int i = 0; i < 16; ++i) {
    grass[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    flowers[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(200 + i);
  }
  write_raw(c.asset("Maps/Grass.r8"), grass);
  write_raw(c.asset("Maps/Flowers.r8"), flowers);
  // The stream is a temporary, so the file is flushed and closed by the end of this statement,
  // before the load reads it. The Maps folder exists because write_raw() made it.
  std::ofstream(c.asset("Maps/RampTerrain.json")) << R"({"template": {"name": "Ground", "layer": "WalkLayer",
    "position": [-20, 3, -20],
    "components": [{"type": "Terrain", "size": [40, 10, 40], "heightmap": "Maps/Ramp",
                    "detail_maps": ["Maps/Grass", "Maps/Flowers"]},
                   {"type": "TerrainCollider"}]}})";

  World world;
  PhysicsWorld& physics = PhysicsWorld::of(world);
  auto tmpl = assets().load<Template>("Maps/RampTerrain");
  ASSERT_TRUE(tmpl);
  LogCapture log;
  Node* node = instantiate(world, *tmpl);
  ASSERT_TRUE(node);
  EXPECT_EQ(log.count(LogLevel::Error), 0u);
  auto* t = node->get_component<Terrain>();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->resolution(), 5);  // from the file, over the class default
  EXPECT_FLOAT_EQ(t->height(3, 2), 48000.0f / 65535.0f);
  // Halfway between samples 1 and 2 along x: (16000 + 32000) / 2 of the 10-unit range, above y = 3.
  const Vec3 p{-20 + 15, 0, 0};
  // p is 15 units in from the corner at x = -20. Samples are 40 / 4 = 10 units apart, so that is
  // sample 1.5, with height 3 + 3.662 = 6.662.
  EXPECT_NEAR(t->world_height(p), 3 + 10 * 24000.0f / 65535.0f, 1e-4f);
  // The collider stands on the loaded heights.
  RayHit hit;
  // The ray needs a registered collider, so the world is stepped once before the cast.
  world.step_frame(0.02);
  ASSERT_TRUE(physics.raycast({p.x, 50, p.z}, Vec3::down(), hit));
  EXPECT_NEAR(hit.point.y, t->world_height(p), 1e-3f);

  EXPECT_EQ(t->detail_resolution(), 4);
  EXPECT_EQ(t->detail_layer_count(), 2);
  // Row 2, column 3 of a 4-wide layer is index 2 * 4 + 3 = 11, which is also the stored value.
  // Layer numbers follow the order of detail_maps.
  EXPECT_EQ(t->detail_density(0, 3, 2), 11);
  EXPECT_EQ(t->detail_density(1, 0, 0), 200);
  EXPECT_EQ(t->detail_density(1, 3, 3), 215);
}

TEST(TerrainMaps, UnusableFilesAreLoggedByNameAndChangeNothing) {
  TempContent c;
  write_raw(c.asset("Maps/Ramp.r16"), ramp_bytes());
  write_raw(c.asset("Maps/Short.r16"), std::vector<std::uint8_t>(10, 0));  // 5 samples
  write_raw(c.asset("Maps/Grass4.r8"), std::vector<std::uint8_t>(16, 5));
  write_raw(c.asset("Maps/Grass3.r8"), std::vector<std::uint8_t>(9, 5));

  World world;
  Terrain* t = world.create_node("terrain")->add_component<Terrain>();
  // Starts at a size other than the file's, so the 5 checked below can only come from loading the
  // map.
  t->set_resolution(9);
  ASSERT_TRUE(t->load_heightmap("Maps/Ramp"));
  ASSERT_EQ(t->resolution(), 5);
  const std::vector<float> before = t->heights(0, 0, 5, 5);

  // Capturing starts after the good load, so the counts cover the failures alone.
  LogCapture log;
  EXPECT_FALSE(t->load_heightmap("Maps/Missing"));
  EXPECT_FALSE(t->load_heightmap("Maps/Short"));
  // Refused for leaving the assets folder, and it logs an error just as the missing and the
  // non-square file do.
  EXPECT_FALSE(t->load_heightmap("../Maps/Ramp"));
  EXPECT_EQ(log.count(LogLevel::Error), 3u);
  EXPECT_EQ(log.count_containing("assets/Maps/Missing.r16"), 1u);
  EXPECT_EQ(log.count_containing("assets/Maps/Short.r16"), 1u);
  EXPECT_EQ(t->resolution(), 5);
  EXPECT_EQ(t->heights(0, 0, 5, 5), before);

  const std::vector<std::string> ok = {"Maps/Grass4"};
  ASSERT_TRUE(t->load_detail_maps(ok));
  const std::vector<std::string> mixed = {"Maps/Grass4", "Maps/Grass3"};
  const std::vector<std::string> missing = {"Maps/Grass4", "Maps/NoGrass"};
  // Grass4 is usable, but the 3 x 3 Grass3 does not match its 4 x 4 size. The list is taken whole
  // or not at all, so the single layer loaded before stays in place.
  EXPECT_FALSE(t->load_detail_maps(mixed));
  EXPECT_FALSE(t->load_detail_maps(missing));
  EXPECT_EQ(log.count_containing("assets/Maps/Grass3.r8"), 1u);
  EXPECT_EQ(log.count_containing("assets/Maps/NoGrass.r8"), 1u);
  EXPECT_EQ(t->detail_layer_count(), 1);
  EXPECT_EQ(t->detail_resolution(), 4);
  EXPECT_EQ(t->detail_density(0, 1, 1), 5);
}

}  // namespace
