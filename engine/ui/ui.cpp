/*
 * Asks for the type description of every UI record and component once, discarding the results
 * because only the registration they trigger matters, then adds the sprite loader.
 */
#include "engine/ui/ui.hpp"

#include "engine/data/assets.hpp"

namespace engine {

void register_ui_types() {
  (void)type_of<UiRect>();
  (void)type_of<UiCanvas>();
  (void)type_of<UiGroup>();
  (void)type_of<UiMask>();
  (void)type_of<UiImage>();
  (void)type_of<UiRawImage>();
  (void)type_of<UiText>();
  (void)type_of<UiSprite>();
  (void)type_of<UiPadding>();
  (void)type_of<UiLayoutElement>();
  (void)type_of<UiContentFit>();
  (void)type_of<UiHorizontalLayout>();
  (void)type_of<UiVerticalLayout>();
  (void)type_of<UiGridLayout>();
  (void)type_of<UiBinding>();
  (void)type_of<UiColorBlock>();
  (void)type_of<UiButton>();
  (void)type_of<UiToggle>();
  (void)type_of<UiToggleGroup>();
  (void)type_of<UiSlider>();
  (void)type_of<UiInput>();
  (void)type_of<UiTouchStick>();
  (void)type_of<UiActionButton>();
  (void)type_of<UiOnScreenControls>();
  (void)type_of<UiSafeArea>();
  // The loader goes to the registry returned by assets(), so this function must run before the
  // first sprite is loaded by path.
  register_ui_loaders(assets());
}

}  // namespace engine
