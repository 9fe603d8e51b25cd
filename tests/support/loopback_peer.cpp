#include "tests/support/loopback_peer.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef SX_SOURCE_DIR
#error SX_SOURCE_DIR names the source tree
#endif

#ifndef _WIN32
extern char** environ;
#endif

namespace solvix::testing {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// All bits set, because 0 can be a valid descriptor. The integer type holds a Windows SOCKET or a
// Unix descriptor alike.
constexpr std::uintptr_t kNoSocket = ~std::uintptr_t{0};
constexpr auto kStartWait = 30s;
constexpr const char* kPython = "/usr/bin/python3";

// The folder as the peer (a Unix program) names it, and as this process does.
void PickFolder(std::string* unixPath, std::string* localPath) {
  // The counter separates peers of one process, the process id separates test processes, and the
  // clock stamp helps when an id is used again.
  static std::atomic<unsigned> counter{0};
#ifdef _WIN32
  const unsigned long pid = GetCurrentProcessId();
#else
  const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string name = "sx-peer-" + std::to_string(pid) + "-" + std::to_string(counter++) + "-" +
                           std::to_string(static_cast<unsigned long long>(stamp) % 1000000007ULL);
  *unixPath = "/tmp/" + name;
#ifdef _WIN32
  *localPath = "Z:\\tmp\\" + name;
#else
  *localPath = *unixPath;
#endif
}

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  // False only when the file cannot be opened; an empty file gives true and empty text. The
  // start-up loop therefore relies on the ready file having its contents once it can be opened.
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *text = out.str();
  return true;
}

#ifdef _WIN32
void CloseSocket(std::uintptr_t s) { closesocket(static_cast<SOCKET>(s)); }
#else
void CloseSocket(std::uintptr_t s) { close(static_cast<int>(s)); }
#endif

std::uintptr_t ConnectLoopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
#ifdef _WIN32
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoSocket;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    closesocket(s);
    return kNoSocket;
  }
  return static_cast<std::uintptr_t>(s);
#else
  // Close-on-exec keeps a peer spawned later from inheriting this socket. An inherited copy would
  // hold the connection open after Stop closes it here, and the first peer would not notice.
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return kNoSocket;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(s);
    return kNoSocket;
  }
  return static_cast<std::uintptr_t>(s);
#endif
}

}  // namespace

CLoopbackPeer::CLoopbackPeer(std::vector<std::string> args) : m_control(kNoSocket) {
  std::string unixFolder;
  PickFolder(&unixFolder, &m_strFolder);
  std::vector<std::string> argv = {kPython, std::string(SX_SOURCE_DIR) + "/tests/support/loopback_peer.py"};
  argv.push_back(args.at(0));
  argv.push_back(unixFolder);
  argv.insert(argv.end(), args.begin() + 1, args.end());
#ifdef _WIN32
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  // Wine starts a Unix program without a process handle; the control
  // connection is how the peer is told to stop.
  std::wstring command = L"Z:\\usr\\bin\\python3";
  for (std::size_t i = 1; i < argv.size(); ++i) {
    command += L" \"";
    command += std::wstring(argv[i].begin(), argv[i].end());
    command += L"\"";
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    m_strError = "python3 did not start: " + std::to_string(GetLastError());
    return;
  }
  // A Unix program becomes no Windows process, and Wine fills the process
  // information with whatever it holds: no handle there is ours (seen: a
  // stack address as the thread, a made-up process id, and values that, once
  // closed, took HKEY_LOCAL_MACHINE from this process). Nothing is closed.
#else
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, kPython, nullptr, nullptr, raw.data(), environ) != 0) {
    m_strError = "python3 did not start";
    return;
  }
  m_nChild = child;
#endif
  const std::string ready = m_strFolder + (m_strFolder.front() == '/' ? "/ready" : "\\ready");
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  std::string text;
  while (!ReadFile(ready, &text)) {
    if (std::chrono::steady_clock::now() > deadline) {
      m_strError = "the peer did not get ready";
      Stop();
      return;
    }
#ifndef _WIN32
    int status = 0;
    if (waitpid(m_nChild, &status, WNOHANG) == m_nChild) {
      m_nChild = 0;
      m_strError = "the peer ended before it was ready";
      return;
    }
#endif
    std::this_thread::sleep_for(50ms);
  }
  unsigned control = 0;
  unsigned port = 0;
  std::istringstream(text) >> control >> port;
  m_control = ConnectLoopback(static_cast<std::uint16_t>(control));
  if (m_control == kNoSocket) {
    m_strError = "no control connection";
    Stop();
    return;
  }
  m_nPort = static_cast<std::uint16_t>(port);
}

CLoopbackPeer::~CLoopbackPeer() {
  Stop();
#ifdef _WIN32
  WSACleanup();
#endif
}

void CLoopbackPeer::Stop() {
  // Remembered before the reset below, since it decides how to wait. Clearing the socket and the
  // child id makes a second call, such as the destructor's after a failed start, do nothing.
  const bool connected = m_control != kNoSocket;
  if (connected) CloseSocket(m_control);
  m_control = kNoSocket;
#ifndef _WIN32
  if (m_nChild != 0) {
    // The peer ends as soon as the connection closes; one that has none
    // (or hangs) is told to end by a signal, which it also obeys.
    if (!connected || !WaitStopped()) kill(m_nChild, SIGTERM);
    // Blocks until the process has really ended and collects it, so that no zombie stays behind.
    waitpid(m_nChild, nullptr, 0);
    m_nChild = 0;
  }
#else
  // Without a connection the peer gives up waiting for one by itself.
  if (connected) WaitStopped();
#endif
}

bool CLoopbackPeer::WaitStopped() {
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  std::error_code ignored;
  // With an error code given, exists returns false on failure, so a folder that cannot be examined
  // counts as gone.
  while (fs::exists(fs::u8path(m_strFolder), ignored)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

std::string CLoopbackPeer::RequestLog() const {
  std::string text;
  // The result of the read is ignored: a log that cannot be opened gives an empty string. Read it
  // while the peer runs, as the log goes with the folder.
  ReadFile(m_strFolder + (m_strFolder.front() == '/' ? "/requests.log" : "\\requests.log"), &text);
  return text;
}

}  // namespace solvix::testing
