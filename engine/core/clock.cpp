/*
 * Supplies wall and steady time through one replaceable global clock, and converts instants to and
 * from calendar fields and round-trip text. clock() reads an atomic pointer and falls back to a
 * function-local static when it is null. Formatting shifts an instant by an offset, splits it into
 * CivilTime and prints it; parsing checks the text field by field, then folds the fields back into
 * an instant. Text without a suffix and the one-argument local format also depend on whichever
 * clock is installed at the time of the call.
 */
#include "engine/core/clock.hpp"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace engine {
namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

std::atomic<Clock*> g_current{nullptr};

Clock& system_clock_instance() {
  static Clock c;
  return c;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (valid far beyond years 1..9999).
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  // Years run from March here, so the leap day falls at the end and January and February count
  // towards the previous year.
  y -= m <= 2 ? 1 : 0;
  // Subtracting 399 makes the truncating division round down: y = -1 gives -400 / 400 = -1, which
  // keeps yoe in 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // (153 * k + 2) / 5 is the number of days before the k-th month after March: 0, 31, 61, 92 and
  // so on.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days, and 719468 moves day 0 to 1970-01-01: that date gives 4 * 146097 +
  // 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999 gives 399; without the last term it would give 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Rounds down where / truncates towards zero: floor_div(-1, 86400) is -1, so a moment before 1970
// falls on the previous day. b must not be zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::string format_fields(const CivilTime& c) {
  // A four-digit year needs 27 characters and the terminator; snprintf cuts longer output at the
  // buffer's end.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07d", c.year, c.month, c.day, c.hour, c.minute,
                c.second, c.ticks);
  return buf;
}

// Reads exactly `n` decimal digits at `pos`.
bool read_digits(std::string_view s, std::size_t& pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char ch = s[pos + i];
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  // Stored only on success, so a failed read leaves both out and pos unchanged.
  out = v;
  pos += n;
  return true;
}

bool expect(std::string_view s, std::size_t& pos, char ch) {
  if (pos >= s.size() || s[pos] != ch) return false;
  ++pos;
  return true;
}

}  // namespace

Clock::Clock() : start_(std::chrono::steady_clock::now()) {}
Clock::~Clock() = default;

double Clock::real_seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

WallTime Clock::utc_now() const { return std::chrono::system_clock::now(); }

int Clock::local_utc_offset_minutes() const {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  // tm_gmtoff is in seconds east of UTC with daylight saving included, so 3600 gives 60.
  return static_cast<int>(local.tm_gmtoff / 60);
}

Clock& clock() {
  // Pairs with the release store in set_clock: a thread that sees the new pointer also sees the
  // clock as it was constructed.
  Clock* c = g_current.load(std::memory_order_acquire);
  return c != nullptr ? *c : system_clock_instance();
}

void set_clock(Clock* c) {
  system_clock_instance();  // the system clock's real time starts no later than the first swap
  g_current.store(c, std::memory_order_release);
}

// The old pointer is saved before the swap and may be null, which restores the system clock.
// Scopes must end in reverse order of creation, or an older one puts back the wrong clock.
ScopedClock::ScopedClock(Clock& c) : previous_(g_current.load(std::memory_order_acquire)) { set_clock(&c); }
ScopedClock::~ScopedClock() { set_clock(previous_); }

FakeClock::FakeClock(WallTime utc, int local_offset_minutes) : utc_(utc), offset_minutes_(local_offset_minutes) {}

WallTime FakeClock::default_start() { return time_from_civil(CivilTime{2026, 1, 1, 0, 0, 0, 0}, 0); }

double FakeClock::real_seconds() const {
  std::lock_guard lock(mutex_);
  return real_;
}

WallTime FakeClock::utc_now() const {
  std::lock_guard lock(mutex_);
  return utc_;
}

int FakeClock::local_utc_offset_minutes() const {
  std::lock_guard lock(mutex_);
  return offset_minutes_;
}

void FakeClock::advance(double seconds) {
  // Written as a negated >= so that NaN is refused too. The check comes before any change, so a
  // throw leaves both times as they were.
  if (!(seconds >= 0.0)) throw std::invalid_argument("FakeClock::advance: real time cannot go backwards");
  std::lock_guard lock(mutex_);
  real_ += seconds;
  utc_ += std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds));
}

void FakeClock::set_utc(WallTime utc) {
  std::lock_guard lock(mutex_);
  utc_ = utc;
}

void FakeClock::set_local_utc_offset_minutes(int minutes) {
  std::lock_guard lock(mutex_);
  offset_minutes_ = minutes;
}

CivilTime civil_from_time(WallTime t, int offset_minutes) {
  const std::int64_t ticks =
      std::chrono::floor<Ticks>(t.time_since_epoch()).count() + std::int64_t{offset_minutes} * 60 * kTicksPerSecond;
  // Both divisions round down so the remainders stay nonnegative: one tick before 1970 gives secs
  // = -1, days = -1, in_day = 86399 and ticks = 9999999, which is 1969-12-31T23:59:59.9999999.
  const std::int64_t secs = floor_div(ticks, kTicksPerSecond);
  const std::int64_t days = floor_div(secs, kSecondsPerDay);
  const std::int64_t in_day = secs - days * kSecondsPerDay;
  CivilTime c;
  civil_from_days(days, c.year, c.month, c.day);
  c.hour = static_cast<int>(in_day / 3600);
  c.minute = static_cast<int>(in_day / 60 % 60);
  c.second = static_cast<int>(in_day % 60);
  c.ticks = static_cast<int>(ticks - secs * kTicksPerSecond);
  return c;
}

WallTime time_from_civil(const CivilTime& c, int offset_minutes) {
  // The offset is subtracted to get back to UTC: 14:05 at +60 is 13:05 UTC. Fields are not
  // range-checked here; parse_round_trip does that before calling.
  const std::int64_t secs = days_from_civil(c.year, c.month, c.day) * kSecondsPerDay + c.hour * 3600 + c.minute * 60 +
                            c.second - std::int64_t{offset_minutes} * 60;
  return WallTime(std::chrono::duration_cast<WallTime::duration>(Ticks(secs * kTicksPerSecond + c.ticks)));
}

std::string format_round_trip_utc(WallTime t) { return format_fields(civil_from_time(t, 0)) + "Z"; }

std::string format_round_trip_local(WallTime t, int offset_minutes) {
  std::string s = format_fields(civil_from_time(t, offset_minutes));
  // Splitting sign from magnitude prints -90 as -01:30 and keeps the minus on -30, as -00:30.
  const int a = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset_minutes < 0 ? '-' : '+', a / 60 % 100, a % 60);
  return s + buf;
}

std::string format_round_trip_local(WallTime t) {
  return format_round_trip_local(t, clock().local_utc_offset_minutes());
}

std::optional<RoundTripTime> parse_round_trip(std::string_view s) {
  RoundTripTime r;
  CivilTime& c = r.civil;
  std::size_t pos = 0;
  if (!read_digits(s, pos, 4, c.year) || !expect(s, pos, '-') || !read_digits(s, pos, 2, c.month) ||
      !expect(s, pos, '-') || !read_digits(s, pos, 2, c.day) || !expect(s, pos, 'T') ||
      !read_digits(s, pos, 2, c.hour) || !expect(s, pos, ':') || !read_digits(s, pos, 2, c.minute) ||
      !expect(s, pos, ':') || !read_digits(s, pos, 2, c.second)) {
    return std::nullopt;
  }
  // The month is checked before days_in_month uses it as a table index. A leap second (60) is
  // rejected.
  if (c.year < 1 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > days_in_month(c.year, c.month) || c.hour > 23 ||
      c.minute > 59 || c.second > 59) {
    return std::nullopt;
  }
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    int digits = 0;
    int ticks = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // An eighth digit is an error rather than being rounded away, which also keeps ticks within
      // an int.
      if (++digits > 7) return std::nullopt;
      ticks = ticks * 10 + (s[pos] - '0');
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    // Scales a short fraction to seven digits: ".5" becomes 5000000 ticks.
    for (int i = digits; i < 7; ++i) ticks *= 10;
    c.ticks = ticks;
  }
  if (pos == s.size()) {
    r.kind = TimeKind::Unspecified;
    r.instant = time_from_civil(c, clock().local_utc_offset_minutes());
    return r;
  }
  if (s[pos] == 'Z') {
    if (pos + 1 != s.size()) return std::nullopt;
    r.kind = TimeKind::Utc;
    r.instant = time_from_civil(c, 0);
    return r;
  }
  if (s[pos] != '+' && s[pos] != '-') return std::nullopt;
  const int sign = s[pos] == '-' ? -1 : 1;
  ++pos;
  int oh = 0;
  int om = 0;
  if (!read_digits(s, pos, 2, oh) || !expect(s, pos, ':') || !read_digits(s, pos, 2, om) || pos != s.size()) {
    return std::nullopt;
  }
  // 14:00 is accepted and 14:01 is not, with either sign.
  if (om > 59 || oh * 60 + om > 14 * 60) return std::nullopt;
  r.kind = TimeKind::Local;
  // The sign covers hours and minutes together, so "-01:30" is -90.
  r.offset_minutes = sign * (oh * 60 + om);
  r.instant = time_from_civil(c, r.offset_minutes);
  return r;
}

}  // namespace engine
