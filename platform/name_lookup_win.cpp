/*
 * Checks that a raw ICMP socket can be opened, then resolves a host name while Winsock is held for
 * just that one call.
 */
#include <winsock2.h>

#include "platform/name_lookup.h"

#include "platform/codepage.h"
#include "platform/win_handle.h"
#include "platform/winsock_handle.h"

namespace solvix {

namespace {

using win::CScopedSocket;

// Winsock counts its users: this one holds it for one lookup, whether or not
// the program started it already.
class CWinsockUse {
 public:
  CWinsockUse() {
    WSADATA data;
    m_bStarted = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~CWinsockUse() {
    // Only a successful WSAStartup is paired with a cleanup; an extra one would take away a use
    // that belongs to other code.
    if (m_bStarted) ::WSACleanup();
  }
  CWinsockUse(const CWinsockUse&) = delete;
  CWinsockUse& operator=(const CWinsockUse&) = delete;

 private:
  bool m_bStarted = false;
};

class CWinNameLookup final : public INameLookup {
 public:
  ErrorCode ResolveBehindRawSocket(WStringView hostName, bool* resolved) override {
    *resolved = false;
    const CWinsockUse winsock;
    // Declared after winsock, so it is destroyed first: the socket closes while Winsock is still
    // started.
    const CScopedSocket gate(::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP));
    if (!gate) {
      const int error = ::WSAGetLastError();
      // A failure with error 0 would read as success, so WSAEACCES takes its place.
      return error != 0 ? static_cast<ErrorCode>(error) : static_cast<ErrorCode>(WSAEACCES);
    }
    const std::string name = WideToMultiByte(hostName, kCpAcp);
    *resolved = ::gethostbyname(name.c_str()) != nullptr;
    return kErrorSuccess;
  }
};

}  // namespace

std::unique_ptr<INameLookup> CreateSystemNameLookup() { return std::make_unique<CWinNameLookup>(); }

}  // namespace solvix
