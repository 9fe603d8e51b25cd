// The system's HTTP client as the downloader and the web checks use it: a
// session, a connection to one server and port, and GET requests on it, each
// step one WinInet call on Windows. What is asked and in which order is the
// callers' business (download_common.cpp, checks/network); the adapter only
// carries out each step. Outside Windows there is no client: opening a
// session fails.
//
// URL splitting is ours, not the system's, so that every caller and every
// build splits the same way (SplitUrl).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// Failures of the internet steps, as WinInet numbers them.
inline constexpr ErrorCode kErrorInternetCannotConnect = 12029;
inline constexpr ErrorCode kErrorInternetNameNotResolved = 12007;
inline constexpr ErrorCode kErrorInternetIncorrectHandleState = 12019;
// A URL that does not name a server, port and object.
inline constexpr ErrorCode kErrorIncorrectAddress = 1241;

// Request flags, with WinInet's values.
inline constexpr std::uint32_t kRequestReload = 0x80000000;
inline constexpr std::uint32_t kRequestNoCacheWrite = 0x04000000;
inline constexpr std::uint32_t kRequestExistingConnect = 0x20000000;
inline constexpr std::uint32_t kRequestSecure = 0x00800000;
inline constexpr std::uint32_t kRequestPragmaNoCache = 0x00000100;

inline constexpr std::uint16_t kDefaultHttpPort = 80;
inline constexpr std::uint16_t kDefaultHttpsPort = 443;

enum class UrlScheme { kHttp, kHttps };

struct UrlParts {
  UrlScheme m_eScheme = UrlScheme::kHttp;
  WString m_strServer;
  std::uint16_t m_nPort = 0;
  WString m_strObject;  // path and query, "/" at least
};

// Splits "http://server[:port][/object]" or the same with "https" (scheme
// letters in any case; a backslash counts as a slash). The port defaults to
// the scheme's (80 or 443). False for another scheme, no server, a port that
// is not a number from 1 to 65535, or user names in the address.
bool SplitUrl(WStringView url, UrlParts* parts);

// One GET request on a connection.
class IInternetRequest {
 public:
  virtual ~IInternetRequest() = default;
  // Adds header lines (each ending in "\r\n") that the request does not
  // carry yet (WinInet's add-if-new).
  virtual ErrorCode AddHeaders(WStringView headers) = 0;
  // Sends the request with no extra headers and no body.
  virtual ErrorCode Send() = 0;
  virtual ErrorCode QueryStatusCode(std::uint32_t* status) = 0;
  // The answer's status line and headers, lines ending in "\r\n".
  virtual ErrorCode QueryRawHeaders(WString* headers) = 0;
  // Up to `size` bytes of the body; *read is 0 at its end.
  virtual ErrorCode Read(void* buffer, std::uint32_t size, std::uint32_t* read) = 0;
};

// An HTTP connection to one server and port (no user name or password).
class IInternetConnection {
 public:
  virtual ~IInternetConnection() = default;
  // A "GET" request for the object, with no referrer, accept types or
  // version.
  virtual ErrorCode OpenRequest(WStringView object, std::uint32_t flags,
                                std::unique_ptr<IInternetRequest>* request) = 0;
};

class IInternetSession {
 public:
  virtual ~IInternetSession() = default;
  // Connect time-out, back-off between tries, and number of tries; each is
  // set even when the system refuses another.
  virtual ErrorCode SetConnectOptions(std::uint32_t timeoutMs, std::uint32_t backOffMs, std::uint32_t retries) = 0;
  virtual ErrorCode Connect(WStringView server, std::uint16_t port,
                            std::unique_ptr<IInternetConnection>* connection) = 0;
};

class IInternet {
 public:
  virtual ~IInternet() = default;
  // A session with the agent name, a WinInet access type (0 the system's
  // configuration, 1 direct, 3 a named proxy) and the proxy list (empty:
  // none). No bypass list, no flags.
  virtual ErrorCode OpenSession(WStringView agent, std::uint32_t accessType, WStringView proxy,
                                std::unique_ptr<IInternetSession>* session) = 0;
  // Forgets the URL's cache entry and fetches it to `localPath` with the URL
  // moniker (URLDownloadToFileW).
  virtual bool UrlmonDownload(WStringView url, WStringView localPath) = 0;
};

// WinInet and the URL moniker on Windows; on Linux every session fails.
std::unique_ptr<IInternet> CreateSystemInternet();

}  // namespace solvix
