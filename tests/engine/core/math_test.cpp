#include "engine/core/math.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace engine {
namespace {

template <class T>
testing::AssertionResult Near(const T& actual, const T& expected, float eps = 1e-5f) {
  if (near(actual, expected, eps)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << actual << " is not within " << eps << " of " << expected;
}

// Angles compared modulo 360.
testing::AssertionResult SameAngles(Vec3 actual, Vec3 expected, float eps = 1e-3f) {
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(delta_angle(actual[i], expected[i])) > eps)
      return testing::AssertionFailure() << actual << " differs from " << expected << " on axis " << i;
  }
  return testing::AssertionSuccess();
}

constexpr float kS45 = 0.70710678f;  // sin 45 = cos 45

// ------------------------------------------------------------------------------------------------------------
// Euler order and the hand-computed golden values

TEST(MathEuler, GoldenQuaternionsAndTurnedAxes) {
  // angle_axis(a, n) = (n sin(a/2), cos(a/2)).
  //  euler(30, 0, 0) = angle_axis(30, right) = (sin 15, 0, 0, cos 15) = (0.2588190, 0, 0, 0.9659258);
  //    it turns forward (0,0,1) to (0, -sin 30, cos 30) = (0, -0.5, 0.8660254): below the horizon.
  //  euler(0, 90, 0) = (0, sin 45, 0, cos 45); forward -> (sin 90, 0, cos 90) = (1, 0, 0); right -> (0, 0, -1).
  //  euler(0, 0, 45) = (0, 0, sin 22.5, cos 22.5) = (0, 0, 0.3826834, 0.9238795);
  //    right -> (cos 45, sin 45, 0), forward stays.
  //  euler(90, 0, 0) turns forward straight down: (0, -sin 90, cos 90) = (0, -1, 0).
  struct Case {
    Vec3 euler;
    Quat q;
    Vec3 forward, right;
  };
  const Case cases[] = {
      {{30, 0, 0}, {0.2588190f, 0, 0, 0.9659258f}, {0, -0.5f, 0.8660254f}, {1, 0, 0}},
      {{0, 90, 0}, {0, kS45, 0, kS45}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 45}, {0, 0, 0.3826834f, 0.9238795f}, {0, 0, 1}, {kS45, kS45, 0}},
      {{90, 0, 0}, {kS45, 0, 0, kS45}, {0, -1, 0}, {1, 0, 0}},
      {{0, -90, 0}, {0, -kS45, 0, kS45}, {-1, 0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.euler);
    const Quat q = Quat::euler(c.euler);
    EXPECT_TRUE(Near(q, c.q));
    EXPECT_TRUE(Near(q * Vec3::forward(), c.forward));
    EXPECT_TRUE(Near(q * Vec3::right(), c.right));
  }
}

TEST(MathEuler, MixedAnglesAreYawTimesPitchTimesRoll) {
  // euler(10, 20, 30) with half angles 5, 10, 15:
  //   sx = sin 5 = 0.0871557, cx = 0.9961947; sy = sin 10 = 0.1736482, cy = 0.9848078;
  //   sz = sin 15 = 0.2588190, cz = 0.9659258.
  // (0, sy, 0, cy) * (sx, 0, 0, cx) = (cy sx, cx sy, -sx sy, cx cy); times (0, 0, sz, cz):
  //   x = cy sx cz + sy cx sz = 0.0829070 + 0.0447724 = 0.1276794
  //   y = sy cx cz - cy sx sz = 0.1670929 - 0.0222148 = 0.1448781
  //   z = cy cx sz - sy sx cz = 0.2539171 - 0.0146188 = 0.2392983
  //   w = cy cx cz + sy sx sz = 0.9476314 + 0.0039171 = 0.9515485
  // Roll leaves forward alone, so forward = yaw20(pitch10(0,0,1)) = yaw20(0, -sin 10, cos 10)
  //   = (cos 10 sin 20, -sin 10, cos 10 cos 20) = (0.3368241, -0.1736482, 0.9254166).
  const Quat q = Quat::euler(10, 20, 30);
  EXPECT_TRUE(Near(q, Quat{0.1276794f, 0.1448781f, 0.2392983f, 0.9515485f}));
  const Quat product =
      Quat::angle_axis(20, Vec3::up()) * Quat::angle_axis(10, Vec3::right()) * Quat::angle_axis(30, Vec3::forward());
  EXPECT_TRUE(Near(q, product));
  EXPECT_TRUE(Near(q * Vec3::forward(), Vec3{0.3368241f, -0.1736482f, 0.9254166f}));
}

TEST(MathEuler, ProductAppliesRightOperandFirst) {
  const Quat yaw = Quat::euler(0, 90, 0), pitch = Quat::euler(90, 0, 0);
  // Pitch down first, then yaw about world up: still looking down.
  EXPECT_TRUE(Near((yaw * pitch) * Vec3::forward(), Vec3::down()));
  // Yaw to +X first, then pitch about world right leaves +X.
  EXPECT_TRUE(Near((pitch * yaw) * Vec3::forward(), Vec3::right()));
  // Right-multiplying turns about the rotated (local) axis: a local pitch of the yawed frame.
  const Quat local = yaw * Quat::angle_axis(90, Vec3::right());
  EXPECT_TRUE(Near(local * Vec3::forward(), Vec3::down()));
  EXPECT_TRUE(Near(local * Vec3::up(), Vec3::right()));
  // Left-handed: cross(right, up) is forward.
  EXPECT_EQ(cross(Vec3::right(), Vec3::up()), Vec3::forward());
}

TEST(MathEuler, ReadBackInZeroTo360) {
  struct Case {
    Vec3 in, out;
  };
  const Case cases[] = {
      {{30, 0, 0}, {30, 0, 0}},
      {{0, 90, 0}, {0, 90, 0}},
      {{0, 0, 45}, {0, 0, 45}},
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, 0, 0}, {350, 0, 0}},
      {{0, -90, 0}, {0, 270, 0}},
      {{0, 0, -30}, {0, 0, 330}},
      {{-45, -135, -170}, {315, 225, 190}},
      {{0, 360, 0}, {0, 0, 0}},
      {{0, 735, 0}, {0, 15, 0}},
      {{89, 10, 20}, {89, 10, 20}},
      {{-89, 10, 20}, {271, 10, 20}},
      // Pitch past the vertical reads as a smaller pitch seen from behind: (100, 0, 0) = (80, 180, 180).
      {{100, 0, 0}, {80, 180, 180}},
      {{190, 0, 0}, {350, 180, 180}},
      // Gimbal at x = +90: euler(90, y, z) = yaw(y - z) * pitch 90, so z reads 0 and y takes y - z.
      {{90, 0, 30}, {90, 330, 0}},
      {{90, 40, 0}, {90, 40, 0}},
      {{90, 50, 20}, {90, 30, 0}},
      // At x = -90 roll and yaw add: euler(-90, y, z) = yaw(y + z) * pitch -90.
      {{-90, 0, 30}, {270, 30, 0}},
      {{270, 10, 20}, {270, 30, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.in);
    const Quat q = Quat::euler(c.in);
    const Vec3 e = q.euler_angles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
    EXPECT_TRUE(SameAngles(e, c.out, 2e-3f)) << e;
    EXPECT_TRUE(Near(Quat::euler(e), q, 2e-5f));
  }
}

TEST(MathEuler, ReadBackRoundTripsOverAGrid) {
  // Every rotation reads back as a pitch in [-90, 90] (stored as 0..90 or 270..360) that rebuilds it.
  for (float x = -180; x <= 180; x += 15) {
    for (float y = -180; y <= 180; y += 30) {
      for (float z = -180; z <= 180; z += 30) {
        const Quat q = Quat::euler(x, y, z);
        const Vec3 e = q.euler_angles();
        ASSERT_TRUE(e.x <= 90.001f || e.x >= 269.999f) << Vec3{x, y, z} << " -> " << e;
        ASSERT_TRUE(Near(Quat::euler(e), q, 2e-5f)) << Vec3{x, y, z} << " -> " << e;
      }
    }
  }
}

// ------------------------------------------------------------------------------------------------------------
// Look, from-to, angle-axis

TEST(MathRotation, LookRotationHandValues) {
  struct Case {
    Vec3 forward, up;
    Quat expected;
  };
  const float s225 = 0.3826834f, c225 = 0.9238795f;  // sin, cos 22.5
  const Case cases[] = {
      {{1, 0, 0}, Vec3::up(), {0, kS45, 0, kS45}},             // yaw 90
      {{0, 0, -1}, Vec3::up(), {0, 1, 0, 0}},                  // yaw 180
      {{2, 0, 2}, Vec3::up(), {0, s225, 0, c225}},             // yaw 45, length ignored
      {{0, -1, 1}, Vec3::up(), {s225, 0, 0, c225}},            // pitch 45 down
      {{0, -1, 0}, Vec3::up(), {kS45, 0, 0, kS45}},            // straight down: euler(90, 0, 0)
      {{0, 1, 0}, Vec3::up(), {-kS45, 0, 0, kS45}},            // straight up: euler(270, 0, 0)
      {{0, 0, 1}, Vec3::right(), {0, 0, -kS45, kS45}},         // up turned onto +X: euler(0, 0, 270)
      {{0, 0, 0}, Vec3::up(), Quat::identity()},               // no direction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "forward " << c.forward << " up " << c.up);
    EXPECT_TRUE(Near(Quat::look_rotation(c.forward, c.up), c.expected));
  }
  EXPECT_TRUE(SameAngles(Quat::look_rotation({1, 0, 0}).euler_angles(), {0, 90, 0}));
  EXPECT_TRUE(SameAngles(Quat::look_rotation({0, -1, 0}).euler_angles(), {90, 0, 0}));
}

TEST(MathRotation, LookRotationKeepsForwardAndUpPlane) {
  const Vec3 forwards[] = {{0.3f, -0.2f, 0.9f}, {-5, 1, -2}, {0, 0.99f, 0.01f}, {1, 0, 0}};
  const Vec3 ups[] = {Vec3::up(), {0.2f, 1, 0.3f}, {1, 0, 0}};
  for (Vec3 f : forwards) {
    for (Vec3 u : ups) {
      SCOPED_TRACE(testing::Message() << "forward " << f << " up " << u);
      const Quat q = Quat::look_rotation(f, u);
      EXPECT_TRUE(Near(q * Vec3::forward(), normalize(f)));
      if (cross(normalize(u), normalize(f)).sqr_length() > 1e-6f) {
        // The turned up lies in the forward/up plane, on up's side.
        const Vec3 qu = q * Vec3::up();
        EXPECT_NEAR(dot(qu, cross(normalize(f), normalize(u))), 0.0f, 1e-5f);
        EXPECT_GT(dot(qu, u), 0.0f);
      }
    }
  }
}

TEST(MathRotation, FromToRotation) {
  struct Case {
    Vec3 from, to;
    Quat expected;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, kS45, kS45}},   // 90 about cross(+X, +Y) = +Z
      {{0, 0, 1}, {3, 0, 0}, {0, kS45, 0, kS45}},   // yaw 90
      {{0, 0, 1}, {0, 0, -1}, {0, 1, 0, 0}},        // opposite: half turn about up
      {{1, 0, 0}, {-2, 0, 0}, {0, 1, 0, 0}},
      {{0, 1, 0}, {0, -1, 0}, {1, 0, 0, 0}},        // opposite along up: half turn about right
      {{0, 0, 1}, {0, 0, 1}, Quat::identity()},
      {{0, 0, 0}, {0, 0, 1}, Quat::identity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    const Quat q = Quat::from_to_rotation(c.from, c.to);
    EXPECT_TRUE(Near(q, c.expected));
    EXPECT_NEAR(dot(q, q), 1.0f, 1e-5f);
  }
  // Nearly opposite still lands on the target.
  const Vec3 to = normalize(Vec3{1e-4f, 0, -1});
  EXPECT_TRUE(Near(Quat::from_to_rotation(Vec3::forward(), to) * Vec3::forward(), to));
}

TEST(MathRotation, AngleAxisAndBack) {
  struct Case {
    float deg;
    Vec3 axis;
    float out_deg;
    Vec3 out_axis;
  };
  const Case cases[] = {
      {120, {0, 2, 0}, 120, {0, 1, 0}},
      {-90, {0, 1, 0}, 90, {0, -1, 0}},
      {0, {0, 0, 1}, 0, {1, 0, 0}},
      {270, {1, 0, 0}, 270, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.deg << " about " << c.axis);
    float deg = -1;
    Vec3 axis;
    to_angle_axis(Quat::angle_axis(c.deg, c.axis), deg, axis);
    EXPECT_NEAR(deg, c.out_deg, 1e-3f);
    EXPECT_TRUE(Near(axis, c.out_axis));
  }
  EXPECT_EQ(Quat::angle_axis(45, Vec3::zero()), Quat::identity());
  // Positive turns about up carry forward toward +X, matching the yaw.
  EXPECT_TRUE(Near(Quat::angle_axis(90, Vec3::up()) * Vec3::forward(), Vec3::right()));
}

TEST(MathRotation, InterpolationAndTurning) {
  const Quat id = Quat::identity(), yaw90 = Quat::euler(0, 90, 0), yaw45 = Quat::euler(0, 45, 0);
  EXPECT_NEAR(angle(id, yaw90), 90.0f, 1e-3f);
  EXPECT_NEAR(angle(yaw90, -yaw90), 0.0f, 1e-3f);
  EXPECT_NEAR(angle(id, Quat::euler(0, 0.01f, 0)), 0.01f, 1e-4f);
  EXPECT_TRUE(Near(slerp(id, yaw90, 0.5f), yaw45));
  EXPECT_TRUE(Near(slerp(id, -yaw90, 0.5f), yaw45));  // short way
  EXPECT_TRUE(Near(slerp(id, yaw90, 2.0f), yaw90));   // clamped
  EXPECT_TRUE(Near(slerp_unclamped(id, yaw45, 2.0f), yaw90));
  EXPECT_TRUE(Near(slerp(id, yaw90, 1.0f / 3.0f), Quat::euler(0, 30, 0)));
  EXPECT_TRUE(Near(nlerp(id, yaw90, 0.5f), yaw45));
  EXPECT_TRUE(Near(nlerp(id, -yaw90, 0.5f), yaw45));
  EXPECT_TRUE(Near(nlerp(id, yaw90, -1.0f), id));
  // nlerp is not slerp: a quarter of the chord turns less than a quarter of the arc. The blend is
  // 0.75 (0,0,0,1) + 0.25 (0, sin 45, 0, cos 45) = (0, 0.1767767, 0, 0.9267767), a half angle of
  // atan(0.1767767 / 0.9267767) = 10.7991 degrees, so a turn of 21.5982 rather than 22.5.
  EXPECT_NEAR(angle(id, nlerp(id, yaw90, 0.25f)), 21.5982f, 1e-3f);
  EXPECT_TRUE(Near(rotate_towards(id, yaw90, 30), Quat::euler(0, 30, 0)));
  EXPECT_EQ(rotate_towards(id, yaw90, 200), yaw90);
  EXPECT_TRUE(Near(inverse(yaw90) * yaw90, id));
  EXPECT_TRUE(Near(inverse(yaw90) * Vec3::right(), Vec3::forward()));
  EXPECT_EQ(normalize(Quat{0, 0, 0, 0}), id);
  EXPECT_TRUE(Near(normalize(Quat{0, 2, 0, 2}), Quat{0, kS45, 0, kS45}));
  EXPECT_TRUE(is_finite(yaw90));
  EXPECT_FALSE(is_finite(Quat{std::numeric_limits<float>::quiet_NaN(), 0, 0, 1}));
}

// ------------------------------------------------------------------------------------------------------------
// Vectors

TEST(MathVector, AnglesBetweenVectors) {
  struct Case {
    Vec3 a, b;
    float deg;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, 90},  {{1, 0, 0}, {1, 1, 0}, 45},       {{1, 0, 0}, {-3, 0, 0}, 180},
      {{0, 0, 0}, {1, 0, 0}, 0},   {{1e-8f, 0, 0}, {0, 1e-8f, 0}, 0},  // |a||b| = 1e-16 < 1e-15
      {{1, 0, 0}, {1, 1e-4f, 0}, 0.0057296f},                         // atan(1e-4) in degrees
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    EXPECT_NEAR(angle(c.a, c.b), c.deg, 1e-5f);
  }
  EXPECT_NEAR(signed_angle(Vec3::forward(), Vec3::right(), Vec3::up()), 90.0f, 1e-4f);
  EXPECT_NEAR(signed_angle(Vec3::forward(), Vec3::left(), Vec3::up()), -90.0f, 1e-4f);
  EXPECT_NEAR(signed_angle(Vec3::forward(), Vec3::right(), Vec3::down()), -90.0f, 1e-4f);
  EXPECT_NEAR(signed_angle(Vec2::right(), Vec2::up()), 90.0f, 1e-4f);
  EXPECT_NEAR(signed_angle(Vec2::up(), Vec2::right()), -90.0f, 1e-4f);
}

TEST(MathVector, ZeroRuleProjectionAndClamping) {
  EXPECT_EQ(normalize(Vec3{1e-6f, 0, 0}), Vec3::zero());  // squared length 1e-12 counts as zero
  EXPECT_TRUE(Near(normalize(Vec3{1e-4f, 0, 0}), Vec3::right()));
  EXPECT_TRUE(Near(Vec3{3, 0, 4}.normalized(), Vec3{0.6f, 0, 0.8f}));
  EXPECT_FLOAT_EQ((Vec3{3, 0, 4}).length(), 5.0f);
  EXPECT_FLOAT_EQ(distance(Vec3{1, 1, 1}, Vec3{1, 4, 5}), 5.0f);
  EXPECT_TRUE(Near(project({2, 3, 4}, {0, 5, 0}), Vec3{0, 3, 0}));
  EXPECT_EQ(project({2, 3, 4}, Vec3::zero()), Vec3::zero());
  EXPECT_TRUE(Near(project_on_plane({2, 3, 4}, {0, 5, 0}), Vec3{2, 0, 4}));
  EXPECT_TRUE(Near(reflect({1, -1, 0}, Vec3::up()), Vec3{1, 1, 0}));
  EXPECT_TRUE(Near(clamp_magnitude({3, 0, 4}, 2.5f), Vec3{1.5f, 0, 2}));
  EXPECT_EQ(clamp_magnitude({3, 0, 4}, 10), (Vec3{3, 0, 4}));
  EXPECT_EQ(scale(Vec3{1, 2, 3}, Vec3{4, 5, 6}), (Vec3{4, 10, 18}));
  EXPECT_EQ(min(Vec3{1, 5, 3}, Vec3{4, 2, 6}), (Vec3{1, 2, 3}));
  EXPECT_EQ(max(Vec3{1, 5, 3}, Vec3{4, 2, 6}), (Vec3{4, 5, 6}));
  EXPECT_EQ(lerp(Vec3{0, 0, 0}, Vec3{10, 0, 0}, 1.5f), (Vec3{10, 0, 0}));
  EXPECT_EQ(lerp_unclamped(Vec3{0, 0, 0}, Vec3{10, 0, 0}, 1.5f), (Vec3{15, 0, 0}));
  Vec3 v{1, 2, 3};
  v[1] = 7;
  EXPECT_EQ(v, (Vec3{1, 7, 3}));
  EXPECT_FALSE(is_finite(Vec3{0, kInfinity, 0}));
}

TEST(MathVector, MoveTowards) {
  struct Case {
    Vec3 from, to;
    float step;
    Vec3 expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},
      {{0, 0, 0}, {0, 3, 4}, 2.5f, {0, 1.5f, 2}},
      {{0, 0, 0}, {10, 0, 0}, 10, {10, 0, 0}},
      {{0, 0, 0}, {10, 0, 0}, 20, {10, 0, 0}},
      {{1, 1, 1}, {1, 1, 1}, 5, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " by " << c.step);
    EXPECT_TRUE(Near(move_towards(c.from, c.to, c.step), c.expected));
  }
  EXPECT_EQ(move_towards(Vec3{0.1f, 0.2f, 0.3f}, Vec3{1, 2, 3}, 100), (Vec3{1, 2, 3}));  // lands exactly
  EXPECT_FLOAT_EQ(move_towards(0.0f, 10.0f, 3.0f), 3.0f);
  EXPECT_FLOAT_EQ(move_towards(10.0f, 0.0f, 3.0f), 7.0f);
  EXPECT_FLOAT_EQ(move_towards(0.0f, 1.0f, 5.0f), 1.0f);
}

// ------------------------------------------------------------------------------------------------------------
// Scalars

TEST(MathScalar, AngleWrapping) {
  struct Case {
    float a, b, delta;
  };
  const Case deltas[] = {{0, 90, 90},   {0, 270, -90},  {350, 10, 20}, {10, 350, -20}, {0, 180, 180},
                         {180, 0, 180}, {0, -180, 180}, {720, 0, 0},   {-10, 370, 20}, {0, 540, 180}};
  for (const Case& c : deltas) EXPECT_NEAR(delta_angle(c.a, c.b), c.delta, 1e-4f) << c.a << " -> " << c.b;

  struct LerpCase {
    float a, b, t, out;
  };
  const LerpCase lerps[] = {{350, 10, 0.5f, 360}, {10, 350, 0.5f, 0}, {0, 90, 2, 90}, {0, 270, 0.5f, -45}};
  for (const LerpCase& c : lerps) EXPECT_NEAR(lerp_angle(c.a, c.b, c.t), c.out, 1e-4f) << c.a << " -> " << c.b;

  const LerpCase moves[] = {{350, 10, 5, 355}, {350, 10, 30, 10}, {10, 350, 5, 5}, {0, 90, 90, 90}};
  for (const LerpCase& c : moves)
    EXPECT_NEAR(move_towards_angle(c.a, c.b, c.t), c.out, 1e-4f) << c.a << " -> " << c.b;

  EXPECT_FLOAT_EQ(repeat(-1, 360), 359);
  EXPECT_FLOAT_EQ(repeat(370, 360), 10);
  EXPECT_GE(repeat(-1e-8f, 360), 0.0f);
  EXPECT_LT(repeat(-1e-8f, 360), 360.0f);
  EXPECT_FLOAT_EQ(ping_pong(3, 2), 1);
  EXPECT_FLOAT_EQ(ping_pong(5, 2), 1);
  EXPECT_FLOAT_EQ(ping_pong(-1, 2), 1);
  EXPECT_FLOAT_EQ(atan2_deg(1, 1), 45);
  EXPECT_FLOAT_EQ(atan2_deg(1, -1), 135);
  EXPECT_FLOAT_EQ(atan2_deg(-1, 0), -90);
}

TEST(MathScalar, RoundingHalfToEven) {
  struct Case {
    float in, out;
  };
  const Case cases[] = {{2.5f, 2},  {3.5f, 4},  {-2.5f, -2}, {4.5f, 4},  {7.5f, 8},  {0.5f, 0},   {1.5f, 2},
                        {-0.5f, 0}, {-1.5f, -2}, {2.4f, 2},  {2.6f, 3},  {-2.6f, -3}, {0, 0},    {1e9f, 1e9f}};
  for (const Case& c : cases) {
    EXPECT_EQ(round_half_even(c.in), c.out) << c.in;
    EXPECT_EQ(round_to_int(c.in), static_cast<int>(c.out)) << c.in;
  }
  EXPECT_EQ(floor_to_int(-1.5f), -2);
  EXPECT_EQ(ceil_to_int(-1.5f), -1);
  EXPECT_EQ(floor_to_int(2.0f), 2);
  // Out of range saturates instead of being undefined.
  EXPECT_EQ(round_to_int(1e10f), INT_MAX);
  EXPECT_EQ(floor_to_int(-1e10f), INT_MIN);
  EXPECT_EQ(ceil_to_int(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(MathScalar, InterpolationHelpers) {
  EXPECT_FLOAT_EQ(lerp(0, 10, 1.5f), 10);
  EXPECT_FLOAT_EQ(lerp(0, 10, -1), 0);
  EXPECT_FLOAT_EQ(lerp_unclamped(0, 10, 1.5f), 15);
  EXPECT_FLOAT_EQ(inverse_lerp(10, 20, 15), 0.5f);
  EXPECT_FLOAT_EQ(inverse_lerp(10, 20, 30), 1);
  EXPECT_FLOAT_EQ(inverse_lerp(10, 10, 30), 0);
  EXPECT_FLOAT_EQ(smooth_step(0, 10, 0.5f), 5);
  EXPECT_FLOAT_EQ(smooth_step(0, 10, 0.25f), 1.5625f);  // 10 * (3/16 - 2/64)
  EXPECT_FLOAT_EQ(smooth_step(0, 10, 3), 10);
  EXPECT_EQ(clamp(5, 0, 3), 3);
  EXPECT_FLOAT_EQ(clamp01(-0.5f), 0);
  EXPECT_EQ(sign(0.0f), 1.0f);
  EXPECT_EQ(sign(-0.0f), 1.0f);
  EXPECT_EQ(sign(-3.0f), -1.0f);
  EXPECT_EQ(sqr(-3.0f), 9.0f);

  struct Case {
    float a, b;
    bool same;
  };
  const Case cases[] = {{1, 1 + 1e-7f, true},  {0, 1e-5f, false},    {0, 5e-6f, true},
                        {1e6f, 1e6f + 0.5f, true}, {1e6f, 1e6f + 2, false}, {-1, 1, false}};
  for (const Case& c : cases) EXPECT_EQ(approximately(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(MathScalar, SmoothDampConvergesWithoutOvershoot) {
  struct Case {
    float from, to, smooth_time, max_speed, dt;
  };
  const Case cases[] = {
      {0, 10, 0.3f, kInfinity, 1.0f / 60},
      {10, -5, 0.5f, kInfinity, 0.02f},
      {0, 10, 0.3f, 4.0f, 1.0f / 60},   // speed capped
      {0, 10, 0.1f, kInfinity, 1.0f},   // a step far longer than the smoothing time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " time " << c.smooth_time << " dt " << c.dt);
    float x = c.from, v = 0;
    const float dir = c.to > c.from ? 1.0f : -1.0f;
    for (int i = 0; i < 2000; ++i) {
      const float next = smooth_damp(x, c.to, v, c.smooth_time, c.max_speed, c.dt);
      ASSERT_GE((next - x) * dir, 0.0f) << "step " << i;        // monotone
      ASSERT_LE((next - c.to) * dir, 0.0f) << "step " << i;     // never past the target
      ASSERT_LE(std::fabs(v), c.max_speed + 1e-4f) << "step " << i;
      x = next;
    }
    EXPECT_NEAR(x, c.to, 1e-3f);
  }
  // A zero step changes nothing (and leaves the velocity finite).
  float v = 3;
  EXPECT_EQ(smooth_damp(1, 5, v, 0.3f, kInfinity, 0), 1);
  EXPECT_EQ(v, 3);

  Vec3 p{0, 0, 0}, vel;
  const Vec3 goal{3, -4, 12};
  for (int i = 0; i < 600; ++i) {
    p = smooth_damp(p, goal, vel, 0.25f, kInfinity, 1.0f / 60);
    ASSERT_GE(dot(goal - p, goal), 0.0f) << "step " << i;
  }
  EXPECT_TRUE(Near(p, goal, 1e-3f));
}

// ------------------------------------------------------------------------------------------------------------
// Matrices

TEST(MathMatrix, TrsHandValueAndInverseRoundTrip) {
  // Scale (2,1,1) takes +X to (2,0,0); yaw 90 turns it to (0,0,-2); moving by (1,2,3) gives (1,2,1).
  const Mat4 simple = Mat4::trs({1, 2, 3}, Quat::euler(0, 90, 0), {2, 1, 1});
  EXPECT_TRUE(Near(simple.multiply_point({1, 0, 0}), Vec3{1, 2, 1}));
  EXPECT_TRUE(Near(simple.multiply_vector({1, 0, 0}), Vec3{0, 0, -2}));
  EXPECT_NEAR(simple.determinant(), 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(simple.at(0, 3), 1.0f);  // translation sits in column 3: m[12]
  EXPECT_FLOAT_EQ(simple.m[12], 1.0f);

  const Mat4 ms[] = {
      simple,
      Mat4::trs({-4, 0.5f, 9}, Quat::euler(10, 20, 30), {0.5f, 3, 2}),
      Mat4::perspective(60, 1.5f, 0.1f, 100) * Mat4::look_at({1, 2, -5}, {0, 0, 0}),
  };
  const Vec3 pts[] = {{0, 0, 0}, {1, -2, 3}, {0.25f, 7, -1}};
  for (const Mat4& m : ms) {
    SCOPED_TRACE(testing::Message() << m);
    const Mat4 inv = inverse(m);
    EXPECT_TRUE(Near(m * inv, Mat4::identity(), 1e-4f));
    EXPECT_TRUE(Near(inv * m, Mat4::identity(), 1e-4f));
    for (Vec3 p : pts) EXPECT_TRUE(Near(inv.multiply_point(m.multiply_point(p)), p, 1e-3f)) << p;
  }
  // Affine: multiply_point3x4 agrees with the full product.
  EXPECT_TRUE(Near(ms[1].multiply_point3x4({1, -2, 3}), ms[1].multiply_point({1, -2, 3})));

  Mat4 singular = Mat4::scaling({1, 0, 1});
  Mat4 out = Mat4::identity();
  EXPECT_FALSE(try_inverse(singular, out));
  EXPECT_EQ(out, Mat4::identity());
  EXPECT_EQ(inverse(singular), Mat4{});
  EXPECT_EQ(transpose(transpose(ms[1])), ms[1]);
  EXPECT_EQ(transpose(simple).at(3, 0), simple.at(0, 3));
}

TEST(MathMatrix, CameraMapsFrontOfEyeIntoClipSpace) {
  // Camera at (0,0,-10) looking at the origin along +Z: view space equals world shifted by 10.
  const Mat4 view = Mat4::look_at({0, 0, -10}, {0, 0, 0});
  EXPECT_TRUE(Near(view.multiply_point({0, 0, 0}), Vec3{0, 0, 10}));
  // f = 1 / tan 30 = 1.7320508; x scale f / 1.5 = 1.1547005. View (1, 0, 10) -> clip x 1.1547005, w 10.
  const Mat4 proj = Mat4::perspective(60, 1.5f, 0.1f, 100);
  const Vec4 clip = proj * Vec4{1, 0, 10, 1};
  EXPECT_NEAR(clip.x, 1.1547005f, 1e-5f);
  EXPECT_NEAR(clip.w, 10.0f, 1e-5f);

  const Mat4 vp = proj * view;
  struct Case {
    Vec3 world;
    float ndc_x_sign, ndc_y_sign;  // 0 = centred
  };
  const Case cases[] = {{{0, 0, 0}, 0, 0}, {{3, 0, 0}, 1, 0}, {{0, 2, 5}, 0, 1}, {{-1, -1, 20}, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.world);
    const Vec4 h = vp * Vec4::point(c.world);
    EXPECT_GT(h.w, 0.0f);
    const Vec3 ndc = h.xyz() / h.w;
    for (int i = 0; i < 3; ++i) {
      EXPECT_GT(ndc[i], -1.0f);
      EXPECT_LT(ndc[i], 1.0f);
    }
    EXPECT_TRUE(c.ndc_x_sign == 0 ? std::fabs(ndc.x) < 1e-5f : ndc.x * c.ndc_x_sign > 0) << ndc;
    EXPECT_TRUE(c.ndc_y_sign == 0 ? std::fabs(ndc.y) < 1e-5f : ndc.y * c.ndc_y_sign > 0) << ndc;
  }
  // Near plane to -1, far plane to +1, behind the eye w < 0.
  EXPECT_NEAR(vp.multiply_point({0, 0, -9.9f}).z, -1.0f, 1e-4f);
  EXPECT_NEAR(vp.multiply_point({0, 0, 90}).z, 1.0f, 1e-4f);
  EXPECT_LT((vp * Vec4::point({0, 0, -20})).w, 0.0f);

  // Camera at (5,0,0) looking along -X: its right is cross(up, -X) = +Z, so world +Z shows on the right.
  const Mat4 side = Mat4::look_at({5, 0, 0}, {0, 0, 0});
  EXPECT_TRUE(Near(side.multiply_point({0, 0, 1}), Vec3{1, 0, 5}));
  // The view matrix is the inverse of the camera's pose.
  EXPECT_TRUE(Near(side, inverse(Mat4::trs({5, 0, 0}, Quat::look_rotation({-1, 0, 0}), Vec3::one())), 1e-5f));

  // Ortho: the box corners go to the clip cube corners.
  const Mat4 o = Mat4::ortho(-2, 2, -1, 1, 0.5f, 10);
  EXPECT_TRUE(Near(o.multiply_point({2, 1, 10}), Vec3{1, 1, 1}));
  EXPECT_TRUE(Near(o.multiply_point({-2, -1, 0.5f}), Vec3{-1, -1, -1}));
}

// ------------------------------------------------------------------------------------------------------------
// Colours, rectangles, boxes

TEST(MathColor, ConversionsRoundAndClamp) {
  struct Case {
    Color in;
    Rgba8 out;
  };
  const Case cases[] = {
      {{1, 0.5f, 0, 1}, {255, 128, 0, 255}},  // 127.5 rounds up
      {{2, -1, 0.2f, std::numeric_limits<float>::quiet_NaN()}, {255, 0, 51, 0}},
      {{0.498f, 0.502f, 0.001f, 0.999f}, {127, 128, 0, 255}},  // 126.99, 128.01, 0.255, 254.745
  };
  for (const Case& c : cases) EXPECT_EQ(to_color32(c.in), c.out) << c.in;
  EXPECT_TRUE(Near(to_color(Rgba8{255, 0, 51, 255}), Color{1, 0, 0.2f, 1}));
  for (int i = 0; i < 256; ++i) {
    const Rgba8 c{static_cast<std::uint8_t>(i), 0, 0, 255};
    ASSERT_EQ(to_color32(to_color(c)), c);
  }
  EXPECT_EQ(lerp(Rgba8{0, 0, 0, 0}, Rgba8{255, 255, 10, 255}, 0.5f), (Rgba8{128, 128, 5, 128}));
  EXPECT_EQ(lerp(Rgba8{0, 0, 0, 0}, Rgba8{255, 255, 10, 255}, 3.0f), (Rgba8{255, 255, 10, 255}));
  EXPECT_TRUE(Near(lerp(Color::black(), Color::white(), 0.25f), Color{0.25f, 0.25f, 0.25f, 1}));
  EXPECT_EQ(Color::red() * (Color{0.5f, 1, 1, 0.5f}), (Color{0.5f, 0, 0, 0.5f}));
  EXPECT_EQ(Color{}.a, 1.0f);
  EXPECT_EQ(Rgba8{}.a, 255);
}

TEST(MathColor, HsvConversionBothWays) {
  struct Case {
    Color rgb;
    Hsv hsv;
  };
  const Case cases[] = {
      {Color::red(), {0.0f, 1.0f, 1.0f}},          {Color::yellow(), {1.0f / 6.0f, 1.0f, 1.0f}},
      {Color::green(), {1.0f / 3.0f, 1.0f, 1.0f}}, {Color::cyan(), {0.5f, 1.0f, 1.0f}},
      {Color::blue(), {2.0f / 3.0f, 1.0f, 1.0f}},  {Color::magenta(), {5.0f / 6.0f, 1.0f, 1.0f}},
      {Color::white(), {0.0f, 0.0f, 1.0f}},        {Color::black(), {0.0f, 0.0f, 0.0f}},
      {{0.5f, 0.25f, 0.25f, 1.0f}, {0.0f, 0.5f, 0.5f}},
      {{0.2f, 0.4f, 0.3f, 1.0f}, {0.4166667f, 0.5f, 0.4f}},
      {{0.9f, 0.1f, 0.5f, 1.0f}, {0.9166667f, 0.8888889f, 0.9f}},
  };
  for (const Case& c : cases) {
    const Hsv h = rgb_to_hsv(c.rgb);
    EXPECT_NEAR(h.h, c.hsv.h, 1e-5f) << c.rgb;
    EXPECT_NEAR(h.s, c.hsv.s, 1e-5f) << c.rgb;
    EXPECT_NEAR(h.v, c.hsv.v, 1e-5f) << c.rgb;
    EXPECT_TRUE(near(hsv_to_rgb(c.hsv), c.rgb, 1e-5f)) << c.rgb << " from " << c.hsv.h;
  }
  // Just below red again the hue stays under 1; out-of-range input is clamped or wrapped.
  EXPECT_LT(rgb_to_hsv({1.0f, 0.0f, 1e-7f, 1.0f}).h, 1.0f);
  EXPECT_TRUE(near(hsv_to_rgb({1.0f + 1.0f / 3.0f, 2.0f, 1.0f}), Color::green(), 1e-5f));
  EXPECT_TRUE(near(hsv_to_rgb({-0.5f, 1.0f, 1.0f}), Color::cyan(), 1e-5f));
  EXPECT_EQ(rgb_to_hsv({2.0f, -1.0f, 0.0f, 0.3f}).v, 1.0f);
  EXPECT_EQ(hsv_to_rgb({0.3f, 0.5f, 0.5f}).a, 1.0f);
}

TEST(MathShapes, RectAndBounds) {
  const Rect r{1, 2, 4, 3};  // x 1..5, y 2..5
  EXPECT_EQ(r.xmax(), 5);
  EXPECT_EQ(r.center(), (Vec2{3, 3.5f}));
  EXPECT_EQ(Rect::from_min_max(1, 2, 5, 5), r);
  EXPECT_EQ((Rect{5, 5, -4, -3}).xmin(), 1);
  struct PointCase {
    Vec2 p;
    bool inside;
  };
  const PointCase points[] = {{{1, 2}, true}, {{4.9f, 4.9f}, true}, {{5, 3}, false}, {{3, 5}, false}, {{0, 3}, false}};
  for (const PointCase& c : points) EXPECT_EQ(r.contains(c.p), c.inside) << c.p;
  EXPECT_TRUE(r.overlaps({4, 4, 2, 2}));
  EXPECT_FALSE(r.overlaps({5, 2, 1, 1}));  // touching edge only
  EXPECT_FALSE(r.overlaps({10, 10, 1, 1}));

  Bounds b = Bounds::from_min_max({0, 0, 0}, {2, 2, 2});
  EXPECT_EQ(b.center, (Vec3{1, 1, 1}));
  EXPECT_EQ(b.size(), (Vec3{2, 2, 2}));
  b.encapsulate(Vec3{-1, 3, 1});
  EXPECT_EQ(b.min(), (Vec3{-1, 0, 0}));
  EXPECT_EQ(b.max(), (Vec3{2, 3, 2}));
  b.encapsulate(Bounds{{5, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(b.max(), (Vec3{6, 3, 2}));
  EXPECT_TRUE(b.contains({6, 3, 2}));
  EXPECT_FALSE(b.contains({6.1f, 3, 2}));
  EXPECT_TRUE(b.intersects(Bounds{{7, 1, 1}, {1, 1, 1}}));  // touching face
  EXPECT_FALSE(b.intersects(Bounds{{8.5f, 1, 1}, {1, 1, 1}}));
  EXPECT_EQ(b.closest_point({10, 1, -4}), (Vec3{6, 1, 0}));
  EXPECT_EQ(b.closest_point({1, 1, 1}), (Vec3{1, 1, 1}));
  EXPECT_FLOAT_EQ(b.sqr_distance({10, 1, -4}), 32.0f);  // 4^2 + 4^2
}

}  // namespace
}  // namespace engine
