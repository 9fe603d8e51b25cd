// A one-shot SNTP client: one request, one answer, over a socket of its own.
#pragma once

#include <cstdint>

#include "checks/clock/ntp_time.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/udp.h"
#include "text/text.h"

namespace solvix {

inline constexpr std::uint16_t kNtpPort = 123;

class CSNTPClient {
 public:
  // The clock gives the request's transmit time and the answer's arrival.
  CSNTPClient(IUdpNetwork& network, IClock& clock) : m_network(network), m_clock(clock) {}

  // Asks the server (a host name or a dotted IPv4 address) once. 0 with the
  // response filled; otherwise the failed step's code, 10060 when no answer
  // came within the time-out, 13 when what came is no answer to this request
  // (IsSntpAnswer). The socket is closed on every path.
  [[nodiscard]] ErrorCode QueryServer(WStringView host, SntpResponse* response, std::uint16_t port);

  std::uint32_t TimeoutMs() const { return m_dwTimeout; }

 private:
  IUdpNetwork& m_network;
  IClock& m_clock;
  const std::uint32_t m_dwTimeout = 5000;
};

}  // namespace solvix
