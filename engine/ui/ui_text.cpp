/*
 * Turns a string into textured quads in three stages: ui_parse_rich_text splits it into runs of
 * one style, layout places their glyphs into lines, and build_glyphs emits the mesh. The const
 * methods fill mutable caches of runs, glyphs and lines, which are valid for one settings_version_
 * and, for the layout, one wrap width. Setters that affect layout go through changed, while
 * outline setters only mark the mesh dirty. Size queries and drawing share the same layout cache,
 * so each calls layout with its own width before reading lines_.
 */
#include "engine/ui/ui_text.hpp"

#include <charconv>
#include <cmath>

#include "engine/scene/node.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

// ---------------------------------------------------------------- rich text

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts a hash followed by 3, 4, 6 or 8 hex digits, or a listed name in lower case, optionally
// inside a pair of double quotes. On failure `out` is left untouched.
bool parse_color(std::string_view v, Color& out) {
  if (!v.empty() && v.front() == '"' && v.size() >= 2 && v.back() == '"') v = v.substr(1, v.size() - 2);
  if (!v.empty() && v.front() == '#') {
    v.remove_prefix(1);
    if (v.size() != 6 && v.size() != 8 && v.size() != 3 && v.size() != 4) return false;
    const bool short_form = v.size() <= 4;
    // Alpha stays 1 when the digits give only three channels.
    float ch[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const std::size_t n = short_form ? v.size() : v.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
      int value;
      if (short_form) {
        const int d = hex_digit(v[i]);
        if (d < 0) return false;
        // Multiplying by 17 repeats the digit, so f gives 255 and 8 gives 136 (hex 88). Thus #f80
        // equals #ff8800.
        value = d * 17;
      } else {
        const int hi = hex_digit(v[2 * i]), lo = hex_digit(v[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        value = hi * 16 + lo;
      }
      ch[i] = static_cast<float>(value) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  struct Named {
    std::string_view name;
    Color c;
  };
  static constexpr Named kNames[] = {
      {"black", {0, 0, 0, 1}},
      {"white", {1, 1, 1, 1}},
      {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}},
      {"lime", {0, 1, 0, 1}},
      {"blue", {0, 0, 1, 1}},
      {"yellow", {1, 1, 0, 1}},
      {"cyan", {0, 1, 1, 1}},
      {"aqua", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}},
      {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}},
      {"orange", {1, 0.647f, 0, 1}},
      {"purple", {0.5f, 0, 0.5f, 1}},
      {"brown", {0.647f, 0.165f, 0.165f, 1}},
      {"navy", {0, 0, 0.5f, 1}},
      {"silver", {0.75f, 0.75f, 0.75f, 1}},
  };
  for (const Named& n : kNames) {
    if (n.name == v) {
      out = n.c;
      return true;
    }
  }
  return false;
}

enum class Tag { None, Bold, Italic, Color, Size };

struct OpenTag {
  Tag tag;
  Color color;
  float size;
};

// Reads a tag at text[i] ('<'); on success sets `len` and what it means.
bool read_tag(std::string_view text, std::size_t i, std::size_t& len, Tag& tag, bool& closing, Color& color,
              float& size) {
  // For "<b>" at i = 0, end is 2, the body is "b" and len is 3, both brackets included.
  const std::size_t end = text.find('>', i);
  if (end == std::string_view::npos) return false;
  std::string_view body = text.substr(i + 1, end - i - 1);
  closing = !body.empty() && body.front() == '/';
  if (closing) body.remove_prefix(1);
  len = end - i + 1;
  if (body == "b") {
    tag = Tag::Bold;
    return true;
  }
  if (body == "i") {
    tag = Tag::Italic;
    return true;
  }
  if (closing) {
    if (body == "color") {
      tag = Tag::Color;
      return true;
    }
    if (body == "size") {
      tag = Tag::Size;
      return true;
    }
    return false;
  }
  if (body.starts_with("color=")) {
    tag = Tag::Color;
    return parse_color(body.substr(6), color);
  }
  if (body.starts_with("size=")) {
    std::string_view v = body.substr(5);
    int n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole value must be a positive integer: "20" passes, while "20px", "0" and an empty
    // value make the tag plain text.
    if (ec != std::errc() || p != v.data() + v.size() || n <= 0) return false;
    tag = Tag::Size;
    size = static_cast<float>(n);
    return true;
  }
  return false;
}

}  // namespace

void ui_parse_rich_text(std::string_view text, bool rich, UiFontStyle base_style, float base_size,
                        std::vector<UiTextRun>& out) {
  out.clear();
  // Plain mode yields one run even for empty text, whereas rich mode yields no runs when nothing
  // visible remains.
  if (!rich) {
    out.push_back({std::string(text), base_style, false, Color::white(), base_size});
    return;
  }
  // Small fixed stacks: texts nest a handful of tags at most.
  std::vector<OpenTag> stack;
  UiTextRun cur{{}, base_style, false, Color::white(), base_size};
  // Rebuilds the style from the base through the whole stack, with later tags overriding earlier
  // ones. Closing a size 30 inside a size 20 therefore returns to 20 without saved state.
  auto style_now = [&] {
    // Bit 1 is bold and bit 2 italic, matching the UiFontStyle values 0 to 3, so tags add to the
    // base style and cannot remove it.
    int bold = static_cast<int>(base_style) & 1, italic = static_cast<int>(base_style) & 2;
    cur.has_color = false;
    cur.size = base_size;
    for (const OpenTag& t : stack) {
      if (t.tag == Tag::Bold) bold = 1;
      if (t.tag == Tag::Italic) italic = 2;
      if (t.tag == Tag::Color) {
        cur.has_color = true;
        cur.color = t.color;
      }
      if (t.tag == Tag::Size) cur.size = t.size;
    }
    cur.style = static_cast<UiFontStyle>(bold | italic);
  };
  // Must run before the stack changes, because the collected text belongs to the style in force
  // until then.
  auto flush = [&] {
    if (!cur.text.empty()) out.push_back(cur);
    cur.text.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      std::size_t len = 0;
      Tag tag = Tag::None;
      bool closing = false;
      Color color;
      float size = 0.0f;
      if (read_tag(text, i, len, tag, closing, color, size)) {
        if (!closing) {
          flush();
          stack.push_back({tag, color, size});
          style_now();
          i += len;
          continue;
        }
        // Closes the innermost open tag of its kind, or is plain text.
        auto it = std::find_if(stack.rbegin(), stack.rend(), [&](const OpenTag& t) { return t.tag == tag; });
        if (it != stack.rend()) {
          flush();
          // A reverse iterator's base() points one past its element, so next(it).base() is the
          // element itself. It may lie below the top: in "<b><i>x</b>y" the bold entry goes and y
          // stays italic.
          stack.erase(std::next(it).base());
          style_now();
          i += len;
          continue;
        }
      }
    }
    // Also reached by a '<' that starts no valid tag. Scanning resumes at the next byte, so "<<b>"
    // shows one '<' and then opens bold. Copying bytes keeps UTF-8 sequences whole, as '<' cannot
    // occur inside one.
    cur.text += text[i];
    ++i;
  }
  flush();
}

std::string ui_strip_rich_text(std::string_view text) {
  std::vector<UiTextRun> runs;
  // The style and size passed here don't matter, since only the run texts are joined.
  ui_parse_rich_text(text, true, UiFontStyle::Normal, 1.0f, runs);
  std::string out;
  for (const UiTextRun& r : runs) out += r.text;
  return out;
}

// ---------------------------------------------------------------- UiText

void UiText::describe(TypeBuilder<UiText>& t) {
  t.field("text", &UiText::text_);
  t.field("font", &UiText::font_);
  t.field("font_size", &UiText::font_size_);
  t.field("font_style", &UiText::font_style_);
  t.field("line_spacing", &UiText::line_spacing_);
  t.field("rich_text", &UiText::rich_text_);
  t.field("alignment", &UiText::alignment_);
  t.field("horizontal_overflow", &UiText::horizontal_overflow_);
  t.field("vertical_overflow", &UiText::vertical_overflow_);
  t.field("outline", &UiText::outline_);
  t.field("outline_color", &UiText::outline_color_);
  t.field("outline_distance", &UiText::outline_distance_);
  t.method("set_text", &UiText::set_text);
}

void UiText::changed() {
  // Outdates the runs and the layout together; both are rebuilt at the next layout call, so
  // several setters in a row cost one rebuild.
  ++settings_version_;
  set_vertices_dirty();
}

void UiText::set_text(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  changed();
}

std::string UiText::plain_text() const { return rich_text_ ? ui_strip_rich_text(text_) : text_; }

void UiText::set_font(std::string path) {
  if (path == font_) return;
  font_ = std::move(path);
  changed();
}

void UiText::set_font_size(int size) {
  size = max(size, 0);
  if (size == font_size_) return;
  font_size_ = size;
  changed();
}

void UiText::set_font_style(UiFontStyle s) {
  font_style_ = s;
  changed();
}

void UiText::set_line_spacing(float s) {
  line_spacing_ = s;
  changed();
}

void UiText::set_rich_text(bool on) {
  rich_text_ = on;
  changed();
}

void UiText::set_alignment(UiAlign a) {
  alignment_ = a;
  changed();
}

void UiText::set_horizontal_overflow(UiWrapMode m) {
  horizontal_overflow_ = m;
  changed();
}

void UiText::set_vertical_overflow(UiVerticalOverflow m) {
  vertical_overflow_ = m;
  changed();
}

void UiText::set_outline(bool on) {
  outline_ = on;
  // The outline does not move glyphs, so the version stays and the cached layout is reused.
  set_vertices_dirty();
}

void UiText::set_outline_color(Color c) {
  if (c == outline_color_) return;
  outline_color_ = c;
  set_vertices_dirty();
}

void UiText::set_outline_distance(Vec2 d) {
  outline_distance_ = d;
  set_vertices_dirty();
}

std::shared_ptr<UiFont> UiText::font_for(UiFontStyle s) const {
  if (fonts_path_ != font_ || !fonts_[0]) {
    fonts_path_ = font_;
    for (auto& f : fonts_) f.reset();
  }
  auto& slot = fonts_[static_cast<int>(s) & 3];
  // The built-in family is asked for by style, but a font file is loaded from the same path
  // whatever the style.
  if (!slot) slot = font_.empty() ? UiFont::default_font(s) : UiFont::load(font_);
  return slot;
}

void UiText::layout(float wrap_width) const {
  // Content may set fields without the setters; their values are compared here.
  if (runs_version_ != settings_version_) {
    ui_parse_rich_text(text_, rich_text_, font_style_, static_cast<float>(font_size_), runs_);
    runs_version_ = settings_version_;
    // settings_version_ starts at 1 and only grows, so 0 never matches and the layout below is
    // forced to run again.
    layout_version_ = 0;
  }
  // The width is part of the key because preferred_width lays out unwrapped while drawing may
  // wrap. Alternating between them redoes the layout each time but not the parsing.
  if (layout_version_ == settings_version_ && layout_width_ == wrap_width) return;
  layout_version_ = settings_version_;
  layout_width_ = wrap_width;
  glyphs_.clear();
  lines_.clear();
  const float base = static_cast<float>(font_size_);
  Line line;
  float x = 0.0f;
  char32_t prev = 0;
  float max_size = 0.0f;
  // Closes the line made of the glyphs from line.first on, then resets the pen and kerning for the
  // next. A line without glyphs takes the base size, so blank lines keep their height. Metrics
  // come from the font of the text's own style, not that of the runs.
  auto finish_line = [&] {
    const float size = max_size > 0.0f ? max_size : base;
    const UiFont& f = *font_for(font_style_);
    line.height = f.line_height(size) * line_spacing_;
    line.ascent = f.ascent(size);
    line.count = static_cast<int>(glyphs_.size()) - line.first;
    // Trailing spaces take no room.
    line.width = 0.0f;
    for (int k = line.first; k < line.first + line.count; ++k) {
      const Glyph& g = glyphs_[static_cast<std::size_t>(k)];
      if (g.cp != U' ') line.width = max(line.width, g.x + g.advance);
    }
    lines_.push_back(line);
    line = Line{};
    line.first = static_cast<int>(glyphs_.size());
    x = 0.0f;
    prev = 0;
    max_size = 0.0f;
  };
  for (std::size_t ri = 0; ri < runs_.size(); ++ri) {
    const UiTextRun& run = runs_[ri];
    const UiFont& f = *font_for(run.style);
    const float size = run.size > 0.0f ? run.size : base;
    for (std::size_t i = 0; i < run.text.size();) {
      // utf8_next moves i past the character; the loop has no step of its own.
      const char32_t cp = utf8_next(run.text, i);
      if (cp == U'\n') {
        finish_line();
        continue;
      }
      // Dropped so that a "\r\n" pair breaks the line once.
      if (cp == U'\r') continue;
      const float adv = f.advance(cp, size);
      const float kern = prev ? f.kerning(prev, cp, size) : 0.0f;
      x += kern;
      // Spaces may hang past the edge, as they don't count towards the line's width. The last
      // condition keeps at least one glyph on each line, so a glyph wider than the box is still
      // placed instead of breaking forever.
      if (std::isfinite(wrap_width) && cp != U' ' && x + adv > wrap_width &&
          static_cast<int>(glyphs_.size()) > line.first) {
        // Break after the last space of the line, or before this glyph when there is none.
        int split = -1;
        // With advances of 10 and a width of 45, "ab cd" overflows at d (40 + 10). The space is
        // glyph 2, so split is 3: "ab " stays with width 20, c is carried to x = 0 and d follows
        // at 10.
        for (int k = static_cast<int>(glyphs_.size()) - 1; k >= line.first; --k) {
          if (glyphs_[static_cast<std::size_t>(k)].cp == U' ') {
            split = k + 1;
            break;
          }
        }
        std::vector<Glyph> carried;
        // Nothing is carried when the space is the last glyph, since the glyph about to be placed
        // already starts the new word.
        if (split > line.first && split < static_cast<int>(glyphs_.size())) {
          carried.assign(glyphs_.begin() + split, glyphs_.end());
          glyphs_.resize(static_cast<std::size_t>(split));
        }
        // Must follow the resize, so the line counts only the glyphs it keeps, and precede the
        // loop, which needs x back at 0.
        finish_line();
        for (Glyph g : carried) {
          g.x = x;
          g.line = static_cast<int>(lines_.size());
          x += g.advance;
          max_size = max(max_size, g.size);
          glyphs_.push_back(g);
        }
      }
      glyphs_.push_back({cp, x, adv, size, static_cast<int>(lines_.size()), run.style, static_cast<int>(ri)});
      x += adv;
      prev = cp;
      max_size = max(max_size, size);
    }
  }
  // Closes the last line even for empty text, so lines_ has at least one entry after a layout;
  // build_glyphs relies on that for lines_.front(). Text ending in a newline gets a blank last
  // line.
  finish_line();
}

float UiText::total_height() const {
  float h = 0.0f;
  for (const Line& l : lines_) h += l.height;
  return h;
}

float UiText::preferred_width() const {
  layout(kInfinity);
  float w = 0.0f;
  for (const Line& l : lines_) w = max(w, l.width);
  return w;
}

float UiText::preferred_height() const {
  // Wrapping uses the rectangle's present width, so the result changes when the rectangle is
  // resized.
  layout(horizontal_overflow_ == UiWrapMode::Wrap ? rect().rect().width : kInfinity);
  return total_height();
}

int UiText::line_count() const {
  layout(horizontal_overflow_ == UiWrapMode::Wrap ? rect().rect().width : kInfinity);
  return static_cast<int>(lines_.size());
}

void UiText::populate_mesh(UiMesh& mesh) const {
  // Glyphs rasterised while building may fill the atlas and start it over, voiding the earlier ones:
  // then once more, into the fresh atlas.
  const std::uint64_t generation = UiFont::atlas_generation();
  build_glyphs(mesh);
  if (UiFont::atlas_generation() != generation) {
    mesh.clear();
    build_glyphs(mesh);
  }
  // mesh_outdated compares this with the current generation, so a later restart of the atlas by
  // other texts marks this mesh as outdated.
  atlas_seen_ = UiFont::atlas_generation();
}

void UiText::build_glyphs(UiMesh& mesh) const {
  const Rect r = rect().rect();
  layout(horizontal_overflow_ == UiWrapMode::Wrap ? r.width : kInfinity);
  const Vec2 align = ui_align_fraction(alignment_);
  const float height = total_height();
  // Spare height is shared by alignment: a 40 high text in a 100 high rectangle starts 0, 30 or 60
  // below the top for upper, middle and lower. Text taller than the rectangle makes the spare
  // negative and, unless upper aligned, starts above it.
  float top = r.ymax() - (r.height - height) * (1.0f - align.y);
  const std::size_t first_vertex = mesh.vertices.size();
  const Rgba8 base_color = vertex_color();
  float y = top;
  for (const Line& l : lines_) {
    const float bottom = y - l.height;
    // Lines run downwards, so the first one that doesn't fit ends the loop. Half a unit of slack
    // is allowed, and the first line is drawn even when the rectangle is too low for it.
    if (vertical_overflow_ == UiVerticalOverflow::Truncate && bottom < r.ymin() - 0.5f && &l != &lines_.front()) break;
    const float baseline = y - l.ascent;
    const float x0 = r.xmin() + (r.width - l.width) * align.x;
    for (int k = l.first; k < l.first + l.count; ++k) {
      const Glyph& g = glyphs_[static_cast<std::size_t>(k)];
      const UiGlyph box = font_for(g.style)->glyph(g.cp, g.size);
      if (box.empty) continue;
      const Vec2 pen{x0 + g.x, baseline};
      const UiTextRun& run = runs_[static_cast<std::size_t>(g.run)];
      // A tag's colour replaces the text's colour, but its alpha is multiplied by the text's, so
      // fading the text fades tagged parts too.
      const Rgba8 c = run.has_color
                            ? to_color32(Color{run.color.r, run.color.g, run.color.b, run.color.a * color().a})
                            : base_color;
      mesh.add_quad(pen + box.min_corner, pen + box.max_corner, c, {box.uv.x, box.uv.y},
                    {box.uv.x + box.uv.width, box.uv.y + box.uv.height});
    }
    y = bottom;
  }
  if (!outline_) return;
  // The outline goes underneath: four shifted copies in the outline colour, drawn first.
  const std::size_t glyph_indices = mesh.indices.size();
  const Rgba8 oc =
      to_color32(Color{outline_color_.r, outline_color_.g, outline_color_.b, outline_color_.a * color().a});
  const Vec2 d = outline_distance_;
  const Vec2 shifts[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
  // The finished glyph quads are copied out and the mesh cut back, because triangles drawn later
  // cover earlier ones and the originals must come last.
  const std::vector<UiVertex> verts(mesh.vertices.begin() + static_cast<std::ptrdiff_t>(first_vertex),
                                    mesh.vertices.end());
  const std::vector<std::uint32_t> inds(mesh.indices.begin(), mesh.indices.end());
  mesh.vertices.resize(first_vertex);
  mesh.indices.clear();
  for (const Vec2& s : shifts) {
    // Indices are rebased for each copy: with first_vertex 0 and 8 glyph vertices, index 2 becomes
    // 10 in the second copy. The outlined mesh ends up with five times the glyph vertices.
    const std::uint32_t base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (UiVertex v : verts) {
      v.position += to_vec3(s);
      // One colour for the whole outline, overriding colours set by tags.
      v.color = oc;
      mesh.vertices.push_back(v);
    }
    for (std::size_t i = 0; i < glyph_indices; ++i)
      mesh.indices.push_back(base + inds[i] - static_cast<std::uint32_t>(first_vertex));
  }
  const std::uint32_t base = static_cast<std::uint32_t>(mesh.vertices.size());
  mesh.vertices.insert(mesh.vertices.end(), verts.begin(), verts.end());
  for (std::size_t i = 0; i < glyph_indices; ++i)
    mesh.indices.push_back(base + inds[i] - static_cast<std::uint32_t>(first_vertex));
}

}  // namespace engine
