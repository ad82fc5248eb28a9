/*
 * Flips a node group between shown and hidden on a key press.
 */
#include "game/foundation/hide_show_buttons.hpp"

#include "engine/input/input.hpp"
#include "engine/input/key.hpp"
#include "engine/scene/world.hpp"

void HideShowButtons::describe(engine::TypeBuilder<HideShowButtons>& t) {
  t.field("buttons", &HideShowButtons::buttons);
  t.field("areVisible", &HideShowButtons::areVisible);
}

void HideShowButtons::on_frame() {
  if (!engine::InputSystem::of(world()).key_pressed(engine::Key::Tab)) return;
  // areVisible holds the state the next press will apply, so it is used first and flipped
  // afterwards.
  if (engine::Node* group = buttons.get()) group->set_active(areVisible);
  areVisible = !areVisible;
}
