/*
 * Keeps the names of the 32 layers and the list of layer pairs that do not collide, starting from
 * built-in defaults. New content comes in through load(), which reads a file and hands its text to
 * parse(); parse() checks everything in local copies and swaps them in at the end. The free
 * functions at the bottom answer from the one shared instance. A reference obtained from name() or
 * ignored_pairs() points into the table, so its contents change when the table is replaced.
 */
#include "engine/scene/layers.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.hpp"

namespace engine {

// The table is built on the first call, so it can be used from other static initialisers whatever
// their order.
LayerTable& LayerTable::instance() {
  static LayerTable table;
  return table;
}

LayerTable::LayerTable() { reset_to_defaults(); }

void LayerTable::reset_to_defaults() {
  // A parsed table may have named numbers that have no default, such as 20; clearing first drops
  // those names.
  for (auto& n : names_) n.clear();
  names_[kLayerDefault] = "Default";
  names_[kLayerTransparentFx] = "TransparentFX";
  names_[kLayerIgnoreRaycast] = "Ignore Raycast";
  names_[kLayerWater] = "Water";
  names_[kLayerUi] = "UI";
  names_[kLayerWalk] = "WalkLayer";
  names_[kLayerTrees] = "Trees";
  names_[kLayerPlayer] = "Player";
  names_[kLayerAudioDetect] = "AudioDetect";
  names_[kLayerFootprint] = "Footprint";
  ignored_.clear();
  // Of the named layers, AudioDetect is left colliding with "Ignore Raycast" alone: its pair with
  // Footprint comes from the next loop. Footprint in turn keeps Default and WalkLayer. Unnamed
  // numbers appear in no pair.
  for (int other : {kLayerDefault, kLayerTransparentFx, kLayerWater, kLayerUi, kLayerWalk, kLayerTrees, kLayerPlayer,
                    kLayerAudioDetect}) {
    ignored_.emplace_back(kLayerAudioDetect, other);
  }
  for (int other : {kLayerTransparentFx, kLayerIgnoreRaycast, kLayerWater, kLayerUi, kLayerTrees, kLayerPlayer,
                    kLayerAudioDetect, kLayerFootprint}) {
    ignored_.emplace_back(kLayerFootprint, other);
  }
}

const std::string& LayerTable::name(int layer) const {
  static const std::string empty;
  return layer >= 0 && layer < kLayerCount ? names_[layer] : empty;
}

int LayerTable::find(std::string_view name) const {
  // Unnamed slots hold empty strings, so an empty search would otherwise match the first of them,
  // number 3 in the defaults.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i) {
    if (names_[i] == name) return i;
  }
  return -1;
}

bool LayerTable::parse(std::string_view json, std::string& error) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(json);
  } catch (const std::exception& e) {
    error = std::string("not JSON: ") + e.what();
    return false;
  }
  if (!doc.is_object() || !doc.contains("layers") || !doc["layers"].is_array()) {
    error = "expected an object with a \"layers\" array";
    return false;
  }
  std::string names[kLayerCount];
  std::size_t i = 0;
  for (const auto& entry : doc["layers"]) {
    const std::string where = "layers[" + std::to_string(i++) + "]";
    if (!entry.is_object() || !entry.contains("layer") || !entry["layer"].is_number_integer() ||
        !entry.contains("name") || !entry["name"].is_string()) {
      error = where + ": expected {\"layer\": <0..31>, \"name\": <text>}";
      return false;
    }
    const int layer = entry["layer"].get<int>();
    const std::string name = entry["name"].get<std::string>();
    if (layer < 0 || layer >= kLayerCount) {
      error = where + ": layer " + std::to_string(layer) + " is outside 0..31";
      return false;
    }
    // An empty string marks a free slot, which is how a second entry for the same number is
    // noticed.
    if (name.empty() || !names[layer].empty()) {
      error = where + ": empty name or layer " + std::to_string(layer) + " named twice";
      return false;
    }
    for (const auto& other : names) {
      if (other == name) {
        error = where + ": the name \"" + name + "\" is used twice";
        return false;
      }
    }
    names[layer] = name;
  }
  // Stays empty when the document has no "ignore_collisions", so such a document also removes the
  // default pairs.
  std::vector<std::pair<int, int>> ignored;
  if (doc.contains("ignore_collisions")) {
    const auto& list = doc["ignore_collisions"];
    if (!list.is_array()) {
      error = "ignore_collisions: expected an array of name pairs";
      return false;
    }
    i = 0;
    for (const auto& pair : list) {
      const std::string where = "ignore_collisions[" + std::to_string(i++) + "]";
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        error = where + ": expected [\"LayerA\", \"LayerB\"]";
        return false;
      }
      // Names are looked up among the layers of this document, not in the current table. Naming
      // one layer twice is accepted and gives a pair such as (11, 11).
      int a = -1, b = -1;
      for (int l = 0; l < kLayerCount; ++l) {
        if (names[l] == pair[0].get<std::string>()) a = l;
        if (names[l] == pair[1].get<std::string>()) b = l;
      }
      if (a < 0 || b < 0) {
        error = where + ": unknown layer name";
        return false;
      }
      ignored.emplace_back(a, b);
    }
  }
  // Every check has passed by now; the early returns above leave the members untouched.
  for (int l = 0; l < kLayerCount; ++l) names_[l] = std::move(names[l]);
  ignored_ = std::move(ignored);
  return true;
}

bool LayerTable::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!parse(text.str(), error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

int layer_from_name(std::string_view name) {
  const int layer = LayerTable::instance().find(name);
  if (layer < 0) log_warning("layers: no layer is named '{}'", name);
  return layer;
}

const std::string& layer_name(int layer) { return LayerTable::instance().name(layer); }

LayerMask layer_mask(std::initializer_list<std::string_view> names) {
  LayerMask mask = 0;
  // An unknown name yields -1, for which layer_bit() gives 0, so the other names still count:
  // "Default" and "Water" make 1 | 16 = 17.
  for (std::string_view n : names) mask |= layer_bit(layer_from_name(n));
  return mask;
}

}  // namespace engine
