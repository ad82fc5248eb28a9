#pragma once
// Maths for the engine layer: vectors, rotations, matrices, colours, rectangles, boxes and scalar helpers.
//
// World conventions (everything below relies on them):
// - Left-handed, Y up, +Z forward, +X right.
// - Quat::euler(x, y, z) in degrees turns about the fixed axes z, then x, then y:
//     euler(x, y, z) == angle_axis(y, up) * angle_axis(x, right) * angle_axis(z, forward).
//   Positive x pitches forward below the horizon, positive y yaws forward toward +X, and
//   euler_angles() reads back each angle in [0, 360) (at x = +-90 the z angle reads 0 and the yaw takes it all).
// - a * b turns by b in a's frame: b applies first, then a. So "turn about the bone's own axis" is a
//   right-multiplication.
// - angle_axis(a, axis) turns clockwise by a when looking along +axis (the left-handed sense): the usual
//   quaternion (axis * sin(a/2), cos(a/2)) with v' = q v q^-1.
//
// Matrices are column-major (m[col * 4 + row]) and act on column vectors (M * v). View space is left-handed
// like the world: the camera sits at the origin looking along +Z with +Y up and +X right. perspective() and
// ortho() map that view space into GL clip space (x, y, z in -1..1 after the divide; near -> -1, far -> +1;
// for perspective, clip w equals view-space z, so points in front of the camera have w > 0). Because GL's
// normalised device space is left-handed too, no axis is flipped on the way.
//
// Equality operators are exact; use near() or approximately() for tolerant comparisons.

#include <cassert>
#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <limits>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// Tolerance for approximate comparisons (approximately(), near() defaults). Not the smallest float.
inline constexpr float kEpsilon = 1e-6f;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
// A vector whose squared length is below this counts as zero (normalize returns zero for it).
inline constexpr float kZeroSqrLength = 1e-10f;

// ---------------------------------------------------------------------------------------------------------------
// Vec2

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  static constexpr Vec2 zero() { return {0.0f, 0.0f}; }
  static constexpr Vec2 one() { return {1.0f, 1.0f}; }
  static constexpr Vec2 up() { return {0.0f, 1.0f}; }
  static constexpr Vec2 down() { return {0.0f, -1.0f}; }
  static constexpr Vec2 left() { return {-1.0f, 0.0f}; }
  static constexpr Vec2 right() { return {1.0f, 0.0f}; }

  constexpr float& operator[](int i) {
    assert(i >= 0 && i < 2);
    return i == 0 ? x : y;
  }
  constexpr float operator[](int i) const {
    assert(i >= 0 && i < 2);
    return i == 0 ? x : y;
  }

  constexpr float sqr_length() const { return x * x + y * y; }
  float length() const { return std::sqrt(sqr_length()); }
  Vec2 normalized() const;

  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr Vec2& operator/=(float s) { x /= s; y /= s; return *this; }
  constexpr bool operator==(const Vec2&) const = default;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
constexpr Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
constexpr Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }

// ---------------------------------------------------------------------------------------------------------------
// Vec3

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  static constexpr Vec3 zero() { return {0.0f, 0.0f, 0.0f}; }
  static constexpr Vec3 one() { return {1.0f, 1.0f, 1.0f}; }
  static constexpr Vec3 up() { return {0.0f, 1.0f, 0.0f}; }
  static constexpr Vec3 down() { return {0.0f, -1.0f, 0.0f}; }
  static constexpr Vec3 left() { return {-1.0f, 0.0f, 0.0f}; }
  static constexpr Vec3 right() { return {1.0f, 0.0f, 0.0f}; }
  static constexpr Vec3 forward() { return {0.0f, 0.0f, 1.0f}; }
  static constexpr Vec3 back() { return {0.0f, 0.0f, -1.0f}; }

  constexpr float& operator[](int i) {
    assert(i >= 0 && i < 3);
    return i == 0 ? x : (i == 1 ? y : z);
  }
  constexpr float operator[](int i) const {
    assert(i >= 0 && i < 3);
    return i == 0 ? x : (i == 1 ? y : z);
  }

  constexpr float sqr_length() const { return x * x + y * y + z * z; }
  float length() const { return std::sqrt(sqr_length()); }
  Vec3 normalized() const;

  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator*(float s, Vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }

constexpr Vec2 to_vec2(Vec3 v) { return {v.x, v.y}; }
constexpr Vec3 to_vec3(Vec2 v, float z = 0.0f) { return {v.x, v.y, z}; }

// ---------------------------------------------------------------------------------------------------------------
// Vec4

struct Vec4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  static constexpr Vec4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Vec4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  // A point (w = 1) or a direction (w = 0) in homogeneous form.
  static constexpr Vec4 point(Vec3 p) { return {p.x, p.y, p.z, 1.0f}; }
  static constexpr Vec4 direction(Vec3 d) { return {d.x, d.y, d.z, 0.0f}; }

  constexpr float& operator[](int i) {
    assert(i >= 0 && i < 4);
    return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
  }
  constexpr float operator[](int i) const {
    assert(i >= 0 && i < 4);
    return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
  }

  constexpr Vec3 xyz() const { return {x, y, z}; }
  constexpr float sqr_length() const { return x * x + y * y + z * z + w * w; }
  float length() const { return std::sqrt(sqr_length()); }
  Vec4 normalized() const;

  constexpr Vec4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr Vec4& operator+=(Vec4 o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
  constexpr Vec4& operator-=(Vec4 o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
  constexpr Vec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  constexpr Vec4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
  constexpr bool operator==(const Vec4&) const = default;
};

constexpr Vec4 operator+(Vec4 a, Vec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr Vec4 operator-(Vec4 a, Vec4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr Vec4 operator*(Vec4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr Vec4 operator*(float s, Vec4 a) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr Vec4 operator/(Vec4 a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }

// ---------------------------------------------------------------------------------------------------------------
// Scalar helpers

constexpr float sqr(float v) { return v * v; }
constexpr float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
constexpr float min(float a, float b) { return a < b ? a : b; }
constexpr float max(float a, float b) { return a > b ? a : b; }
constexpr int min(int a, int b) { return a < b ? a : b; }
constexpr int max(int a, int b) { return a > b ? a : b; }
// 1 for zero and positive values, -1 for negative ones.
constexpr float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

constexpr float lerp_unclamped(float a, float b, float t) { return a + (b - a) * t; }
constexpr float lerp(float a, float b, float t) { return lerp_unclamped(a, b, clamp01(t)); }
// Where v lies between a and b, clamped to 0..1; 0 when a == b.
constexpr float inverse_lerp(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.0f; }
// Moves current toward target by at most max_delta (a negative max_delta moves away).
constexpr float move_towards(float current, float target, float max_delta) {
  return (target - current < 0.0f ? current - target : target - current) <= max_delta ? target : current + sign(target - current) * max_delta;
}
// Hermite ease between from and to; t is clamped.
constexpr float smooth_step(float from, float to, float t) {
  t = clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

// t wrapped into [0, length) (length > 0).
float repeat(float t, float length);
// t bouncing between 0 and length.
float ping_pong(float t, float length);
// Shortest signed difference target - current in degrees, in (-180, 180].
float delta_angle(float current, float target);
// Interpolates angles in degrees the short way round; t is clamped. The result is not wrapped.
float lerp_angle(float a, float b, float t);
// move_towards for angles in degrees: goes the short way and lands exactly on target when within max_delta.
float move_towards_angle(float current, float target, float max_delta);
// Critically damped spring toward target taking about smooth_time seconds, speed capped at max_speed
// (pass kInfinity for none). Never overshoots target. velocity is the caller's state between calls.
// A non-positive dt leaves current and velocity unchanged.
float smooth_damp(float current, float target, float& velocity, float smooth_time, float max_speed, float dt);
// |a - b| < max(1e-6 * max(|a|, |b|), 8 * kEpsilon).
bool approximately(float a, float b);
// atan2 in degrees, (-180, 180].
float atan2_deg(float y, float x);
// Rounds to the nearest integer, exact halves to the even one (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
float round_half_even(float v);
// The int conversions saturate at the int range and map NaN to 0.
int round_to_int(float v);  // half to even
int floor_to_int(float v);
int ceil_to_int(float v);

// ---------------------------------------------------------------------------------------------------------------
// Vector functions

constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr float dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// The usual component formula; in our left-handed world cross(right, up) == forward.
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

constexpr Vec2 scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr Vec4 scale(Vec4 a, Vec4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
constexpr Vec2 min(Vec2 a, Vec2 b) { return {min(a.x, b.x), min(a.y, b.y)}; }
constexpr Vec3 min(Vec3 a, Vec3 b) { return {min(a.x, b.x), min(a.y, b.y), min(a.z, b.z)}; }
constexpr Vec2 max(Vec2 a, Vec2 b) { return {max(a.x, b.x), max(a.y, b.y)}; }
constexpr Vec3 max(Vec3 a, Vec3 b) { return {max(a.x, b.x), max(a.y, b.y), max(a.z, b.z)}; }

constexpr Vec2 lerp_unclamped(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
constexpr Vec3 lerp_unclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
constexpr Vec4 lerp_unclamped(Vec4 a, Vec4 b, float t) { return a + (b - a) * t; }
constexpr Vec2 lerp(Vec2 a, Vec2 b, float t) { return lerp_unclamped(a, b, clamp01(t)); }
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return lerp_unclamped(a, b, clamp01(t)); }
constexpr Vec4 lerp(Vec4 a, Vec4 b, float t) { return lerp_unclamped(a, b, clamp01(t)); }

// Reflects a direction off a plane with the given unit normal.
constexpr Vec2 reflect(Vec2 dir, Vec2 normal) { return dir - normal * (2.0f * dot(normal, dir)); }
constexpr Vec3 reflect(Vec3 dir, Vec3 normal) { return dir - normal * (2.0f * dot(normal, dir)); }

inline float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }

// Unit vector, or zero when the squared length is below kZeroSqrLength.
Vec2 normalize(Vec2 v);
Vec3 normalize(Vec3 v);
Vec4 normalize(Vec4 v);
inline Vec2 Vec2::normalized() const { return normalize(*this); }
inline Vec3 Vec3::normalized() const { return normalize(*this); }
inline Vec4 Vec4::normalized() const { return normalize(*this); }

// Unsigned angle in degrees, 0..180; 0 when |a| * |b| < 1e-15.
float angle(Vec2 a, Vec2 b);
float angle(Vec3 a, Vec3 b);
// 2D: positive from +X toward +Y.
float signed_angle(Vec2 from, Vec2 to);
// The unsigned angle, positive when turning from -> to is a positive turn about axis (angle_axis sense),
// e.g. signed_angle(forward, right, up) == +90.
float signed_angle(Vec3 from, Vec3 to, Vec3 axis);
// v projected on the line of on_normal (need not be unit); zero for a zero normal.
Vec3 project(Vec3 v, Vec3 on_normal);
// v minus its part along plane_normal (need not be unit).
Vec3 project_on_plane(Vec3 v, Vec3 plane_normal);
// Moves current toward target by at most max_delta; lands exactly on target when within reach.
Vec2 move_towards(Vec2 current, Vec2 target, float max_delta);
Vec3 move_towards(Vec3 current, Vec3 target, float max_delta);
// v shortened to max_length when longer.
Vec2 clamp_magnitude(Vec2 v, float max_length);
Vec3 clamp_magnitude(Vec3 v, float max_length);
// Component-wise smooth_damp with the speed cap applied to the whole vector.
Vec3 smooth_damp(Vec3 current, Vec3 target, Vec3& velocity, float smooth_time, float max_speed, float dt);

inline bool is_finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool is_finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// ---------------------------------------------------------------------------------------------------------------
// Quat

struct Quat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  static constexpr Quat identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  // See the file comment for the order: angle_axis(y, up) * angle_axis(x, right) * angle_axis(z, forward).
  static Quat euler(float x_deg, float y_deg, float z_deg);
  static Quat euler(Vec3 deg);
  // Turn by deg about axis (normalised here; a zero axis gives identity).
  static Quat angle_axis(float deg, Vec3 axis);
  // The rotation whose forward is `forward` and whose up lies in the plane of forward and `up`.
  // Identity for a zero forward. When forward is parallel to up, the result is the smallest turn of
  // +Z onto forward (so looking straight down is euler(90, 0, 0)).
  static Quat look_rotation(Vec3 forward, Vec3 up = Vec3::up());
  // The smallest turn taking direction `from` onto direction `to`. For opposite vectors, a half turn
  // about an axis perpendicular to `from`, preferring world up (so forward -> back is a yaw of 180).
  static Quat from_to_rotation(Vec3 from, Vec3 to);
  // The rotation taking +X, +Y, +Z onto the given orthonormal axes (a left-handed basis).
  static Quat from_basis(Vec3 right, Vec3 up, Vec3 forward);

  // Euler angles (x, y, z) in degrees, each in [0, 360), such that euler(result) equals this rotation.
  // Near x = +-90 the z angle reads 0 and the yaw absorbs the roll.
  Vec3 euler_angles() const;
  Quat normalized() const;

  // The turned axes of this rotation.
  Vec3 forward() const;
  Vec3 up() const;
  Vec3 right() const;

  // Turn by o in this rotation's frame: o first, then this.
  constexpr Quat operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // Rotates a vector.
  constexpr Vec3 operator*(Vec3 v) const {
    const Vec3 q{x, y, z};
    const Vec3 t = cross(q, v) * 2.0f;
    return v + t * w + cross(q, t);
  }
  constexpr Quat operator-() const { return {-x, -y, -z, -w}; }
  constexpr bool operator==(const Quat&) const = default;
};

inline Vec3 Quat::forward() const { return *this * Vec3::forward(); }
inline Vec3 Quat::up() const { return *this * Vec3::up(); }
inline Vec3 Quat::right() const { return *this * Vec3::right(); }

constexpr float dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// The inverse turn (the conjugate scaled by 1/|q|^2); identity for a zero quaternion.
Quat inverse(const Quat& q);
// Unit quaternion, or identity when q is (near) zero.
Quat normalize(const Quat& q);
inline Quat Quat::normalized() const { return normalize(*this); }
// The angle in degrees (0..180) of the turn from a to b.
float angle(const Quat& a, const Quat& b);
// Spherical interpolation the short way; t clamped (slerp) or not (slerp_unclamped).
Quat slerp(const Quat& a, const Quat& b, float t);
Quat slerp_unclamped(const Quat& a, const Quat& b, float t);
// Normalised linear interpolation the short way; t clamped.
Quat nlerp(const Quat& a, const Quat& b, float t);
// Turns from toward to by at most max_degrees; lands exactly on `to` when within reach.
Quat rotate_towards(const Quat& from, const Quat& to, float max_degrees);
// Angle in degrees (0..360) and unit axis of q; axis is +X for a turn of 0.
void to_angle_axis(const Quat& q, float& angle_deg, Vec3& axis);

inline bool is_finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// ---------------------------------------------------------------------------------------------------------------
// Mat4

struct Mat4 {
  // Column-major: m[col * 4 + row]. Zero by default; see identity().
  float m[16] = {};

  static constexpr Mat4 identity() {
    Mat4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
  }
  static constexpr Mat4 translation(Vec3 t) {
    Mat4 r = identity();
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
  }
  static Mat4 rotation(const Quat& q);
  static constexpr Mat4 scaling(Vec3 s) {
    Mat4 r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    r.m[15] = 1.0f;
    return r;
  }
  // Translation * rotation * scale: scales first, then rotates, then moves.
  static Mat4 trs(Vec3 pos, const Quat& rot, Vec3 scale);
  // View space (left-handed, +Z forward) to GL clip space; depth -1 at z_near, +1 at z_far; clip w = view z.
  static Mat4 perspective(float fov_y_deg, float aspect, float z_near, float z_far);
  // View-space box to GL clip space; depth -1 at z_near, +1 at z_far (view z, +Z forward).
  static Mat4 ortho(float left, float right, float bottom, float top, float z_near, float z_far);
  // World to view space for a camera at eye looking at target (left-handed: target lands on +Z).
  // Degenerate cases follow Quat::look_rotation.
  static Mat4 look_at(Vec3 eye, Vec3 target, Vec3 up = Vec3::up());

  constexpr float& at(int row, int col) {
    assert(row >= 0 && row < 4 && col >= 0 && col < 4);
    return m[col * 4 + row];
  }
  constexpr float at(int row, int col) const {
    assert(row >= 0 && row < 4 && col >= 0 && col < 4);
    return m[col * 4 + row];
  }
  constexpr Vec4 column(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]}; }
  constexpr Vec4 row(int r) const { return {m[r], m[4 + r], m[8 + r], m[12 + r]}; }
  constexpr void set_column(int c, Vec4 v) {
    m[c * 4] = v.x;
    m[c * 4 + 1] = v.y;
    m[c * 4 + 2] = v.z;
    m[c * 4 + 3] = v.w;
  }

  constexpr Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
      for (int rr = 0; rr < 4; ++rr) {
        float s = 0.0f;
        for (int k = 0; k < 4; ++k) s += m[k * 4 + rr] * o.m[c * 4 + k];
        r.m[c * 4 + rr] = s;
      }
    }
    return r;
  }
  constexpr Vec4 operator*(Vec4 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
  }
  // Full transform of a point with the perspective divide (skipped when w is 0, to stay finite).
  Vec3 multiply_point(Vec3 p) const;
  // Affine transform of a point (the bottom row is ignored).
  constexpr Vec3 multiply_point3x4(Vec3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  // Direction transform by the upper 3x3 (no translation).
  constexpr Vec3 multiply_vector(Vec3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
  }
  constexpr Vec3 get_translation() const { return {m[12], m[13], m[14]}; }

  float determinant() const;
  Mat4 inverse() const;
  Mat4 transposed() const;
  constexpr bool operator==(const Mat4&) const = default;
};

// General 4x4 inverse; the zero matrix when m is singular (determinant exactly 0).
Mat4 inverse(const Mat4& m);
// Like inverse() but reports singularity; out is left untouched when it returns false.
bool try_inverse(const Mat4& m, Mat4& out);
Mat4 transpose(const Mat4& m);

// ---------------------------------------------------------------------------------------------------------------
// Colours

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
  static constexpr Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
  static constexpr Color yellow() { return {1.0f, 1.0f, 0.0f, 1.0f}; }
  static constexpr Color cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }

  constexpr Color& operator+=(Color o) { r += o.r; g += o.g; b += o.b; a += o.a; return *this; }
  constexpr Color& operator-=(Color o) { r -= o.r; g -= o.g; b -= o.b; a -= o.a; return *this; }
  constexpr Color& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
  constexpr Color& operator*=(Color o) { r *= o.r; g *= o.g; b *= o.b; a *= o.a; return *this; }
  constexpr bool operator==(const Color&) const = default;
};

constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
constexpr Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
constexpr Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
constexpr Color operator*(float s, Color x) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
constexpr Color operator/(Color x, float s) { return {x.r / s, x.g / s, x.b / s, x.a / s}; }
constexpr Color lerp_unclamped(Color x, Color y, float t) { return x + (y - x) * t; }
constexpr Color lerp(Color x, Color y, float t) { return lerp_unclamped(x, y, clamp01(t)); }

// 8 bits per channel; opaque by default.
struct Rgba8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  constexpr bool operator==(const Rgba8&) const = default;
};

// Channels clamped to 0..1 and rounded to the nearest of 0..255.
Rgba8 to_color32(Color c);
// Channels divided by 255.
constexpr Color to_color(Rgba8 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
// Per channel, rounded to nearest; t clamped.
Rgba8 lerp(Rgba8 x, Rgba8 y, float t);

// The hue, saturation and value model, every part 0..1 (hue 0 red, 1/3 green, 2/3 blue, back to red
// at 1). Converting to it reads the channels clamped to 0..1 and ignores alpha; a grey has hue 0 and
// black has saturation 0. Converting back wraps the hue and clamps saturation and value; the result
// is opaque.
struct Hsv {
  float h = 0.0f;
  float s = 0.0f;
  float v = 0.0f;
};
Hsv rgb_to_hsv(Color c);
Color hsv_to_rgb(Hsv hsv);

// ---------------------------------------------------------------------------------------------------------------
// Rect (2D, x/y is the minimum corner)

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  static constexpr Rect from_min_max(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }
  static constexpr Rect from_min_max(Vec2 min_corner, Vec2 max_corner) {
    return from_min_max(min_corner.x, min_corner.y, max_corner.x, max_corner.y);
  }

  // With a negative width or height the min and max swap, so these are always ordered.
  constexpr float xmin() const { return min(x, x + width); }
  constexpr float xmax() const { return max(x, x + width); }
  constexpr float ymin() const { return min(y, y + height); }
  constexpr float ymax() const { return max(y, y + height); }
  constexpr Vec2 position() const { return {x, y}; }
  constexpr Vec2 size() const { return {width, height}; }
  constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Half-open: the min edges are inside, the max edges are not (adjacent rects never both contain a point).
  constexpr bool contains(Vec2 p) const { return p.x >= xmin() && p.x < xmax() && p.y >= ymin() && p.y < ymax(); }
  // True when the interiors overlap (touching edges do not count).
  constexpr bool overlaps(const Rect& o) const {
    return o.xmax() > xmin() && o.xmin() < xmax() && o.ymax() > ymin() && o.ymin() < ymax();
  }
  constexpr bool operator==(const Rect&) const = default;
};

// ---------------------------------------------------------------------------------------------------------------
// Bounds (axis-aligned box)

struct Bounds {
  Vec3 center;
  Vec3 extents;  // half the size

  static constexpr Bounds from_min_max(Vec3 min_corner, Vec3 max_corner) {
    return {(min_corner + max_corner) * 0.5f, (max_corner - min_corner) * 0.5f};
  }

  constexpr Vec3 min() const { return center - extents; }
  constexpr Vec3 max() const { return center + extents; }
  constexpr Vec3 size() const { return extents * 2.0f; }
  constexpr void set_min_max(Vec3 min_corner, Vec3 max_corner) { *this = from_min_max(min_corner, max_corner); }
  // Grows the box to hold p (or the other box).
  constexpr void encapsulate(Vec3 p) { set_min_max(engine::min(min(), p), engine::max(max(), p)); }
  constexpr void encapsulate(const Bounds& o) {
    set_min_max(engine::min(min(), o.min()), engine::max(max(), o.max()));
  }
  // Grows every side by amount / 2 (the size by amount).
  constexpr void expand(float amount) { extents += Vec3::one() * (amount * 0.5f); }
  // Inclusive of the faces.
  constexpr bool contains(Vec3 p) const {
    const Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  // Inclusive: boxes touching at a face intersect.
  constexpr bool intersects(const Bounds& o) const {
    const Vec3 lo = min(), hi = max(), olo = o.min(), ohi = o.max();
    return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
  }
  // The point of the box nearest to p (p itself when inside).
  constexpr Vec3 closest_point(Vec3 p) const { return engine::max(min(), engine::min(max(), p)); }
  constexpr float sqr_distance(Vec3 p) const { return (closest_point(p) - p).sqr_length(); }
  constexpr bool operator==(const Bounds&) const = default;
};

// ---------------------------------------------------------------------------------------------------------------
// Tolerant comparison (for tests and game checks) and printing (for test messages)

inline bool near(float a, float b, float eps = kEpsilon) { return std::fabs(a - b) <= eps; }
inline bool near(Vec2 a, Vec2 b, float eps = kEpsilon) { return near(a.x, b.x, eps) && near(a.y, b.y, eps); }
inline bool near(Vec3 a, Vec3 b, float eps = kEpsilon) {
  return near(a.x, b.x, eps) && near(a.y, b.y, eps) && near(a.z, b.z, eps);
}
inline bool near(Vec4 a, Vec4 b, float eps = kEpsilon) {
  return near(a.x, b.x, eps) && near(a.y, b.y, eps) && near(a.z, b.z, eps) && near(a.w, b.w, eps);
}
// Component-wise, accepting either sign (q and -q are the same rotation).
bool near(const Quat& a, const Quat& b, float eps = kEpsilon);
inline bool near(Color a, Color b, float eps = kEpsilon) {
  return near(a.r, b.r, eps) && near(a.g, b.g, eps) && near(a.b, b.b, eps) && near(a.a, b.a, eps);
}
bool near(const Mat4& a, const Mat4& b, float eps = kEpsilon);

std::ostream& operator<<(std::ostream& os, Vec2 v);
std::ostream& operator<<(std::ostream& os, Vec3 v);
std::ostream& operator<<(std::ostream& os, Vec4 v);
std::ostream& operator<<(std::ostream& os, const Quat& q);
std::ostream& operator<<(std::ostream& os, const Mat4& m);
std::ostream& operator<<(std::ostream& os, Color c);
std::ostream& operator<<(std::ostream& os, Rgba8 c);
std::ostream& operator<<(std::ostream& os, const Rect& r);
std::ostream& operator<<(std::ostream& os, const Bounds& b);

}  // namespace engine
