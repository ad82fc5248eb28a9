#pragma once
// Texts: a string in a font at a size, laid out in the rectangle (wrapped or not, aligned), with
// simple rich text and an optional outline.
//
// Rich text tags: <b>bold</b>, <i>italic</i>, <color=#RRGGBB>, <color=#RRGGBBAA> or <color=red>
// ... </color>, <size=20> ... </size>. A closing tag that does not match the innermost open tag of its
// kind, and anything that is not one of these tags, is shown as written.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/ui_font.hpp"
#include "engine/ui/ui_graphic.hpp"
#include "engine/ui/ui_layout.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine {

enum class UiWrapMode { Wrap = 0, Overflow = 1 };
enum class UiVerticalOverflow { Truncate = 0, Overflow = 1 };

struct UiTextRun {
  std::string text;
  UiFontStyle style = UiFontStyle::Normal;
  bool has_color = false;
  Color color;
  float size = 0.0f;
};

// Splits text into runs of one style. With `rich` false the whole text is one run.
void ui_parse_rich_text(std::string_view text, bool rich, UiFontStyle base_style, float base_size,
                        std::vector<UiTextRun>& out);
// The text without its rich text tags.
std::string ui_strip_rich_text(std::string_view text);

class UiText : public UiGraphic, public UiLayoutSource {
  ZEVO_COMPONENT(UiText, UiGraphic)
  static void describe(TypeBuilder<UiText>& t);

  const std::string& text() const { return text_; }
  void set_text(std::string text);
  // The text as shown, without rich text tags.
  std::string plain_text() const;

  // A TrueType file; empty for the built-in family.
  const std::string& font() const { return font_; }
  void set_font(std::string path);
  int font_size() const { return font_size_; }
  void set_font_size(int size);
  UiFontStyle font_style() const { return font_style_; }
  void set_font_style(UiFontStyle s);
  float line_spacing() const { return line_spacing_; }
  void set_line_spacing(float s);
  bool rich_text() const { return rich_text_; }
  void set_rich_text(bool on);
  UiAlign alignment() const { return alignment_; }
  void set_alignment(UiAlign a);
  UiWrapMode horizontal_overflow() const { return horizontal_overflow_; }
  void set_horizontal_overflow(UiWrapMode m);
  UiVerticalOverflow vertical_overflow() const { return vertical_overflow_; }
  void set_vertical_overflow(UiVerticalOverflow m);

  // The outline: copies of the glyphs behind them, shifted by the distance in each diagonal.
  bool outline() const { return outline_; }
  void set_outline(bool on);
  Color outline_color() const { return outline_color_; }
  void set_outline_color(Color c);
  Vec2 outline_distance() const { return outline_distance_; }
  void set_outline_distance(Vec2 d);

  // The size the text needs: the widest line unwrapped, and the height wrapped at the current width.
  float preferred_width() const;
  float preferred_height() const;
  // Lines after wrapping at the current width.
  int line_count() const;

  float min_size(UiAxis) const override { return 0.0f; }
  float preferred_size(UiAxis axis) const override {
    return axis == UiAxis::Horizontal ? preferred_width() : preferred_height();
  }
  float flexible_size(UiAxis) const override { return -1.0f; }

  // Texts draw with the shared glyph atlas (UiFont::atlas()).
  std::shared_ptr<const Texture> main_texture() const override { return nullptr; }

 protected:
  void populate_mesh(UiMesh& mesh) const override;
  bool mesh_outdated() const override { return atlas_seen_ != UiFont::atlas_generation(); }

 private:
  struct Glyph {
    char32_t cp;
    float x;
    float advance;
    float size;
    int line;
    UiFontStyle style;
    int run;
  };
  struct Line {
    float width = 0.0f;
    float height = 0.0f;
    float ascent = 0.0f;
    int first = 0;
    int count = 0;
  };
  void changed();
  std::shared_ptr<UiFont> font_for(UiFontStyle s) const;
  // Lays the text out, wrapping at `wrap_width` (infinite: no wrapping), into lines_ and glyphs_.
  void layout(float wrap_width) const;
  float total_height() const;
  void build_glyphs(UiMesh& mesh) const;

  std::string text_;
  std::string font_;
  int font_size_ = 14;
  UiFontStyle font_style_ = UiFontStyle::Normal;
  float line_spacing_ = 1.0f;
  bool rich_text_ = true;
  UiAlign alignment_ = UiAlign::UpperLeft;
  UiWrapMode horizontal_overflow_ = UiWrapMode::Wrap;
  UiVerticalOverflow vertical_overflow_ = UiVerticalOverflow::Truncate;
  bool outline_ = false;
  Color outline_color_{0.0f, 0.0f, 0.0f, 0.5f};
  Vec2 outline_distance_{1.0f, -1.0f};

  mutable std::vector<UiTextRun> runs_;
  mutable std::vector<Glyph> glyphs_;
  mutable std::vector<Line> lines_;
  mutable std::uint64_t settings_version_ = 1;
  mutable std::uint64_t runs_version_ = 0;
  mutable std::uint64_t layout_version_ = 0;
  mutable float layout_width_ = -1.0f;
  mutable std::string fonts_path_;
  mutable std::shared_ptr<UiFont> fonts_[4];
  mutable std::uint64_t atlas_seen_ = 0;
};

}  // namespace engine

ZEVO_ENUM(engine::UiFontStyle, {"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldItalic", 3})
ZEVO_ENUM(engine::UiWrapMode, {"Wrap", 0}, {"Overflow", 1})
ZEVO_ENUM(engine::UiVerticalOverflow, {"Truncate", 0}, {"Overflow", 1})
