#include "tests/platform/win_test_support.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>

#include <atomic>

#include "platform/win_handle.h"

namespace solvix::testing {

namespace {

using win::W;

using CCertStore = CUniqueHandle<NullIsNoneTraits<HCERTSTORE, [](HCERTSTORE h) { ::CertCloseStore(h, 0); }>>;
using CCertificate = CUniqueHandle<NullIsNoneTraits<PCCERT_CONTEXT, &::CertFreeCertificateContext>>;

// The failed call's code, or `otherwise` when it left none.
ErrorCode LastErrorOr(ErrorCode otherwise) {
  const DWORD err = GetLastError();
  return err != ERROR_SUCCESS ? err : otherwise;
}

// The process id separates programs running at once, and the counter separates calls within one
// tick of the clock.
WString Unique() {
  static std::atomic<unsigned> counter{0};
  return Format(u"%u-%u-%u", static_cast<unsigned>(GetCurrentProcessId()), static_cast<unsigned>(GetTickCount()),
                counter++);
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
  }
}

}  // namespace

WString BinFolderW() {
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  WString text = win::FromW(path);
  // Cutting before the last backslash turns "C:\b\bin\t.exe" into "C:\b\bin".
  return text.substr(0, text.rfind(u'\\'));
}

CModuleHost::CModuleHost(const WString& hostPath, const WString& dllPath) {
  const WString ready = u"Local\\SolvixHostReady-" + Unique();
  const WString quit = u"Local\\SolvixHostQuit-" + Unique();
  const win::CScopedHandle readyEvent(CreateEventW(nullptr, TRUE, FALSE, W(ready)));
  m_hQuit.Reset(CreateEventW(nullptr, TRUE, FALSE, W(quit)));
  WString command = u"\"" + hostPath + u"\" \"" + dllPath + u"\" " + ready + u" " + quit;
  std::vector<wchar_t> buffer(command.begin(), command.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (readyEvent && m_hQuit &&
      CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    const win::CScopedHandle thread(info.hThread);
    m_hProcess.Reset(info.hProcess);
    m_dwProcessId = info.dwProcessId;
    HANDLE waits[2] = {readyEvent.Get(), m_hProcess.Get()};
    m_bReady = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
  }
}

CModuleHost::~CModuleHost() {
  if (m_hQuit) SetEvent(m_hQuit.Get());
  if (m_hProcess && WaitForSingleObject(m_hProcess.Get(), 10000) != WAIT_OBJECT_0) {
    TerminateProcess(m_hProcess.Get(), 1);
  }
}

CTestHttpServer::CTestHttpServer() : m_socket(INVALID_SOCKET) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname then reads back which one it was.
  address.sin_port = 0;
  if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0) {
    if (listener != INVALID_SOCKET) closesocket(listener);
    return;
  }
  int size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  m_nPort = ntohs(address.sin_port);
  m_socket = listener;
  m_thread = std::thread([this] { Serve(); });
}

CTestHttpServer::~CTestHttpServer() {
  // Closing the listener makes the waiting accept fail, which ends Serve. Joining first would wait
  // forever.
  if (m_socket != INVALID_SOCKET) closesocket(static_cast<SOCKET>(m_socket));
  if (m_thread.joinable()) m_thread.join();
  WSACleanup();
}

void CTestHttpServer::SetAnswer(const std::string& path, Answer answer) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_mapAnswers[path] = std::move(answer);
}

WString CTestHttpServer::Url(const std::string& path) const {
  return Format(u"http://127.0.0.1:%d", m_nPort) + FromUtf8(path);
}

std::vector<CTestHttpServer::Request> CTestHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_arrRequests;
}

void CTestHttpServer::Serve() {
  for (;;) {
    SOCKET client = accept(static_cast<SOCKET>(m_socket), nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    const DWORD timeoutMs = 5000;
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof timeoutMs);
    std::string request;
    char piece[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int got = recv(client, piece, sizeof piece, 0);
      if (got <= 0) break;
      request.append(piece, got);
    }
    Request seen;
    const std::size_t firstBlank = request.find(' ');
    if (firstBlank != std::string::npos) {
      // In "GET /a HTTP/1.1" the blanks are at 3 and 6, so two characters from position 4 give
      // "/a".
      seen.path = request.substr(firstBlank + 1, request.find(' ', firstBlank + 1) - firstBlank - 1);
    }
    const std::size_t agent = request.find("User-Agent: ");
    if (agent != std::string::npos) seen.userAgent = request.substr(agent + 12, request.find("\r\n", agent) - agent - 12);
    Answer answer;
    answer.status = 404;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      // The request is logged before the answer goes out, so a client that has its answer can
      // already find its request in Requests().
      m_arrRequests.push_back(seen);
      const auto it = m_mapAnswers.find(seen.path);
      if (it != m_mapAnswers.end() && (it->second.refusedAgent.empty() || it->second.refusedAgent != seen.userAgent)) {
        answer = it->second;
      }
    }
    const std::string response = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) +
                                 "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                                 "\r\nCache-Control: no-cache\r\nConnection: close\r\n" + answer.extraHeaders + "\r\n" +
                                 answer.body;
    send(client, response.data(), static_cast<int>(response.size()), 0);
    // Sending is ended first and the rest of the input is read away, because closing with unread
    // data can reset the connection and lose the answer.
    shutdown(client, SD_SEND);
    while (recv(client, piece, sizeof piece, 0) > 0) {
    }
    closesocket(client);
  }
}

namespace {

// Other programs (the scanner) read the roots from the registry, where Wine
// writes a change only when the store is committed or closed; a collection
// (the "Root" system store) takes no commit and may stay open behind a
// deleted certificate. So each change goes to the registry store itself and
// is committed at once.
ErrorCode ChangeTrustedRoots(const std::string& der, bool add) {
  CCertificate certificate(CertCreateCertificateContext(
      X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size())));
  if (!certificate) return LastErrorOr(ERROR_INVALID_DATA);
  CCertStore roots(
      CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root"));
  if (!roots) return LastErrorOr(ERROR_GEN_FAILURE);
  if (add) {
    if (!CertAddCertificateContextToStore(roots.Get(), certificate.Get(), CERT_STORE_ADD_NEW, nullptr)) {
      return LastErrorOr(ERROR_GEN_FAILURE);
    }
  } else {
    PCCERT_CONTEXT held = CertFindCertificateInStore(roots.Get(), X509_ASN_ENCODING, 0, CERT_FIND_EXISTING,
                                                     certificate.Get(), nullptr);
    // Deleting frees the store's copy, whatever the answer.
    if (!held || !CertDeleteCertificateFromStore(held)) return LastErrorOr(ERROR_GEN_FAILURE);
  }
  return CertControlStore(roots.Get(), 0, CERT_STORE_CTRL_COMMIT, nullptr) ? kErrorSuccess
                                                                           : LastErrorOr(ERROR_GEN_FAILURE);
}

}  // namespace

CTrustedRoot::CTrustedRoot(const std::string& der) : m_strDer(der) {
  m_dwError = ChangeTrustedRoots(m_strDer, true);
  m_bTrusted = m_dwError == kErrorSuccess;
}

CTrustedRoot::~CTrustedRoot() {
  if (m_bTrusted) ChangeTrustedRoots(m_strDer, false);
}

CScratchKey::CScratchKey(RegistryRoot root) : m_root(root), m_strSubKey(u"Software\\SolvixTest-" + Unique()) {}

CScratchKey::~CScratchKey() {
  const auto registry = CreateSystemRegistry();
  // The 64-bit and 32-bit views can hold separate keys under the same path, so the tree is deleted
  // in both.
  registry->DeleteKeyTree(m_root, m_strSubKey, kRegistryView64);
  registry->DeleteKeyTree(m_root, m_strSubKey, kRegistryView32);
}

WString CScratchKey::Location() const {
  return WString(m_root == RegistryRoot::kLocalMachine ? u"HKLM\\" : u"HKCU\\") + m_strSubKey;
}

}  // namespace solvix::testing
