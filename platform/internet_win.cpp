// WinInet, one call per step. Every handle closes with its owner object; a
// request keeps its connection and session alive, so they may go in any
// order.
#include <windows.h>
#include <urlmon.h>
#include <wininet.h>

#include <vector>

#include "platform/internet.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

// Request flags go to WinInet untranslated and its error codes come back the same way, so the
// portable constants must equal the Windows ones.
static_assert(kRequestReload == INTERNET_FLAG_RELOAD);
static_assert(kRequestNoCacheWrite == INTERNET_FLAG_NO_CACHE_WRITE);
static_assert(kRequestExistingConnect == INTERNET_FLAG_EXISTING_CONNECT);
static_assert(kRequestSecure == INTERNET_FLAG_SECURE);
static_assert(kRequestPragmaNoCache == INTERNET_FLAG_PRAGMA_NOCACHE);
static_assert(kErrorInternetCannotConnect == ERROR_INTERNET_CANNOT_CONNECT);
static_assert(kErrorInternetNameNotResolved == ERROR_INTERNET_NAME_NOT_RESOLVED);
static_assert(kErrorIncorrectAddress == ERROR_INCORRECT_ADDRESS);

using CInternetHandle = CUniqueHandle<NullIsNoneTraits<HINTERNET, &::InternetCloseHandle>>;

// A failed call's code; never 0, so that a failure is never taken for
// success.
ErrorCode LastInternetError() {
  // Has to run straight after the failed call, before another API call can overwrite the thread's
  // last error.
  const DWORD err = ::GetLastError();
  return err != ERROR_SUCCESS ? err : ERROR_INTERNET_INTERNAL_ERROR;
}

// Owns one request handle. Headers are added before Send; the status, the raw headers and the body
// can be asked for only after Send has succeeded.
class CWinInetRequest final : public IInternetRequest {
 public:
  explicit CWinInetRequest(HINTERNET h) : m_hRequest(h) {}

  ErrorCode AddHeaders(WStringView headers) override {
    const WString text(headers);
    // With ADD_IF_NEW a header that the request already carries is not replaced: the call fails
    // and its code is returned.
    if (!::HttpAddRequestHeadersW(m_hRequest.Get(), win::W(text), static_cast<DWORD>(text.size()),
                                  HTTP_ADDREQ_FLAG_ADD_IF_NEW)) {
      return LastInternetError();
    }
    return kErrorSuccess;
  }

  ErrorCode Send() override {
    // A GET carries no body, and extra headers have already been attached through AddHeaders, so
    // all the optional arguments stay empty.
    return ::HttpSendRequestW(m_hRequest.Get(), nullptr, 0, nullptr, 0) ? kErrorSuccess : LastInternetError();
  }

  ErrorCode QueryStatusCode(std::uint32_t* status) override {
    DWORD code = 0;
    DWORD size = sizeof code;
    // The NUMBER flag makes WinInet store a 32-bit integer instead of text, which is why a DWORD
    // and its size are enough.
    if (!::HttpQueryInfoW(m_hRequest.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size,
                          nullptr)) {
      return LastInternetError();
    }
    *status = code;
    return kErrorSuccess;
  }

  ErrorCode QueryRawHeaders(WString* headers) override {
    DWORD bytes = 0;
    ::HttpQueryInfoW(m_hRequest.Get(), HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &bytes, nullptr);
    // The call without a buffer is meant to fail: it reports the needed size in bytes. Another
    // error ends the method here.
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return LastInternetError();
    // The header text holds no zero character: it ends at the first one.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 2, L'\0');
    // One element is held back from the call so that the text always ends in a zero. If 200 bytes
    // are needed, the buffer has 102 elements and 202 bytes are offered.
    bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    if (!::HttpQueryInfoW(m_hRequest.Get(), HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &bytes, nullptr)) {
      return LastInternetError();
    }
    *headers = win::FromW(buffer.data());
    return kErrorSuccess;
  }

  // Success with *read at 0 means the end of the body, so a caller loops until then. One call may
  // deliver less than size. On failure *read keeps its old value.
  ErrorCode Read(void* buffer, std::uint32_t size, std::uint32_t* read) override {
    DWORD got = 0;
    if (!::InternetReadFile(m_hRequest.Get(), buffer, size, &got)) return LastInternetError();
    *read = got;
    return kErrorSuccess;
  }

 private:
  CInternetHandle m_hRequest;
};

class CWinInetConnection final : public IInternetConnection {
 public:
  explicit CWinInetConnection(HINTERNET h) : m_hConnection(h) {}

  // Only prepares the request; nothing goes out until Send. The object is the path with its query,
  // as SplitUrl produces it.
  ErrorCode OpenRequest(WStringView object, std::uint32_t flags,
                        std::unique_ptr<IInternetRequest>* request) override {
    const WString path(object);
    HINTERNET h = ::HttpOpenRequestW(m_hConnection.Get(), L"GET", win::W(path), nullptr, nullptr, nullptr, flags, 0);
    // A null handle is turned into an error here, so a request object is made only around a real
    // handle, which it then owns.
    if (!h) return LastInternetError();
    *request = std::make_unique<CWinInetRequest>(h);
    return kErrorSuccess;
  }

 private:
  CInternetHandle m_hConnection;
};

class CWinInetSession final : public IInternetSession {
 public:
  explicit CWinInetSession(HINTERNET h) : m_hSession(h) {}

  // Handles made from a session inherit its options, so this belongs before Connect.
  ErrorCode SetConnectOptions(std::uint32_t timeoutMs, std::uint32_t backOffMs, std::uint32_t retries) override {
    const struct {
      DWORD option;
      DWORD value;
    } options[] = {
        {INTERNET_OPTION_CONNECT_TIMEOUT, timeoutMs},
        {INTERNET_OPTION_CONNECT_BACKOFF, backOffMs},
        {INTERNET_OPTION_CONNECT_RETRIES, retries},
    };
    // Each option is set even when another is refused; the first refusal is
    // the answer.
    ErrorCode first = kErrorSuccess;
    // Each entry is copied because InternetSetOptionW takes a pointer to non-const data.
    for (auto option : options) {
      if (!::InternetSetOptionW(m_hSession.Get(), option.option, &option.value, sizeof option.value) &&
          first == kErrorSuccess) {
        first = LastInternetError();
      }
    }
    return first;
  }

  ErrorCode Connect(WStringView server, std::uint16_t port,
                    std::unique_ptr<IInternetConnection>* connection) override {
    const WString host(server);
    // The host goes in without scheme or port; the port is an argument of its own.
    HINTERNET h =
        ::InternetConnectW(m_hSession.Get(), win::W(host), port, L"", L"", INTERNET_SERVICE_HTTP, 0, 0);
    if (!h) return LastInternetError();
    *connection = std::make_unique<CWinInetConnection>(h);
    return kErrorSuccess;
  }

 private:
  CInternetHandle m_hSession;
};

// Start of the chain: OpenSession gives a session, its Connect a connection, and that one's
// OpenRequest a request. Each step fills its output pointer only on success.
class CWinInet final : public IInternet {
 public:
  ErrorCode OpenSession(WStringView agent, std::uint32_t accessType, WStringView proxy,
                        std::unique_ptr<IInternetSession>* session) override {
    const WString agentText(agent);
    const WString proxyText(proxy);
    // WinInet would take an empty string for a proxy name, so no proxy has to be passed as null.
    HINTERNET h = ::InternetOpenW(win::W(agentText), accessType, proxyText.empty() ? nullptr : win::W(proxyText),
                                  nullptr, 0);
    if (!h) return LastInternetError();
    *session = std::make_unique<CWinInetSession>(h);
    return kErrorSuccess;
  }

  // The cached copy is dropped first, because URLDownloadToFileW may otherwise answer from the
  // cache without asking the server. The result of the deletion is ignored, since having no entry
  // is normal.
  bool UrlmonDownload(WStringView url, WStringView localPath) override {
    const WString address(url);
    const WString path(localPath);
    ::DeleteUrlCacheEntryW(win::W(address));
    return ::URLDownloadToFileW(nullptr, win::W(address), win::W(path), 0, nullptr) == S_OK;
  }
};

}  // namespace

std::unique_ptr<IInternet> CreateSystemInternet() { return std::make_unique<CWinInet>(); }

}  // namespace solvix
