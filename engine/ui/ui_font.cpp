/*
 * Loads TrueType files through stb_truetype, measures their characters and rasterises glyphs into
 * one static atlas. A loaded font keeps its metrics in font units, and the measuring methods scale
 * them to the requested size; a font without data takes fixed fallback values instead. Glyph
 * drawing fills the atlas in rows called shelves and remembers finished glyphs by font serial,
 * code point and pixel size. The font cache, the atlas and the serial counter are static and have
 * no locks, so callers must keep to one thread or synchronise themselves. The UTF-8 functions at
 * the end work on plain strings and supply the code points that the font methods take.
 */
#include "engine/ui/ui_font.hpp"

#include <cmath>
#include <fstream>
#include <map>

#include "engine/core/log.hpp"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace engine {

struct UiFont::Impl {
  stbtt_fontinfo info{};
};

namespace {

constexpr const char* kDefaultFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kDefaultFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                          "DejaVuSans-BoldOblique.ttf"};
// In em: at size 20 a character advances 11 units.
constexpr float kFixedAdvance = 0.55f;

// The glyph atlas every font draws into.
struct GlyphKey {
  // The font's serial and not its address, so a new font allocated where a destroyed one stood
  // cannot pick up the old glyphs.
  std::uint32_t font;
  char32_t cp;
  int pixel_size;
  bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const noexcept {
    // The pixel size sits in the low bits, the code point from bit 12 and the serial from bit 40,
    // which needs a 64-bit size_t. Overlaps merely cost a collision, since the map still compares
    // whole keys.
    return (static_cast<std::size_t>(k.font) << 40) ^ (static_cast<std::size_t>(k.cp) << 12) ^
           static_cast<std::size_t>(k.pixel_size);
  }
};
struct Atlas {
  std::vector<std::uint8_t> pixels;
  std::unordered_map<GlyphKey, UiGlyph, GlyphKeyHash> glyphs;
  // Next free column, first row of the current shelf, and height of the tallest glyph on it so
  // far.
  int shelf_x = 0, shelf_y = 0, shelf_h = 0;
  std::uint64_t version = 1;
  std::uint64_t generation = 1;

  void reset(int size) {
    pixels.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    // The stored glyphs must go together with the pixels, because their texture coordinates point
    // at images that were just wiped.
    glyphs.clear();
    shelf_x = shelf_y = shelf_h = 0;
    ++version;
    ++generation;
  }
};
Atlas& atlas_state() {
  static Atlas a;
  return a;
}
std::uint32_t g_font_serial = 0;

// Weak pointers let a font die with its last user; its entry then stays behind expired until the
// same path is loaded again.
std::map<std::string, std::weak_ptr<UiFont>>& font_cache() {
  static std::map<std::string, std::weak_ptr<UiFont>> cache;
  return cache;
}

}  // namespace

UiFont::UiFont() : serial_(++g_font_serial) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
UiFont::~UiFont() = default;

const std::vector<std::uint8_t>& UiFont::atlas() {
  Atlas& a = atlas_state();
  // Allocates on first use, so a caller gets a full-size zeroed image even before a glyph is
  // drawn.
  if (a.pixels.empty()) a.reset(kAtlasSize);
  return a.pixels;
}
std::uint64_t UiFont::atlas_version() { return atlas_state().version; }
std::uint64_t UiFont::atlas_generation() { return atlas_state().generation; }

std::shared_ptr<UiFont> UiFont::load(const std::string& path) {
  auto& cache = font_cache();
  if (auto it = cache.find(path); it != cache.end()) {
    if (auto f = it->second.lock()) return f;
  }
  std::shared_ptr<UiFont> font(new UiFont());
  font->path_ = path;
  // Opened at the end so that tellg yields the file size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (in) {
    const std::streamsize size = in.tellg();
    if (size > 0) {
      font->file_.resize(static_cast<std::size_t>(size));
      in.seekg(0);
      // A short read drops the bytes, which sends the font down the fallback path below.
      if (!in.read(reinterpret_cast<char*>(font->file_.data()), size)) font->file_.clear();
    }
  }
  if (!font->file_.empty()) {
    auto impl = std::make_unique<Impl>();
    // stb keeps this pointer and does not copy the bytes, so file_ must not be resized or changed
    // while impl_ is in use.
    const unsigned char* data = font->file_.data();
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset >= 0 && stbtt_InitFont(&impl->info, data, offset)) {
      int ascent = 0, descent = 0, gap = 0;
      stbtt_GetFontVMetrics(&impl->info, &ascent, &descent, &gap);
      const float em_scale = stbtt_ScaleForMappingEmToPixels(&impl->info, 1.0f);
      // The scale for one pixel per em is the inverse of the units per em: 1/2048 gives 2048.
      font->units_per_em_ = em_scale > 0.0f ? 1.0f / em_scale : 1.0f;
      font->units_ascent_ = static_cast<float>(ascent);
      font->units_descent_ = static_cast<float>(descent);
      font->units_gap_ = static_cast<float>(gap);
      // Set only after stb accepted the font. The other methods test data_ to decide whether impl_
      // may be used.
      font->data_ = data;
      font->impl_ = std::move(impl);
    }
  }
  if (!font->data_) {
    if (!path.empty())
      log_warning_once("ui-font:" + path,
                       fmt::format("UI font '{}' could not be read; texts use fixed advances", path));
    font->file_.clear();
  }
  // A font that failed to load is cached too, so while someone holds it the same path is not read
  // again.
  cache[path] = font;
  return font;
}

std::shared_ptr<UiFont> UiFont::default_font(UiFontStyle style) {
  static std::shared_ptr<UiFont> fonts[4];
  // The mask keeps the index inside the four slots. These are strong pointers, so a default font
  // stays loaded once requested.
  const int i = static_cast<int>(style) & 3;
  if (!fonts[i]) fonts[i] = load(std::string(kDefaultFolder) + kDefaultFiles[i]);
  return fonts[i];
}

std::shared_ptr<UiFont> UiFont::fixed() {
  static std::shared_ptr<UiFont> f = [] {
    std::shared_ptr<UiFont> font(new UiFont());
    font->path_ = "";
    return font;
  }();
  return f;
}

int UiFont::glyph_index(char32_t cp) const {
  // Callers must have checked data_ first, as impl_ is null otherwise. Index 0, stb's answer for a
  // character the font lacks, is cached like the rest.
  auto it = glyph_indices_.find(cp);
  if (it != glyph_indices_.end()) return it->second;
  const int g = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp));
  glyph_indices_.emplace(cp, g);
  return g;
}

float UiFont::ascent(float size) const { return data_ ? units_ascent_ / units_per_em_ * size : 0.8f * size; }
float UiFont::descent(float size) const { return data_ ? units_descent_ / units_per_em_ * size : -0.2f * size; }

float UiFont::line_height(float size) const {
  if (!data_) return size;
  // The descent is negative, so subtracting it adds its depth: 1536, -512 and no gap at 2048 units
  // per em give 20 for size 20.
  return (units_ascent_ - units_descent_ + units_gap_) / units_per_em_ * size;
}

float UiFont::advance(char32_t cp, float size) const {
  if (!data_) return kFixedAdvance * size;
  const int g = glyph_index(cp);
  // Cached unscaled, so one entry serves every size.
  auto it = advances_.find(g);
  float units;
  if (it != advances_.end()) {
    units = it->second;
  } else {
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, g, &adv, &lsb);
    units = static_cast<float>(adv);
    advances_.emplace(g, units);
  }
  return units / units_per_em_ * size;
}

float UiFont::kerning(char32_t a, char32_t b, float size) const {
  if (!data_) return 0.0f;
  const int k = stbtt_GetGlyphKernAdvance(&impl_->info, glyph_index(a), glyph_index(b));
  return static_cast<float>(k) / units_per_em_ * size;
}

UiGlyph UiFont::glyph(char32_t cp, float size) const {
  const int pixel_size = max(1, round_to_int(size));
  Atlas& a = atlas_state();
  const GlyphKey key{serial_, cp, pixel_size};
  if (auto it = a.glyphs.find(key); it != a.glyphs.end()) return it->second;
  UiGlyph out;
  if (!data_) return out;
  if (a.pixels.empty()) a.reset(kAtlasSize);
  const float scale = 1.0f / units_per_em_ * static_cast<float>(pixel_size);
  const int g = glyph_index(cp);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&impl_->info, g, scale, scale, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  // Blank glyphs and those too large for the atlas are stored as empty, so they are not measured
  // again. The bound also ensures that what passes fits into a freshly reset atlas.
  if (w <= 0 || h <= 0 || w + 2 > kAtlasSize || h + 2 > kAtlasSize) {
    a.glyphs.emplace(key, out);
    return out;
  }
  // One spare pixel separates neighbours. With shelf_x at 1000 a glyph 30 wide needs 1031 columns,
  // so it opens a new shelf below the tallest glyph of this one.
  if (a.shelf_x + w + 1 > kAtlasSize) {
    a.shelf_x = 0;
    a.shelf_y += a.shelf_h + 1;
    a.shelf_h = 0;
  }
  if (a.shelf_y + h + 1 > kAtlasSize) a.reset(kAtlasSize);
  // Computed after the shelf change and the reset, since both move the target position.
  unsigned char* dst =
      a.pixels.data() + static_cast<std::size_t>(a.shelf_y) * kAtlasSize + static_cast<std::size_t>(a.shelf_x);
  stbtt_MakeGlyphBitmap(&impl_->info, dst, w, h, kAtlasSize, scale, scale, g);
  // stb's boxes run y down from the baseline; ours run y up.
  const float k = size / static_cast<float>(pixel_size);
  // Negating y swaps the edges: y0 = -12 and y1 = 3 become a box from -3 to 12, before scaling by
  // k.
  out.min_corner = Vec2{static_cast<float>(x0), static_cast<float>(-y1)} * k;
  out.max_corner = Vec2{static_cast<float>(x1), static_cast<float>(-y0)} * k;
  const float inv = 1.0f / static_cast<float>(kAtlasSize);
  // The atlas rows run top to bottom in memory; texture coordinates count from the first row, so
  // the glyph's bottom edge has the larger v.
  out.uv = Rect{static_cast<float>(a.shelf_x) * inv, static_cast<float>(a.shelf_y + h) * inv,
                static_cast<float>(w) * inv, -static_cast<float>(h) * inv};
  out.empty = false;
  a.shelf_x += w + 1;
  a.shelf_h = max(a.shelf_h, h);
  ++a.version;
  a.glyphs.emplace(key, out);
  return out;
}

// ---------------------------------------------------------------- UTF-8

char32_t utf8_next(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // The caller must pass i below s.size(); each path from here moves i forward, so decoding loops
  // end.
  const unsigned char c = byte(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra = 0;
  char32_t cp = 0;
  // The lead byte's high bits give the number of continuation bytes, its low bits the top of the
  // code point. For C3 A9, 3 shifted by six plus 0x29 makes U+00E9.
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence that would run past the end consumes the rest of the text and yields one
  // replacement character.
  if (i + static_cast<std::size_t>(extra) >= s.size()) {
    i = s.size();
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) {
      // Stops on the offending byte without consuming it, so E2 41 gives U+FFFD and then 'A',
      // provided the text is long enough for the check above.
      i += static_cast<std::size_t>(k);
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

void utf8_append(std::string& out, char32_t cp) {
  // The value picks one to four bytes, the reverse of utf8_next: U+00E9 becomes C3 A9. Values must
  // not exceed 0x10FFFF.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Counts code points, not bytes; a malformed stretch counts once for each U+FFFD it decodes to.
std::size_t utf8_length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    utf8_next(text, i);
    ++n;
  }
  return n;
}

}  // namespace engine
