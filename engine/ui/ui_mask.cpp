/*
 * Intersects the screen rectangles of the enabled masks met on the walk from a node up to its
 * root.
 */
#include "engine/ui/ui_mask.hpp"

#include "engine/scene/node.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

void UiMask::describe(TypeBuilder<UiMask>& t) { t.field("show_mask_graphic", &UiMask::show_mask_graphic_); }

bool ui_clip_rect(const Node& node, Rect& out) {
  bool any = false;
  Rect clip;
  for (const Node* n = &node; n; n = n->parent_node()) {
    const UiMask* m = n->get_component<UiMask>();
    if (!m || !m->is_active_and_enabled()) continue;
    const UiRect* r = n->get_component<UiRect>();
    if (!r) continue;
    const Rect s = r->screen_rect();
    if (!any) {
      clip = s;
      any = true;
    } else {
      const float x0 = max(clip.xmin(), s.xmin()), y0 = max(clip.ymin(), s.ymin());
      const float x1 = min(clip.xmax(), s.xmax()), y1 = min(clip.ymax(), s.ymax());
      // Rectangles that do not meet give a maximum below the minimum; the inner max collapses them
      // to zero size, so x spans 0..10 and 20..30 give 20..20.
      clip = Rect::from_min_max(x0, y0, max(x0, x1), max(y0, y1));
    }
  }
  if (any) out = clip;
  return any;
}

}  // namespace engine
