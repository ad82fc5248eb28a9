#pragma once
// Curves: keyed values with tangents, evaluated as cubic Hermite segments. Effects that fly along a
// path, fades and procedural bone turns sample them.

#include <vector>

#include "engine/scene/type.hpp"

namespace engine {

struct CurveKey {
  ZEVO_RECORD(CurveKey)
  static void describe(TypeBuilder<CurveKey>& t);

  float time = 0.0f;
  float value = 0.0f;
  // Slopes (value per unit of time) arriving at and leaving the key. An infinite slope on either
  // side of a segment holds the segment's first value until the next key (a step).
  float in_tangent = 0.0f;
  float out_tangent = 0.0f;
};

// What a curve returns outside its keys.
enum class CurveWrap : int {
  Clamp = 0,     // the first or last key's value
  Loop = 1,      // repeats the keyed span
  PingPong = 2,  // runs the keyed span forth and back
};

struct Curve {
  ZEVO_RECORD(Curve)
  static void describe(TypeBuilder<Curve>& t);

  // In time order (add_key keeps it; content lists keys in order, is_ordered() checks).
  std::vector<CurveKey> keys;
  CurveWrap pre_wrap = CurveWrap::Clamp;
  CurveWrap post_wrap = CurveWrap::Clamp;

  Curve() = default;
  explicit Curve(std::vector<CurveKey> k) : keys(std::move(k)) {}

  // A constant value everywhere.
  static Curve constant(float value);
  // A straight line from (t0, v0) to (t1, v1), clamped outside.
  static Curve linear(float t0, float v0, float t1, float v1);
  // Flat at both ends with an S between them.
  static Curve ease_in_out(float t0, float v0, float t1, float v1);

  // Inserts a key in time order; a key at an existing time replaces it. Returns the key's index.
  int add_key(CurveKey key);
  int add_key(float time, float value) { return add_key(CurveKey{time, value, 0.0f, 0.0f}); }
  // Sets every key's tangents to the slope through its neighbours (flat at the ends).
  void smooth_tangents();
  bool is_ordered() const;

  // The value at time t: 0 without keys, the key's value with one key. Never allocates.
  float evaluate(float t) const;

  float start_time() const { return keys.empty() ? 0.0f : keys.front().time; }
  float end_time() const { return keys.empty() ? 0.0f : keys.back().time; }
};

}  // namespace engine

ZEVO_ENUM(engine::CurveWrap, {"Clamp", 0}, {"Loop", 1}, {"PingPong", 2})
