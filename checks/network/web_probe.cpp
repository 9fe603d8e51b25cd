#include "checks/network/web_probe.h"

#include <memory>

namespace solvix {

namespace {

constexpr std::uint32_t kStatusOk = 200;
constexpr std::uint32_t kBodyPieceBytes = 4096;

bool IsRedirection(std::uint32_t status) { return status == 301 || status == 302 || status == 303; }

// Never the system's disk cache, and an open connection to the same server
// may serve; TLS for an https address.
std::uint32_t ProbeFlags(const UrlParts& parts) {
  std::uint32_t flags = kRequestNoCacheWrite | kRequestExistingConnect;
  if (parts.m_eScheme == UrlScheme::kHttps) flags |= kRequestSecure;
  return flags;
}

// A session with the system's proxy configuration and a 30-second connect
// time-out, tried once more after a second. Options the system refuses leave
// its own.
ErrorCode OpenProbeSession(IInternet& internet, std::unique_ptr<IInternetSession>* session) {
  const ErrorCode err = internet.OpenSession(kProbeSessionAgent, 0, WStringView(), session);
  if (err != kErrorSuccess) return err;
  (*session)->SetConnectOptions(kProbeConnectTimeoutMs, kProbeConnectBackOffMs, kProbeConnectRetries);
  return kErrorSuccess;
}

// One GET on a new connection; the headers that are already there stay as
// they are. A status that cannot be read stays 0.
ErrorCode SendGet(IInternetSession& session, const UrlParts& parts, std::initializer_list<WStringView> headers,
                  std::unique_ptr<IInternetConnection>* connection, std::unique_ptr<IInternetRequest>* request,
                  std::uint32_t* status) {
  *status = 0;
  ErrorCode err = session.Connect(parts.m_strServer, parts.m_nPort, connection);
  if (err != kErrorSuccess) return err;
  err = (*connection)->OpenRequest(parts.m_strObject, ProbeFlags(parts), request);
  if (err != kErrorSuccess) return err;
  for (const WStringView header : headers) (*request)->AddHeaders(header);
  err = (*request)->Send();
  if (err != kErrorSuccess) return err;
  (*request)->QueryStatusCode(status);
  return kErrorSuccess;
}

// The first request of a probe, with both headers, on a session of its own.
struct Exchange {
  std::unique_ptr<IInternetSession> session;
  std::unique_ptr<IInternetConnection> connection;
  std::unique_ptr<IInternetRequest> request;
  std::uint32_t status = 0;
};
// False when the request failed before it was answered.
bool FirstExchange(IInternet& internet, const UrlParts& parts, Exchange* x) {
  if (OpenProbeSession(internet, &x->session) != kErrorSuccess) return false;
  return SendGet(*x->session, parts, {kProbeAcceptHeader, kProbeAgentHeader}, &x->connection, &x->request,
                 &x->status) == kErrorSuccess;
}

// The whole body, counted; the first failed read ends it with its code.
ErrorCode CountBody(IInternetRequest& request, std::uint64_t* bytes) {
  *bytes = 0;
  char piece[kBodyPieceBytes];
  for (;;) {
    std::uint32_t read = 0;
    const ErrorCode err = request.Read(piece, sizeof piece, &read);
    if (err != kErrorSuccess) return err;
    if (read == 0) return kErrorSuccess;
    *bytes += read;
  }
}

}  // namespace

bool FindLocationHeader(WStringView rawHeaders, WString* location) {
  static constexpr WStringView kName = u"Location:";
  std::size_t start = 0;
  while (start < rawHeaders.size()) {
    std::size_t end = rawHeaders.find(u'\n', start);
    if (end == WStringView::npos) end = rawHeaders.size();
    const WStringView line = rawHeaders.substr(start, end - start);
    if (line.size() >= kName.size() && EqualsNoCase(line.substr(0, kName.size()), kName)) {
      *location = Trim(line.substr(kName.size()));
      return true;
    }
    start = end + 1;
  }
  return false;
}

ErrorCode ProbeConnect(IInternet& internet, WStringView url, bool* connected) {
  UrlParts parts;
  if (!SplitUrl(url, &parts)) return kErrorIncorrectAddress;
  Exchange x;
  *connected = FirstExchange(internet, parts, &x) && x.status == kStatusOk;
  return kErrorSuccess;
}

ErrorCode ProbeDownload(IInternet& internet, WStringView url, bool* cannotDownload) {
  UrlParts parts;
  if (!SplitUrl(url, &parts)) return kErrorIncorrectAddress;
  *cannotDownload = true;
  Exchange x;
  if (!FirstExchange(internet, parts, &x)) return kErrorSuccess;
  if (IsRedirection(x.status)) {
    // One redirection only: the place it names is asked once, and whatever
    // it answers is final.
    WString headers;
    WString location;
    if (x.request->QueryRawHeaders(&headers) != kErrorSuccess || !FindLocationHeader(headers, &location)) {
      return kErrorSuccess;
    }
    x.request.reset();
    x.connection.reset();
    UrlParts target;
    if (!SplitUrl(location, &target)) return kErrorSuccess;
    if (SendGet(*x.session, target, {kProbeAcceptHeader}, &x.connection, &x.request, &x.status) != kErrorSuccess) {
      return kErrorSuccess;
    }
  }
  if (x.status == kStatusOk) {
    std::uint64_t bytes = 0;
    if (CountBody(*x.request, &bytes) != kErrorSuccess) return kErrorSuccess;
    *cannotDownload = bytes == 0;
    return kErrorSuccess;
  }
  *cannotDownload = false;
  return kErrorSuccess;
}

}  // namespace solvix
