#pragma once
// Raw map files for terrains: 16-bit heightmaps and 8-bit detail (grass) density maps.
//
// A heightmap (.r16) is N x N unsigned 16-bit little-endian samples, row by row along z (x fastest),
// no header: N = sqrt(bytes / 2). Sample value v is the normalised height v / 65535.
// A detail map (.r8) is N x N unsigned bytes in the same order: N = sqrt(bytes); the byte is the
// cell's density.
//
// Content names them by asset path without the extension ("Terrain/Map1" is
// content/assets/Terrain/Map1.r16); a Terrain with "heightmap" and "detail_maps" set loads them in its
// creation step (see Terrain in terrain.hpp).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Heightmap {
  int resolution = 0;                  // samples per side
  std::vector<std::uint16_t> samples;  // resolution * resolution, row by row along z
};

struct DetailMap {
  int resolution = 0;
  std::vector<std::uint8_t> densities;
};

// Reads a file; on failure returns nothing and sets `error` to a message naming the file (by `label`
// when given, else by its path).
std::optional<Heightmap> read_heightmap(const std::filesystem::path& file, std::string& error,
                                        std::string_view label = {});
std::optional<DetailMap> read_detail_map(const std::filesystem::path& file, std::string& error,
                                         std::string_view label = {});
// Writes a file (replacing it); false with `error` set on failure or when the sample count is not
// resolution squared.
bool write_heightmap(const std::filesystem::path& file, const Heightmap& map, std::string& error);
bool write_detail_map(const std::filesystem::path& file, const DetailMap& map, std::string& error);

// The normalised heights (0..1) of the samples, in the same order.
std::vector<float> normalised_heights(const Heightmap& map);
std::vector<int> densities(const DetailMap& map);

// The file of an asset path with its extension: "Terrain/Map1" -> <content>/assets/Terrain/Map1.r16
// (a path that already ends in `extension` keeps it). Nothing for an empty, absolute or escaping
// ("..") path.
std::optional<std::filesystem::path> map_file(std::string_view asset_path, std::string_view extension);

}  // namespace engine
