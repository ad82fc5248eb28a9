// Image meshes (fills, slices, native size), the mesh-effect hook, texts and their metrics.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui_fixture.hpp"

namespace ui_test {

// Recolours the mesh bottom to top, like a gradient, and counts its calls.
class TestGradient : public engine::UiMeshEffect {
  ZEVO_COMPONENT(TestGradient, engine::UiMeshEffect)
  int calls = 0;
  void modify_mesh(engine::UiMesh& mesh) override {
    ++calls;
    if (!is_active_and_enabled()) return;
    float lo, hi;
    mesh.y_range(lo, hi);
    for (auto& v : mesh.vertices) {
      const float t = hi > lo ? (v.position.y - lo) / (hi - lo) : 0.0f;
      v.color = engine::to_color32(engine::lerp(engine::Color::black(), engine::Color::white(), t));
    }
  }
};

}  // namespace ui_test

namespace {

using engine::Rect;
using engine::UiImage;
using engine::UiMesh;
using engine::Vec2;
using ui_test::UiFixture;

float area(const UiMesh& m) {
  float a = 0.0f;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const auto& p = m.vertices[m.indices[i]].position;
    const auto& q = m.vertices[m.indices[i + 1]].position;
    const auto& r = m.vertices[m.indices[i + 2]].position;
    a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
  }
  return a;
}

Vec2 centroid(const UiMesh& m) {
  Vec2 c;
  for (const auto& v : m.vertices) c += Vec2{v.position.x, v.position.y};
  return m.vertices.empty() ? c : c / static_cast<float>(m.vertices.size());
}

TEST_F(UiFixture, FilledImagesCoverTheirFillAmount) {
  auto* img = make_image(canvas, "Bar", {0, 0, 200, 200})->get_component<UiImage>();
  img->set_image_type(engine::UiImageType::Filled);

  // The amount is clamped to 0..1 whatever comes in.
  img->set_fill_amount(1.5f);
  EXPECT_EQ(img->fill_amount(), 1.0f);
  img->set_fill_amount(-0.2f);
  EXPECT_EQ(img->fill_amount(), 0.0f);
  EXPECT_TRUE(img->mesh().indices.empty());
  img->set_fill_amount(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(img->fill_amount(), 0.0f);

  struct Case {
    engine::UiFillMethod method;
    int origin;
    bool clockwise;
    float amount;
    float area_fraction;
    Vec2 centroid_side;  // sign of the filled part's centroid from the centre (0: don't care)
  };
  // The rectangle is square, so every one of these fractions is exact.
  const Case cases[] = {
      {engine::UiFillMethod::Horizontal, 0, true, 0.25f, 0.25f, {-1, 0}},
      {engine::UiFillMethod::Horizontal, 1, true, 0.25f, 0.25f, {1, 0}},
      {engine::UiFillMethod::Vertical, 1, true, 0.5f, 0.5f, {0, 1}},
      {engine::UiFillMethod::Radial360, 0, true, 0.125f, 0.125f, {-1, -1}},  // bottom, clockwise: toward the left
      {engine::UiFillMethod::Radial360, 0, true, 0.25f, 0.25f, {-1, -1}},
      {engine::UiFillMethod::Radial360, 0, false, 0.25f, 0.25f, {1, -1}},
      {engine::UiFillMethod::Radial360, 2, true, 0.375f, 0.375f, {1, 0}},
      {engine::UiFillMethod::Radial360, 0, true, 0.75f, 0.75f, {0, 0}},
      {engine::UiFillMethod::Radial180, 0, true, 0.5f, 0.5f, {-1, 0}},
      {engine::UiFillMethod::Radial90, 0, true, 0.5f, 0.5f, {0, 0}},
      {engine::UiFillMethod::Radial360, 1, true, 1.0f, 1.0f, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount);
    img->set_fill_method(c.method);
    img->set_fill_origin(c.origin);
    img->set_fill_clockwise(c.clockwise);
    img->set_fill_amount(c.amount);
    const UiMesh& m = img->mesh();
    EXPECT_NEAR(area(m) / (200.0f * 200.0f), c.area_fraction, 1e-4f);
    const Vec2 cc = centroid(m) - img->rect().rect().center();
    if (c.centroid_side.x != 0.0f) {
      EXPECT_GT(cc.x * c.centroid_side.x, 1.0f);
    }
    if (c.centroid_side.y != 0.0f) {
      EXPECT_GT(cc.y * c.centroid_side.y, 1.0f);
    }
  }
}

TEST_F(UiFixture, SlicedImagesKeepTheirBordersAndNativeSizeFollowsPixelsPerUnit) {
  auto sprite = std::make_shared<engine::UiSprite>();
  sprite->texture_size = {64.0f, 32.0f};
  sprite->rect = {0.0f, 0.0f, 64.0f, 32.0f};
  sprite->border = {8.0f, 4.0f, 8.0f, 4.0f};
  auto* img = make_image(canvas, "Frame", {0, 0, 300, 100})->get_component<UiImage>();
  img->set_sprite(sprite);
  img->set_image_type(engine::UiImageType::Sliced);
  const UiMesh& m = img->mesh();
  EXPECT_EQ(m.indices.size(), 9u * 6u);
  float left_edge_inner = 1e9f;
  for (const auto& v : m.vertices) {
    if (v.position.x > 0.0f) left_edge_inner = std::min(left_edge_inner, v.position.x);
  }
  EXPECT_NEAR(left_edge_inner, 8.0f, 1e-4f);  // the left border stays 8 units wide
  EXPECT_NEAR(area(m), 300.0f * 100.0f, 1e-1f);
  img->set_fill_center(false);
  EXPECT_EQ(img->mesh().indices.size(), 8u * 6u);

  img->set_native_size();
  EXPECT_EQ(img->rect().size(), (Vec2{64.0f, 32.0f}));
  sprite->pixels_per_unit = 200.0f;
  img->set_native_size();
  EXPECT_EQ(img->rect().size(), (Vec2{32.0f, 16.0f}));
  // The override sprite wins while set.
  auto big = std::make_shared<engine::UiSprite>(*sprite);
  big->rect = {0.0f, 0.0f, 400.0f, 200.0f};
  img->set_override_sprite(big);
  EXPECT_EQ(img->native_size(), (Vec2{200.0f, 100.0f}));
}

TEST_F(UiFixture, MeshEffectsRewriteTheMeshWhenItIsRebuilt) {
  engine::Node* n = make_image(canvas, "Title", {0, 0, 100, 50});
  auto* img = n->get_component<UiImage>();
  img->set_color(engine::Color::red());
  auto* fx = n->add_component<ui_test::TestGradient>();
  const UiMesh& m = img->mesh();
  EXPECT_EQ(fx->calls, 1);
  for (const auto& v : m.vertices) {
    EXPECT_EQ(v.color, v.position.y > 0.0f ? (engine::Rgba8{255, 255, 255, 255}) : (engine::Rgba8{0, 0, 0, 255}));
  }
  // Cached until something changes; a colour change rebuilds, the effect runs again.
  img->mesh();
  EXPECT_EQ(fx->calls, 1);
  img->set_color(engine::Color::blue());
  img->mesh();
  EXPECT_EQ(fx->calls, 2);
  // Disabled, it is still asked (it may keep its own state) but leaves the colours alone.
  fx->set_enabled(false);
  EXPECT_EQ(img->mesh().vertices.front().color, (engine::Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(fx->calls, 3);
  // The tint of a transition and a group's alpha multiply at drawing, never into the content colour.
  n->add_component<engine::UiGroup>()->set_alpha(0.5f);
  EXPECT_NEAR(img->draw_color().a, 0.5f, 1e-6f);
  EXPECT_EQ(img->color(), engine::Color::blue());
}

TEST_F(UiFixture, TheDrawListRunsBackToFrontAndLeavesOutWhatShowsNothing) {
  engine::Node* top = make_canvas("Top", 3);
  make_image(top, "Dialog", {0, 0, 100, 100});
  engine::Node* panel = make_image(canvas, "Panel", {0, 0, 500, 500});
  panel->add_component<engine::UiMask>()->set_show_mask_graphic(false);
  make_image(panel, "Icon", {450, 10, 100, 100});
  make_image(canvas, "Hidden", {0, 0, 10, 10})->get_component<UiImage>()->set_color(engine::Color::clear());
  make_image(canvas, "Later", {0, 0, 10, 10});
  std::vector<engine::UiDrawItem> items;
  events.draw_list(items);
  std::vector<std::string> names;
  for (const auto& i : items) names.push_back(i.graphic->node().name());
  EXPECT_EQ(names, (std::vector<std::string>{"Icon", "Later", "Dialog"}));
  ASSERT_TRUE(items[0].clipped);  // the icon sticks out of its panel: drawn clipped to it
  EXPECT_EQ(items[0].clip, (Rect{0, 0, 500, 500}));
  EXPECT_FALSE(items[1].clipped);
}

TEST(UiRichText, TagsMakeRunsAndUnknownOrUnmatchedTagsStayAsText) {
  std::vector<engine::UiTextRun> runs;
  engine::ui_parse_rich_text("<b><i>Required Level: </i></b>3 <color=#FF000080>hot</color> <size=30>big</size>", true,
                             engine::UiFontStyle::Normal, 14.0f, runs);
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].text, "Required Level: ");
  EXPECT_EQ(runs[0].style, engine::UiFontStyle::BoldItalic);
  EXPECT_EQ(runs[1].text, "3 ");
  EXPECT_EQ(runs[1].style, engine::UiFontStyle::Normal);
  EXPECT_TRUE(runs[2].has_color);
  EXPECT_NEAR(runs[2].color.a, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(runs[4].text, "big");
  EXPECT_EQ(runs[4].size, 30.0f);
  EXPECT_EQ(engine::ui_strip_rich_text("a </b> <x>b</x> <color=nope>c"), "a </b> <x>b</x> <color=nope>c");
  EXPECT_EQ(engine::ui_strip_rich_text("<color=red>x</color><b>y"), "xy");
}

TEST_F(UiFixture, TextSizesFollowTheFontAndWrapAtTheRectangle) {
  auto* text = make_rect(canvas, "Label", {0, 0, 1000, 100})->add_component<engine::UiText>();
  text->set_font_size(20);
  text->set_text("Hello world");
  const auto font = engine::UiFont::default_font();
  float want = 0.0f;
  const std::string s = "Hello world";
  for (std::size_t i = 0; i < s.size(); ++i) {
    want += font->advance(static_cast<char32_t>(s[i]), 20.0f);
    if (i > 0) want += font->kerning(static_cast<char32_t>(s[i - 1]), static_cast<char32_t>(s[i]), 20.0f);
  }
  EXPECT_NEAR(text->preferred_width(), want, 1e-3f);
  EXPECT_GT(text->preferred_width(), 60.0f);  // about half an em per letter at 20
  EXPECT_LT(text->preferred_width(), 160.0f);
  EXPECT_EQ(text->line_count(), 1);
  EXPECT_NEAR(text->preferred_height(), font->line_height(20.0f), 1e-4f);

  // Narrower than the text: it wraps at the space, and needs two lines.
  text->rect().set_size_delta({want * 0.7f, 100.0f});
  EXPECT_EQ(text->line_count(), 2);
  EXPECT_NEAR(text->preferred_height(), 2.0f * font->line_height(20.0f), 1e-4f);
  // Tags take no room; line breaks do.
  text->set_text("<b>Hello</b>\nworld");
  text->rect().set_size_delta({1000.0f, 100.0f});
  EXPECT_EQ(text->line_count(), 2);
  EXPECT_EQ(text->plain_text(), "Hello\nworld");

  // The mesh has a quad per visible glyph, four more copies of each with an outline.
  text->set_text("Hi");
  const std::size_t plain = text->mesh().vertices.size();
  text->set_outline(true);
  EXPECT_EQ(text->mesh().vertices.size(), plain * 5);
  if (font->has_outlines()) {
    EXPECT_EQ(plain, 8u);
    // Bold and plain glyphs share the one atlas the renderer uploads; their coordinates lie in it.
    text->set_text("<b>H</b>i");
    for (const auto& v : text->mesh().vertices) {
      EXPECT_TRUE(v.uv.x >= 0.0f && v.uv.x <= 1.0f && v.uv.y >= 0.0f && v.uv.y <= 1.0f);
    }
    const auto& atlas = engine::UiFont::atlas();
    EXPECT_EQ(atlas.size(), static_cast<std::size_t>(engine::UiFont::atlas_size() * engine::UiFont::atlas_size()));
    EXPECT_TRUE(std::any_of(atlas.begin(), atlas.end(), [](std::uint8_t b) { return b > 128; }));
  }
}

}  // namespace
