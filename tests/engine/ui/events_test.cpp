// Hit testing, taps through the test driver, pointer state, drag and drop.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui_fixture.hpp"

namespace ui_test {

// Logs the drag events it gets: "begin <node>", "drag <node>" (once however many moves), "drop <node>
// from <dragged node>", "end <node> over <node under the pointer>".
class DragLog : public engine::Component,
                public engine::UiBeginDragHandler,
                public engine::UiDragHandler,
                public engine::UiEndDragHandler,
                public engine::UiDropHandler {
  ZEVO_COMPONENT(DragLog, engine::Component)
  std::vector<std::string>* log = nullptr;

  void on_begin_drag(engine::UiPointerEvent&) override { log->push_back("begin " + name()); }
  void on_drag(engine::UiPointerEvent&) override {
    if (log->empty() || log->back().rfind("drag ", 0) != 0) log->push_back("drag " + name());
  }
  void on_end_drag(engine::UiPointerEvent& e) override {
    log->push_back("end " + name() + " over " + (e.current_hit ? e.current_hit->name() : "nothing"));
  }
  void on_drop(engine::UiPointerEvent& e) override {
    log->push_back("drop " + name() + " from " + (e.drag ? e.drag->name() : "nothing"));
  }
};

}  // namespace ui_test

namespace {

using engine::Rect;
using ui_test::DragLog;
using ui_test::UiFixture;

TEST_F(UiFixture, HitTestsFindTheTopmostAndSkipWhatLetsTapsThrough) {
  int a = 0, b = 0;
  make_button(canvas, "A", {100, 100, 200, 100}, &a);
  make_button(canvas, "B", {250, 150, 200, 100}, &b);  // later sibling, overlapping A's upper right

  // The overlap goes to the later sibling; A's own part still reaches A.
  ASSERT_TRUE(driver.tap("Canvas/B"));
  driver.tap_at({275.0f, 175.0f});
  EXPECT_EQ(b, 2);
  EXPECT_EQ(a, 0);
  driver.tap_at({120.0f, 110.0f});
  EXPECT_EQ(a, 1);
  const auto hits = events.raycast_all({275.0f, 175.0f});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].node->name(), "B");
  EXPECT_EQ(hits[1].node->name(), "A");

  // A full-screen overlay covers both: the driver refuses and a tap at A reaches nobody below.
  engine::Node* overlay = make_image(canvas, "Overlay", {0, 0, 1280, 720});
  engine::UiDriverResult r = driver.tap("Canvas/A");
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error, "covered by Canvas/Overlay");
  driver.tap_at({120.0f, 110.0f});
  EXPECT_EQ(a, 1);

  // Not blocking rays, or inactive, it lets the tap through.
  auto* group = overlay->add_component<engine::UiGroup>();
  group->set_blocks_raycasts(false);
  EXPECT_TRUE(driver.tap("Canvas/A")) << driver.can_tap("Canvas/A");
  EXPECT_EQ(a, 2);
  group->set_blocks_raycasts(true);
  overlay->set_active(false);
  EXPECT_TRUE(driver.tap("Canvas/A"));
  EXPECT_EQ(a, 3);

  // A higher sort order puts another canvas on top, whatever the creation order.
  engine::Node* popup = make_canvas("Popup", 5);
  make_image(popup, "Shade", {0, 0, 400, 400});
  EXPECT_EQ(driver.can_tap("Canvas/A").error, "covered by Popup/Shade");
  popup->get_component<engine::UiCanvas>()->set_sort_order(-1);
  EXPECT_TRUE(driver.can_tap("Canvas/A"));

  // Masks clip what lies outside them.
  engine::Node* scroll = make_image(canvas, "Scroll", {600, 100, 100, 100});
  scroll->add_component<engine::UiMask>();
  make_image(scroll, "Inside", {10, 10, 50, 50});
  make_image(scroll, "Outside", {150, 10, 50, 50});
  EXPECT_EQ(events.raycast_top({620.0f, 120.0f})->name(), "Inside");
  EXPECT_EQ(events.raycast_top({760.0f, 120.0f}), nullptr);
}

TEST_F(UiFixture, TheDriverRefusesWhatAUserCouldNotTap) {
  int clicks = 0;
  engine::Node* panel = make_image(canvas, "Panel", {0, 0, 600, 400});
  engine::Node* ok = make_button(panel, "Ok", {50, 50, 100, 50}, &clicks);
  auto* button = ok->get_component<engine::UiButton>();

  struct Case {
    const char* what;
    std::function<void()> setup, undo;
    std::string error;
  };
  const Case cases[] = {
      {"missing", [] {}, [] {}, "not found: Canvas/Panel/Nope"},
      {"inactive parent", [&] { panel->set_active(false); }, [&] { panel->set_active(true); },
       "Canvas/Panel/Ok is inactive"},
      {"not interactable", [&] { button->set_interactable(false); }, [&] { button->set_interactable(true); },
       "Canvas/Panel/Ok is not interactable"},
      {"group not interactable", [&] { panel->add_component<engine::UiGroup>()->set_interactable(false); },
       [&] {
         world.destroy(panel->get_component<engine::UiGroup>());
         frame();
       },
       "Canvas/Panel/Ok is not interactable"},
      {"off screen",
       [&] {
         ok->get_component<engine::UiRect>()->set_anchored_position({2000, 50});
       },
       [&] {
         ok->get_component<engine::UiRect>()->set_anchored_position({50, 50});
       },
       "Canvas/Panel/Ok is off screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setup();
    const engine::UiDriverResult r =
        driver.tap(c.what == std::string("missing") ? "Canvas/Panel/Nope" : "Canvas/Panel/Ok");
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, c.error);
    c.undo();
  }
  EXPECT_EQ(clicks, 0);

  // Tapping a non-interactable button by hand does nothing either.
  button->set_interactable(false);
  driver.tap_at({100.0f, 75.0f});
  EXPECT_EQ(clicks, 0);
  button->set_interactable(true);
  EXPECT_TRUE(driver.tap("Canvas/Panel/Ok"));
  EXPECT_EQ(clicks, 1);
  // The same with the mouse.
  driver.set_use_mouse(true);
  EXPECT_TRUE(driver.tap("Canvas/Panel/Ok"));
  EXPECT_EQ(clicks, 2);
}

TEST_F(UiFixture, PointerOverUiIsKnownPerFingerAndForTheMouse) {
  make_image(canvas, "Hud", {0, 0, 300, 300});
  auto& input = engine::InputSystem::of(world);
  input.push(engine::InputEvent::touch_down(3, {100.0f, 100.0f}));
  input.push(engine::InputEvent::touch_down(4, {900.0f, 500.0f}));
  frame();
  EXPECT_TRUE(events.is_pointer_over_ui(3));
  EXPECT_FALSE(events.is_pointer_over_ui(4));
  EXPECT_FALSE(events.is_pointer_over_ui(7));  // no such finger
  input.push(engine::InputEvent::touch_move(4, {150.0f, 150.0f}));
  frame();
  EXPECT_TRUE(events.is_pointer_over_ui(4));

  input.push(engine::InputEvent::mouse_presence(true));
  input.push(engine::InputEvent::mouse_move({50.0f, 50.0f}));
  frame();
  EXPECT_TRUE(events.is_pointer_over_ui());
  input.push(engine::InputEvent::mouse_move({700.0f, 50.0f}));
  frame();
  EXPECT_FALSE(events.is_pointer_over_ui());
}

TEST_F(UiFixture, DragAndDropDeliversBeginDragDropEndInOrder) {
  std::vector<std::string> log;
  auto slot = [&](const char* name, Rect r) {
    auto* d = make_image(canvas, name, r)->add_component<DragLog>();
    d->log = &log;
    return d;
  };
  slot("Source", {100, 100, 100, 100});
  slot("Target", {500, 100, 100, 100});
  make_image(canvas, "Background", {800, 400, 200, 200});  // UI that takes no drops

  ASSERT_TRUE(driver.drag("Canvas/Source", "Canvas/Target"));
  EXPECT_EQ(log, (std::vector<std::string>{"begin Source", "drag Source", "drop Target from Source",
                                           "end Source over Target"}));

  // Released over no UI: no drop, and the end knows the pointer is over nothing.
  log.clear();
  ASSERT_TRUE(driver.drag_to("Canvas/Source", {700.0f, 650.0f}));
  EXPECT_EQ(log, (std::vector<std::string>{"begin Source", "drag Source", "end Source over nothing"}));

  // Over UI that takes no drops: still no drop, but the end sees that UI under the pointer.
  log.clear();
  ASSERT_TRUE(driver.drag("Canvas/Source", "Canvas/Background"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "end Source over Background");
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("drop", 0) == 0; }), 0);

  // A short wiggle below the drag threshold is a tap, not a drag.
  log.clear();
  driver.drag_points({150.0f, 150.0f}, {154.0f, 152.0f}, 2);
  EXPECT_TRUE(log.empty());
}

}  // namespace
