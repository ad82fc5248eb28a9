/*
 * Checks that wall times survive a trip through round-trip text, and that the clock returned by
 * engine::clock() can be replaced for the length of a scope. Expected instants are built from
 * civil fields at offset 0, so the explicit-offset cases don't depend on the machine's zone. Tests
 * that need a fixed time or local offset install a FakeClock through ScopedClock. The installed
 * clock is shared by everything that calls engine::clock(), so each guard has to end with its
 * test.
 */
#include "engine/core/clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using namespace engine;
using std::chrono::hours;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// A tick is 100 ns, the seventh fraction digit: 1234567 ticks print as .1234567.
WallTime at(int y, int mo, int d, int h, int mi, int s, int ticks = 0) {
  return time_from_civil(CivilTime{y, mo, d, h, mi, s, ticks}, 0);
}

TEST(RoundTripTime, FormatsAndParsesBack) {
  struct Case {
    WallTime t;
    int offset;  // minutes; a Utc case formats with "Z"
    bool utc;
    const char* text;
  };
  // Two cases change the date: 03:05:53 UTC at -330 minutes is 21:35:53 the day before, and 23:30
  // on 29 February at +60 is 00:30 on 1 March. The 1969 case lies one tick before the epoch, where
  // rounding toward zero would give 1970.
  const Case cases[] = {
      {at(2026, 12, 27, 13, 5, 53), 0, true, "2026-12-27T13:05:53.0000000Z"},
      {at(2026, 12, 27, 13, 5, 53), 60, false, "2026-12-27T14:05:53.0000000+01:00"},
      {at(2026, 12, 27, 3, 5, 53), -330, false, "2026-12-26T21:35:53.0000000-05:30"},
      {at(2026, 1, 1, 0, 0, 0, 1234567), 0, true, "2026-01-01T00:00:00.1234567Z"},
      {at(1969, 12, 31, 23, 59, 59, 9999999), 0, true, "1969-12-31T23:59:59.9999999Z"},
      {at(2028, 2, 29, 23, 30, 0), 60, false, "2028-03-01T00:30:00.0000000+01:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.utc ? format_round_trip_utc(c.t) : format_round_trip_local(c.t, c.offset), c.text);
    auto parsed = parse_round_trip(c.text);
    // Stops here on failure, since the next lines dereference the result.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->instant, c.t);
    EXPECT_EQ(parsed->kind, c.utc ? TimeKind::Utc : TimeKind::Local);
    EXPECT_EQ(parsed->offset_minutes, c.utc ? 0 : c.offset);
  }
}

TEST(RoundTripTime, TruncatesBelowATickAndAcceptsShortFractions) {
  // 123456789 ns is 1234567 whole ticks and 89 ns; rounding instead of truncating would end in 8.
  const WallTime t = at(2026, 5, 6, 7, 8, 9) + nanoseconds(123456789);
  EXPECT_EQ(format_round_trip_utc(t), "2026-05-06T07:08:09.1234567Z");
  // Digits count from the decimal point, so a lone 5 means 500 ms, not 5 ticks.
  auto p = parse_round_trip("2026-05-06T07:08:09.5Z");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->instant, at(2026, 5, 6, 7, 8, 9) + std::chrono::milliseconds(500));
  p = parse_round_trip("2026-05-06T07:08:09Z");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->instant, at(2026, 5, 6, 7, 8, 9));
}

TEST(RoundTripTime, RejectsMalformedText) {
  const char* bad[] = {
      "",
      "2026-02-29T00:00:00.0000000Z",  // not a leap year
      "2026-13-01T00:00:00.0000000Z",
      "2026-12-27T24:00:00.0000000Z",
      "2026-12-27 13:05:53.0000000Z",
      "2026-12-27T13:05:53.12345678Z",  // more than 7 digits
      "2026-12-27T13:05:53.Z",
      "2026-12-27T13:05:53.0000000Zjunk",
      "2026-12-27T13:05:53.0000000+15:00",
      "2026-12-27T13:05:53.0000000+0100",
      "26-12-27T13:05:53Z",
  };
  for (const char* text : bad) EXPECT_FALSE(parse_round_trip(text)) << text;
}

TEST(RoundTripTime, TextWithoutOffsetIsReadAsLocalTimeOfTheCurrentClock) {
  FakeClock fake(FakeClock::default_start(), 120);
  // Declared after the fake, so the guard is destroyed first, while the clock it installed still
  // exists.
  ScopedClock use(fake);
  auto p = parse_round_trip("2026-03-01T02:00:00.0000000");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, TimeKind::Unspecified);
  // 02:00 read at the fake's +120 minutes is 00:00 UTC; the kind still records that the text gave
  // no offset.
  EXPECT_EQ(p->instant, at(2026, 3, 1, 0, 0, 0));
  EXPECT_EQ(format_round_trip_local(at(2026, 3, 1, 0, 0, 0)), "2026-03-01T02:00:00.0000000+02:00");
}

TEST(FakeClock, MovesOnlyWhenToldAndIsSwappedInAndOut) {
  Clock& system = engine::clock();
  {
    FakeClock fake;
    ScopedClock use(fake);
    EXPECT_EQ(&engine::clock(), &fake);
    EXPECT_EQ(engine::clock().real_seconds(), 0.0);
    EXPECT_EQ(format_round_trip_utc(engine::clock().utc_now()), "2026-01-01T00:00:00.0000000Z");
    fake.advance(86400.5);
    EXPECT_DOUBLE_EQ(engine::clock().real_seconds(), 86400.5);
    EXPECT_EQ(format_round_trip_utc(engine::clock().utc_now()), "2026-01-02T00:00:00.5000000Z");
    fake.set_utc(at(2020, 1, 1, 0, 0, 0));  // the device's clock set back: real time is untouched
    EXPECT_DOUBLE_EQ(engine::clock().real_seconds(), 86400.5);
    EXPECT_EQ(engine::clock().utc_now(), at(2020, 1, 1, 0, 0, 0));
    EXPECT_THROW(fake.advance(-1.0), std::invalid_argument);
  }
  // Leaving the inner scope must bring back the very same clock object, not just an equivalent
  // one.
  EXPECT_EQ(&engine::clock(), &system);
}

TEST(SystemClock, RealTimeNeverGoesBackAndWallTimeIsNow) {
  // Null selects the system clock, so the readings below come from it.
  set_clock(nullptr);
  const double a = engine::clock().real_seconds();
  const double b = engine::clock().real_seconds();
  EXPECT_GE(a, 0.0);
  // Equal readings are allowed, because two calls may fall within the timer's resolution.
  EXPECT_GE(b, a);
  const auto diff = engine::clock().utc_now() - std::chrono::system_clock::now();
  // The two clocks are read one after the other; the slack absorbs a pause in between.
  EXPECT_LT(std::chrono::abs(diff), seconds(5));
  EXPECT_LE(std::abs(engine::clock().local_utc_offset_minutes()), 14 * 60);
}

}  // namespace
