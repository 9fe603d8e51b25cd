// Windows only: the owner of a Winsock socket, for the adapters that open
// one. Apart from win_handle.h because <winsock2.h> has to come before
// <windows.h>.
#pragma once

#include <winsock2.h>

#include "platform/unique_handle.h"

namespace solvix::win {

struct SocketTraits {
  using Handle = SOCKET;
  static Handle None() { return INVALID_SOCKET; }
  static bool IsValid(Handle h) { return h != INVALID_SOCKET; }
  static void Close(Handle h) { ::closesocket(h); }
};
using CScopedSocket = CUniqueHandle<SocketTraits>;

}  // namespace solvix::win
