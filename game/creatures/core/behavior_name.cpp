/*
 * Turns activity text into an id and suffix flags at the moment of assignment, so later tests
 * compare small integers. One text table, indexed by id, serves both directions: reading the text
 * of an id and searching for the id of a text. Both assign paths set text, id and flags together,
 * and the comparisons rely on those three agreeing.
 */
#include "game/creatures/core/behavior_name.hpp"

#include <array>
#include <ostream>

namespace {

// Other has to stay the last enumerator, because the table size and the search bounds derive from
// it: 20 + 1 gives 21 entries.
constexpr std::size_t kIdCount = static_cast<std::size_t>(Behavior::Other) + 1;

// Indexed by Behavior; None and Other have no text of their own.
constexpr std::array<std::string_view, kIdCount> kTexts = {
    "",         "ToPath",   "ToWaypoint", "ToRepose", "Repose", "ToWater", "Water",
    "ToFood",   "Food",     "ToHunt",     "Hunt",     "Battle", "Contest", "ToHerd",
    "ToFriend", "ToTarget", "ToFlee",     "Follower", "Player", "Dead",    "",
};

constexpr std::uint8_t suffix_flags(std::string_view t, std::uint8_t hunt, std::uint8_t food, std::uint8_t water,
                                    std::uint8_t contest) {
  return static_cast<std::uint8_t>((t.ends_with("Hunt") ? hunt : 0) | (t.ends_with("Food") ? food : 0) |
                                   (t.ends_with("Water") ? water : 0) | (t.ends_with("Contest") ? contest : 0));
}

Behavior lookup(std::string_view text) {
  if (text.empty()) return Behavior::None;
  // Starts at 1 and stops before the last entry, so the two blank texts are never compared; the
  // match is case-sensitive.
  for (std::size_t i = 1; i + 1 < kIdCount; ++i) {
    if (kTexts[i] == text) return static_cast<Behavior>(i);
  }
  return Behavior::Other;
}

}  // namespace

std::string_view BehaviorName::Text(Behavior id) {
  const auto i = static_cast<std::size_t>(id);
  return i < kIdCount ? kTexts[i] : std::string_view();
}

void BehaviorName::assign(Behavior id) {
  static constexpr auto kFlags = [] {
    std::array<std::uint8_t, kIdCount> f{};
    for (std::size_t i = 0; i < kIdCount; ++i)
      f[i] = suffix_flags(kTexts[i], kEndsHunt, kEndsFood, kEndsWater, kEndsContest);
    return f;
  }();
  // Other names no word of its own: assigning it clears the text.
  if (id == Behavior::Other) id = Behavior::None;
  // Every vocabulary word fits the string's inline buffer: no allocation.
  text_.assign(Text(id));
  id_ = id;
  flags_ = kFlags[static_cast<std::size_t>(id)];
}

void BehaviorName::assign(std::string_view text) {
  text_.assign(text);
  id_ = lookup(text);
  // The flags come from the text itself, so a word outside the vocabulary such as "PackHunt" has
  // the id Other and still answers EndsWithHunt.
  flags_ = suffix_flags(text, kEndsHunt, kEndsFood, kEndsWater, kEndsContest);
}

std::ostream& operator<<(std::ostream& out, const BehaviorName& b) { return out << b.view(); }
