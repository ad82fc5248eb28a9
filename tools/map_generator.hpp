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
  // A coast in place of the lake: the sea fills a wide bay open to the map's edge, between 25 and 60
  // deep inside its shelf, reached over a gentle shore on the side that faces the fallback point and
  // walled by cliffs elsewhere. The land is lifted by the water's height above the lake's.
  bool coast = false;
  std::int64_t bay_x_mm = 2048000, bay_z_mm = 1024000;
  std::int64_t bay_radius_x_mm = 700000, bay_radius_z_mm = 800000;  // the waterline's ellipse
  std::int64_t sea_depth_min_mm = 25000, sea_depth_max_mm = 60000;
  std::int64_t gentle_shelf_mm = 150000, cliff_shelf_mm = 30000;  // waterline to the deep floor
  std::int64_t gentle_rise_permille = 300, cliff_rise_permille = 2500;  // the land above the waterline
};

// The second map's settings: the coast.
MapSettings coast_settings();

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
  std::vector<MapPoint> sea_points;  // coast only: points in the deep sea, 10 below the surface
};

GeneratedMap generate_map(const MapSettings& settings);

// The templates the scene instances: "Terrain/<name>Trees" (instances of "Environment/Tree") and
// "Terrain/<name>SpawnPoints" (empty nodes "Spawner_00", ...).
std::string trees_template(const GeneratedMap& map);
std::string spawn_points_template(const GeneratedMap& map);
// "Terrain/<name>SeaPoints" (empty nodes "SeaPoint_00", ...), for a coast.
std::string sea_points_template(const GeneratedMap& map);

// Writes every file of the map under <content>/assets/Terrain/; false with `error` set on failure.
bool write_map(const GeneratedMap& map, const MapSettings& settings, const std::filesystem::path& content,
               std::string& error);

// Height of a sample in millimetres (rounded).
std::int64_t sample_height_mm(const GeneratedMap& map, const MapSettings& settings, int x, int z);

}  // namespace map_tool
