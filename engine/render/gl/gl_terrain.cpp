// The terrain's mesh for the GL renderer: built from the height field when the terrain, its heights
// or its detail layers change.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/gl/gl_internal.hpp"
#include "engine/terrain/terrain.hpp"

namespace engine {

namespace {

// A full grid has 257 * 257 = 66,049 vertices, more than 16-bit indices can address.
constexpr int kMaxSide = 257;       // vertices per side at most
// Each row is compared in every layer; at a detail resolution of 512 a full sweep takes 64 calls.
constexpr int kDetailRowsPerFrame = 8;

Color terrain_color(float height01, float slope_deg, float grass) {
  const Color sand{0.76f, 0.70f, 0.50f, 1.0f};
  const Color grass_c{0.33f, 0.52f, 0.22f, 1.0f};
  const Color lush{0.18f, 0.42f, 0.12f, 1.0f};
  const Color rock{0.47f, 0.43f, 0.39f, 1.0f};
  const Color snow{0.93f, 0.94f, 0.96f, 1.0f};
  Color c = lerp(sand, grass_c, smooth_step(0.0f, 1.0f, inverse_lerp(0.02f, 0.10f, height01)));
  c = lerp(c, lush, clamp01(grass) * 0.8f);
  c = lerp(c, rock, smooth_step(0.0f, 1.0f, inverse_lerp(0.70f, 0.85f, height01)));
  c = lerp(c, rock, smooth_step(0.0f, 1.0f, inverse_lerp(30.0f, 45.0f, slope_deg)));
  c = lerp(c, snow, smooth_step(0.0f, 1.0f, inverse_lerp(0.90f, 0.97f, height01)) * (1.0f - inverse_lerp(40.0f, 55.0f, slope_deg)));
  return c;
}

// An FNV-style hash that takes each density as one 32-bit value. Multiplying by an odd number
// loses nothing modulo 2^32, so a change to a single cell always changes the result; several
// changes in one row can in rare cases cancel out.
std::uint32_t row_checksum(const Terrain& t, int layer, int z) {
  std::uint32_t h = 2166136261u;
  for (int x = 0; x < t.detail_resolution(); ++x) {
    h = (h ^ static_cast<std::uint32_t>(t.detail_density(layer, x, z))) * 16777619u;
  }
  return h;
}

}  // namespace

// Returns the mesh kept in the renderer's terrain state, rebuilt in full when a difference is
// found, or null when it has no triangles. Vertex colours include the grass density, so a detail
// edit needs a new mesh too.
gl::MeshBuffers* GlRenderer::Impl::terrain_buffers(Terrain& t) {
  TerrainState& s = terrain;
  const int res = t.resolution();
  const std::size_t samples = static_cast<std::size_t>(res) * static_cast<std::size_t>(res);
  // The sample count is tested before memcmp runs, so the comparison cannot read past the stored
  // heights.
  bool dirty = !s.built || s.terrain.get() != &t || s.resolution != res || !(s.size == t.size()) ||
               s.detail_resolution != t.detail_resolution() || s.detail_layers != t.detail_layer_count() ||
               s.heights.size() != samples ||
               std::memcmp(s.heights.data(), t.height_data(), samples * sizeof(float)) != 0;
  // Detail layers have no change counter: a few rows are compared each frame, so an edit shows
  // within about a second.
  if (!dirty && s.detail_layers > 0 && s.detail_resolution > 0) {
    for (int k = 0; k < kDetailRowsPerFrame && !dirty; ++k) {
      const int z = s.detail_cursor;
      // The cursor survives between calls, so each call continues where the last one stopped and
      // wraps at the final row.
      s.detail_cursor = (s.detail_cursor + 1) % s.detail_resolution;
      for (int layer = 0; layer < s.detail_layers; ++layer) {
        const std::size_t slot = static_cast<std::size_t>(layer) * static_cast<std::size_t>(s.detail_resolution) +
                                 static_cast<std::size_t>(z);
        if (row_checksum(t, layer, z) != s.detail_rows[slot]) {
          dirty = true;
          break;
        }
      }
    }
  }
  if (!dirty) return s.buffers.index_count > 0 ? &s.buffers : nullptr;

  // The values compared above are stored again here; a field left out would keep the terrain dirty
  // and rebuild it on every call.
  s.terrain = &t;
  s.resolution = res;
  s.size = t.size();
  s.detail_resolution = t.detail_resolution();
  s.detail_layers = t.detail_layer_count();
  s.heights.assign(t.height_data(), t.height_data() + samples);
  s.detail_rows.resize(static_cast<std::size_t>(s.detail_layers) * static_cast<std::size_t>(s.detail_resolution));
  for (int layer = 0; layer < s.detail_layers; ++layer) {
    for (int z = 0; z < s.detail_resolution; ++z) {
      s.detail_rows[static_cast<std::size_t>(layer) * static_cast<std::size_t>(s.detail_resolution) +
                    static_cast<std::size_t>(z)] = row_checksum(t, layer, z);
    }
  }
  s.detail_cursor = 0;

  // Even sampling of the grid, the last row and column always included.
  const int step = std::max(1, (res - 1 + kMaxSide - 2) / (kMaxSide - 1));
  // The step is (res - 1) / 256 rounded up. With res 515 it is 3, which gives 172 points ending at
  // 513; the remainder adds a 173rd, which sample_index clamps to 514.
  const int side = (res - 1) / step + 1 + (((res - 1) % step) != 0 ? 1 : 0);
  auto sample_index = [&](int i) { return std::min(i * step, res - 1); };
  float lo = 1.0f, hi = 0.0f;
  for (float h : s.heights) {
    lo = std::min(lo, h);
    hi = std::max(hi, h);
  }
  const float range = hi - lo;

  vertex_scratch.clear();
  index_scratch.clear();
  const float last = static_cast<float>(res - 1);
  for (int iz = 0; iz < side; ++iz) {
    for (int ix = 0; ix < side; ++ix) {
      const int x = sample_index(ix), z = sample_index(iz);
      const float h = s.heights[static_cast<std::size_t>(z) * static_cast<std::size_t>(res) + static_cast<std::size_t>(x)];
      const float u = static_cast<float>(x) / last, v = static_cast<float>(z) / last;
      const Vec3 n = t.interpolated_normal(u, v);
      const float slope = t.steepness(u, v);
      float grass = 0.0f;
      if (s.detail_layers > 0) {
        const int dres = s.detail_resolution;
        // At u = 1 the product equals dres, one past the last cell, hence the clamp.
        const int dx = std::min(static_cast<int>(u * static_cast<float>(dres)), dres - 1);
        const int dz = std::min(static_cast<int>(v * static_cast<float>(dres)), dres - 1);
        int density = 0;
        for (int layer = 0; layer < s.detail_layers; ++layer) density += t.detail_density(layer, dx, dz);
        // A density of 8 summed over the layers is full grass; 4 gives 0.5, which terrain_color
        // turns into a 40 percent blend towards lush.
        grass = static_cast<float>(density) / 8.0f;
      }
      // Flat ground has no range to divide by; 0.3 lies above the sand blend and below the
      // height-based rock blend.
      const float h01 = range > 1e-6f ? (h - lo) / range : 0.3f;
      vertex_scratch.push_back({{static_cast<float>(x) * t.spacing_x(), h * s.size.y, static_cast<float>(z) * t.spacing_z()},
                                n,
                                {u, v},
                                to_color32(terrain_color(h01, slope, grass))});
    }
  }
  const auto stride = static_cast<std::uint32_t>(side);
  for (int iz = 0; iz + 1 < side; ++iz) {
    for (int ix = 0; ix + 1 < side; ++ix) {
      const std::uint32_t a = static_cast<std::uint32_t>(iz) * stride + static_cast<std::uint32_t>(ix);
      const std::uint32_t b = a + 1, d = a + stride, c = d + 1;
      // Split along the diagonal from (x + 1, z) to (x, z + 1), as the height samples interpolate;
      // wound clockwise seen from above.
      index_scratch.insert(index_scratch.end(), {a, d, b, b, d, c});
    }
  }
  s.buffers.upload(vertex_scratch, index_scratch);
  s.built = true;
  gl::check("terrain mesh");
  return s.buffers.index_count > 0 ? &s.buffers : nullptr;
}

}  // namespace engine
