/*
 * Computes the out-of-line part of the engine's maths: angle wrapping and smoothing, vector and
 * rotation operations, matrix building and inversion, colour conversion and stream printing.
 * Functions work on values passed in and hold no state between calls; smoothing leaves its
 * velocity with the caller, who must pass the same variable back each step. Larger operations are
 * built from smaller ones: look_at goes through look_rotation, from_basis and normalize, while
 * angle helpers rest on repeat. Degenerate input mostly ends in a fixed fallback such as zero,
 * identity or the target, so several callers test for exactly that fallback instead of measuring
 * lengths again.
 */
#include "engine/core/math.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>

namespace engine {

namespace {

// Saturating float -> int: out-of-range conversions are undefined behaviour in C++, and a NaN has no
// sensible integer, so both get a defined answer here.
int saturate_to_int(float v) {
  if (std::isnan(v)) return 0;
  // The bound is 2^31 because INT_MAX itself has no float representation. The largest float below
  // it is 2147483520, which still converts exactly.
  if (v >= 2147483648.0f) return INT_MAX;
  // Strictly less, since -2^31 is both an exact float and a valid int, so it may take the plain
  // cast.
  if (v < -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

std::uint8_t unit_to_byte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// Like unit_to_byte, but for values already on the 0..255 scale, as the Rgba8 lerp produces. The
// range checks come first because casting an out-of-range float to a byte is undefined.
std::uint8_t round_byte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v + 0.5f);
}

// Restores a stream's precision when printing is done.
class PrecisionScope {
 public:
  // precision(9) sets the new value and returns the old one, so saving and changing happen
  // together. Nine significant digits are enough to read a float back exactly.
  explicit PrecisionScope(std::ostream& os) : os_(os), old_(os.precision(9)) {}
  ~PrecisionScope() { os_.precision(old_); }
  // A copy would restore the precision a second time, possibly after someone else had changed it.
  PrecisionScope(const PrecisionScope&) = delete;
  PrecisionScope& operator=(const PrecisionScope&) = delete;

 private:
  std::ostream& os_;
  std::streamsize old_;
};

// Wraps degrees into [0, 360) for euler_angles. fmod keeps the sign of its input, so -90 stays -90
// and needs the added turn to become 270.
float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0.0f) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;  // -tiny + 360 rounds to 360
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Scalars

float repeat(float t, float length) {
  // Written as a negated comparison so that a NaN length also returns 0, along with zero and
  // negative ones.
  if (!(length > 0.0f)) return 0.0f;
  // floor rounds toward negative infinity, which makes negative t wrap upward: repeat(-1, 3) is -1
  // - (-1 * 3) = 2, where fmod would give -1.
  float r = t - std::floor(t / length) * length;
  if (r < 0.0f) r = 0.0f;
  if (r >= length) r = 0.0f;  // a tiny negative t lands on length after rounding, which is 0 mod length
  return r;
}

// Wraps over a full there-and-back period of 2 * length, then folds the second half down. For t =
// 5 and length = 3, r is 5 and the result is 3 - |5 - 3| = 1.
float ping_pong(float t, float length) {
  const float r = repeat(t, length * 2.0f);
  return length - std::fabs(r - length);
}

// Wraps the difference into [0, 360) and takes the negative route when that is shorter. From 10 to
// 350 it is 340, hence -20. An exact half turn stays +180.
float delta_angle(float current, float target) {
  float d = repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

// Since the result is not wrapped, going from 350 to 10 at t = 0.5 yields 360, not 0.
float lerp_angle(float a, float b, float t) { return a + delta_angle(a, b) * clamp01(t); }

// Within reach it returns target itself, not current + d, so 350 toward 10 with a step of 30 gives
// 10 and not 370. Otherwise the goal is restated as current + d, which makes the scalar
// move_towards take the short way: a step of 5 gives 355.
float move_towards_angle(float current, float target, float max_delta) {
  const float d = delta_angle(current, target);
  if (std::fabs(d) <= max_delta) return target;
  return move_towards(current, current + d, max_delta);
}

float smooth_damp(float current, float target, float& velocity, float smooth_time, float max_speed, float dt) {
  if (!(dt > 0.0f)) return current;  // the overshoot fix below divides by dt
  // The floor keeps omega finite when smooth_time is zero or negative.
  smooth_time = max(0.0001f, smooth_time);
  const float omega = 2.0f / smooth_time;
  const float x = omega * dt;
  // A rational approximation of exp(-x). It stays between 0 and 1 for positive x, so a large time
  // step damps the motion and does not make it blow up.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float goal = target;
  // An infinite max_speed makes this infinite, and the clamp below then changes nothing.
  const float max_change = max(0.0f, max_speed) * smooth_time;
  // Speed is limited by shortening the distance the spring sees. With current 0, target 100,
  // smooth_time 0.5 and max_speed 10, change is held at -5 and the spring pulls toward 5 for this
  // step.
  const float change = clamp(current - target, -max_change, max_change);
  const float shifted_target = current - change;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = shifted_target + (change + temp) * decay;
  // Never cross the goal from the side we started on (symmetric: no clamp when starting on the goal).
  const float before = goal - current;
  const float after = out - goal;
  // Both differences having the same sign means the step went past the goal. Velocity is cleared
  // along with the snap, or the next call would carry on through the goal.
  if ((before > 0.0f && after > 0.0f) || (before < 0.0f && after < 0.0f)) {
    out = goal;
    velocity = 0.0f;
  }
  return out;
}

// The absolute floor takes over while both magnitudes are below about 8, where a purely relative
// tolerance would shrink to nothing near zero. Two equal infinities compare false, because their
// difference is NaN.
bool approximately(float a, float b) {
  return std::fabs(b - a) < max(1e-6f * max(std::fabs(a), std::fabs(b)), kEpsilon * 8.0f);
}

float atan2_deg(float y, float x) { return std::atan2(y, x) * kRad2Deg; }

float round_half_even(float v) {
  // NaN and infinities pass through unchanged, leaving round_to_int's saturation step to turn them
  // into an int.
  if (!std::isfinite(v)) return v;
  const float f = std::floor(v);
  const float diff = v - f;  // exact for floats
  if (diff < 0.5f) return f;
  if (diff > 0.5f) return f + 1.0f;
  // An exact half picks whichever neighbour is even. For -2.5, f is -3 and fmod gives -1, so the
  // result is f + 1 = -2.
  return std::fmod(f, 2.0f) == 0.0f ? f : f + 1.0f;
}

// Rounding happens in float first, and saturate_to_int then makes the conversion defined for huge
// or NaN values.
int round_to_int(float v) { return saturate_to_int(round_half_even(v)); }
int floor_to_int(float v) { return saturate_to_int(std::floor(v)); }
int ceil_to_int(float v) { return saturate_to_int(std::ceil(v)); }

// ---------------------------------------------------------------------------------------------------------------
// Vectors

Vec2 normalize(Vec2 v) {
  // Comparing the squared length avoids a square root for short vectors; the threshold corresponds
  // to a length of 1e-5. The fallback is exactly zero, which angle_axis and look_rotation rely on
  // when they compare with Vec3::zero().
  const float sq = v.sqr_length();
  return sq < kZeroSqrLength ? Vec2::zero() : v / std::sqrt(sq);
}

Vec3 normalize(Vec3 v) {
  const float sq = v.sqr_length();
  return sq < kZeroSqrLength ? Vec3::zero() : v / std::sqrt(sq);
}

Vec4 normalize(Vec4 v) {
  const float sq = v.sqr_length();
  return sq < kZeroSqrLength ? Vec4::zero() : v / std::sqrt(sq);
}

namespace {
// arccos of the clamped cosine; computed in double so near-parallel vectors keep their small angle.
float unsigned_angle(double d, double sqr_a, double sqr_b) {
  // One root of the product gives |a| * |b|, so the inputs need not be unit length.
  const double den = std::sqrt(sqr_a * sqr_b);
  if (den < 1e-15) return 0.0f;
  double c = d / den;
  // Rounding can push the cosine slightly beyond 1 for parallel vectors, and acos would then
  // return NaN.
  c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
  return static_cast<float>(std::acos(c) * (180.0 / 3.14159265358979323846));
}
}  // namespace

float angle(Vec2 a, Vec2 b) {
  return unsigned_angle(double(a.x) * b.x + double(a.y) * b.y, double(a.x) * a.x + double(a.y) * a.y,
                        double(b.x) * b.x + double(b.y) * b.y);
}

float angle(Vec3 a, Vec3 b) {
  return unsigned_angle(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z,
                        double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z,
                        double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
}

// The sign comes from the 2D cross product. sign(0) is 1, so exactly opposite vectors give +180.
float signed_angle(Vec2 from, Vec2 to) { return angle(from, to) * sign(from.x * to.y - from.y * to.x); }

// Only the side of axis matters, so it need not be unit length. An axis perpendicular to the cross
// product counts as positive.
float signed_angle(Vec3 from, Vec3 to, Vec3 axis) { return angle(from, to) * sign(dot(axis, cross(from, to))); }

Vec3 project(Vec3 v, Vec3 on_normal) {
  const float sq = dot(on_normal, on_normal);
  if (sq < std::numeric_limits<float>::min()) return Vec3::zero();
  // Dividing by the squared length normalises on_normal twice over, once for the dot product and
  // once for the direction, without a square root.
  return on_normal * (dot(v, on_normal) / sq);
}

// A zero normal projects to zero, which leaves v unchanged.
Vec3 project_on_plane(Vec3 v, Vec3 plane_normal) { return v - project(v, plane_normal); }

Vec2 move_towards(Vec2 current, Vec2 target, float max_delta) {
  const Vec2 d = target - current;
  const float sq = d.sqr_length();
  // The sign of max_delta is checked before squaring, which would lose it: -5 at distance 3 would
  // satisfy 9 <= 25 and land on the target when it should move away. A zero distance returns early
  // because it offers no direction and would divide by zero.
  if (sq == 0.0f || (max_delta >= 0.0f && sq <= max_delta * max_delta)) return target;
  return current + d * (max_delta / std::sqrt(sq));
}

Vec3 move_towards(Vec3 current, Vec3 target, float max_delta) {
  const Vec3 d = target - current;
  const float sq = d.sqr_length();
  if (sq == 0.0f || (max_delta >= 0.0f && sq <= max_delta * max_delta)) return target;
  return current + d * (max_delta / std::sqrt(sq));
}

Vec2 clamp_magnitude(Vec2 v, float max_length) {
  // A negative limit acts as 0. The zero vector then returns through the comparison below, before
  // its length is used as a divisor.
  max_length = max(0.0f, max_length);
  const float sq = v.sqr_length();
  if (sq <= max_length * max_length) return v;
  return v * (max_length / std::sqrt(sq));
}

Vec3 clamp_magnitude(Vec3 v, float max_length) {
  max_length = max(0.0f, max_length);
  const float sq = v.sqr_length();
  if (sq <= max_length * max_length) return v;
  return v * (max_length / std::sqrt(sq));
}

Vec3 smooth_damp(Vec3 current, Vec3 target, Vec3& velocity, float smooth_time, float max_speed, float dt) {
  if (!(dt > 0.0f)) return current;
  smooth_time = max(0.0001f, smooth_time);
  const float omega = 2.0f / smooth_time;
  const float x = omega * dt;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vec3 goal = target;
  // Clamping the whole offset keeps its direction; clamping each component would bend the path
  // toward a diagonal.
  const Vec3 change = clamp_magnitude(current - target, max(0.0f, max_speed) * smooth_time);
  const Vec3 shifted_target = current - change;
  const Vec3 temp = (velocity + change * omega) * dt;
  velocity = (velocity - temp * omega) * decay;
  Vec3 out = shifted_target + (change + temp) * decay;
  // The dot product is positive when the remaining way before the step and the excess after it
  // point the same way, meaning the goal was passed. From 0 toward 1 with out at 1.1 it is 1 *
  // 0.1. Starting on the goal makes it 0, so existing velocity may still carry the value away.
  if (dot(goal - current, out - goal) > 0.0f) {
    out = goal;
    velocity = Vec3::zero();
  }
  return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Quat

Quat Quat::euler(float x_deg, float y_deg, float z_deg) {
  // Closed form of angle_axis(y, up) * angle_axis(x, right) * angle_axis(z, forward), half angles.
  const float hx = x_deg * kDeg2Rad * 0.5f, hy = y_deg * kDeg2Rad * 0.5f, hz = z_deg * kDeg2Rad * 0.5f;
  const float sx = std::sin(hx), cx = std::cos(hx);
  const float sy = std::sin(hy), cy = std::cos(hy);
  const float sz = std::sin(hz), cz = std::cos(hz);
  // For euler(0, 90, 0) only sy and cy differ from 0 and 1, giving (0, 0.7071, 0, 0.7071), the
  // same as a 90 degree turn about up.
  return {cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
          cy * cx * cz + sy * sx * sz};
}

Quat Quat::euler(Vec3 deg) { return euler(deg.x, deg.y, deg.z); }

Quat Quat::angle_axis(float deg, Vec3 axis) {
  const Vec3 n = normalize(axis);
  // Exact comparison works here because normalize returns literal zeros for axes that are too
  // short.
  if (n == Vec3::zero()) return identity();
  const float half = deg * kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::from_basis(Vec3 r, Vec3 u, Vec3 f) {
  // Rotation matrix with columns r, u, f (element mRC = row R, column C).
  const float m00 = r.x, m10 = r.y, m20 = r.z;
  const float m01 = u.x, m11 = u.y, m21 = u.z;
  const float m02 = f.x, m12 = f.y, m22 = f.z;
  // For a rotation matrix the trace equals 4w^2 - 1. Each branch below first derives a component
  // that is well away from zero and divides by four times it, so no branch divides by a tiny
  // number.
  const float trace = m00 + m11 + m22;
  Quat q;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    // Here s is 4x. A half turn about X has diagonal (1, -1, -1) and trace -1, so it comes here
    // with s = 4 and x = 1; the branch above would have divided by zero.
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  // Takes out the length error left by axes that are not perfectly orthonormal.
  return normalize(q);
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
  const Vec3 f = normalize(forward);
  if (f == Vec3::zero()) return identity();
  const Vec3 u = normalize(up);
  // cross(up, forward) points to +X in this left-handed basis; swapping the operands would mirror
  // the result.
  const Vec3 r = cross(u, f);
  // A tiny cross product means up is parallel to forward, or was zero itself. Neither fixes a
  // roll, so only the forward direction is matched.
  if (r.sqr_length() < kZeroSqrLength) return from_to_rotation(Vec3::forward(), f);
  const Vec3 rn = normalize(r);
  // Up is rebuilt from the other two axes, because the supplied one need not be perpendicular to
  // forward and from_basis expects orthonormal axes.
  return from_basis(rn, cross(f, rn), f);
}

Quat Quat::from_to_rotation(Vec3 from, Vec3 to) {
  // q = (cross(a, b), |a||b| + dot(a, b)) normalised is the half-way rotation. It is evaluated in double on
  // the unnormalised inputs because near-opposite directions keep their small offset only there (a float
  // 1 + dot would round to 0 and lose the side to turn by).
  const double ax = from.x, ay = from.y, az = from.z, bx = to.x, by = to.y, bz = to.z;
  const double aa = ax * ax + ay * ay + az * az, bb = bx * bx + by * by + bz * bz;
  if (aa < kZeroSqrLength || bb < kZeroSqrLength) return identity();
  const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
  const double w = std::sqrt(aa * bb) + (ax * bx + ay * by + az * bz);
  const double n2 = w * w + cx * cx + cy * cy + cz * cz;
  // n2 equals 2|a||b|(|a||b| + dot), which vanishes for opposite directions. Scaling the threshold
  // by aa * bb makes the test independent of the input lengths.
  if (n2 < 1e-24 * aa * bb) {
    // Opposite: half turn about an axis perpendicular to from, preferring world up.
    const Vec3 a = normalize(from);
    Vec3 axis = Vec3::up() - a * dot(Vec3::up(), a);
    // When from is nearly vertical, removing its part from world up leaves almost nothing to
    // normalise, so +X supplies the axis.
    if (axis.sqr_length() < 1e-6f) axis = Vec3::right() - a * dot(Vec3::right(), a);
    axis = normalize(axis);
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  const double inv = 1.0 / std::sqrt(n2);
  return {static_cast<float>(cx * inv), static_cast<float>(cy * inv), static_cast<float>(cz * inv),
          static_cast<float>(w * inv)};
}

Vec3 Quat::euler_angles() const {
  // With half angles X, Y, Z of euler(x, y, z) and cX = cos X etc., the closed form in euler() gives
  //   w + x = (cX + sX) cos(Y - Z)   y - z = (cX + sX) sin(Y - Z)
  //   w - x = (cX - sX) cos(Y + Z)   y + z = (cX - sX) sin(Y + Z)
  // and for x in [-90, 90] both factors are >= 0. So the factors' sizes give X and the two angles give
  // Y - Z and Y + Z, each well conditioned except where its factor vanishes: that is the gimbal case
  // (x = +90 leaves only y - z, x = -90 only y + z), where z reads 0. Scale and sign of q cancel out.
  const float p = std::hypot(w + x, y - z);  // cX + sX (times |q|)
  const float m = std::hypot(w - x, y + z);  // cX - sX
  // p - m is 2 sX and p + m is 2 cX, so atan2 recovers X and doubling gives the full pitch. At x =
  // 90, m is 0 and p is 1.414, hence 2 * 45 degrees.
  const float pitch = 2.0f * std::atan2(p - m, p + m);
  constexpr float kGimbal = 1e-4f;
  const float scale = p + m;
  float yaw = 0.0f, roll = 0.0f;
  // The threshold is relative to scale, so quaternions that are not unit length reach the same
  // branch. With m near zero, w - x and y + z hold only rounding noise, and Y - Z is the one
  // usable angle.
  if (m < kGimbal * scale) {
    yaw = 2.0f * std::atan2(y - z, w + x);
  } else if (p < kGimbal * scale) {
    yaw = 2.0f * std::atan2(y + z, w - x);
  } else {
    const float sum = std::atan2(y + z, w - x);   // Y + Z
    const float diff = std::atan2(y - z, w + x);  // Y - Z
    // Adding the half-angle sum and difference gives 2Y, already the full yaw; subtracting them
    // gives 2Z, the full roll.
    yaw = sum + diff;
    roll = sum - diff;
  }
  return {wrap360(pitch * kRad2Deg), wrap360(yaw * kRad2Deg), wrap360(roll * kRad2Deg)};
}

Quat inverse(const Quat& q) {
  // Dividing by the squared length makes q * inverse(q) the identity for any nonzero length; for
  // unit q this is the plain conjugate.
  const float n = dot(q, q);
  if (n == 0.0f) return Quat::identity();
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quat normalize(const Quat& q) {
  const float n = dot(q, q);
  // Falls back to identity, not zero, so that callers still receive a valid rotation.
  if (n < kZeroSqrLength) return Quat::identity();
  const float inv = 1.0f / std::sqrt(n);
  return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

float angle(const Quat& a, const Quat& b) {
  // The turn a^-1 * b, measured with atan2 so small angles keep their precision.
  const Quat r = Quat{-a.x, -a.y, -a.z, a.w} * b;
  const float v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  // The absolute value treats q and -q as the same turn and keeps the result within 180: a 270
  // degree turn has a half angle of 135 and reads as 90. atan2 uses only the ratio, so a common
  // scale cancels.
  return 2.0f * std::atan2(v, std::fabs(r.w)) * kRad2Deg;
}

Quat slerp_unclamped(const Quat& a, const Quat& b_in, float t) {
  Quat b = b_in;
  float d = dot(a, b);
  // q and -q are the same rotation, and a negative dot means the stored signs would lead the long
  // way round. Flipping one of them selects the shorter arc.
  if (d < 0.0f) {
    b = -b;
    d = -d;
  }
  float wa = 1.0f - t, wb = t;
  // Nearly equal rotations keep the linear weights, since sin(theta) approaches 0 and the
  // divisions would lose precision. The cutoff is a theta of about 1.8 degrees, where arc and
  // chord hardly differ.
  if (d < 0.9995f) {
    const float theta = std::acos(min(d, 1.0f));
    const float s = std::sin(theta);
    wa = std::sin((1.0f - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  return normalize(Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quat slerp(const Quat& a, const Quat& b, float t) { return slerp_unclamped(a, b, clamp01(t)); }

Quat nlerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  // Negating b's weight has the same effect as flipping b. Unlike slerp, the turning speed varies
  // along the way, though the ends and the midpoint agree.
  const float sb = dot(a, b) < 0.0f ? -t : t;
  const float sa = 1.0f - t;
  return normalize(Quat{a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb});
}

Quat rotate_towards(const Quat& from, const Quat& to, float max_degrees) {
  const float a = angle(from, to);
  // The zero test also protects the division below. With 90 degrees to go and a limit of 30, t is
  // 1/3; a negative limit gives a negative t and turns away from to.
  if (a == 0.0f || max_degrees >= a) return to;
  return slerp_unclamped(from, to, max_degrees / a);
}

void to_angle_axis(const Quat& q_in, float& angle_deg, Vec3& axis) {
  const Quat q = normalize(q_in);
  const Vec3 v{q.x, q.y, q.z};
  const float len = v.length();
  if (len < 1e-7f) {
    angle_deg = 0.0f;
    axis = Vec3::right();
    return;
  }
  // The sign of w is kept, so angles can exceed 180: q as 90 degrees about +Y reads from -q as 270
  // about -Y.
  angle_deg = 2.0f * std::atan2(len, q.w) * kRad2Deg;
  axis = v / len;
}

bool near(const Quat& a, const Quat& b, float eps) {
  const auto same = [eps](const Quat& p, const Quat& q) {
    return near(p.x, q.x, eps) && near(p.y, q.y, eps) && near(p.z, q.z, eps) && near(p.w, q.w, eps);
  };
  return same(a, b) || same(a, -b);
}

// ---------------------------------------------------------------------------------------------------------------
// Mat4

Mat4 Mat4::rotation(const Quat& q_in) {
  // The element formulas hold only for unit quaternions; without this, q's length would distort
  // the matrix.
  const Quat q = normalize(q_in);
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Mat4 r = identity();
  r.at(0, 0) = 1.0f - 2.0f * (yy + zz);
  r.at(0, 1) = 2.0f * (xy - wz);
  r.at(0, 2) = 2.0f * (xz + wy);
  r.at(1, 0) = 2.0f * (xy + wz);
  r.at(1, 1) = 1.0f - 2.0f * (xx + zz);
  r.at(1, 2) = 2.0f * (yz - wx);
  r.at(2, 0) = 2.0f * (xz - wy);
  r.at(2, 1) = 2.0f * (yz + wx);
  r.at(2, 2) = 1.0f - 2.0f * (xx + yy);
  return r;
}

Mat4 Mat4::trs(Vec3 pos, const Quat& rot, Vec3 scale) {
  Mat4 r = rotation(rot);
  // Multiplying columns gives rotation * scale, so scaling acts along the object's own axes.
  // Multiplying rows would scale after rotating.
  for (int row = 0; row < 3; ++row) {
    r.at(row, 0) *= scale.x;
    r.at(row, 1) *= scale.y;
    r.at(row, 2) *= scale.z;
  }
  r.m[12] = pos.x;
  r.m[13] = pos.y;
  r.m[14] = pos.z;
  return r;
}

Mat4 Mat4::perspective(float fov_y_deg, float aspect, float z_near, float z_far) {
  // The cotangent of half the vertical field of view: 90 degrees gives 1. The aspect ratio divides
  // only the x scale, so the vertical field stays fixed.
  const float f = 1.0f / std::tan(fov_y_deg * kDeg2Rad * 0.5f);
  const float depth = z_far - z_near;
  Mat4 r;
  r.at(0, 0) = f / aspect;
  r.at(1, 1) = f;
  // With z_near 1 and z_far 3 this is 2 and the next term is -3. View z = 1 gives -1 / 1 = -1, and
  // z = 3 gives 3 / 3 = 1. Equal planes would divide by zero.
  r.at(2, 2) = (z_far + z_near) / depth;
  r.at(2, 3) = -2.0f * z_far * z_near / depth;
  r.at(3, 2) = 1.0f;  // clip w = view z: in front of the camera means w > 0
  return r;
}

Mat4 Mat4::ortho(float left, float right, float bottom, float top, float z_near, float z_far) {
  Mat4 r = identity();
  r.at(0, 0) = 2.0f / (right - left);
  r.at(1, 1) = 2.0f / (top - bottom);
  r.at(2, 2) = 2.0f / (z_far - z_near);
  // Moves the box centre to 0 after scaling. For left 0 and right 800 the scale is 0.0025 and the
  // offset -1, so x = 800 lands on 1.
  r.at(0, 3) = -(right + left) / (right - left);
  r.at(1, 3) = -(top + bottom) / (top - bottom);
  r.at(2, 3) = -(z_far + z_near) / (z_far - z_near);
  return r;
}

Mat4 Mat4::look_at(Vec3 eye, Vec3 target, Vec3 up) {
  // The camera's pose is look_rotation at eye; the view matrix is its inverse (transpose of the rotation).
  const Quat q = Quat::look_rotation(target - eye, up);
  // The axes are written into rows, which transposes the rotation and thereby inverts it.
  const Vec3 r = q.right(), u = q.up(), f = q.forward();
  Mat4 v = identity();
  v.at(0, 0) = r.x;
  v.at(0, 1) = r.y;
  v.at(0, 2) = r.z;
  // The inverse translation must be expressed in the turned axes, hence dot products and not plain
  // -eye. Together the three terms send eye to the origin.
  v.at(0, 3) = -dot(r, eye);
  v.at(1, 0) = u.x;
  v.at(1, 1) = u.y;
  v.at(1, 2) = u.z;
  v.at(1, 3) = -dot(u, eye);
  v.at(2, 0) = f.x;
  v.at(2, 1) = f.y;
  v.at(2, 2) = f.z;
  v.at(2, 3) = -dot(f, eye);
  return v;
}

Vec3 Mat4::multiply_point(Vec3 p) const {
  const Vec4 v = *this * Vec4::point(p);
  if (v.w == 0.0f) return v.xyz();
  return v.xyz() / v.w;
}

namespace {
// Cofactor expansion (adjugate); works alike for either storage order.
void adjugate(const float* m, float* inv) {
  // Fills inv with the inverse times the determinant, leaving the division to the caller. inv must
  // not overlap m, since later entries still read elements of m.
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
}
}  // namespace

float Mat4::determinant() const {
  float adj[16];
  adjugate(m, adj);
  // Multiplies the matrix's first column by the adjugate's first row, which is the determinant.
  return m[0] * adj[0] + m[1] * adj[4] + m[2] * adj[8] + m[3] * adj[12];
}

bool try_inverse(const Mat4& mat, Mat4& out) {
  float adj[16];
  // Working in a local array lets out be the same object as mat, and leaves out untouched on
  // failure.
  adjugate(mat.m, adj);
  const float det = mat.m[0] * adj[0] + mat.m[1] * adj[4] + mat.m[2] * adj[8] + mat.m[3] * adj[12];
  // An overflowed or NaN determinant counts as singular too. A tiny nonzero one passes, so a
  // nearly singular matrix gives very large entries.
  if (det == 0.0f || !std::isfinite(det)) return false;
  const float inv_det = 1.0f / det;
  for (int i = 0; i < 16; ++i) out.m[i] = adj[i] * inv_det;
  return true;
}

Mat4 inverse(const Mat4& m) {
  Mat4 r;
  if (!try_inverse(m, r)) return Mat4{};
  return r;
}

Mat4 transpose(const Mat4& m) {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) r.at(col, row) = m.at(row, col);
  return r;
}

// The engine:: prefix is required: inside the class an unqualified inverse finds this member and
// hides the free function.
Mat4 Mat4::inverse() const { return engine::inverse(*this); }
Mat4 Mat4::transposed() const { return engine::transpose(*this); }

bool near(const Mat4& a, const Mat4& b, float eps) {
  for (int i = 0; i < 16; ++i)
    if (!near(a.m[i], b.m[i], eps)) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Colours

Rgba8 to_color32(Color c) { return {unit_to_byte(c.r), unit_to_byte(c.g), unit_to_byte(c.b), unit_to_byte(c.a)}; }

Hsv rgb_to_hsv(Color c) {
  const float r = clamp01(c.r), g = clamp01(c.g), b = clamp01(c.b);
  const float hi = std::max({r, g, b});
  const float lo = std::min({r, g, b});
  const float span = hi - lo;
  Hsv out;
  out.v = hi;
  out.s = hi > 0.0f ? span / hi : 0.0f;
  // Greys and black have no dominant channel; h stays 0 and the divisions by span are avoided.
  if (span <= 0.0f) return out;
  float sixths;
  // Exact comparison is sound because hi is a copy of one channel. The hue is an offset from that
  // channel's sector, so (1, 0, 0.5) gives -0.5, wraps to 5.5 and ends as 0.917.
  if (hi == r) {
    sixths = (g - b) / span;
    if (sixths < 0.0f) sixths += 6.0f;
  } else if (hi == g) {
    sixths = 2.0f + (b - r) / span;
  } else {
    sixths = 4.0f + (r - g) / span;
  }
  out.h = sixths / 6.0f;
  // A tiny negative offset plus 6 can round to 6, which is the same hue as 0.
  if (out.h >= 1.0f) out.h = 0.0f;
  return out;
}

Color hsv_to_rgb(Hsv hsv) {
  const float s = clamp01(hsv.s), v = clamp01(hsv.v);
  // Subtracting the floor wraps negative hues as well: -0.25 becomes 0.75.
  float h = hsv.h - std::floor(hsv.h);
  if (!(h >= 0.0f && h < 1.0f)) h = 0.0f;  // NaN, or a wrap that rounded up to 1
  const float sixths = h * 6.0f;
  const int sector = std::min(5, static_cast<int>(sixths));
  // f is the position inside the sector; q falls and t rises along it, while v and p are the
  // highest and lowest channels. Hue 0.5 at full saturation and value gives sector 3, f = 0 and
  // (p, q, v) = (0, 1, 1).
  const float f = sixths - static_cast<float>(sector);
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - s * f);
  const float t = v * (1.0f - s * (1.0f - f));
  switch (sector) {
    case 0: return {v, t, p, 1.0f};
    case 1: return {q, v, p, 1.0f};
    case 2: return {p, v, t, 1.0f};
    case 3: return {p, q, v, 1.0f};
    case 4: return {t, p, v, 1.0f};
    default: return {v, p, q, 1.0f};
  }
}

Rgba8 lerp(Rgba8 x, Rgba8 y, float t) {
  t = clamp01(t);
  const auto ch = [t](std::uint8_t p, std::uint8_t q) {
    // The bytes are widened first so the difference can be negative. From 10 to 20 at t = 0.25 the
    // value is 12.5, which rounds to 13.
    return round_byte(static_cast<float>(p) + (static_cast<float>(q) - static_cast<float>(p)) * t);
  };
  return {ch(x.r, y.r), ch(x.g, y.g), ch(x.b, y.b), ch(x.a, y.a)};
}

// ---------------------------------------------------------------------------------------------------------------
// Printing

std::ostream& operator<<(std::ostream& os, Vec2 v) {
  // The guard needs a name: an unnamed temporary would restore the precision before anything is
  // printed.
  PrecisionScope p(os);
  return os << '(' << v.x << ", " << v.y << ')';
}

std::ostream& operator<<(std::ostream& os, Vec3 v) {
  PrecisionScope p(os);
  return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

std::ostream& operator<<(std::ostream& os, Vec4 v) {
  PrecisionScope p(os);
  return os << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}

std::ostream& operator<<(std::ostream& os, const Quat& q) {
  PrecisionScope p(os);
  return os << "Quat(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

std::ostream& operator<<(std::ostream& os, const Mat4& m) {
  PrecisionScope p(os);
  os << '[';
  for (int row = 0; row < 4; ++row) {
    os << (row ? "; " : "");
    // Prints row by row through at(), so the text reads like a written matrix although storage is
    // by column.
    for (int col = 0; col < 4; ++col) os << (col ? " " : "") << m.at(row, col);
  }
  return os << ']';
}

std::ostream& operator<<(std::ostream& os, Color c) {
  PrecisionScope p(os);
  return os << "Color(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

std::ostream& operator<<(std::ostream& os, Rgba8 c) {
  // Without the int casts the stream would print each byte as a character.
  return os << "Rgba8(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ')';
}

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  PrecisionScope p(os);
  return os << "Rect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ')';
}

std::ostream& operator<<(std::ostream& os, const Bounds& b) {
  // No guard is needed here, because each Vec3 printed sets and restores the precision itself.
  return os << "Bounds(center " << b.center << ", extents " << b.extents << ')';
}

}  // namespace engine
