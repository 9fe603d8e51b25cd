// Broken-down times of a reported system.
#pragma once

#include <cstdint>

#include "text/text.h"

namespace solvix {

// A calendar time with the field layout of the Win32 SYSTEMTIME. All zero
// means "not set".
struct SystemTime {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;
  std::uint16_t wDayOfWeek = 0;
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;

  bool IsZero() const {
    return wYear == 0 && wMonth == 0 && wDayOfWeek == 0 && wDay == 0 && wHour == 0 && wMinute == 0 &&
           wSecond == 0 && wMilliseconds == 0;
  }
  friend bool operator==(const SystemTime&, const SystemTime&) = default;
};

// The date/time picture of a reported system: letters y M d h/H m s t, other
// characters literal, text between single quotes literal.
struct DatePicture {
  WString strPattern;
  WString strAm;
  WString strPm;
};

// Reads `text` by the picture into *time. The hour and the second are reset
// first, the other fields keep their values unless the picture sets them.
// True when the whole picture was consumed (text left over does not matter);
// false, with the fields read so far kept, when the text stops matching; false
// without any change for an empty picture.
bool ParseDateText(const DatePicture& picture, WStringView text, SystemTime* time);

// Seconds since 1970 (UTC) for a local time of the reported system, converted
// with the C library's local-time rules (daylight saving decided by the
// library). A year below 1900, fields out of their ranges, or a result outside
// 32 bits give 0.
std::uint32_t LocalTimeToUnixSeconds(const SystemTime& time);
// The same for a time given in UTC; the same cases give 0.
std::uint32_t UtcTimeToUnixSeconds(const SystemTime& time);

// Reads an integer the way "%d" does on Windows: leading white space, sign,
// digits; the value is the low 32 bits of the number (4294967295 reads as -1,
// 2147483648 as INT32_MIN). False when no digit was read.
bool ScanInt32(WStringView text, std::int32_t* value);

}  // namespace solvix
