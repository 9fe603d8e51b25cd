// The machine's clock as the checks read it. Tests give a clock of their own.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/host.h"

namespace solvix {

class IClock {
 public:
  virtual ~IClock() = default;
  // Seconds since 1970-01-01 UTC.
  virtual std::uint32_t UnixTimeNow() = 0;
  // The calendar time in UTC, to the millisecond (GetSystemTime).
  virtual LocalTime UtcCalendarNow() = 0;
  // The calendar time on the local clock (GetLocalTime).
  virtual LocalTime LocalCalendarNow() = 0;
};

std::unique_ptr<IClock> CreateSystemClock();

}  // namespace solvix
