/*
 * Carries out the datagram exchange over BSD sockets. CreateSystemUdpNetwork gives the factory,
 * whose OpenUdpSocket wraps a new descriptor in a CPosixUdpSocket that owns it from then on.
 * Connect must come first: it fixes the peer, so Send, WaitReadable and Receive need no address.
 * Failures in errno pass through SocketError and the resolver's own through ResolverError before a
 * caller sees them.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix_error.h"
#include "platform/udp.h"

namespace solvix {

namespace {

// errno as Winsock numbers it, for the failures a datagram exchange meets.
ErrorCode SocketError(int err) {
  switch (err) {
    case ECONNREFUSED: return kErrorWsaConnRefused;
    case ECONNRESET: return kErrorWsaConnReset;
    case ETIMEDOUT: return kErrorWsaTimedOut;
    case ENETUNREACH: return 10051;
    case EHOSTUNREACH: return 10065;
    case EADDRNOTAVAIL: return 10049;
    case EAFNOSUPPORT: return 10047;
    case EMFILE: return 10024;
    case EACCES: return 10013;
    default: return ErrnoToWin32(err);
  }
}

// getaddrinfo has its own error numbers; only EAI_SYSTEM points to errno, which must be read
// before another call changes it.
ErrorCode ResolverError(int err) {
  switch (err) {
    case EAI_AGAIN: return kErrorWsaTryAgain;
    case EAI_NODATA: return kErrorWsaNoData;
    case EAI_SYSTEM: return SocketError(errno);
    default: return kErrorWsaHostNotFound;
  }
}

class CPosixUdpSocket final : public IUdpSocket {
 public:
  explicit CPosixUdpSocket(int fd) : m_nFd(fd) {}
  ~CPosixUdpSocket() override { ::close(m_nFd); }
  CPosixUdpSocket(const CPosixUdpSocket&) = delete;
  CPosixUdpSocket& operator=(const CPosixUdpSocket&) = delete;

  ErrorCode Connect(std::string_view host, std::uint16_t port) override {
    const std::string name(host);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Any result but 1 means the text is no dotted address, and the resolver gets it instead.
    if (::inet_pton(AF_INET, name.c_str(), &address.sin_addr) != 1) {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_DGRAM;
      addrinfo* found = nullptr;
      const int err = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
      if (err != 0) return ResolverError(err);
      // The hints allow AF_INET alone, so this cast holds. The port is already set, so only the
      // address is copied.
      address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
      ::freeaddrinfo(found);
    }
    // Connecting a datagram socket sends nothing, so success does not show that a server listens;
    // a refusal can surface in a later Send or Receive.
    if (::connect(m_nFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      return SocketError(errno);
    }
    return kErrorSuccess;
  }

  ErrorCode Send(const void* data, std::size_t size) override {
    return ::send(m_nFd, data, size, 0) < 0 ? SocketError(errno) : kErrorSuccess;
  }

  ErrorCode WaitReadable(std::uint32_t timeoutMs) override {
    pollfd wait{m_nFd, POLLIN, 0};
    // An error pending on the socket also makes poll return 1; the Receive that follows then
    // reports it.
    return ::poll(&wait, 1, static_cast<int>(timeoutMs)) > 0 ? kErrorSuccess : kErrorWsaTimedOut;
  }

  ErrorCode Receive(void* buffer, std::size_t size, std::size_t* received) override {
    // Zero is an empty datagram, a success with *received at 0, not the end of a stream.
    const ssize_t got = ::recv(m_nFd, buffer, size, 0);
    if (got < 0) return SocketError(errno);
    *received = static_cast<std::size_t>(got);
    return kErrorSuccess;
  }

 private:
  int m_nFd;
};

class CPosixUdpNetwork final : public IUdpNetwork {
 public:
  ErrorCode OpenUdpSocket(std::unique_ptr<IUdpSocket>* socket) override {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return SocketError(errno);
    *socket = std::make_unique<CPosixUdpSocket>(fd);
    return kErrorSuccess;
  }
};

}  // namespace

std::unique_ptr<IUdpNetwork> CreateSystemUdpNetwork() { return std::make_unique<CPosixUdpNetwork>(); }

}  // namespace solvix
