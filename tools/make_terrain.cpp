// Writes a map's generated content files: make_terrain [--map 1|2] [--seed N] [--name Map1]
// [--content DIR] (DIR defaults to ./content; map 2 is the coast, named Map2). The same seed always writes the same bytes.

#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/map_generator.hpp"

namespace {

int usage() {
  std::fputs("usage: make_terrain [--map 1|2] [--seed N] [--name NAME] [--content DIR]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  map_tool::MapSettings settings;
  std::string content = "content";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string_view value = argv[++i];
    if (arg == "--map" && (value == "1" || value == "2")) {
      // The shape first: a seed or name given with it overrides the shape's own.
      if (value == "2") settings = map_tool::coast_settings();
    } else if (arg == "--seed") {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), settings.seed);
      if (ec != std::errc{} || end != value.data() + value.size()) return usage();
    } else if (arg == "--name" && !value.empty() && value.find('/') == std::string_view::npos) {
      settings.name = value;
    } else if (arg == "--content") {
      content = value;
    } else {
      return usage();
    }
  }
  const map_tool::GeneratedMap map = map_tool::generate_map(settings);
  std::string error;
  if (!map_tool::write_map(map, settings, content, error)) {
    fmt::print(stderr, "make_terrain: {}\n", error);
    return 1;
  }
  std::int64_t lowest = INT64_MAX;
  for (int z = 0; z < map.resolution; ++z) {
    for (int x = 0; x < map.resolution; ++x) lowest = std::min(lowest, map_tool::sample_height_mm(map, settings, x, z));
  }
  fmt::print("{}: seed {}, {} x {} heights, lowest {:.3f}, {} trees, {} spawners\n", settings.name, settings.seed,
             map.resolution, map.resolution, static_cast<double>(lowest) / 1000.0, map.trees.size(),
             map.spawners.size());
  return 0;
}
