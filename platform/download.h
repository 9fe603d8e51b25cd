// Fetching a file over HTTP the way the guarded product does: WinInet with
// the product's own proxy settings, three access types per round, and the
// system's URL-moniker download as the last resort.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/file.h"
#include "platform/internet.h"
#include "platform/registry.h"
#include "text/text.h"

namespace solvix {

// The guarded product's settings under HKEY_CURRENT_USER.
inline constexpr WStringView kProductSettingsKey = u"Software\\Quorin\\Vaultline";

// WinInet access types.
inline constexpr std::uint32_t kAccessPreconfig = 0;  // the system's proxy configuration
inline constexpr std::uint32_t kAccessDirect = 1;
inline constexpr std::uint32_t kAccessProxy = 3;      // a named proxy

class IFileDownloader {
 public:
  virtual ~IFileDownloader() = default;
  // Fetches `url` to `localPath`, making its folders; false when every way
  // failed (a partly written file may stay behind). On success `*file`
  // holds the file open for reading, and nobody else can change, rename or
  // remove it while it does: the handle that wrote it, or, after the URL
  // moniker (which writes by name), one opened at once that shares only
  // reading. A check of the file goes through that handle.
  virtual bool DownloadFile(WStringView localPath, WStringView url, int rounds, CFile* file) = 0;
};

class CFileDownloader final : public IFileDownloader {
 public:
  CFileDownloader(IInternet& internet, IRegistry& registry) : m_internet(internet), m_registry(registry) {}

  // 1. Paths take backslashes and URLs slashes ("\.\" and "/./" folded).
  // 2. The old file goes, its folders are made.
  // 3. Up to `rounds` rounds of WinInet, three access types each, ordered by
  //    the product's setting; a 404 ends the round.
  // 4. Up to `rounds` URL-moniker downloads; success there is remembered in
  //    the product's settings ("DownloadFileByUrlmon" = 1).
  bool DownloadFile(WStringView localPath, WStringView url, int rounds, CFile* file) override;

  // The product's access type (1 when unset) and, for type 3, its proxy list.
  std::uint32_t GetProxySettings(WString* proxy);

  // One WinInet GET of `url` (http, or https) into `file`, open for writing
  // and empty, sent once (the system's error dialog needs a window the
  // scanner does not have). *status gets the answer's status code when there
  // was one (else 0). True only for status 200 with the whole body written.
  bool HttpGetToFile(CFile& file, WStringView url, std::uint32_t accessType, WStringView proxy,
                     std::uint32_t* status);

  static WString NormalizeLocalPath(WStringView path);
  static WString NormalizeUrl(WStringView url);
  // The access types to try, in order, for the configured one.
  static std::array<std::uint32_t, 3> AccessOrder(std::uint32_t configured);

 private:
  IInternet& m_internet;
  IRegistry& m_registry;
};

}  // namespace solvix
