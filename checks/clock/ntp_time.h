// NTP time stamps and the SNTP answer: 64-bit fixed-point seconds since
// 1900-01-01 00:00:00 UTC (high 32 bits whole seconds, low 32 bits the
// binary fraction), two big-endian words on the wire.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"

namespace solvix {

class NtpTimestamp {
 public:
  NtpTimestamp() = default;
  explicit NtpTimestamp(std::uint64_t value) : m_nValue(value) {}

  // A UTC calendar time (Gregorian date; the millisecond 0-999, others
  // taken as 0).
  static NtpTimestamp FromUtc(const LocalTime& utc);
  // Eight bytes, seconds first, each word big-endian.
  static NtpTimestamp FromWire(const std::uint8_t* bytes);
  void ToWire(std::uint8_t* bytes) const;

  std::uint64_t Value() const { return m_nValue; }
  std::uint32_t Seconds() const { return static_cast<std::uint32_t>(m_nValue >> 32); }
  std::uint32_t Fraction() const { return static_cast<std::uint32_t>(m_nValue); }

  // a - b in seconds; exact to the fraction's resolution either way round.
  friend double operator-(const NtpTimestamp& a, const NtpTimestamp& b);
  friend bool operator==(const NtpTimestamp&, const NtpTimestamp&) = default;

 private:
  std::uint64_t m_nValue = 0;
};

// The Julian day number of a Gregorian date (1900-01-01 is 2415021).
std::int64_t JulianDayNumber(int year, int month, int day);
// The fraction of a second for a millisecond: ms x 2^32 / 1000, rounded.
std::uint32_t MillisecondFraction(int millisecond);

// What an SNTP server answered, and the local clock's offset from it.
struct SntpResponse {
  std::int32_t m_nLeapIndicator = 0;
  std::int32_t m_nStratum = 0;
  NtpTimestamp m_originateTime;  // the request's transmit time, echoed
  NtpTimestamp m_receiveTime;    // when the server received the request
  NtpTimestamp m_transmitTime;   // when the server sent the answer
  NtpTimestamp m_destinationTime;  // when the answer became readable here
  double m_dLocalClockOffset = 0;  // seconds the server is ahead of this clock
};

inline constexpr std::size_t kSntpPacketBytes = 48;

// Whether a datagram answers the request sent at `sent`: a whole header from
// a server (mode 4) that is synchronised (leap indicator not 3, stratum 1 to
// 15), that echoes the request's transmit time and gives its own. Anything
// else (a stray or forged datagram, a server without time) tells nothing
// about this clock.
bool IsSntpAnswer(const std::uint8_t* reply, std::size_t size, NtpTimestamp sent);

// Fills a response from a reply's header (at least 48 bytes; fewer leave
// the missing bytes 0) and the local time it arrived.
SntpResponse ReadSntpReply(const std::uint8_t* reply, std::size_t size, NtpTimestamp destination);

}  // namespace solvix
