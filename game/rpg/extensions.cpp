/*
 * Turns text into an integer with a fallback, and halts a path mover by dropping its path and
 * zeroing its velocity.
 */
#include "game/rpg/extensions.hpp"

#include "engine/terrain/navigation.hpp"
#include "game/foundation/text_format.hpp"

int Extensions::ToInt(std::string_view text, int fallback) {
  int value = 0;
  return parse_int_text(text, value) ? value : fallback;
}

void Extensions::ResetMovement(engine::PathMover& agent) {
  agent.reset_path();
  agent.set_velocity(engine::Vec3::zero());
}
