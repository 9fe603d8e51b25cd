/*
 * Reads the time afresh on each call and keeps no state, so two calls in a row may fall on either
 * side of a second or a midnight.
 */
#include <chrono>
#include <ctime>

#include "platform/clock.h"

namespace solvix {

namespace {

// The C library's clock is the system's on both systems.
class CSystemClock final : public IClock {
 public:
  // An unsigned 32-bit count of seconds reaches into the year 2106.
  std::uint32_t UnixTimeNow() override { return static_cast<std::uint32_t>(std::time(nullptr)); }

  LocalTime UtcCalendarNow() override {
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    // Rounds down to midnight UTC, so the rest, now - day, is the time of day: 90,061,001 ms is
    // day 1 and 01:01:01.001.
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> time(now - day);
    return LocalTime{static_cast<int>(date.year()),
                     static_cast<int>(static_cast<unsigned>(date.month())),
                     static_cast<int>(static_cast<unsigned>(date.day())),
                     static_cast<int>(time.hours().count()),
                     static_cast<int>(time.minutes().count()),
                     static_cast<int>(time.seconds().count()),
                     static_cast<int>(time.subseconds().count())};
  }

  LocalTime LocalCalendarNow() override { return LocalTimeNow(); }
};

}  // namespace

std::unique_ptr<IClock> CreateSystemClock() { return std::make_unique<CSystemClock>(); }

}  // namespace solvix
