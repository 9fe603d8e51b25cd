// A server on 127.0.0.1 for one test: tests/support/loopback_peer.py started
// by the test (python3 of the distribution, directly on Linux and through
// Wine's start of Unix programs under Wine). The peer stops its server and
// removes its folder as soon as the object goes, or the test process ends by
// any path: it watches the control connection the object holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace solvix::testing {

class CLoopbackPeer {
 public:
  // kind and arguments as loopback_peer.py takes them ("http", "sntp 120",
  // "sntp-silent", "chronyd"). Waits until the server answers.
  explicit CLoopbackPeer(std::vector<std::string> args);
  ~CLoopbackPeer();
  CLoopbackPeer(const CLoopbackPeer&) = delete;
  CLoopbackPeer& operator=(const CLoopbackPeer&) = delete;

  bool IsReady() const { return m_nPort != 0; }
  // Why the peer is not ready.
  const std::string& Error() const { return m_strError; }
  std::uint16_t Port() const { return m_nPort; }
  // The web server's request log: "path\tuser agent\taccept" lines.
  std::string RequestLog() const;
  // The peer's folder as this process names it; it goes when the peer stops.
  const std::string& Folder() const { return m_strFolder; }
  // Whether the peer is gone with its folder (waits up to 15 s).
  bool WaitStopped();

 private:
  void Stop();

  std::string m_strFolder;  // the peer's folder as this process names it
  std::uintptr_t m_control;
  std::uint16_t m_nPort = 0;
  std::string m_strError;
  int m_nChild = 0;  // Linux: the python process
};

}  // namespace solvix::testing
