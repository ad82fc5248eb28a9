// The screen layout adapters on screens of several shapes: the safe-area shift, the banner strip, the
// background's aspect, the stick's pixels, the content-sized box, and the shader quality keyword the
// graphics version picks.

#include "game/ui/ui_layout_adapters.hpp"

#include <gtest/gtest.h>

#include "engine/app/engine_types.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/material.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/ui_layout.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_stick.hpp"
#include "game/foundation/player_prefs_key.hpp"
#include "game/game_types.hpp"
#include "game/ui/ui_position_banner.hpp"
#include "tests/support/fresh_app.hpp"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The canvas stays 1280 by 720 units whatever the screen's pixel size, so every expected position
// is pixels times 1280 over the screen's width. On a 2400-pixel screen one pixel is 0.5333 units.
struct Screen {
  zevo_test::FreshApp app;
  engine::World world;
  engine::Node* canvas = nullptr;

  Screen(int width, int height, engine::Rect safe) {
    engine::register_engine_types();
    register_game_types();
    PlayerPrefsKey::ResetRunState();
    engine::app().set_screen_size(width, height);
    // Written after the run state's reset and before any adapter wakes, so the adapter's start
    // step finds this rectangle and not a value from an earlier case.
    PlayerPrefsKey::SafeArea = safe;
    canvas = world.create_node("Canvas");
    canvas->add_component<engine::UiRect>()->set_size_delta({1280.0f, 720.0f});
  }
  // The safe area and banner height are static and outlive the world. Resetting them here, while
  // the app member still exists, keeps one case from leaking into the next.
  ~Screen() { PlayerPrefsKey::ResetRunState(); }

  // A container under the canvas with the given horizontal anchors, asleep until Start.
  engine::UiRect* Container(float anchorMinX, float anchorMaxX) {
    // Dormant, so a test can add the adapter and fill in its fields before the start step reads
    // them; Start then wakes the node.
    engine::Node* n = world.create_dormant_node("Container", canvas);
    engine::UiRect* r = n->add_component<engine::UiRect>();
    r->set_anchors({anchorMinX, 0.5f}, {anchorMaxX, 0.5f});
    // The 7-unit side offsets are there to be overwritten: no stretched case expects them
    // afterwards. The vertical 20s must survive unchanged.
    r->set_offset_min({7.0f, -20.0f});
    r->set_offset_max({-7.0f, 20.0f});
    return r;
  }
  void Start(engine::Node* n) {
    world.wake(n);
    world.step_frame(kFrame);
  }
};

TEST(LayoutAdapters, TheSafeAreaMovesContainersInByTheSideInsetsInCanvasUnits) {
  struct Case {
    const char* name;
    float anchorMin, anchorMax;
    engine::Rect safe;
    // The anchored x for fixed anchors; the left and right edge offsets for a stretched container.
    float x, left, right;
  };
  // The notched rectangle leaves 80 pixels on both sides: 80 on the left, and 2400 - 80 - 2240 =
  // 80 on the right. In canvas units that is 80 * 1280 / 2400 = 42.667.
  const engine::Rect notched{80.0f, 0.0f, 2240.0f, 1080.0f}, whole{0.0f, 0.0f, 2400.0f, 1080.0f};
  // Insets push towards the middle, so the sign depends on the anchor: right-anchored gives -50 -
  // 42.667 = -92.667, left-anchored 42.667 - 50 = -7.333. A stretched container takes Offset.x on
  // its left edge alone, and its right edge moves by the bare inset.
  const Case cases[] = {
      {"right-anchored", 1, 1, notched, -50.0f - 42.667f, 0, 0},
      {"left-anchored", 0, 0, notched, 42.667f - 50.0f, 0, 0},
      {"stretched", 0, 1, notched, 0, 42.667f - 50.0f, -42.667f},
      {"right-anchored, no insets", 1, 1, whole, -50.0f, 0, 0},
      {"stretched, no insets", 0, 1, whole, 0, -50.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(2400, 1080, c.safe);
    engine::UiRect* container = s.Container(c.anchorMin, c.anchorMax);
    UIPosition* shift = container->node().add_component<UIPosition>();
    shift->ContainerUGUI = container;
    shift->Offset = {-50.0f, 30.0f, 0.0f};
    s.Start(&container->node());
    // The test sets only the container and the offset, so the adapter must have found the canvas
    // rectangle by itself.
    ASSERT_EQ(shift->RectCavas.get(), s.canvas->get_component<engine::UiRect>()) << "the hierarchy's root";
    if (c.anchorMin != c.anchorMax) {
      EXPECT_NEAR(container->offset_min().x, c.left, 1e-2f);
      EXPECT_NEAR(container->offset_max().x, c.right, 1e-2f);
      EXPECT_FLOAT_EQ(container->offset_min().y, -20.0f) << "the vertical edges stay";
      EXPECT_FLOAT_EQ(container->offset_max().y, 20.0f);
    } else {
      EXPECT_NEAR(container->anchored_position().x, c.x, 1e-2f);
      EXPECT_FLOAT_EQ(container->anchored_position().y, 30.0f);
    }
  }
}

TEST(LayoutAdapters, TheBannerStripMovesOnlyAdaptingContainers) {
  for (bool adapts : {true, false}) {
    SCOPED_TRACE(adapts);
    Screen s(1920, 1080, {0, 0, 1920, 1080});
    // Follows the Screen, whose constructor resets the run state, and comes before Start, when the
    // adapter reads the height. One pixel on a 1080-pixel-high screen is 720 / 1080 = 0.667 canvas
    // units.
    PlayerPrefsKey::UpdateBannerHeight(1.0f);
    engine::UiRect* container = s.Container(0.5f, 0.5f);
    UIPositionBanner* banner = container->node().add_component<UIPositionBanner>();
    banner->ContainerUGUI = container;
    banner->Offset = {10.0f, -40.0f, 0.0f};
    banner->IsBannerAdapt = adapts;
    s.Start(&container->node());
    // The height is converted even for a container that does not adapt; IsBannerAdapt decides only
    // whether it is subtracted from the offset, as in -40 - 0.667 = -40.667.
    EXPECT_NEAR(banner->BannerHeight, 0.667f, 1e-3f);
    EXPECT_NEAR(container->anchored_position().y, adapts ? -40.667f : -40.0f, 1e-3f);
    EXPECT_FLOAT_EQ(container->anchored_position().x, 10.0f);
  }
}

TEST(LayoutAdapters, TheBackgroundAndTheStickFollowTheScreensShape) {
  {
    Screen s(1920, 1080, {0, 0, 1920, 1080});
    engine::Node* bg = s.world.create_node("Background");
    engine::Node* n = s.world.create_dormant_node("Adjust");
    BGAdjust* adjust = n->add_component<BGAdjust>();
    adjust->IsSetBg = true;
    adjust->BgTrans = bg;
    adjust->StartScale = {2.0f, 2.0f, 1.0f};
    s.Start(n);
    // The factor is the screen's aspect over the design's: (16 / 9) / (5 / 3) = 1.0667. It
    // multiplies StartScale on each checked axis, so z goes from 1 to 1.0667 as well.
    EXPECT_NEAR(bg->transform().local_scale().x, 2.0f * 1.0667f, 1e-3f) << "16:9 on a 5:3 design";
    EXPECT_NEAR(bg->transform().local_scale().z, 1.0667f, 1e-3f);
  }
  struct Case {
    int width;
    float safeWidth;
    engine::Vec2 rest;
    engine::Rect area;
  };
  // (0.1, 0.2) rest and (0.5, 0.6) area; a 2400-pixel screen with 2240 safe adds the 80-pixel inset.
  const Case cases[] = {{1280, 1280.0f, {128.0f, 144.0f}, {0, 0, 640.0f, 432.0f}},
                        {2400, 2240.0f, {320.0f, 144.0f}, {0, 0, 1280.0f, 432.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // The safe rectangle starts at x 0 in both cases, so the 80-pixel inset is half the width
    // difference, (2400 - 2240) / 2, and not the rectangle's x. The rest position becomes 0.1 *
    // 2400 + 80 = 320.
    Screen s(c.width, 720, {0, 0, c.safeWidth, 720});
    engine::Node* n = s.world.create_dormant_node("Stick", s.canvas);
    n->add_component<engine::UiRect>();
    engine::UiTouchStick* stick = n->add_component<engine::UiTouchStick>();
    TouchStickPosition* place = n->add_component<TouchStickPosition>();
    place->StickControl = stick;
    place->OffsetPercent = {0.1f, 0.2f};
    place->AreaPercent = {0.5f, 0.6f};
    s.Start(n);
    EXPECT_NEAR(stick->rest_position().x, c.rest.x, 1e-3f);
    EXPECT_NEAR(stick->rest_position().y, c.rest.y, 1e-3f);
    // The inset widens the touch area and does not shift it: the corner stays at the origin and
    // the width is 0.5 * 2400 + 80 = 1280. Heights take no inset: 0.6 * 720 = 432.
    const engine::Rect area = stick->touch_area();
    EXPECT_EQ(area.x, 0.0f);
    EXPECT_EQ(area.y, 0.0f);
    EXPECT_NEAR(area.width, c.area.width, 1e-3f);
    EXPECT_NEAR(area.height, c.area.height, 1e-3f);
  }
}

TEST(LayoutAdapters, AContentSizedBoxFollowsItsContentAndWritesOnlyChanges) {
  for (bool editX : {true, false}) {
    SCOPED_TRACE(editX);
    Screen s(1280, 720, {0, 0, 1280, 720});
    engine::Node* box = s.world.create_node("Box", s.canvas);
    engine::UiRect* target = box->add_component<engine::UiRect>();
    target->set_size_delta({300.0f, 50.0f});
    engine::UiLayoutElement* element = box->add_component<engine::UiLayoutElement>();
    engine::UiRect* content = s.world.create_node("Content", box)->add_component<engine::UiRect>();
    content->set_size_delta({120.0f, 80.0f});
    // The adapter sits on its own dormant node, away from the box it sizes, so all its references
    // are in place before its first update.
    engine::Node* n = s.world.create_dormant_node("Adapt");
    AdaptContentSize* adapt = n->add_component<AdaptContentSize>();
    adapt->TargetRect = target;
    adapt->ContainRect = content;
    adapt->Element = element;
    adapt->IsEditX = editX;
    adapt->Offset = {10.0f, 6.0f};
    s.Start(n);
    // The target is the content's size plus Offset: 120 + 10 = 130 and 80 + 6 = 86. Without
    // IsEditX the box keeps its width of 300, and the layout element is given that width too.
    const engine::Vec2 want = editX ? engine::Vec2{130.0f, 86.0f} : engine::Vec2{300.0f, 86.0f};
    EXPECT_EQ(target->size(), want);
    EXPECT_EQ(element->preferred_width(), want.x);
    EXPECT_EQ(element->preferred_height(), want.y);
    // Someone else sizes the box while the content stays: the adapter leaves it.
    target->set_size({50.0f, 50.0f});
    element->set_preferred_height(1.0f);
    s.world.step_frame(kFrame);
    if (editX) {
      EXPECT_EQ(target->size(), (engine::Vec2{50.0f, 50.0f})) << "an unchanged content writes nothing";
      EXPECT_EQ(element->preferred_height(), 1.0f);
    }
    // A real change of content makes the adapter write again, replacing the sizes forced above: 90
    // + 6 = 96 for both the box and its layout element.
    content->set_size_delta({140.0f, 90.0f});
    s.world.step_frame(kFrame);
    EXPECT_EQ(target->size().y, 96.0f);
    EXPECT_EQ(element->preferred_height(), 96.0f);
  }
}

TEST(LayoutAdapters, OnlyAnOpenGlEs2DeviceGetsTheLowShaderQuality) {
  struct Case {
    const char* glVersion;  // as the context reports it; null: no context
    const char* text;       // the device's graphics version
    std::string_view keyword;
  };
  // A desktop context reports a bare number, so the text gains an "OpenGL " prefix; an ES context
  // already has its own. A null version becomes the headless text.
  const Case cases[] = {
      {"OpenGL ES 2.0 Mesa 22.3.6", "OpenGL ES 2.0 Mesa 22.3.6", InitShaderQuality::kLowQuality},
      {"OpenGL ES 3.2 Mesa 22.3.6", "OpenGL ES 3.2 Mesa 22.3.6", InitShaderQuality::kMediumQuality},
      {"4.6 (Core Profile) Mesa 22.3.6", "OpenGL 4.6 (Core Profile) Mesa 22.3.6", InitShaderQuality::kMediumQuality},
      {nullptr, "OpenGL 3.3 (headless)", InitShaderQuality::kMediumQuality},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Screen s(1280, 720, {0, 0, 1280, 720});
    // Each case starts from a fresh app, so the version set by the case before must not show here.
    EXPECT_EQ(engine::app().graphics_version(), engine::DeviceInfo::kHeadlessGraphicsVersion);
    engine::app().set_graphics_version(engine::graphics_version_text(c.glVersion));
    EXPECT_EQ(engine::app().graphics_version(), c.text);
    engine::ShaderGlobals& globals = engine::ShaderGlobals::instance();
    // The shader globals are one instance for the whole process. Without this reset a keyword
    // enabled earlier could satisfy or break the checks below.
    globals.reset();
    // No frame is stepped before the checks, so the component has to set its keyword while being
    // added. The graphics version must therefore be set first.
    s.world.create_node("Quality")->add_component<InitShaderQuality>();
    EXPECT_TRUE(globals.is_keyword_enabled(engine::Name(c.keyword)));
    const std::string_view other =
        c.keyword == InitShaderQuality::kLowQuality ? InitShaderQuality::kMediumQuality : InitShaderQuality::kLowQuality;
    EXPECT_FALSE(globals.is_keyword_enabled(engine::Name(other)));
    globals.reset();
  }
}

}  // namespace
