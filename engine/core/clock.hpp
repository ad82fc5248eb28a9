#pragma once
// The platform clock: wall time (UTC and the local offset) and real time since start.
//
// Everything that needs the time of day or real seconds reads it here, so tests can swap in a
// FakeClock and move time by hand. The current clock is read from any thread.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

using WallTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  Clock();
  virtual ~Clock();
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  // Seconds of real time since this clock started; never goes backwards, ignores the time scale.
  virtual double real_seconds() const;
  virtual WallTime utc_now() const;
  // Minutes east of UTC of the local time zone at this moment (60 for UTC+01:00).
  virtual int local_utc_offset_minutes() const;

 private:
  std::chrono::steady_clock::time_point start_;
};

// The current clock: the one set with set_clock, else the system clock.
Clock& clock();
// Installs `c` as the current clock (not owned); nullptr restores the system clock. Set it before
// services that read the clock are created: their scheduled times are taken from the clock in use.
void set_clock(Clock* c);

// Installs a clock for the lifetime of a scope and puts the previous one back.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& c);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

// A clock that only moves when told. Thread-safe: workers read it while a test advances it.
class FakeClock : public Clock {
 public:
  // Real time starts at 0; wall time at 2026-01-01T00:00:00Z unless given.
  explicit FakeClock(WallTime utc = default_start(), int local_offset_minutes = 0);

  double real_seconds() const override;
  WallTime utc_now() const override;
  int local_utc_offset_minutes() const override;

  // Moves real time and wall time forward together; a negative step throws std::invalid_argument.
  void advance(double seconds);
  // Sets wall time alone (the user changing the device's clock); real time is untouched.
  void set_utc(WallTime utc);
  void set_local_utc_offset_minutes(int minutes);

  static WallTime default_start();

 private:
  mutable std::mutex mutex_;
  double real_ = 0.0;
  WallTime utc_;
  int offset_minutes_ = 0;
};

// Calendar fields of an instant as seen at a given UTC offset. `ticks` are 100 ns units (0..9999999).
struct CivilTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int ticks = 0;
  bool operator==(const CivilTime&) const = default;
};

CivilTime civil_from_time(WallTime t, int offset_minutes = 0);
WallTime time_from_civil(const CivilTime& c, int offset_minutes = 0);

// The round-trip date-time text: "2026-12-27T13:05:53.0000000Z" (UTC) or
// "2026-12-27T14:05:53.0000000+01:00" (local, with its offset). Sub-tick precision is truncated.
std::string format_round_trip_utc(WallTime t);
std::string format_round_trip_local(WallTime t, int offset_minutes);
// Local form with the current clock's offset.
std::string format_round_trip_local(WallTime t);

enum class TimeKind { Unspecified, Utc, Local };

struct RoundTripTime {
  WallTime instant;  // the moment the text names; Unspecified text is read as local time at the
                     // current clock's offset
  TimeKind kind = TimeKind::Unspecified;
  int offset_minutes = 0;  // the offset written in the text (0 for Utc and Unspecified)
  CivilTime civil;         // the fields exactly as written
};

// Parses the round-trip form back, with the kind its suffix states: "Z" is Utc, "+hh:mm"/"-hh:mm" is
// Local, no suffix is Unspecified. Accepts 0 to 7 fraction digits; rejects anything else (bad fields,
// impossible dates, offsets beyond 14 hours, trailing text) with nullopt.
std::optional<RoundTripTime> parse_round_trip(std::string_view text);

}  // namespace engine
