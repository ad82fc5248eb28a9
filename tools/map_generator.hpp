#pragma once
// The map generator behind tools/make_terrain: from a seed, a 2048 x 2048 map's heights, grass
// densities, tree positions and spawner points.
//
// Every step is integer arithmetic (hashed value noise, fixed-point blends, integer square roots), so
// a seed gives the same bytes with any compiler and build type. Lengths inside are millimetres.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace map_tool {

struct MapSettings {
  std::uint64_t seed = 20;
  std::string name = "Map1";  // files: assets/Terrain/<name>.r16, <name>_Grass<i>.r8, <name>Trees.json, ...
  // Fixed shape of the map (millimetres): extent, height range, where the player falls back to, the lake.
  std::int64_t size_mm = 2048000;
  std::int64_t height_range_mm = 300000;
  int resolution = 513;         // height samples per side: 4 units apart
  int detail_resolution = 256;  // grass cells per side: 8 units
  std::int64_t fallback_x_mm = 902570, fallback_z_mm = 1245920;
  std::int64_t fallback_height_mm = 105000;
  std::int64_t lake_x_mm = 1100000, lake_z_mm = 1100000;
  std::int64_t lake_radius_x_mm = 100000, lake_radius_z_mm = 75000;  // the waterline's ellipse
  std::int64_t water_mm = 55000;
  std::int64_t lake_depth_mm = 11000;  // below the water at the centre
};

struct MapPoint {
  int sample_x = 0, sample_z = 0;  // height sample the point stands on
  std::int64_t x_mm = 0, y_mm = 0, z_mm = 0;
  int yaw_deg = 0;
  int scale_percent = 100;
};

inline constexpr int kGrassLayers = 4;

struct GeneratedMap {
  int resolution = 0;
  std::vector<std::uint16_t> heights;  // resolution^2, row by row along z; value / 65535 of the range
  int detail_resolution = 0;
  std::array<std::vector<std::uint8_t>, kGrassLayers> grass;  // detail_resolution^2 each
  std::vector<MapPoint> trees;
  std::vector<MapPoint> spawners;
};

GeneratedMap generate_map(const MapSettings& settings);

// The templates the scene instances: "Terrain/<name>Trees" (instances of "Environment/Tree") and
// "Terrain/<name>SpawnPoints" (empty nodes "Spawner_00", ...).
std::string trees_template(const GeneratedMap& map);
std::string spawn_points_template(const GeneratedMap& map);

// Writes every file of the map under <content>/assets/Terrain/; false with `error` set on failure.
bool write_map(const GeneratedMap& map, const MapSettings& settings, const std::filesystem::path& content,
               std::string& error);

// Height of a sample in millimetres (rounded).
std::int64_t sample_height_mm(const GeneratedMap& map, const MapSettings& settings, int x, int z);

}  // namespace map_tool
