#include "tools/map_generator.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/terrain/heightmap.hpp"

namespace map_tool {

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;

constexpr i64 kOne = 65536;  // 1.0 in the 16.16 fixed point of weights

u64 mix(u64 h) {
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 31;
  return h;
}

// A hash of a lattice point of one noise stream.
u64 hash(u64 seed, i64 x, i64 z, u64 stream) {
  u64 h = mix(seed + 0x9e3779b97f4a7c15ull * (stream + 1));
  h = mix(h ^ (static_cast<u64>(x) * 0xc2b2ae3d27d4eb4full));
  h = mix(h ^ (static_cast<u64>(z) * 0x165667b19e3779f9ull));
  return h;
}

// Smooth 0..kOne weight of t in 0..kOne: 3t^2 - 2t^3.
i64 fade(i64 t) {
  t = std::clamp<i64>(t, 0, kOne);
  return ((t * t) >> 16) * (3 * kOne - 2 * t) >> 16;
}

// 1 at or below `inner`, 0 at or beyond `outer`, smooth between.
i64 falloff(i64 d, i64 inner, i64 outer) {
  if (d <= inner) return kOne;
  if (d >= outer) return 0;
  return kOne - fade((d - inner) * kOne / (outer - inner));
}

i64 lerp(i64 a, i64 b, i64 w) { return a + ((b - a) * w >> 16); }

i64 isqrt(i64 v) {
  if (v <= 0) return 0;
  u64 x = static_cast<u64>(v), r = 0, bit = u64{1} << 62;
  while (bit > x) bit >>= 2;
  while (bit != 0) {
    if (x >= r + bit) {
      x -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
    bit >>= 2;
  }
  return static_cast<i64>(r);
}

// Value noise over integer sample coordinates with a lattice every 2^period_log2 samples: 0..65535.
i64 value_noise(u64 seed, u64 stream, i64 x, i64 z, int period_log2) {
  const i64 mask = (i64{1} << period_log2) - 1;
  const i64 cx = x >> period_log2, cz = z >> period_log2;
  const i64 tx = fade((x & mask) << (16 - period_log2)), tz = fade((z & mask) << (16 - period_log2));
  auto v = [&](i64 px, i64 pz) { return static_cast<i64>(hash(seed, px, pz, stream) & 0xFFFF); };
  const i64 a = lerp(v(cx, cz), v(cx + 1, cz), tx);
  const i64 b = lerp(v(cx, cz + 1), v(cx + 1, cz + 1), tx);
  return lerp(a, b, tz);
}

// Octaves from 2^8 samples (1024 units) down to 2^2, each half the weight of the one before.
i64 fractal(u64 seed, u64 stream, i64 x, i64 z) {
  i64 sum = 0, weight = 0;
  for (int p = 8; p >= 2; --p) {
    const i64 w = i64{1} << (p - 2);
    sum += w * value_noise(seed, stream * 16 + static_cast<u64>(p), x, z, p);
    weight += w;
  }
  return sum / weight;
}

enum Stream : u64 { kHills = 1, kMeadow, kFlowers, kForest, kTreePick, kSpawnPick, kSeaPick };

struct Grid {
  const MapSettings& s;
  i64 spacing_mm() const { return s.size_mm / (s.resolution - 1); }
  i64 world_mm(int i) const { return static_cast<i64>(i) * s.size_mm / (s.resolution - 1); }
  // Distance across the lake's ellipse, scaled to its x radius.
  i64 lake_distance(i64 x, i64 z) const {
    const i64 dx = x - s.lake_x_mm, dz = (z - s.lake_z_mm) * s.lake_radius_x_mm / s.lake_radius_z_mm;
    return isqrt(dx * dx + dz * dz);
  }
  i64 bay_distance(i64 x, i64 z) const {
    const i64 dx = x - s.bay_x_mm, dz = (z - s.bay_z_mm) * s.bay_radius_x_mm / s.bay_radius_z_mm;
    return isqrt(dx * dx + dz * dz);
  }
  i64 fallback_distance(i64 x, i64 z) const {
    const i64 dx = x - s.fallback_x_mm, dz = z - s.fallback_z_mm;
    return isqrt(dx * dx + dz * dz);
  }
};

// The sea's floor and the shore above it, by the elliptic distance from the bay's centre: a bowl from
// the deepest at the centre to the shallowest at the shelf, the shelf up to the waterline, then the
// land rising; on the side facing the fallback the shelf is wide and the land rises gently.
i64 coast_floor(const Grid& g, i64 x, i64 z) {
  const MapSettings& s = g.s;
  // How much a point faces the fallback, seen from the bay's centre (in metres, so the products fit).
  const i64 ax = (x - s.bay_x_mm) / 1000, az = (z - s.bay_z_mm) / 1000;
  const i64 bx = (s.fallback_x_mm - s.bay_x_mm) / 1000, bz = (s.fallback_z_mm - s.bay_z_mm) / 1000;
  const i64 len = isqrt(ax * ax + az * az) * isqrt(bx * bx + bz * bz);
  const i64 facing = len > 0 ? (ax * bx + az * bz) * kOne / len : kOne;
  const i64 gentle = fade((facing - kOne / 2) * kOne / (kOne * 35 / 100));
  const i64 shelf = lerp(s.cliff_shelf_mm, s.gentle_shelf_mm, gentle);
  const i64 rise = lerp(s.cliff_rise_permille, s.gentle_rise_permille, gentle);
  const i64 d = g.bay_distance(x, z), r = s.bay_radius_x_mm, inner = r - shelf;
  if (d > r) return s.water_mm + (d - r) * rise / 1000;
  if (d > inner) return s.water_mm - s.sea_depth_min_mm * (r - d) / shelf;
  const i64 bowl = (s.sea_depth_max_mm - s.sea_depth_min_mm) * (inner - d * d / inner) / inner;
  return s.water_mm - s.sea_depth_min_mm - bowl;
}

i64 height_at(const Grid& g, int i, int j) {
  const MapSettings& s = g.s;
  const i64 x = g.world_mm(i), z = g.world_mm(j);
  // Hills: the noise's spread is narrow around the middle, so stretch it before mapping to 70..250.
  const i64 n = std::clamp<i64>(32768 + (fractal(s.seed, kHills, i, j) - 32768) * 5 / 2, 0, 65535);
  i64 h = 70000 + n * 180000 / 65535;
  // A level clearing where the player falls back to, easing into the hills.
  if (s.coast) h += s.water_mm - 55000;
  h = lerp(h, s.fallback_height_mm, falloff(g.fallback_distance(x, z), 40000, 220000));
  if (s.coast) return std::min(h, coast_floor(g, x, z));
  // The lake: a shallow bowl inside the waterline inside a cone of gentle shores; nothing around it
  // rises above the cone, so every way down to the water is walkable.
  const i64 d = g.lake_distance(x, z), r = s.lake_radius_x_mm;
  const i64 bottom = s.water_mm - s.lake_depth_mm;
  const i64 bowl = d <= r ? bottom + s.lake_depth_mm * (d * d / r) / r : s.water_mm + (d - r) * 3 / 10;
  h = std::min(h, bowl);
  return h;
}

std::uint16_t to_sample(i64 h_mm, i64 range_mm) {
  return static_cast<std::uint16_t>(std::clamp<i64>((h_mm * 65535 + range_mm / 2) / range_mm, 0, 65535));
}

struct Slope {
  i64 rise2_mm2;  // squared height change per run
  i64 run2_mm2;   // squared run
  // tan^2 of the slope below num / den
  bool below(i64 num, i64 den) const { return rise2_mm2 * den < num * run2_mm2; }
};

Slope slope_at(const GeneratedMap& m, const MapSettings& s, const Grid& g, int i, int j) {
  const int r = m.resolution;
  const int x0 = std::max(i - 1, 0), x1 = std::min(i + 1, r - 1), z0 = std::max(j - 1, 0), z1 = std::min(j + 1, r - 1);
  // Central differences over two samples; the edges use one.
  const i64 dx = (sample_height_mm(m, s, x1, j) - sample_height_mm(m, s, x0, j)) / (x1 - x0);
  const i64 dz = (sample_height_mm(m, s, i, z1) - sample_height_mm(m, s, i, z0)) / (z1 - z0);
  return {dx * dx + dz * dz, g.spacing_mm() * g.spacing_mm()};
}

// tan^2 of the angles used, as fractions.
constexpr i64 kTan2_20[2] = {1325, 10000};
constexpr i64 kTan2_25[2] = {2174, 10000};
constexpr i64 kTan2_30[2] = {1, 3};

void make_grass(GeneratedMap& m, const MapSettings& s, const Grid& g) {
  const int dr = s.detail_resolution;
  m.detail_resolution = dr;
  for (auto& layer : m.grass) layer.assign(static_cast<std::size_t>(dr) * dr, 0);
  for (int cz = 0; cz < dr; ++cz) {
    for (int cx = 0; cx < dr; ++cx) {
      // The height sample nearest the cell's centre.
      const int i = static_cast<int>((static_cast<i64>(2 * cx + 1) * (s.resolution - 1)) / (2 * dr));
      const int j = static_cast<int>((static_cast<i64>(2 * cz + 1) * (s.resolution - 1)) / (2 * dr));
      const i64 h = sample_height_mm(m, s, i, j);
      const Slope sl = slope_at(m, s, g, i, j);
      const i64 meadow = value_noise(s.seed, kMeadow, i, j, 5);
      const i64 flowers = value_noise(s.seed, kFlowers, i, j, 3);
      const std::size_t c = static_cast<std::size_t>(cz) * dr + cx;
      const i64 above = h - s.water_mm;
      if (above <= 0) continue;  // under water
      // 0: meadow grass on the gentle lowlands, in patches.
      if (h < 170000 && sl.below(kTan2_25[0], kTan2_25[1]))
        m.grass[0][c] = static_cast<std::uint8_t>(4 + meadow * 12 / 65536);
      // 1: lush grass along the shore, thinning with height above the water.
      if (above < 8000) m.grass[1][c] = static_cast<std::uint8_t>(16 - above * 12 / 8000);
      // 2: flowers where their noise peaks, on lower gentle ground.
      if (h < 150000 && flowers > 42000 && sl.below(kTan2_20[0], kTan2_20[1]))
        m.grass[2][c] = static_cast<std::uint8_t>(1 + (flowers - 42000) * 8 / (65536 - 42000));
      // 3: dry tufts on the heights and on steeper slopes.
      if (h >= 150000 || !sl.below(kTan2_25[0], kTan2_25[1]))
        m.grass[3][c] = static_cast<std::uint8_t>(2 + meadow * 8 / 65536);
    }
  }
}

void make_trees(GeneratedMap& m, const MapSettings& s, const Grid& g) {
  // One candidate per 40-unit cell (10 samples), jittered; forests where their noise is high.
  constexpr int kCell = 10, kBorder = 4;
  const int cells = (s.resolution - 1) / kCell;
  for (int cz = 0; cz < cells; ++cz) {
    for (int cx = 0; cx < cells; ++cx) {
      const u64 h = hash(s.seed, cx, cz, kTreePick);
      const int i = std::clamp(cx * kCell + static_cast<int>(h % kCell), kBorder, s.resolution - 1 - kBorder);
      const int j = std::clamp(cz * kCell + static_cast<int>((h >> 8) % kCell), kBorder, s.resolution - 1 - kBorder);
      const i64 forest = value_noise(s.seed, kForest, i, j, 6);
      if (static_cast<i64>((h >> 16) & 0xFFFF) >= (forest - 34000) * 2) continue;
      const i64 x = g.world_mm(i), z = g.world_mm(j), y = sample_height_mm(m, s, i, j);
      if (y < s.water_mm + 3000) continue;  // dry ground only
      if (!slope_at(m, s, g, i, j).below(kTan2_30[0], kTan2_30[1])) continue;
      if (g.fallback_distance(x, z) < 40000) continue;  // keep the clearing open
      m.trees.push_back({i, j, x, y, z, static_cast<int>((h >> 32) % 360), 80 + static_cast<int>((h >> 48) % 51)});
    }
  }
}

void make_spawners(GeneratedMap& m, const MapSettings& s, const Grid& g) {
  // One per 512-unit block where the block has level, dry ground away from the player and the lake.
  constexpr int kBlocks = 4, kTries = 64;
  const int block = (s.resolution - 1) / kBlocks;
  for (int bz = 0; bz < kBlocks; ++bz) {
    for (int bx = 0; bx < kBlocks; ++bx) {
      for (int t = 0; t < kTries; ++t) {
        const u64 h = hash(s.seed, bx * kTries + t, bz, kSpawnPick);
        const int i = bx * block + 16 + static_cast<int>(h % static_cast<u64>(block - 32));
        const int j = bz * block + 16 + static_cast<int>((h >> 20) % static_cast<u64>(block - 32));
        const i64 x = g.world_mm(i), z = g.world_mm(j), y = sample_height_mm(m, s, i, j);
        if (y < s.water_mm + 5000 || !slope_at(m, s, g, i, j).below(kTan2_20[0], kTan2_20[1])) continue;
        if (g.fallback_distance(x, z) < 150000) continue;
        if (!s.coast && g.lake_distance(x, z) < s.lake_radius_x_mm + 20000) continue;
        m.spawners.push_back({i, j, x, y, z, 0, 100});
        break;
      }
    }
  }
}

void make_sea_points(GeneratedMap& m, const MapSettings& s, const Grid& g) {
  // One per 256-unit block of the map where the block holds sea at least 5 deeper than the shelf.
  constexpr int kBlocks = 8, kTries = 64;
  const int block = (s.resolution - 1) / kBlocks;
  for (int bz = 0; bz < kBlocks; ++bz) {
    for (int bx = 0; bx < kBlocks; ++bx) {
      for (int t = 0; t < kTries; ++t) {
        const u64 h = hash(s.seed, bx * kTries + t, bz, kSeaPick);
        const int i = bx * block + static_cast<int>(h % static_cast<u64>(block));
        const int j = bz * block + static_cast<int>((h >> 20) % static_cast<u64>(block));
        if (sample_height_mm(m, s, i, j) > s.water_mm - s.sea_depth_min_mm - 5000) continue;
        m.sea_points.push_back({i, j, g.world_mm(i), s.water_mm - 10000, g.world_mm(j), 0, 100});
        break;
      }
    }
  }
}

std::string mm(i64 v) { return fmt::format("{}{}.{:03}", v < 0 ? "-" : "", std::abs(v) / 1000, std::abs(v) % 1000); }

bool write_text(const std::filesystem::path& file, const std::string& text, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
    error = fmt::format("{}: write failed", file.string());
    return false;
  }
  return true;
}

}  // namespace

std::int64_t sample_height_mm(const GeneratedMap& map, const MapSettings& settings, int x, int z) {
  const i64 v = map.heights[static_cast<std::size_t>(z) * map.resolution + x];
  return (v * settings.height_range_mm + 32767) / 65535;
}

GeneratedMap generate_map(const MapSettings& settings) {
  GeneratedMap m;
  const Grid g{settings};
  m.resolution = settings.resolution;
  m.heights.resize(static_cast<std::size_t>(m.resolution) * m.resolution);
  for (int j = 0; j < m.resolution; ++j) {
    for (int i = 0; i < m.resolution; ++i) {
      m.heights[static_cast<std::size_t>(j) * m.resolution + i] =
          to_sample(height_at(g, i, j), settings.height_range_mm);
    }
  }
  make_grass(m, settings, g);
  make_trees(m, settings, g);
  make_spawners(m, settings, g);
  if (settings.coast) make_sea_points(m, settings, g);
  return m;
}

MapSettings coast_settings() {
  MapSettings s;
  s.seed = 42;
  s.name = "Map2";
  s.coast = true;
  s.water_mm = 80000;
  s.fallback_x_mm = 1150000;
  s.fallback_z_mm = 1024000;
  // On the gentle shore's slope, so the clearing's edge does not climb steeply toward the hills.
  s.fallback_height_mm = 139000;
  return s;
}

std::string trees_template(const GeneratedMap& map) {
  std::string out = "{\"template\": {\n  \"name\": \"Trees\",\n  \"children\": [\n";
  for (std::size_t k = 0; k < map.trees.size(); ++k) {
    const MapPoint& t = map.trees[k];
    out += fmt::format(
        "    {{\"instance\": \"Environment/Tree\", \"name\": \"Tree_{:03}\", \"position\": [{}, {}, {}], "
        "\"rotation\": [0, {}, 0], \"scale\": {}.{:02}}}{}\n",
        k, mm(t.x_mm), mm(t.y_mm), mm(t.z_mm), t.yaw_deg, t.scale_percent / 100, t.scale_percent % 100,
        k + 1 < map.trees.size() ? "," : "");
  }
  out += "  ]\n}}\n";
  return out;
}

namespace {

// A template of empty nodes "<node>_00", ... at the points, under a node named `name`.
std::string points_template(const std::vector<MapPoint>& points, const char* name, const char* node) {
  std::string out = fmt::format("{{\"template\": {{\n  \"name\": \"{}\",\n  \"children\": [\n", name);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const MapPoint& p = points[k];
    out += fmt::format("    {{\"name\": \"{}_{:02}\", \"position\": [{}, {}, {}]}}{}\n", node, k, mm(p.x_mm), mm(p.y_mm),
                       mm(p.z_mm), k + 1 < points.size() ? "," : "");
  }
  out += "  ]\n}}\n";
  return out;
}

}  // namespace

std::string spawn_points_template(const GeneratedMap& map) { return points_template(map.spawners, "SpawnPoints", "Spawner"); }

std::string sea_points_template(const GeneratedMap& map) { return points_template(map.sea_points, "SeaPoints", "SeaPoint"); }

bool write_map(const GeneratedMap& map, const MapSettings& settings, const std::filesystem::path& content,
               std::string& error) {
  const std::filesystem::path dir = content / "assets" / "Terrain";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = fmt::format("{}: {}", dir.string(), ec.message());
    return false;
  }
  if (!engine::write_heightmap(dir / (settings.name + ".r16"), {map.resolution, map.heights}, error)) return false;
  for (int k = 0; k < kGrassLayers; ++k) {
    const auto file = dir / fmt::format("{}_Grass{}.r8", settings.name, k);
    if (!engine::write_detail_map(file, {map.detail_resolution, map.grass[static_cast<std::size_t>(k)]}, error))
      return false;
  }
  if (settings.coast && !write_text(dir / (settings.name + "SeaPoints.json"), sea_points_template(map), error))
    return false;
  return write_text(dir / (settings.name + "Trees.json"), trees_template(map), error) &&
         write_text(dir / (settings.name + "SpawnPoints.json"), spawn_points_template(map), error);
}

}  // namespace map_tool
