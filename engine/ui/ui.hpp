#pragma once
// The UI toolkit in one include, and the registration of its types for content.

#include "engine/ui/ui_binding.hpp"
#include "engine/ui/ui_canvas.hpp"
#include "engine/ui/ui_controls.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/ui/ui_graphic.hpp"
#include "engine/ui/ui_group.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_layout.hpp"
#include "engine/ui/ui_mask.hpp"
#include "engine/ui/ui_rect.hpp"
#include "engine/ui/ui_safe_area.hpp"
#include "engine/ui/ui_selectable.hpp"
#include "engine/ui/ui_stick.hpp"
#include "engine/ui/ui_text.hpp"

namespace engine {

class Assets;

// Sprites load as assets by path: a {"type": "UiSprite"} description, or an image file
// (assets/<path>.png or .jpg) that becomes a sprite over the whole image.
void register_ui_loaders(Assets& assets);

// Registers every UI component and record type, so content can name them before code touched them,
// and the sprite loader with the process-wide asset registry.
void register_ui_types();

}  // namespace engine
