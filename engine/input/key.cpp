/*
 * Maps keys to their names and back through one table indexed by key code. The table is built on
 * the first lookup and not changed afterwards, so the views key_name returns stay valid while the
 * program runs.
 */
#include "engine/input/key.hpp"

#include <array>
#include <string>

namespace engine {

namespace {

// Slots whose code names no key keep an empty string, which key_name hands out as its "no name"
// answer.
struct KeyNames {
  std::array<std::string, kKeySlots> names;

  void set(Key k, std::string n) { names[static_cast<std::size_t>(k)] = std::move(n); }

  KeyNames() {
    set(Key::Backspace, "Backspace");
    set(Key::Tab, "Tab");
    set(Key::Return, "Return");
    set(Key::Escape, "Escape");
    set(Key::Space, "Space");
    set(Key::Quote, "Quote");
    set(Key::Comma, "Comma");
    set(Key::Minus, "Minus");
    set(Key::Period, "Period");
    set(Key::Slash, "Slash");
    // Relies on the digits having consecutive codes: 48 + 7 is 55, which gets "Digit7".
    for (int i = 0; i <= 9; ++i) set(static_cast<Key>(key_index(Key::Digit0) + i), "Digit" + std::to_string(i));
    set(Key::Semicolon, "Semicolon");
    set(Key::Equals, "Equals");
    set(Key::LeftBracket, "LeftBracket");
    set(Key::Backslash, "Backslash");
    set(Key::RightBracket, "RightBracket");
    set(Key::Backquote, "Backquote");
    for (int i = 0; i < 26; ++i) set(static_cast<Key>(key_index(Key::A) + i), std::string(1, static_cast<char>('A' + i)));
    set(Key::Delete, "Delete");
    // Must list the keys in the enum's order from Up to PadEnter, without gaps, because codes are
    // simply counted up from 256: "F1" is tenth and lands on 265. A name missing in the middle
    // would shift those after it.
    const char* named[] = {"Up",        "Down",       "Left",        "Right",        "Insert",   "Home",
                           "End",       "PageUp",     "PageDown",    "F1",           "F2",       "F3",
                           "F4",        "F5",         "F6",          "F7",           "F8",       "F9",
                           "F10",       "F11",        "F12",         "LeftShift",    "RightShift", "LeftControl",
                           "RightControl", "LeftAlt", "RightAlt",    "LeftSuper",    "RightSuper", "CapsLock",
                           "Pad0",      "Pad1",       "Pad2",        "Pad3",         "Pad4",     "Pad5",
                           "Pad6",      "Pad7",       "Pad8",        "Pad9",         "PadPeriod", "PadDivide",
                           "PadMultiply", "PadMinus", "PadPlus",     "PadEnter"};
    int code = key_index(Key::Up);
    for (const char* n : named) set(static_cast<Key>(code++), n);
  }
};

const KeyNames& names() {
  static const KeyNames n;
  return n;
}

}  // namespace

std::string_view key_name(Key key) {
  const int i = key_index(key);
  if (!is_valid_key(i)) return {};
  return names().names[static_cast<std::size_t>(i)];
}

std::optional<Key> key_from_name(std::string_view name) {
  // Unnamed slots hold "", so an empty name would otherwise match the first of them.
  if (name.empty()) return std::nullopt;
  const auto& n = names().names;
  for (std::size_t i = 1; i < n.size(); ++i) {
    if (n[i] == name) return static_cast<Key>(i);
  }
  return std::nullopt;
}

}  // namespace engine
