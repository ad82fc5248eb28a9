/*
 * Turns raw height and density files into terrain data and back. Both readers share one routine
 * that works out the grid side from the byte count alone, as the files carry no header. The
 * loaders resolve an asset path, read and check the file, resize the terrain if its grid differs,
 * and then write the values through the terrain's own setters. Reading comes before the terrain is
 * changed, so an unusable file leaves the old data in place.
 */
#include "engine/terrain/heightmap.hpp"

#include <fmt/format.h>

#include <fstream>

#include "engine/core/log.hpp"
#include "engine/data/assets.hpp"
#include "engine/terrain/terrain.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Above the terrain's own resolution limit; a bigger file is refused before it is read.
constexpr int kMaxSide = 4097;

std::string label_of(const fs::path& file, std::string_view label) {
  return label.empty() ? file.string() : std::string(label);
}

// Reads the whole file if it holds side * side samples of `sample_bytes` bytes each.
std::optional<std::vector<std::uint8_t>> read_square(const fs::path& file, int sample_bytes, const char* what,
                                                     int& side, std::string& error, const std::string& label) {
  // The error_code overloads report trouble through ec instead of throwing, so failures reach the
  // caller as a message.
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    error = fmt::format("{}: no such {} file", label, what);
    return std::nullopt;
  }
  const std::uintmax_t bytes = fs::file_size(file, ec);
  if (ec) {
    error = fmt::format("{}: cannot read its size: {}", label, ec.message());
    return std::nullopt;
  }
  // Widening the first factor makes the product 64-bit wide on usual platforms. The limit also
  // bounds the search for n below: 4097 * 4097 * 2 is 33570818 bytes for a heightmap.
  const std::uintmax_t limit = static_cast<std::uintmax_t>(kMaxSide) * kMaxSide * sample_bytes;
  // Zero doubles as the mark for "not a square grid". With 2-byte samples, 18 bytes give 9 samples
  // and n = 3, while 20 bytes give 10 samples, stop at n = 3 and fall back to 0 because 9 is not
  // 10.
  std::uintmax_t n = 0;
  if (bytes <= limit && bytes % static_cast<std::uintmax_t>(sample_bytes) == 0) {
    const std::uintmax_t count = bytes / static_cast<std::uintmax_t>(sample_bytes);
    while ((n + 1) * (n + 1) <= count) ++n;
    if (n * n != count) n = 0;
  }
  // Also catches an empty file and a single sample, since a cell needs two samples per side.
  if (n < 2) {
    error = fmt::format("{}: {} bytes is not N x N {}-bit samples with N in 2..{}", label, bytes, sample_bytes * 8,
                        kMaxSide);
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes));
  // A read that ends short of the measured size sets the stream's fail state, so a file that
  // shrank since it was measured is refused rather than padded with zeros.
  if (!in || !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
    error = fmt::format("{}: read failed", label);
    return std::nullopt;
  }
  // Set on success alone; on failure the caller's side keeps its value.
  side = static_cast<int>(n);
  return data;
}

bool write_bytes(const fs::path& file, const std::uint8_t* data, std::size_t size, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // The flush pushes buffered bytes out while the result can still be checked; a full disk would
  // otherwise go unnoticed when the stream closes. The old contents are gone once the file is
  // opened, even if the write then fails.
  if (!out || !out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)) || !out.flush()) {
    error = fmt::format("{}: write failed", file.string());
    return false;
  }
  return true;
}

}  // namespace

std::optional<Heightmap> read_heightmap(const fs::path& file, std::string& error, std::string_view label) {
  int side = 0;
  auto bytes = read_square(file, 2, "heightmap", side, error, label_of(file, label));
  if (!bytes) return std::nullopt;
  Heightmap map;
  map.resolution = side;
  map.samples.resize(bytes->size() / 2);
  for (std::size_t i = 0; i < map.samples.size(); ++i) {
    // Low byte first, whatever the host's byte order: bytes 0x34, 0x12 give 0x1234, which is 4660.
    map.samples[i] = static_cast<std::uint16_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
  }
  return map;
}

std::optional<DetailMap> read_detail_map(const fs::path& file, std::string& error, std::string_view label) {
  int side = 0;
  auto bytes = read_square(file, 1, "detail map", side, error, label_of(file, label));
  if (!bytes) return std::nullopt;
  // One byte is one density, so the buffer is moved into the map without decoding.
  return DetailMap{side, std::move(*bytes)};
}

bool write_heightmap(const fs::path& file, const Heightmap& map, std::string& error) {
  // The cast comes before the multiplication so that a large resolution cannot overflow int.
  if (map.resolution < 2 || map.samples.size() != static_cast<std::size_t>(map.resolution) * map.resolution) {
    error = fmt::format("{}: {} samples for resolution {}", file.string(), map.samples.size(), map.resolution);
    return false;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(map.samples.size() * 2);
  for (std::uint16_t v : map.samples) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return write_bytes(file, bytes.data(), bytes.size(), error);
}

bool write_detail_map(const fs::path& file, const DetailMap& map, std::string& error) {
  if (map.resolution < 1 || map.densities.size() != static_cast<std::size_t>(map.resolution) * map.resolution) {
    error = fmt::format("{}: {} cells for resolution {}", file.string(), map.densities.size(), map.resolution);
    return false;
  }
  return write_bytes(file, map.densities.data(), map.densities.size(), error);
}

std::vector<float> normalised_heights(const Heightmap& map) {
  std::vector<float> out;
  out.reserve(map.samples.size());
  // 0 maps to 0.0 and 65535 to exactly 1.0, so the result lies within the range that set_heights
  // clamps to.
  for (std::uint16_t v : map.samples) out.push_back(static_cast<float>(v) / 65535.0f);
  return out;
}

std::vector<int> densities(const DetailMap& map) { return {map.densities.begin(), map.densities.end()}; }

std::optional<fs::path> map_file(std::string_view asset_path, std::string_view extension) {
  if (asset_path.empty()) return std::nullopt;
  const fs::path relative{std::string(asset_path)};
  // On Windows a path such as "C:maps" has a root name without being absolute, hence the second
  // test.
  if (relative.is_absolute() || relative.has_root_name()) return std::nullopt;
  for (const fs::path& part : relative) {
    // Whole path components are compared, so a name that merely contains two dots, like "a..b", is
    // accepted.
    if (part == "..") return std::nullopt;
  }
  std::string name(asset_path);
  if (!name.ends_with(extension)) name += extension;
  return assets().root() / "assets" / fs::path(name);
}

// ---------------------------------------------------------------- Terrain

namespace {

// The file and its name for messages ("assets/Terrain/Map1.r16"); false when the path is unusable.
bool resolve(std::string_view asset_path, std::string_view extension, fs::path& file, std::string& label) {
  std::string name(asset_path);
  if (!name.ends_with(extension)) name += extension;
  // Filled before the path is checked, so it is set even when this returns false.
  label = "assets/" + name;
  auto f = map_file(asset_path, extension);
  if (!f) return false;
  file = std::move(*f);
  return true;
}

}  // namespace

bool Terrain::load_heightmap(std::string_view asset_path) {
  fs::path file;
  std::string label;
  if (!resolve(asset_path, ".r16", file, label)) {
    log_error("terrain '{}': heightmap path '{}' is not an asset path", name(), asset_path);
    return false;
  }
  std::string error;
  auto map = read_heightmap(file, error, label);
  if (!map) {
    log_error("terrain '{}': {}", name(), error);
    return false;
  }
  // A new resolution resets the heights to zero, so a matching grid skips it. The reader accepts
  // sides 2..4097, the same range set_resolution takes, so the change is not refused here.
  if (map->resolution != resolution_) set_resolution(map->resolution);
  // resolution_ now equals the map's side, so the window is the full grid and the value count fits
  // it.
  return set_heights(0, 0, resolution_, resolution_, normalised_heights(*map));
}

bool Terrain::load_detail_maps(std::span<const std::string> asset_paths) {
  // The maps are collected first and applied after the loop, so one bad file in the list leaves
  // the present layers as they are.
  std::vector<DetailMap> maps;
  maps.reserve(asset_paths.size());
  for (const std::string& path : asset_paths) {
    fs::path file;
    std::string label;
    if (!resolve(path, ".r8", file, label)) {
      log_error("terrain '{}': detail map path '{}' is not an asset path", name(), path);
      return false;
    }
    std::string error;
    auto map = read_detail_map(file, error, label);
    if (!map) {
      log_error("terrain '{}': {}", name(), error);
      return false;
    }
    // The layers of a terrain share one detail resolution, so maps of different sizes cannot be
    // loaded together.
    if (!maps.empty() && map->resolution != maps.front().resolution) {
      log_error("terrain '{}': {}: {} x {} cells, but the first detail map has {} x {}", name(), label, map->resolution,
                map->resolution, maps.front().resolution, maps.front().resolution);
      return false;
    }
    maps.push_back(std::move(*map));
  }
  if (maps.empty()) {
    // An empty list is a valid request that removes the layers.
    set_detail_layer_count(0);
    return true;
  }
  const int res = maps.front().resolution;
  if (res != detail_resolution_) set_detail_resolution(res);
  set_detail_layer_count(static_cast<int>(maps.size()));
  for (std::size_t i = 0; i < maps.size(); ++i) {
    // The window covers the whole layer, so nothing kept from an earlier load survives.
    if (!set_detail_layer(0, 0, res, res, static_cast<int>(i), densities(maps[i]))) return false;
  }
  return true;
}

}  // namespace engine
