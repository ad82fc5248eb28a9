#pragma once
// A 3D text mesh: text drawn in the world (labels over test animals), a renderer whose box follows the
// text. Sizes are world units per em (CharacterSize); lines break at '\n'. Until a font is bound the
// metrics are the fixed ones of the interface's fallback font (0.55 em per character, 1 em per
// line), so bounds and culling work headless.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node.hpp"  // before renderer.hpp, whose inline handles need Node complete
#include "engine/render/renderer.hpp"

namespace engine {

enum class TextPlacement {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};

class WorldText : public Renderer {
  ZEVO_COMPONENT(WorldText, Renderer)
  static void describe(TypeBuilder<WorldText>& t);

  static constexpr float kAdvance = 0.55f;  // em per character

  std::string text_;
  float character_size = 1.0f;
  float line_spacing = 1.0f;
  TextPlacement anchor = TextPlacement::UpperLeft;
  Color text_color = Color::white();

  const std::string& text() const { return text_; }
  // A change bumps version(), so the backend rebuilds the glyph mesh only when the text changed.
  void set_text(std::string_view text);
  void SetText(std::string text) { set_text(text); }
  void set_color(Color c);
  std::uint64_t version() const { return version_; }

  std::vector<std::string_view> lines() const;
  int line_count() const;
  // Width of the widest line and height of all lines, in world units before the node's scale.
  Vec2 size() const;
  Bounds local_bounds() const override;

 private:
  std::uint64_t version_ = 1;
};

void register_text_mesh_types();

}  // namespace engine

ZEVO_ENUM(engine::TextPlacement, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
          {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8})
