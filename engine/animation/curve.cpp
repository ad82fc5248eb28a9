/*
 * Builds keyed curves and samples them. The factories and add_key fill the key list,
 * smooth_tangents derives slopes from it, and evaluate wraps a time into the keyed span, finds the
 * segment around it and blends the segment's two ends. That search depends on time order, so code
 * that writes keys directly must keep it.
 */
#include "engine/animation/curve.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

void CurveKey::describe(TypeBuilder<CurveKey>& t) {
  t.field("time", &CurveKey::time);
  t.field("value", &CurveKey::value);
  t.field("in_tangent", &CurveKey::in_tangent);
  t.field("out_tangent", &CurveKey::out_tangent);
}

void Curve::describe(TypeBuilder<Curve>& t) {
  t.field("keys", &Curve::keys);
  t.field("pre_wrap", &Curve::pre_wrap);
  t.field("post_wrap", &Curve::post_wrap);
}

Curve Curve::constant(float value) { return Curve({CurveKey{0.0f, value, 0.0f, 0.0f}}); }

Curve Curve::linear(float t0, float v0, float t1, float v1) {
  // Two keys at the same time have no slope between them; 0 avoids dividing by zero.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return Curve({CurveKey{t0, v0, 0.0f, slope}, CurveKey{t1, v1, slope, 0.0f}});
}

Curve Curve::ease_in_out(float t0, float v0, float t1, float v1) {
  return Curve({CurveKey{t0, v0, 0.0f, 0.0f}, CurveKey{t1, v1, 0.0f, 0.0f}});
}

int Curve::add_key(CurveKey key) {
  auto it = std::lower_bound(keys.begin(), keys.end(), key.time,
                             [](const CurveKey& k, float t) { return k.time < t; });
  // lower_bound gives the first key not earlier than the new one: either the key to replace,
  // tangents included, or the place to insert before.
  if (it != keys.end() && it->time == key.time) {
    *it = key;
  } else {
    it = keys.insert(it, key);
  }
  return static_cast<int>(it - keys.begin());
}

void Curve::smooth_tangents() {
  const std::size_t n = keys.size();
  for (std::size_t i = 0; i < n; ++i) {
    float slope = 0.0f;
    if (i > 0 && i + 1 < n) {
      const float dt = keys[i + 1].time - keys[i - 1].time;
      // Keys (0, 0), (1, 5) and (4, 8) give the middle one (8 - 0) / (4 - 0) = 2; its own value
      // plays no part.
      slope = dt != 0.0f ? (keys[i + 1].value - keys[i - 1].value) / dt : 0.0f;
    }
    keys[i].in_tangent = keys[i].out_tangent = slope;
  }
}

bool Curve::is_ordered() const {
  return std::is_sorted(keys.begin(), keys.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

namespace {

// Maps t outside [start, end] back inside per the wrap mode.
float wrap_time(float t, float start, float end, CurveWrap mode) {
  const float span = end - start;
  if (span <= 0.0f) return start;
  switch (mode) {
    case CurveWrap::Clamp:
      return clamp(t, start, end);
    case CurveWrap::Loop:
      return start + repeat(t - start, span);
    case CurveWrap::PingPong:
      return start + ping_pong(t - start, span);
  }
  return clamp(t, start, end);
}

}  // namespace

float Curve::evaluate(float t) const {
  if (keys.empty()) return 0.0f;
  if (keys.size() == 1) return keys.front().value;
  const float start = keys.front().time;
  const float end = keys.back().time;
  if (t < start) t = wrap_time(t, start, end, pre_wrap);
  if (t > end) t = wrap_time(t, start, end, post_wrap);
  if (!(t > start)) return keys.front().value;  // also NaN
  // Past this return start < t < end, so with ordered keys the search finds neither the first key
  // nor the end of the list, and it - 1 is valid.
  if (t >= end) return keys.back().value;

  // The segment [k0, k1] that holds t.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const CurveKey& k) { return v < k.time; });
  const CurveKey& k1 = *it;
  const CurveKey& k0 = *(it - 1);
  const float dt = k1.time - k0.time;
  if (dt <= 0.0f) return k1.value;
  // An infinite slope would make the sum below infinite or NaN, so steps return before it.
  if (std::isinf(k0.out_tangent) || std::isinf(k1.in_tangent)) return k0.value;
  const float s = (t - k0.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  // s runs from 0 to 1 over the segment while slopes are per unit of time, hence the factor dt on
  // both tangents. At s = 0.25, h01 = -0.03125 + 0.1875 = 0.15625, so a flat ease from 0 to 10
  // gives 1.5625.
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  return h00 * k0.value + h10 * dt * k0.out_tangent + h01 * k1.value + h11 * dt * k1.in_tangent;
}

}  // namespace engine
