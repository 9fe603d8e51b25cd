// Resolving a host name the way the worm check does it: a raw IPv4 ICMP
// socket must be creatable first (Windows grants one only to administrators),
// then the name goes to gethostbyname. The socket only gates the lookup;
// nothing is sent on it.
#pragma once

#include <memory>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

class INameLookup {
 public:
  virtual ~INameLookup() = default;
  // The Winsock error when the raw socket cannot be created (nothing is
  // resolved then); else 0, and *resolved tells whether the name, in the
  // ANSI code page, resolved to an address. The socket is closed either way.
  virtual ErrorCode ResolveBehindRawSocket(WStringView hostName, bool* resolved) = 0;
};

std::unique_ptr<INameLookup> CreateSystemNameLookup();

}  // namespace solvix
