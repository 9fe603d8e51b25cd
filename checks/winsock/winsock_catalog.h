// The Winsock service providers as the registry lists them: the current
// name-space catalog and the current protocol catalog under the WinSock2
// parameters, each with its 32-bit and 64-bit entry folders. A name-space
// entry names itself in text values; a protocol entry packs its DLL path and
// its WSAPROTOCOL_INFOW into one binary value.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/registry.h"
#include "text/text.h"

namespace solvix {

inline constexpr WStringView kWinsockParametersKey = u"System\\CurrentControlSet\\Services\\WinSock2\\Parameters";

struct WinsockProvider {
  WString m_strName;  // the display name (name spaces) or szProtocol (protocols)
  WString m_strPath;  // the provider's DLL, as recorded
};

// PackedCatalogItem: the provider's path as 8-bit text in the ANSI code
// page, in a field of 260 bytes, then its WSAPROTOCOL_INFOW, whose last
// member is szProtocol, 256 wide characters. Only an item of exactly this
// size is read: other layouts are not known.
inline constexpr std::size_t kPackedCatalogItemBytes = 888;
inline constexpr std::size_t kPackedCatalogPathBytes = 260;
inline constexpr std::size_t kProtocolNameOffset = kPackedCatalogPathBytes + 116;
inline constexpr std::size_t kProtocolNameChars = 256;

// False, leaving *provider alone, for an item of any other size. Both texts
// end at their first zero character or at the end of their field.
bool ParsePackedCatalogItem(std::string_view item, WinsockProvider* provider);

// Every provider of both current catalogs: name spaces first, each
// catalog's 32-bit entries before its 64-bit ones, entries in the
// registry's order. The error of the parameters key when it does not open;
// a catalog, folder or entry that cannot be read is passed over.
ErrorCode ReadWinsockProviders(IRegistry& registry, std::vector<WinsockProvider>* providers);

}  // namespace solvix
