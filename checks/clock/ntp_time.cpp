/*
 * Turns calendar times and SNTP packets into 64-bit time stamps and works out how far the local
 * clock is off. A request carries the stamp that FromUtc makes and ToWire writes, and IsSntpAnswer
 * compares the reply's echo with that same stamp. ReadSntpReply checks none of this itself, so a
 * reply has to pass IsSntpAnswer before its offset means anything.
 */
#include "checks/clock/ntp_time.h"

#include <array>
#include <cstring>

namespace solvix {

namespace {

constexpr std::int64_t kJulianDay1900 = 2415021;
constexpr double kFractionUnit = 1.0 / 4294967296.0;

// F[i] = i x 2^32 / 1000, rounded to the nearest integer.
constexpr std::array<std::uint32_t, 1000> MakeMillisecondTable() {
  std::array<std::uint32_t, 1000> table{};
  // Adding 500 before the division rounds to nearest, and the 64-bit index keeps the shift from
  // overflowing: 500 gives 2147483648, exactly half of 2^32.
  for (std::uint64_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint32_t>(((i << 32) + 500) / 1000);
  return table;
}
constexpr std::array<std::uint32_t, 1000> kMillisecondTable = MakeMillisecondTable();

std::uint32_t ReadBigEndian32(const std::uint8_t* bytes) {
  // Each byte widens to unsigned 32 bits first; promoted to int instead, a top byte of 128 or more
  // would shift into the sign bit.
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

void WriteBigEndian32(std::uint32_t value, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(value >> 24);
  bytes[1] = static_cast<std::uint8_t>(value >> 16);
  bytes[2] = static_cast<std::uint8_t>(value >> 8);
  bytes[3] = static_cast<std::uint8_t>(value);
}

// a - b for a >= b.
double Difference(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t d = a - b;
  return static_cast<double>(d >> 32) + static_cast<double>(d & 0xFFFFFFFFu) * kFractionUnit;
}

}  // namespace

std::int64_t JulianDayNumber(int year, int month, int day) {
  std::int64_t y = year;
  std::int64_t m = month;
  // January and February count as months 10 and 11 of the year before, so a leap day falls at the
  // year's end. 1900-01-01 becomes y 1899, m 10, and the sum is 657436 + 36159 + 306 + 1 + 1721119
  // = 2415021.
  if (m < 3) {
    y -= 1;
    m += 9;
  } else {
    m -= 3;
  }
  const std::int64_t c = y / 100;
  const std::int64_t ya = y % 100;
  return (146097 * c) / 4 + (1461 * ya) / 4 + (153 * m + 2) / 5 + day + 1721119;
}

std::uint32_t MillisecondFraction(int millisecond) {
  return millisecond >= 0 && millisecond < 1000 ? kMillisecondTable[static_cast<std::size_t>(millisecond)] : 0;
}

NtpTimestamp NtpTimestamp::FromUtc(const LocalTime& utc) {
  const std::int64_t days = JulianDayNumber(utc.nYear, utc.nMonth, utc.nDay) - kJulianDay1900;
  const std::int64_t seconds = ((days * 24 + utc.nHour) * 60 + utc.nMinute) * 60 + utc.nSecond;
  // The era wraps in 2036, as the 32-bit seconds field does on the wire.
  return NtpTimestamp((static_cast<std::uint64_t>(seconds) << 32) | MillisecondFraction(utc.nMilliseconds));
}

NtpTimestamp NtpTimestamp::FromWire(const std::uint8_t* bytes) {
  return NtpTimestamp((std::uint64_t{ReadBigEndian32(bytes)} << 32) | ReadBigEndian32(bytes + 4));
}

void NtpTimestamp::ToWire(std::uint8_t* bytes) const {
  WriteBigEndian32(Seconds(), bytes);
  WriteBigEndian32(Fraction(), bytes + 4);
}

double operator-(const NtpTimestamp& a, const NtpTimestamp& b) {
  // The values are unsigned, so the larger one goes first and the sign is put back afterwards; a
  // plain subtraction would wrap when b is larger.
  return a.m_nValue >= b.m_nValue ? Difference(a.m_nValue, b.m_nValue) : -Difference(b.m_nValue, a.m_nValue);
}

bool IsSntpAnswer(const std::uint8_t* reply, std::size_t size, NtpTimestamp sent) {
  constexpr int kModeServer = 4;
  constexpr int kLeapAlarm = 3;
  constexpr int kLastStratum = 15;
  // Must come first, since the tests below read up to byte 47.
  if (size < kSntpPacketBytes) return false;
  const int leap = reply[0] >> 6;
  const int mode = reply[0] & 7;
  const int stratum = reply[1];
  return mode == kModeServer && leap != kLeapAlarm && stratum >= 1 && stratum <= kLastStratum &&
         NtpTimestamp::FromWire(reply + 24) == sent && NtpTimestamp::FromWire(reply + 40).Value() != 0;
}

SntpResponse ReadSntpReply(const std::uint8_t* reply, std::size_t size, NtpTimestamp destination) {
  std::uint8_t header[kSntpPacketBytes] = {};
  if (size > 0) std::memcpy(header, reply, size < sizeof header ? size : sizeof header);
  SntpResponse response;
  response.m_nLeapIndicator = header[0] >> 6;
  response.m_nStratum = header[1];
  response.m_originateTime = NtpTimestamp::FromWire(header + 24);
  response.m_receiveTime = NtpTimestamp::FromWire(header + 32);
  response.m_transmitTime = NtpTimestamp::FromWire(header + 40);
  response.m_destinationTime = destination;
  // Averaging both legs cancels equal travel times: sent at 100.0, received at 105.1, answered at
  // 105.2 and back at 100.3 gives (5.1 + 4.9) / 2 = 5.0 seconds.
  response.m_dLocalClockOffset = ((response.m_receiveTime - response.m_originateTime) +
                                   (response.m_transmitTime - response.m_destinationTime)) /
                                  2;
  return response;
}

}  // namespace solvix
