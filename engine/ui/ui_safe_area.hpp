#pragma once
// Fits a rectangle to the screen's safe area (the application's, in pixels), so content under it
// stays clear of notches and rounded corners. Meant for a child that would otherwise fill a screen
// canvas: its anchors become the safe area's fractions of the screen and its offsets zero. Followed
// in every layout pass, so a changed safe area applies at the next frame.

#include "engine/ui/ui_layout.hpp"

namespace engine {

class UiSafeArea : public UiLayoutController {
  ZEVO_COMPONENT(UiSafeArea, UiLayoutController)
  static void describe(TypeBuilder<UiSafeArea>& t);

  // Which edges follow the safe area; the others stay at the screen's edge.
  bool fit_left = true;
  bool fit_right = true;
  bool fit_bottom = true;
  bool fit_top = true;

  void apply(UiAxis axis) override;
  int phase() const override { return 0; }
};

}  // namespace engine
