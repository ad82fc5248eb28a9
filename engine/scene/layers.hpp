#pragma once
// Layers: every node sits on one of 32 layers; bodies collide and queries filter by them, and content
// names them. The names come from one table (content/layers.json) that physics and the data layer both
// read; the built-in defaults below are the same table, so code that runs before content is loaded
// agrees with it.
//
// Resolve names once (at set-up) and keep the masks: the lookups compare strings.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using LayerMask = std::uint32_t;

inline constexpr int kLayerCount = 32;
inline constexpr int kLayerDefault = 0;
inline constexpr int kLayerTransparentFx = 1;
inline constexpr int kLayerIgnoreRaycast = 2;
inline constexpr int kLayerWater = 4;
inline constexpr int kLayerUi = 5;
inline constexpr int kLayerWalk = 8;
inline constexpr int kLayerTrees = 9;
inline constexpr int kLayerPlayer = 10;
// Detectors that only trigger volumes on "Ignore Raycast" meet (the music zones' "AudioDetect").
inline constexpr int kLayerAudioDetect = 11;
// Foot triggers that only meet the ground ("Footprint").
inline constexpr int kLayerFootprint = 12;

inline constexpr LayerMask kNoLayers = 0u;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
// What a query hits when it names no mask: every layer except "Ignore Raycast".
inline constexpr LayerMask kDefaultQueryLayers = ~(1u << kLayerIgnoreRaycast);

constexpr LayerMask layer_bit(int layer) { return layer >= 0 && layer < kLayerCount ? (1u << layer) : 0u; }

class LayerTable {
 public:
  // The process-wide table, holding the defaults until load() or parse() replaces them.
  static LayerTable& instance();

  LayerTable();

  // The name of a layer number; empty for numbers without a name.
  const std::string& name(int layer) const;
  // The number of a named layer, or -1.
  int find(std::string_view name) const;
  // Layer pairs that never collide with each other.
  const std::vector<std::pair<int, int>>& ignored_pairs() const { return ignored_; }

  // Replaces the table from JSON text or a file; on failure the table is unchanged and `error` says why.
  bool parse(std::string_view json, std::string& error);
  bool load(const std::string& path, std::string& error);
  void reset_to_defaults();

 private:
  std::string names_[kLayerCount];
  std::vector<std::pair<int, int>> ignored_;
};

// Shortcuts on the process-wide table. Unknown names log a warning: -1, or no bit in a mask.
int layer_from_name(std::string_view name);
const std::string& layer_name(int layer);
LayerMask layer_mask(std::initializer_list<std::string_view> names);

}  // namespace engine
