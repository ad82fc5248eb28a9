#pragma once
// Numbers that grow with a level: combat, skills and buffs read a stat at level L as
// base + bonus x (L - 1); a requirement to leave level L is read by passing L + 1.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/type.hpp"

namespace level_based_detail {

// The integer kinds saturate instead of wrapping: a huge level or bonus in the data must not turn a
// stat negative.
inline std::int64_t saturating_get(std::int64_t baseValue, std::int64_t bonusPerLevel, int level) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::int64_t steps = static_cast<std::int64_t>(level) - 1;
  std::int64_t grown = 0, sum = 0;
  if (__builtin_mul_overflow(bonusPerLevel, steps, &grown)) return (bonusPerLevel < 0) != (steps < 0) ? kMin : kMax;
  // An addition overflows only when both parts have the same sign.
  if (__builtin_add_overflow(baseValue, grown, &sum)) return grown < 0 ? kMin : kMax;
  return sum;
}

inline int saturating_get(int baseValue, int bonusPerLevel, int level) {
  // Every product and sum of ints fits 64 bits.
  const std::int64_t v = static_cast<std::int64_t>(baseValue) +
                         static_cast<std::int64_t>(bonusPerLevel) * (static_cast<std::int64_t>(level) - 1);
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace level_based_detail

struct LevelBasedInt {
  ZEVO_RECORD(LevelBasedInt)
  static void describe(engine::TypeBuilder<LevelBasedInt>& t) {
    t.field("baseValue", &LevelBasedInt::baseValue);
    t.field("bonusPerLevel", &LevelBasedInt::bonusPerLevel);
  }

  int baseValue = 0;
  int bonusPerLevel = 0;

  int Get(int level) const { return level_based_detail::saturating_get(baseValue, bonusPerLevel, level); }
};

// Reads a 64-bit integer (an integral number, or a float without a fraction inside the range); the
// reason when it is not one.
std::optional<std::string> ReadInt64(const nlohmann::json& j, std::int64_t& out);

// Content has no 64-bit number fields yet, so this one is filled from code (the skill definitions
// read theirs themselves, through Read).
struct LevelBasedLong {
  std::int64_t baseValue = 0;
  std::int64_t bonusPerLevel = 0;

  std::int64_t Get(int level) const {
    return level_based_detail::saturating_get(baseValue, bonusPerLevel, level);
  }

  // From {"baseValue": n, "bonusPerLevel": n} (keys left out keep their values); the reason when it
  // is not one, with the offending key appended to `pointer` (the object's JSON pointer).
  std::optional<std::string> Read(const nlohmann::json& j, std::string& pointer);
};

struct LevelBasedFloat {
  ZEVO_RECORD(LevelBasedFloat)
  static void describe(engine::TypeBuilder<LevelBasedFloat>& t) {
    t.field("baseValue", &LevelBasedFloat::baseValue);
    t.field("bonusPerLevel", &LevelBasedFloat::bonusPerLevel);
  }

  float baseValue = 0.0f;
  float bonusPerLevel = 0.0f;

  float Get(int level) const { return baseValue + bonusPerLevel * static_cast<float>(level - 1); }
};
