/*
 * Converts numbers to and from text independently of the locale, and splits text at a separator.
 */
#include "game/foundation/text_format.hpp"

#include <charconv>
#include <cmath>

std::string float_text(float v) {
  char buf[32];
  // Without a precision this writes the shortest text that reads back to the same float.
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return "0";
  return std::string(buf, p);
}

bool parse_float_text(std::string_view text, float& out) {
  if (text.empty()) return false;
  // from_chars doesn't accept a leading plus.
  if (text.front() == '+') text.remove_prefix(1);
  float v = 0.0f;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up, so "12x" fails, as do "inf" and "nan"; on failure out keeps
  // its value.
  if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool parse_int_text(std::string_view text, int& out) {
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  int v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return false;
  out = v;
  return true;
}

// The parts are views into the caller's text, which must outlive them. Empty parts are kept:
// "1__2" split at '_' gives "1", "" and "2", and empty text gives one empty part.
std::vector<std::string_view> split_text(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}
