#include "checks/clock/sntp_client.h"

#include <memory>

#include "platform/codepage.h"

namespace solvix {

namespace {

// Leap indicator 0, version 3, mode 3 (client).
constexpr std::uint8_t kClientRequestHead = 0x1B;
// The 48-byte header and room for an authenticator, which is not read.
constexpr std::size_t kReplyBufferBytes = 68;
constexpr std::size_t kTransmitTimeOffset = 40;

}  // namespace

ErrorCode CSNTPClient::QueryServer(WStringView host, SntpResponse* response, std::uint16_t port) {
  std::unique_ptr<IUdpSocket> socket;
  ErrorCode err = m_network.OpenUdpSocket(&socket);
  if (err != kErrorSuccess) return err;
  err = socket->Connect(WideToMultiByte(host, kCpAcp), port);
  if (err != kErrorSuccess) return err;

  std::uint8_t request[kSntpPacketBytes] = {};
  request[0] = kClientRequestHead;
  const NtpTimestamp sent = NtpTimestamp::FromUtc(m_clock.UtcCalendarNow());
  sent.ToWire(request + kTransmitTimeOffset);
  err = socket->Send(request, sizeof request);
  if (err != kErrorSuccess) return err;

  if (socket->WaitReadable(m_dwTimeout) != kErrorSuccess) return kErrorWsaTimedOut;
  const NtpTimestamp destination = NtpTimestamp::FromUtc(m_clock.UtcCalendarNow());

  std::uint8_t reply[kReplyBufferBytes] = {};
  std::size_t received = 0;
  err = socket->Receive(reply, sizeof reply, &received);
  if (err != kErrorSuccess) return err;
  // An empty datagram answers nothing; it counts as no answer in time.
  if (received == 0) return kErrorWsaTimedOut;
  if (!IsSntpAnswer(reply, received, sent)) return kErrorInvalidData;
  *response = ReadSntpReply(reply, received, destination);
  return kErrorSuccess;
}

}  // namespace solvix
