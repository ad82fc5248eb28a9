#pragma once
// Masks: clip the UI below a node to that node's rectangle, for hit tests and for drawing.

#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"

namespace engine {

class Node;

class UiMask : public Component {
  ZEVO_COMPONENT(UiMask, Component)
  static void describe(TypeBuilder<UiMask>& t);

  // Whether the mask's own graphic is drawn (it clips either way).
  bool show_mask_graphic() const { return show_mask_graphic_; }
  void set_show_mask_graphic(bool on) { show_mask_graphic_ = on; }

 private:
  bool show_mask_graphic_ = true;
};

// The screen rectangle that the masks above `node` (and on it) leave visible; false when no mask
// applies (then `out` is untouched).
bool ui_clip_rect(const Node& node, Rect& out);

}  // namespace engine
