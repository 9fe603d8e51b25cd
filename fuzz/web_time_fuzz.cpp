// Fuzzes what the network and clock checks read from outside: a URL (from a
// rule or a server's Location header), answer headers, and an SNTP reply. A
// split URL must name a server and an object that begins with a slash; a
// reply read back from its own wire form must give the same fields, and only
// a whole header can be an answer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "checks/clock/ntp_time.h"
#include "checks/network/web_probe.h"
#include "platform/internet.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace solvix;
  const WString text = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  UrlParts parts;
  if (SplitUrl(text, &parts)) {
    if (parts.m_strServer.empty() || parts.m_nPort == 0 || parts.m_strObject.empty() ||
        parts.m_strObject.front() != u'/') {
      std::abort();
    }
  }
  WString location;
  if (FindLocationHeader(text, &location) && location.find(u'\n') != WString::npos) std::abort();

  if (IsSntpAnswer(data, size, NtpTimestamp(0x0123456789ABCDEFull)) && size < kSntpPacketBytes) std::abort();
  const SntpResponse reply = ReadSntpReply(data, size, NtpTimestamp(0x0123456789ABCDEFull));
  if (reply.m_nLeapIndicator < 0 || reply.m_nLeapIndicator > 3 || reply.m_nStratum < 0 || reply.m_nStratum > 255) {
    std::abort();
  }
  std::uint8_t wire[48] = {};
  if (size > 0) std::memcpy(wire, data, size < sizeof wire ? size : sizeof wire);
  reply.m_transmitTime.ToWire(wire + 40);
  if (NtpTimestamp::FromWire(wire + 40) != reply.m_transmitTime) std::abort();
  return 0;
}
