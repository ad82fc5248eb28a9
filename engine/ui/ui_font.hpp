#pragma once
// Fonts for UI texts: metrics for layout (advances, kerning, line height) from a TrueType file, and
// glyph images rasterised on demand into one 8-bit atlas shared by every font, which the renderer
// uploads (so a text mixing bold and plain runs draws with one texture).
//
// Sizes are in canvas units per em. Without a readable font file a font falls back to a fixed
// advance of 0.55 em per character, an ascent of 0.8 em and a descent of 0.2 em, so layout still
// works headless on a machine without fonts.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

enum class UiFontStyle { Normal = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

// One glyph rasterised in the atlas: its box relative to the pen on the baseline (y up) and its
// place in the atlas (texture coordinates, y up).
struct UiGlyph {
  Vec2 min_corner;
  Vec2 max_corner;
  Rect uv;
  bool empty = true;  // blank glyphs (spaces) have no box
};

class UiFont {
 public:
  ~UiFont();
  UiFont(const UiFont&) = delete;
  UiFont& operator=(const UiFont&) = delete;

  // The font in a TrueType file, cached by path; a font with metrics only when the file is missing.
  static std::shared_ptr<UiFont> load(const std::string& path);
  // The built-in family (DejaVu Sans, from the system's font folder) in one of its styles.
  static std::shared_ptr<UiFont> default_font(UiFontStyle style = UiFontStyle::Normal);
  // A font with the fixed-advance metrics only (tests that want exact numbers use it).
  static std::shared_ptr<UiFont> fixed();

  const std::string& path() const { return path_; }
  bool has_outlines() const { return data_ != nullptr; }

  float ascent(float size) const;   // above the baseline, positive
  float descent(float size) const;  // below the baseline, negative
  float line_height(float size) const;
  float advance(char32_t cp, float size) const;
  float kerning(char32_t a, char32_t b, float size) const;

  // The glyph at a size, rasterised into the atlas on first use (metrics-only fonts give an empty
  // box).
  UiGlyph glyph(char32_t cp, float size) const;

  // The atlas: size x size bytes of coverage, rows from the top. Its version changes with every
  // glyph added. When it fills up it starts over and its generation changes: texture coordinates
  // handed out before are void then (texts rebuild their meshes).
  static int atlas_size() { return kAtlasSize; }
  static const std::vector<std::uint8_t>& atlas();
  static std::uint64_t atlas_version();
  static std::uint64_t atlas_generation();

 private:
  static constexpr int kAtlasSize = 1024;
  UiFont();
  int glyph_index(char32_t cp) const;

  struct Impl;
  std::string path_;
  std::unique_ptr<Impl> impl_;
  std::vector<std::uint8_t> file_;
  const unsigned char* data_ = nullptr;
  float units_ascent_ = 0.8f;
  float units_descent_ = -0.2f;
  float units_gap_ = 0.0f;
  float units_per_em_ = 1.0f;

  mutable std::unordered_map<char32_t, int> glyph_indices_;
  mutable std::unordered_map<int, float> advances_;  // by glyph index, in font units
  std::uint32_t serial_ = 0;                         // tells fonts apart in the shared glyph cache
};

// Decodes UTF-8 one code point at a time; malformed bytes read as U+FFFD.
char32_t utf8_next(std::string_view text, std::size_t& i);
void utf8_append(std::string& out, char32_t cp);
std::size_t utf8_length(std::string_view text);

}  // namespace engine
