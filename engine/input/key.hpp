#pragma once
// Keyboard keys. Printable keys carry their ASCII code (Digit1 is 49, A is 97), so content and game
// code may name them by number; the others are numbered from 256.

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class Key : std::uint16_t {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Quote = 39,
  Comma = 44,
  Minus = 45,
  Period = 46,
  Slash = 47,
  Digit0 = 48, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Semicolon = 59,
  Equals = 61,
  LeftBracket = 91,
  Backslash = 92,
  RightBracket = 93,
  Backquote = 96,
  A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Delete = 127,
  Up = 256, Down, Left, Right,
  Insert, Home, End, PageUp, PageDown,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt, LeftSuper, RightSuper, CapsLock,
  Pad0, Pad1, Pad2, Pad3, Pad4, Pad5, Pad6, Pad7, Pad8, Pad9,
  PadPeriod, PadDivide, PadMultiply, PadMinus, PadPlus, PadEnter,
};

inline constexpr int kKeySlots = 320;  // every Key value is below this

// "A", "Digit1", "LeftControl", "F5"; "" for a value that names no key.
std::string_view key_name(Key key);
// The key with that name (exact spelling), or nothing.
std::optional<Key> key_from_name(std::string_view name);
constexpr int key_index(Key k) { return static_cast<int>(k); }
constexpr bool is_valid_key(int code) { return code > 0 && code < kKeySlots; }

}  // namespace engine
