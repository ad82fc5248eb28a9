/*
 * Holds a block of text and measures it without a font: lines() splits it, size() turns the widest
 * line and the line count into world units, and local_bounds() places that box around the anchor.
 * The measures are computed on each call, so they follow direct writes to the fields, while
 * version_ moves only through the setters.
 */
#include "engine/kits/world_text.hpp"

namespace engine {

void WorldText::describe(TypeBuilder<WorldText>& t) {
  t.field("text", &WorldText::text_)
      .field("character_size", &WorldText::character_size)
      .field("line_spacing", &WorldText::line_spacing)
      .field("anchor", &WorldText::anchor)
      .field("text_color", &WorldText::text_color)
      .method("SetText", &WorldText::SetText);
}

void WorldText::set_text(std::string_view text) {
  if (text == text_) return;
  text_.assign(text);
  ++version_;
}

void WorldText::set_color(Color c) {
  if (c == text_color) return;
  text_color = c;
  ++version_;
}

// The views point into text_ and go stale once it changes. Empty text yields one empty line and
// "a\n" yields two, in step with line_count().
std::vector<std::string_view> WorldText::lines() const {
  std::vector<std::string_view> out;
  std::string_view rest = text_;
  while (true) {
    const std::size_t nl = rest.find('\n');
    out.push_back(rest.substr(0, nl));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return out;
}

int WorldText::line_count() const {
  int n = 1;
  for (char c : text_) n += c == '\n' ? 1 : 0;
  return n;
}

namespace {
// Characters, not bytes: UTF-8 continuation bytes do not advance the pen.
std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  // For example, é is the bytes C3 A9: C3 is counted, while A9 starts with the bits 10 and is not.
  for (unsigned char c : s) n += (c & 0xC0u) != 0x80u ? 1 : 0;
  return n;
}
}  // namespace

Vec2 WorldText::size() const {
  std::size_t widest = 0;
  for (std::string_view l : lines()) widest = std::max(widest, code_points(l));
  return {static_cast<float>(widest) * kAdvance * character_size,
          static_cast<float>(line_count()) * line_spacing * character_size};
}

Bounds WorldText::local_bounds() const {
  const Vec2 s = size();
  const int a = static_cast<int>(anchor);
  // The anchor is the point of the text box that sits at the node's origin.
  const float ax = static_cast<float>(a % 3) * 0.5f;       // 0 left .. 1 right
  const float ay = 1.0f - static_cast<float>(a / 3) * 0.5f;  // 1 upper .. 0 lower
  // The enum runs row by row, so MiddleRight (5) gives ax = 1 and ay = 0.5, and a box 2 wide and 1
  // high starts at (-2, -0.5).
  const Vec3 min_corner{-ax * s.x, -ay * s.y, 0.0f};
  return Bounds::from_min_max(min_corner, min_corner + Vec3{s.x, s.y, 0.0f});
}

void register_text_mesh_types() { (void)type_of<WorldText>(); }

}  // namespace engine
