// One UDP exchange with a server: the socket steps the time client needs,
// each one system call (Winsock on Windows, BSD sockets elsewhere). Failures
// are Winsock's codes on both systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/errors.h"

namespace solvix {

inline constexpr ErrorCode kErrorWsaTimedOut = 10060;
inline constexpr ErrorCode kErrorWsaConnRefused = 10061;
inline constexpr ErrorCode kErrorWsaConnReset = 10054;
inline constexpr ErrorCode kErrorWsaHostNotFound = 11001;
inline constexpr ErrorCode kErrorWsaTryAgain = 11002;
inline constexpr ErrorCode kErrorWsaNoData = 11004;

// An IPv4 UDP socket; it closes when the object goes.
class IUdpSocket {
 public:
  virtual ~IUdpSocket() = default;
  // Connects to `port` of `host`: a dotted IPv4 address as written, any
  // other name through the resolver (its first IPv4 address). The name is
  // in the ANSI code page.
  virtual ErrorCode Connect(std::string_view host, std::uint16_t port) = 0;
  virtual ErrorCode Send(const void* data, std::size_t size) = 0;
  // Waits until a datagram can be read: 0, or 10060 when the time ran out
  // (or the wait itself failed).
  virtual ErrorCode WaitReadable(std::uint32_t timeoutMs) = 0;
  // One datagram, cut to `size` bytes.
  virtual ErrorCode Receive(void* buffer, std::size_t size, std::size_t* received) = 0;
};

class IUdpNetwork {
 public:
  virtual ~IUdpNetwork() = default;
  virtual ErrorCode OpenUdpSocket(std::unique_ptr<IUdpSocket>* socket) = 0;
};

// The system's sockets. On Windows the object keeps Winsock started for its
// lifetime, whatever the front end did.
std::unique_ptr<IUdpNetwork> CreateSystemUdpNetwork();

}  // namespace solvix
