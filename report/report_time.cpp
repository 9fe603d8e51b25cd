/*
 * Turns date and number text into calendar fields, Unix seconds or a 32-bit integer. ParseDateText
 * walks a picture and a text side by side, and the fields it fills can go on to either seconds
 * conversion. Both conversions pass one range check before any arithmetic and give 0 for what they
 * cannot represent. The functions share no state.
 */
#include "report/report_time.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace solvix {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads the digits at text[*pos] (none gives 0) and moves past them.
std::uint32_t ReadNumber(WStringView text, std::size_t* pos) {
  std::uint32_t value = 0;
  while (*pos < text.size() && IsDigit(text[*pos])) {
    // The cap keeps the next step within 32 bits: 16777215 * 10 + 9 is 167772159. Further digits
    // are still consumed, so the position ends after the whole number.
    value = std::min<std::uint32_t>(value * 10 + (text[*pos] - u'0'), 0x00FFFFFF);
    ++*pos;
  }
  return value;
}

// Clamps instead of wrapping: a month read as 65537 becomes 65535 and fails the range check, where
// a plain cast would make it 1.
std::uint16_t ToWord(std::uint32_t value) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(value, 0xFFFF)); }

// Needs a month from 1 to 12, which IsConvertible tests before it calls. February has 29 days in
// 2000 but 28 in 1900.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

bool IsConvertible(const SystemTime& t) {
  return t.wYear >= 1900 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= DaysInMonth(t.wYear, t.wMonth) &&
         t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59;
}

}  // namespace

bool ParseDateText(const DatePicture& picture, WStringView text, SystemTime* time) {
  const WStringView p = picture.strPattern;
  if (p.empty()) return false;
  time->wHour = 0;
  time->wSecond = 0;
  enum class Designator { kNone, kAm, kPm } designator = Designator::kNone;
  bool literal = false;
  std::size_t ip = 0;
  std::size_t it = 0;

  // Skips every following `a` or `b` in the picture.
  auto skipLetters = [&](char16_t a, char16_t b) {
    while (ip < p.size() && (p[ip] == a || p[ip] == b)) ++ip;
  };

  while (ip < p.size() && it < text.size()) {
    const char16_t c = p[ip];
    if (c == u'\'') {
      literal = !literal;
      ++ip;
      continue;
    }
    if (literal) {
      if (c != text[it]) break;
      ++ip;
      ++it;
      continue;
    }
    switch (c) {
      case u'H':
      case u'h':
        time->wHour = ToWord(ReadNumber(text, &it));
        skipLetters(u'h', u'H');
        break;
      case u'M':
        time->wMonth = ToWord(ReadNumber(text, &it));
        skipLetters(c, c);
        break;
      case u'd':
        time->wDay = ToWord(ReadNumber(text, &it));
        skipLetters(c, c);
        break;
      case u'm':
        time->wMinute = ToWord(ReadNumber(text, &it));
        skipLetters(c, c);
        break;
      case u's':
        time->wSecond = ToWord(ReadNumber(text, &it));
        skipLetters(c, c);
        break;
      case u'y': {
        std::uint32_t year = ReadNumber(text, &it);
        // Two-digit years turn at 81: 80 becomes 2080 and 81 becomes 1981.
        if (year < 100) year += year < 81 ? 2000 : 1900;
        time->wYear = ToWord(year);
        skipLetters(c, c);
        break;
      }
      case u't': {
        const WStringView rest = text.substr(it);
        if (StartsWith(rest, picture.strAm)) {
          designator = Designator::kAm;
          it += picture.strAm.size();
        } else if (StartsWith(rest, picture.strPm)) {
          designator = Designator::kPm;
          it += picture.strPm.size();
        } else {
          // A break would leave only the switch, and the loop would meet the same letter again
          // without end.
          goto stop;
        }
        skipLetters(c, c);
        break;
      }
      default:
        if (c != text[it]) goto stop;
        ++ip;
        ++it;
        break;
    }
  }
stop:
  // Applied after the loop because the designator may come before the hour in the picture. 3 PM
  // gives 15, 12 PM stays 12 and 12 AM gives 0.
  if (designator == Designator::kPm && time->wHour < 12) time->wHour += 12;
  if (designator == Designator::kAm && time->wHour == 12) time->wHour = 0;
  return ip >= p.size();
}

std::uint32_t LocalTimeToUnixSeconds(const SystemTime& t) {
  // mktime would carry 31 April over into 1 May, so impossible dates are turned away first.
  if (!IsConvertible(t)) return 0;
  std::tm tm{};
  tm.tm_year = t.wYear - 1900;
  tm.tm_mon = t.wMonth - 1;
  tm.tm_mday = t.wDay;
  tm.tm_hour = t.wHour;
  tm.tm_min = t.wMinute;
  tm.tm_sec = t.wSecond;
  tm.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&tm);
  // The negative test also catches the -1 that mktime returns on failure.
  if (seconds < 0 || static_cast<unsigned long long>(seconds) > 0xFFFFFFFFull) return 0;
  return static_cast<std::uint32_t>(seconds);
}

std::uint32_t UtcTimeToUnixSeconds(const SystemTime& t) {
  if (!IsConvertible(t)) return 0;
  // Days since 1970-01-01 of the proleptic Gregorian calendar, counted from
  // March so that the leap day ends a year.
  const std::int64_t year = t.wMonth <= 2 ? t.wYear - 1 : t.wYear;
  const std::int64_t era = year / 400;
  const std::int64_t yearOfEra = year - era * 400;
  // Months count from March as 0, and the fraction gives the days before each: for April, (153 +
  // 2) / 5 = 31.
  const std::int64_t dayOfYear = (153 * (t.wMonth > 2 ? t.wMonth - 3 : t.wMonth + 9) + 2) / 5 + t.wDay - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // The constant makes 1970-01-01 day 0: era 4 gives 584388, dayOfEra is 135080, and their sum is
  // 719468.
  const std::int64_t days = era * 146097 + dayOfEra - 719468;
  const std::int64_t seconds = days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
  if (seconds < 0 || seconds > 0xFFFFFFFFll) return 0;
  return static_cast<std::uint32_t>(seconds);
}

bool ScanInt32(WStringView text, std::int32_t* value) {
  bool ok = false;
  // The collector writes DWORDs unsigned; only the low 32 bits keep them.
  const std::uint64_t v = ParseUInt(text, &ok);
  if (!ok) return false;
  *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return true;
}

}  // namespace solvix
