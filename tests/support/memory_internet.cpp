/*
 * Answers the HTTP client's interfaces from memory. A session makes connections and a connection
 * makes requests; each of them holds the one CMemoryInternet by reference and writes what it was
 * asked into its vectors, so that object must outlive them. A request looks its answer up anew by
 * server, port and object whenever it needs it. Status, headers and body can be had only after a
 * send that the table answers without a send error.
 */
#include "tests/support/memory_internet.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"

namespace solvix::testing {

namespace {

class CMemoryRequest final : public IInternetRequest {
 public:
  CMemoryRequest(CMemoryInternet& owner, std::size_t index) : m_owner(owner), m_nIndex(index) {}

  ErrorCode AddHeaders(WStringView headers) override {
    // Add-if-new: a header whose name is there already is refused.
    const WString name(headers.substr(0, headers.find(u':') + 1));
    // The name is searched with its colon, so "Accept:" is not found in "Accept-Language: en".
    // Text without a colon gives an empty name (npos + 1 is 0), which is found at once, so it is
    // refused too.
    if (Request().headers.find(name) != WString::npos) return 12155;  // ERROR_HTTP_HEADER_ALREADY_EXISTS
    Request().headers += WString(headers);
    return kErrorSuccess;
  }
  ErrorCode Send() override {
    // Set before the lookup, so a send that fails is recorded as tried; Sent() does its own check
    // for failure.
    Request().sent = true;
    const CMemoryInternet::Answer* answer = m_owner.Find(Request());
    if (!answer) return kErrorInternetNameNotResolved;
    if (answer->sendError) return answer->sendError;
    Request().status = answer->status;
    // Reached only when the send is answered, so failed sends use up no status. With 503 and 200
    // queued, the first answered send gets 503, the second 200, and the third its answer's own
    // status.
    if (!m_owner.nextStatuses.empty()) {
      Request().status = m_owner.nextStatuses.front();
      m_owner.nextStatuses.pop_front();
    }
    return kErrorSuccess;
  }
  ErrorCode QueryStatusCode(std::uint32_t* status) override {
    const CMemoryInternet::Answer* answer = Sent();
    if (!answer) return kErrorInternetIncorrectHandleState;
    if (answer->statusError) return answer->statusError;
    *status = Request().status;
    return kErrorSuccess;
  }
  ErrorCode QueryRawHeaders(WString* headers) override {
    const CMemoryInternet::Answer* answer = Sent();
    if (!answer) return kErrorInternetIncorrectHandleState;
    if (answer->headersError) return answer->headersError;
    *headers = Format(u"HTTP/1.1 %u Answer\r\n", Request().status) + answer->headers + u"\r\n";
    return kErrorSuccess;
  }
  ErrorCode Read(void* buffer, std::uint32_t size, std::uint32_t* read) override {
    const CMemoryInternet::Answer* answer = Sent();
    if (!answer) return kErrorInternetIncorrectHandleState;
    // Zero means nothing was read yet. The size is noted before the error check, so a read that
    // fails leaves its size too.
    if (Request().readSize == 0) Request().readSize = size;
    if (answer->readError) return answer->readError;
    // A body of 10 bytes read 4 at a time gives 4, 4, 2 and then 0 with success, which marks the
    // end. The offset grows by no more than what is left, so the subtraction cannot wrap while the
    // answer stays the same.
    const std::size_t n = std::min<std::size_t>(size, answer->body.size() - m_nOffset);
    if (n > 0) std::memcpy(buffer, answer->body.data() + m_nOffset, n);
    m_nOffset += n;
    *read = static_cast<std::uint32_t>(n);
    return kErrorSuccess;
  }

 private:
  CMemoryInternet::Request& Request() { return m_owner.requests[m_nIndex]; }
  // Null unless the send went through; the callers turn null into the incorrect-state error.
  const CMemoryInternet::Answer* Sent() {
    if (!Request().sent) return nullptr;
    const CMemoryInternet::Answer* answer = m_owner.Find(Request());
    return answer && answer->sendError == kErrorSuccess ? answer : nullptr;
  }

  CMemoryInternet& m_owner;
  // An index, because a later OpenRequest appends to the vector and may move its elements, which
  // would leave a reference dangling.
  std::size_t m_nIndex;
  std::size_t m_nOffset = 0;
};

class CMemoryConnection final : public IInternetConnection {
 public:
  CMemoryConnection(CMemoryInternet& owner, WString server, std::uint16_t port)
      : m_owner(owner), m_strServer(std::move(server)), m_nPort(port) {}

  ErrorCode OpenRequest(WStringView object, std::uint32_t flags,
                        std::unique_ptr<IInternetRequest>* request) override {
    if (m_owner.openRequestError) return m_owner.openRequestError;
    // The values follow the order of Request's fields. A refused open has returned already and
    // records nothing.
    m_owner.requests.push_back({m_strServer, m_nPort, WString(object), flags, WString(), false, 0, 0});
    *request = std::make_unique<CMemoryRequest>(m_owner, m_owner.requests.size() - 1);
    return kErrorSuccess;
  }

 private:
  CMemoryInternet& m_owner;
  WString m_strServer;
  std::uint16_t m_nPort;
};

class CMemorySession final : public IInternetSession {
 public:
  CMemorySession(CMemoryInternet& owner, std::size_t index) : m_owner(owner), m_nIndex(index) {}

  ErrorCode SetConnectOptions(std::uint32_t timeoutMs, std::uint32_t backOffMs, std::uint32_t retries) override {
    CMemoryInternet::Session& session = m_owner.sessions[m_nIndex];
    session.timeoutMs = timeoutMs;
    session.backOffMs = backOffMs;
    session.retries = retries;
    return kErrorSuccess;
  }
  ErrorCode Connect(WStringView server, std::uint16_t port,
                    std::unique_ptr<IInternetConnection>* connection) override {
    // The server name is not checked here: an unknown server connects and fails in Send.
    if (m_owner.connectError) return m_owner.connectError;
    *connection = std::make_unique<CMemoryConnection>(m_owner, WString(server), port);
    return kErrorSuccess;
  }

 private:
  CMemoryInternet& m_owner;
  // An index for the same reason as in the request: sessions may move when another is opened.
  std::size_t m_nIndex;
};

}  // namespace

ErrorCode CMemoryInternet::OpenSession(WStringView agent, std::uint32_t accessType, WStringView proxy,
                                       std::unique_ptr<IInternetSession>* session) {
  if (sessionError) return sessionError;
  sessions.push_back({WString(agent), accessType, WString(proxy)});
  *session = std::make_unique<CMemorySession>(*this, sessions.size() - 1);
  return kErrorSuccess;
}

bool CMemoryInternet::UrlmonDownload(WStringView url, WStringView localPath) {
  // Recorded before the lookup, so a download that fails is seen as well. A URL without an entry
  // writes no file.
  monikerCalls.emplace_back(WString(url), WString(localPath));
  const auto it = monikerFiles.find(WString(url));
  return it != monikerFiles.end() && WriteWholeFile(localPath, it->second) == kErrorSuccess;
}

// The pointer leads into the map, whose elements stay in place when others are added.
const CMemoryInternet::Answer* CMemoryInternet::Find(const Request& request) const {
  const auto it = m_answers.find({request.server, request.port, request.object});
  return it == m_answers.end() ? nullptr : &it->second;
}

}  // namespace solvix::testing
