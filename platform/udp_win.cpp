#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <string>

#include "platform/udp.h"
#include "platform/win_handle.h"
#include "platform/winsock_handle.h"

namespace solvix {

namespace {

// The header spells the codes as plain numbers because the POSIX side needs them too; the build
// stops here if one of these two differs from Winsock's.
static_assert(kErrorWsaTimedOut == WSAETIMEDOUT);
static_assert(kErrorWsaHostNotFound == WSAHOST_NOT_FOUND);

using win::CScopedSocket;

class CWinsockUdpSocket final : public IUdpSocket {
 public:
  explicit CWinsockUdpSocket(SOCKET s) : m_socket(s) {}

  ErrorCode Connect(std::string_view host, std::uint16_t port) override {
    const std::string name(host);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = ::htons(port);
    if (::inet_pton(AF_INET, name.c_str(), &address.sin_addr) != 1) {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_DGRAM;
      addrinfo* found = nullptr;
      const int err = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
      // Winsock's getaddrinfo returns WSA codes itself, such as 11001 for an unknown host, so no
      // translation is needed.
      if (err != 0) return static_cast<ErrorCode>(err);
      address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
      ::freeaddrinfo(found);
    }
    if (::connect(m_socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      return static_cast<ErrorCode>(::WSAGetLastError());
    }
    return kErrorSuccess;
  }

  ErrorCode Send(const void* data, std::size_t size) override {
    if (::send(m_socket.Get(), static_cast<const char*>(data), static_cast<int>(size), 0) == SOCKET_ERROR) {
      return static_cast<ErrorCode>(::WSAGetLastError());
    }
    return kErrorSuccess;
  }

  ErrorCode WaitReadable(std::uint32_t timeoutMs) override {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_socket.Get(), &readable);
    // Whole seconds and the rest in microseconds: 2500 ms gives 2 and 500 * 1000 = 500000.
    timeval wait{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000 * 1000)};
    // Winsock ignores the first argument. Both 0 (time ran out) and SOCKET_ERROR fail the test and
    // become a timeout.
    return ::select(0, &readable, nullptr, nullptr, &wait) > 0 ? kErrorSuccess : kErrorWsaTimedOut;
  }

  ErrorCode Receive(void* buffer, std::size_t size, std::size_t* received) override {
    const int got = ::recv(m_socket.Get(), static_cast<char*>(buffer), static_cast<int>(size), 0);
    if (got == SOCKET_ERROR) {
      // A datagram larger than the buffer arrives cut, as the caller asked.
      const int err = ::WSAGetLastError();
      // Winsock reports a cut datagram as an error although the buffer has been filled, so the
      // count is the full buffer size.
      if (err != WSAEMSGSIZE) return static_cast<ErrorCode>(err);
      *received = size;
      return kErrorSuccess;
    }
    *received = static_cast<std::size_t>(got);
    return kErrorSuccess;
  }

 private:
  CScopedSocket m_socket;
};

class CWinsockUdpNetwork final : public IUdpNetwork {
 public:
  CWinsockUdpNetwork() {
    WSADATA data;
    // A failed start is only remembered here; the caller learns of it when OpenUdpSocket cannot
    // create a socket.
    m_bStarted = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~CWinsockUdpNetwork() override {
    // Winsock counts starts per process, so only a successful one may be paired with a cleanup; an
    // extra call would take away another user's start.
    if (m_bStarted) ::WSACleanup();
  }
  CWinsockUdpNetwork(const CWinsockUdpNetwork&) = delete;
  CWinsockUdpNetwork& operator=(const CWinsockUdpNetwork&) = delete;

  ErrorCode OpenUdpSocket(std::unique_ptr<IUdpSocket>* socket) override {
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return static_cast<ErrorCode>(::WSAGetLastError());
    *socket = std::make_unique<CWinsockUdpSocket>(s);
    return kErrorSuccess;
  }

 private:
  bool m_bStarted = false;
};

}  // namespace

std::unique_ptr<IUdpNetwork> CreateSystemUdpNetwork() { return std::make_unique<CWinsockUdpNetwork>(); }

}  // namespace solvix
