#pragma once
// A test driver for UI: acts as a user would, through the input layer and the real event system, and
// refuses what a user could not do.
//
//   engine::UiDriver ui(world);
//   ASSERT_TRUE(ui.tap("Canvas/ShopPanel/BuyButton")) ;      // or: auto r = ui.tap(...); r.error
//   EXPECT_EQ(ui.text("Canvas/Hud/Coins"), "120");
//
// Paths start with a root node's name, then child names: "Canvas/Panel/Button". A tap checks that
// the element exists, is active, is interactable (its own selectable and the groups above), lies on
// screen, and that the topmost UI under its centre is the element or something inside it; otherwise
// it fails with "not found", "inactive", "not interactable", "off screen", "covered by <path>" or
// "nothing to tap". Each action steps the world: a tap is a press in one frame and the release in the
// next.

#include <iosfwd>
#include <string>
#include <string_view>

#include "engine/core/math.hpp"

namespace engine {

class World;
class Node;

struct UiDriverResult {
  bool ok = true;
  std::string error;
  explicit operator bool() const { return ok; }
  static UiDriverResult fail(std::string why) { return {false, std::move(why)}; }
};

std::ostream& operator<<(std::ostream& os, const UiDriverResult& r);

class UiDriver {
 public:
  explicit UiDriver(World& world, double frame_dt = 1.0 / 60.0);

  // Taps and drags with the left mouse button instead of a finger.
  void set_use_mouse(bool on) { use_mouse_ = on; }
  void set_finger(int finger_id) { finger_ = finger_id; }
  double frame_dt() const { return frame_dt_; }

  Node* find(std::string_view path) const;
  // The node's path from its root ("Canvas/Panel/Button").
  static std::string path_of(const Node& node);

  // Whether a user could tap the element now (the reason when not). Does not step the world.
  UiDriverResult can_tap(std::string_view path) const;
  UiDriverResult tap(std::string_view path);
  // A tap at a screen point, without checks.
  void tap_at(Vec2 screen);
  // Presses on `from`'s centre (checked like a tap), moves to `to`'s centre (or point) over `steps`
  // frames and releases there.
  UiDriverResult drag(std::string_view from, std::string_view to, int steps = 8);
  UiDriverResult drag_to(std::string_view from, Vec2 to, int steps = 8);
  void drag_points(Vec2 from, Vec2 to, int steps = 8);
  // Taps the input field, types the text and, with `submit`, presses Return.
  UiDriverResult type(std::string_view field, std::string_view text, bool submit = true);
  // Taps the slider where `value` lies.
  UiDriverResult set_slider(std::string_view slider, float value);

  // --- reading ---
  // The text of the UiText on the node, or of the first one below it; empty when none.
  std::string text(std::string_view path) const;
  // Active, on screen and drawn with some alpha (the node's graphic, or any graphic below it).
  bool visible(std::string_view path) const;
  // The fill amount of the image on the node; -1 when there is none.
  float fill(std::string_view path) const;
  Rect screen_rect(std::string_view path) const;

  void step(int frames = 1);

 private:
  UiDriverResult check_point(const Node& target, Vec2 point) const;
  void press(Vec2 p);
  void move(Vec2 p);
  void release(Vec2 p);

  World& world_;
  double frame_dt_;
  bool use_mouse_ = false;
  int finger_ = 0;
};

}  // namespace engine
