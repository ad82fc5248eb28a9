#pragma once
// An animal's activity: the text that content, tests and logs see ("ToHunt", "Dead") together with
// an id resolved when the text is assigned, so code that runs every physics step compares ids and
// precomputed suffix flags instead of text. Reads like a std::string (it converts to one), and any
// text may be stored: a word outside the vocabulary has the id Behavior::Other.

#include <fmt/format.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

enum class Behavior : std::uint8_t {
  None,  // unset or empty
  ToPath,
  ToWaypoint,
  ToRepose,
  Repose,
  ToWater,
  Water,
  ToFood,
  Food,
  ToHunt,
  Hunt,
  Battle,
  Contest,
  ToHerd,
  ToFriend,
  ToTarget,
  ToFlee,
  Follower,
  Player,
  Dead,
  Other,  // any other text
};

class BehaviorName {
 public:
  BehaviorName() = default;
  BehaviorName(Behavior id) { assign(id); }                                       // NOLINT(google-explicit-constructor)
  BehaviorName(std::string_view text) { assign(text); }                           // NOLINT(google-explicit-constructor)
  BehaviorName(const char* text) { assign(std::string_view(text ? text : "")); }  // NOLINT
  BehaviorName(const std::string& text) { assign(std::string_view(text)); }       // NOLINT

  BehaviorName& operator=(Behavior id) {
    assign(id);
    return *this;
  }
  BehaviorName& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  BehaviorName& operator=(const char* text) {
    assign(std::string_view(text ? text : ""));
    return *this;
  }
  BehaviorName& operator=(const std::string& text) {
    assign(std::string_view(text));
    return *this;
  }

  Behavior id() const { return id_; }
  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  operator const std::string&() const { return text_; }  // NOLINT(google-explicit-constructor)
  bool empty() const { return text_.empty(); }
  std::size_t size() const { return text_.size(); }
  bool starts_with(std::string_view s) const { return view().starts_with(s); }
  bool ends_with(std::string_view s) const { return view().ends_with(s); }

  // Suffix tests the searches and the look-at ask every step, answered from flags set on assignment.
  bool EndsWithHunt() const { return (flags_ & kEndsHunt) != 0; }
  bool EndsWithFood() const { return (flags_ & kEndsFood) != 0; }
  bool EndsWithWater() const { return (flags_ & kEndsWater) != 0; }
  bool EndsWithContest() const { return (flags_ & kEndsContest) != 0; }

  // The text of a vocabulary id ("" for None and Other).
  static std::string_view Text(Behavior id);

  friend bool operator==(const BehaviorName& a, Behavior b) { return a.id_ == b; }
  friend bool operator==(const BehaviorName& a, const BehaviorName& b) {
    return a.id_ == b.id_ && (a.id_ != Behavior::Other || a.text_ == b.text_);
  }
  // Text comparisons, for tests and set-up code; per-step code compares ids.
  friend bool operator==(const BehaviorName& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const BehaviorName& a, const char* b) { return a.view() == std::string_view(b ? b : ""); }
  friend bool operator==(const BehaviorName& a, const std::string& b) { return a.view() == std::string_view(b); }

 private:
  static constexpr std::uint8_t kEndsHunt = 1;
  static constexpr std::uint8_t kEndsFood = 2;
  static constexpr std::uint8_t kEndsWater = 4;
  static constexpr std::uint8_t kEndsContest = 8;

  void assign(Behavior id);
  void assign(std::string_view text);

  std::string text_;
  Behavior id_ = Behavior::None;
  std::uint8_t flags_ = 0;
};

std::ostream& operator<<(std::ostream& out, const BehaviorName& b);

template <>
struct fmt::formatter<BehaviorName> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const BehaviorName& b, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(b.view(), ctx);
  }
};
