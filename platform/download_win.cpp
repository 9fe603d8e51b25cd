/*
 * Fetches a URL into a local file through WinInet, or through the system's URL moniker. A GET is a
 * chain in which each step needs the one before: split the URL, open a session, connect, open the
 * request, send it, read the status, and copy the body only for 200. Every call opens and closes
 * its own handles, so nothing carries over between calls, and nothing is retried here.
 */
#include <windows.h>
#include <urlmon.h>
#include <wininet.h>

#include <vector>

#include "platform/download.h"
#include "platform/file.h"

namespace solvix {

namespace {

constexpr DWORD kReadPieceBytes = 255;

// Both character types are 16 bits wide on Windows. The pointer is valid only while the string
// lives unchanged.
LPCWSTR W(const WString& s) { return reinterpret_cast<LPCWSTR>(s.c_str()); }

class CInternetHandle {
 public:
  explicit CInternetHandle(HINTERNET h = nullptr) : m_hHandle(h) {}
  ~CInternetHandle() {
    if (m_hHandle) InternetCloseHandle(m_hHandle);
  }
  // Not copyable, so that no two objects close the same handle.
  CInternetHandle(const CInternetHandle&) = delete;
  CInternetHandle& operator=(const CInternetHandle&) = delete;
  HINTERNET Get() const { return m_hHandle; }

 private:
  HINTERNET m_hHandle;
};

struct UrlParts {
  WString m_strServer;
  WString m_strObject;
  INTERNET_PORT m_nPort = 0;
};

// Server, port and object (path and query) of an http or https URL.
bool SplitUrl(const WString& url, UrlParts* parts) {
  std::vector<wchar_t> host(INTERNET_MAX_HOST_NAME_LENGTH + 1);
  std::vector<wchar_t> path(INTERNET_MAX_URL_LENGTH + 1);
  std::vector<wchar_t> extra(INTERNET_MAX_URL_LENGTH + 1);
  URL_COMPONENTSW components{};
  components.dwStructSize = sizeof components;
  // A buffer with its size asks InternetCrackUrlW to copy that part out; on return each length is
  // the count of characters without the terminating zero.
  components.lpszHostName = host.data();
  components.dwHostNameLength = static_cast<DWORD>(host.size());
  components.lpszUrlPath = path.data();
  components.dwUrlPathLength = static_cast<DWORD>(path.size());
  components.lpszExtraInfo = extra.data();
  components.dwExtraInfoLength = static_cast<DWORD>(extra.size());
  if (!InternetCrackUrlW(W(url), 0, 0, &components)) return false;
  if (components.nScheme != INTERNET_SCHEME_HTTP && components.nScheme != INTERNET_SCHEME_HTTPS) return false;
  if (components.dwHostNameLength == 0) return false;
  parts->m_strServer.assign(reinterpret_cast<const char16_t*>(host.data()), components.dwHostNameLength);
  parts->m_strObject.assign(reinterpret_cast<const char16_t*>(path.data()), components.dwUrlPathLength);
  parts->m_strObject.append(reinterpret_cast<const char16_t*>(extra.data()), components.dwExtraInfoLength);
  // A request needs an object even when the URL names only a server.
  if (parts->m_strObject.empty()) parts->m_strObject = u"/";
  parts->m_nPort = components.nPort;
  return true;
}

class CWinHttpTransport final : public IHttpTransport {
 public:
  // The system's error dialog is not offered: it needs a window the scanner
  // does not have, so each request is sent once.
  bool HttpGetToFile(WStringView localPath, WStringView url, std::uint32_t accessType, WStringView proxy,
                     std::uint32_t* status) override {
    *status = 0;
    UrlParts parts;
    if (!SplitUrl(WString(url), &parts)) return false;
    const WString proxyText(proxy);
    // Session, connection and request are declared in this order so that they close in reverse,
    // each child before its parent, on every return.
    CInternetHandle internet(InternetOpenW(L"HttpApp/1.0", accessType, proxyText.empty() ? nullptr : W(proxyText),
                                           nullptr, 0));
    if (!internet.Get()) return false;
    CInternetHandle connection(InternetConnectW(internet.Get(), W(parts.m_strServer), parts.m_nPort, L"", L"",
                                                INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection.Get()) return false;
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;
    if (parts.m_nPort == INTERNET_DEFAULT_HTTPS_PORT) flags |= INTERNET_FLAG_SECURE;
    CInternetHandle request(
        HttpOpenRequestW(connection.Get(), L"GET", W(parts.m_strObject), nullptr, nullptr, nullptr, flags, 0));
    if (!request.Get()) return false;
    if (!HttpSendRequestW(request.Get(), nullptr, 0, nullptr, 0)) return false;

    DWORD code = 0;
    DWORD size = sizeof code;
    // The number flag makes WinInet store the status as a DWORD instead of text, which is why a
    // four-byte buffer is enough.
    if (!HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr)) {
      return false;
    }
    *status = code;
    if (code != HTTP_STATUS_OK) return false;

    CFile file;
    // Opened only after a 200, so a refused or failed request leaves an existing file as it was. A
    // failure from here on can leave a partial one.
    if (file.Open(localPath, FileAccess::kWrite, FileDisposition::kCreateAlways) != kErrorSuccess) return false;
    char piece[kReadPieceBytes];
    for (;;) {
      DWORD read = 0;
      if (!InternetReadFile(request.Get(), piece, sizeof piece, &read)) return false;
      // A successful read of zero bytes is the end of the body.
      if (read == 0) break;
      if (file.Write(piece, read) != kErrorSuccess) return false;
    }
    return true;
  }

  bool UrlmonDownload(WStringView url, WStringView localPath) override {
    const WString address(url);
    const WString path(localPath);
    // The moniker download may answer from the cache, so the entry is dropped first; having none
    // is normal, hence the ignored result.
    DeleteUrlCacheEntryW(W(address));
    return URLDownloadToFileW(nullptr, W(address), W(path), 0, nullptr) == S_OK;
  }
};

}  // namespace

std::unique_ptr<IHttpTransport> CreateSystemHttpTransport() { return std::make_unique<CWinHttpTransport>(); }

}  // namespace solvix
