/*
 * Turns the safe area's pixel edges into anchor fractions of the screen, one axis per apply()
 * call, then zeroes that axis's offsets so the rectangle's edges land on its anchors.
 */
#include "engine/ui/ui_safe_area.hpp"

#include "engine/platform/application.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

void UiSafeArea::describe(TypeBuilder<UiSafeArea>& t) {
  t.field("fit_left", &UiSafeArea::fit_left);
  t.field("fit_right", &UiSafeArea::fit_right);
  t.field("fit_bottom", &UiSafeArea::fit_bottom);
  t.field("fit_top", &UiSafeArea::fit_top);
}

void UiSafeArea::apply(UiAxis axis) {
  const float w = static_cast<float>(app().screen_width()), h = static_cast<float>(app().screen_height());
  // Both sizes are divisors below, so nothing changes until the screen has an area.
  if (w <= 0.0f || h <= 0.0f) return;
  const Rect safe = app().safe_area();
  UiRect& r = rect();
  Vec2 lo = r.anchor_min(), hi = r.anchor_max();
  if (axis == UiAxis::Horizontal) {
    // On a screen 2000 wide with a safe area from 100 to 1900 the anchors become 0.05 and 0.95.
    lo.x = fit_left ? clamp01(safe.xmin() / w) : 0.0f;
    hi.x = fit_right ? clamp01(safe.xmax() / w) : 1.0f;
  } else {
    lo.y = fit_bottom ? clamp01(safe.ymin() / h) : 0.0f;
    hi.y = fit_top ? clamp01(safe.ymax() / h) : 1.0f;
  }
  r.set_anchors(lo, hi);
  const int a = static_cast<int>(axis);
  Vec2 omin = r.offset_min(), omax = r.offset_max();
  omin[a] = 0.0f;
  omax[a] = 0.0f;
  r.set_offset_min(omin);
  r.set_offset_max(omax);
}

}  // namespace engine
