/*
 * Reads 64-bit level numbers from JSON strictly: a value that would be rounded, wrapped or cut is
 * refused with a reason. Read passes each known key through ReadInt64 and stops at the first
 * failure, so fields stored before it keep their new values.
 */
#include "game/rpg/level_based.hpp"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/data/load_result.hpp"

std::optional<std::string> ReadInt64(const nlohmann::json& j, std::int64_t& out) {
  if (j.is_number_integer()) {
    // Checked while still unsigned, because converting 2^63 or more to a signed integer would wrap
    // to a negative number.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      return fmt::format("{} does not fit a 64-bit integer", j.dump());
    }
    out = j.get<std::int64_t>();
    return std::nullopt;
  }
  if (j.is_number_float()) {
    // 3.0 is accepted and 3.5 refused. NaN fails the first test since it never equals itself, and
    // infinities fail the range tests.
    const double d = j.get<double>();
    // 2^63 is the first double above the range.
    if (std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
      return fmt::format("expected a 64-bit integer, got {}", j.dump());
    }
    out = static_cast<std::int64_t>(d);
    return std::nullopt;
  }
  return fmt::format("expected a 64-bit integer, got {}", engine::quoted_excerpt(j.dump()));
}

std::optional<std::string> LevelBasedLong::Read(const nlohmann::json& j, std::string& pointer) {
  if (!j.is_object()) return fmt::format("expected an object, got {}", engine::quoted_excerpt(j.dump()));
  for (const auto& [key, value] : j.items()) {
    std::int64_t* into = key == "baseValue" ? &baseValue : key == "bonusPerLevel" ? &bonusPerLevel : nullptr;
    if (!into) {
      pointer += "/" + engine::quoted_excerpt(key);
      return std::string("unknown field");
    }
    if (auto why = ReadInt64(value, *into)) {
      pointer += "/" + key;
      return why;
    }
  }
  return std::nullopt;
}
