/*
 * Switches the referenced node off once at start; an empty handle is ignored.
 */
#include "game/foundation/hide_image.hpp"

void HideImage::describe(engine::TypeBuilder<HideImage>& t) { t.field("controlsImage", &HideImage::controlsImage); }

void HideImage::on_start() {
  if (engine::Node* image = controlsImage.get()) image->set_active(false);
}
