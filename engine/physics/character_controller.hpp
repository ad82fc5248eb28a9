#pragma once
// A kinematic character: an upright capsule on its node that moves only when told to, by a
// displacement, stopping at the colliders it meets and sliding along them. It pushes nothing and
// nothing pushes it; gravity, jumps and walking are the caller's.
//
// The capsule stands on the world's vertical axis through the node's position plus `center`, whatever
// the node's rotation (a character turns about its vertical axis and stays upright). It needs no
// body: it sweeps the capsule with the physics world's public sphere casts, so it sees every collider
// the queries see, never its own node's colliders (nor those below it), and never triggers.
//
// move() keeps `skin_width` between the capsule and what it touches, so the next sweep starts clear
// of it (a sweep does not see colliders it starts inside). A capsule placed overlapping a collider
// is not pushed out; it moves freely until it is clear.

#include <cstdint>

#include "engine/core/math.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/layers.hpp"

namespace engine {

class CharacterController : public Component {
  ZEVO_COMPONENT(CharacterController, Component)
  static void describe(TypeBuilder<CharacterController>& t);

  // What the last move touched, as bits.
  enum Touched : std::uint8_t { kTouchedNone = 0, kTouchedSides = 1, kTouchedAbove = 2, kTouchedBelow = 4 };

  // Moves the node by `displacement` (world units) as far as the colliders let it, sliding along
  // what it meets; returns the Touched bits of this move. Non-finite input is ignored.
  std::uint8_t move(Vec3 displacement);
  // The last move ended on ground no steeper than slope_limit.
  bool is_grounded() const { return (touched_ & kTouchedBelow) != 0; }
  std::uint8_t touched() const { return touched_; }
  // The distance the last move covered, over the frame time it ran in (zero before any move).
  Vec3 velocity() const { return velocity_; }

  // The capsule's centre and the world points of the centres of its two cap spheres.
  Vec3 capsule_center() const;
  Vec3 bottom_sphere() const;
  Vec3 top_sphere() const;

  Vec3 center{0.0f, 1.0f, 0.0f};
  float radius = 0.5f;
  float height = 2.0f;
  float skin_width = 0.02f;
  // Steepest ground (degrees from level) that counts as ground; steeper is a wall.
  float slope_limit = 45.0f;
  // Layer bits the capsule collides with (content writes a number, as for a camera's layers).
  int collide_layers = static_cast<int>(kDefaultQueryLayers);

 private:
  // The nearest hit of the capsule swept from `base` (the node position) along unit `dir` up to
  // `distance`; false for none.
  bool sweep(Vec3 base, Vec3 dir, float distance, float& hit_distance, Vec3& normal);
  float half_segment() const;

  std::uint8_t touched_ = kTouchedNone;
  Vec3 velocity_;
};

}  // namespace engine
