#pragma once
// Mixers: a level stage between sources and the output. A mixer exposes parameters in decibels
// ("AudioValue"); each one attenuates (or boosts) every source routed to the mixer, and their sum
// gives the mixer's gain. Levels are clamped to -80..20 dB; -80 dB is silence.
//
// A mixer is a live object shared by everything routed to it, also when it is a content asset: its
// levels change at run time through a const reference, the way the shared asset is handed out.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/name.hpp"
#include "engine/scene/type.hpp"

namespace engine {

class AudioMixer {
 public:
  ZEVO_RECORD(AudioMixer)
  static void describe(TypeBuilder<AudioMixer>& t);

  static constexpr float kSilentDb = -80.0f;
  static constexpr float kMaxDb = 20.0f;

  AudioMixer() = default;
  AudioMixer(std::string name, std::vector<std::string> exposed);

  // Content fields: "name" and "exposed" (the parameter names, each starting at 0 dB).
  std::string name;
  std::vector<std::string> exposed;

  // Sets an exposed parameter; false (and a warning once per name) when the mixer has none by that
  // name.
  bool set_float(std::string_view parameter, float db) const;
  bool get_float(std::string_view parameter, float& db) const;
  // Back to 0 dB.
  bool clear_float(std::string_view parameter) const;

  // The linear gain of everything routed here: 10^(sum of levels / 20), 0 at or below -80 dB.
  float gain() const;
  // Bumped by every level change, so players re-read the gain only when it moved.
  std::uint64_t version() const { return version_; }

 private:
  struct Level {
    Name id;
    float db = 0.0f;
  };
  void sync() const;
  Level* find(std::string_view parameter) const;
  mutable std::vector<Level> levels_;
  mutable std::uint64_t version_ = 1;
  mutable std::size_t bound_ = 0;  // how many names of `exposed` levels_ mirrors
};

}  // namespace engine
