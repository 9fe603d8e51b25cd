// What the Windows tests of the checks set up on the real system: a program
// that holds a DLL loaded, a small web server on 127.0.0.1, a root
// certificate the user trusts, and scratch registry keys that go away at the
// end.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/win_handle.h"
#include "text/text.h"

namespace solvix::testing {

// The folder of the running test (bin/ of the build), without a separator.
WString BinFolderW();

// Runs sx_module_host.exe from bin/ with a DLL loaded until the object ends.
class CModuleHost {
 public:
  // `hostPath` may name a copy of the host placed elsewhere.
  CModuleHost(const WString& hostPath, const WString& dllPath);
  ~CModuleHost();
  CModuleHost(const CModuleHost&) = delete;
  CModuleHost& operator=(const CModuleHost&) = delete;

  bool IsReady() const { return m_bReady; }
  std::uint32_t ProcessId() const { return m_dwProcessId; }

 private:
  win::CScopedHandle m_hProcess;
  win::CScopedHandle m_hQuit;
  std::uint32_t m_dwProcessId = 0;
  bool m_bReady = false;
};

// A web server on 127.0.0.1 with a table of answers by path. Every request
// is answered and its connection closed; unknown paths get 404.
class CTestHttpServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    std::string extraHeaders;  // full lines, each ending in "\r\n"
    std::string refusedAgent;  // a client with this User-Agent gets 404
  };
  struct Request {
    std::string path;
    std::string userAgent;
  };

  CTestHttpServer();
  ~CTestHttpServer();
  CTestHttpServer(const CTestHttpServer&) = delete;
  CTestHttpServer& operator=(const CTestHttpServer&) = delete;

  void SetAnswer(const std::string& path, Answer answer);
  // "http://127.0.0.1:<port>" + path.
  WString Url(const std::string& path) const;
  std::vector<Request> Requests() const;

 private:
  void Serve();

  std::uintptr_t m_socket;
  int m_nPort = 0;
  std::thread m_thread;
  mutable std::mutex m_lock;
  std::map<std::string, Answer> m_mapAnswers;
  std::vector<Request> m_arrRequests;
};

// A root certificate (DER) in the current user's trusted roots until the
// object ends. The user's store, not the machine's: Wine rebuilds the
// machine's roots from the host's certificates and drops any other.
class CTrustedRoot {
 public:
  explicit CTrustedRoot(const std::string& der);
  ~CTrustedRoot();
  CTrustedRoot(const CTrustedRoot&) = delete;
  CTrustedRoot& operator=(const CTrustedRoot&) = delete;

  bool IsTrusted() const { return m_bTrusted; }
  // Why it is not: the system's error code.
  std::uint32_t Error() const { return m_dwError; }

 private:
  std::string m_strDer;
  bool m_bTrusted = false;
  std::uint32_t m_dwError = 0;
};

// A key under HKCU\Software (or HKLM\Software) with a unique name, removed
// from both views with everything below it when the object ends.
class CScratchKey {
 public:
  explicit CScratchKey(RegistryRoot root = RegistryRoot::kCurrentUser);
  ~CScratchKey();
  CScratchKey(const CScratchKey&) = delete;
  CScratchKey& operator=(const CScratchKey&) = delete;

  RegistryRoot Root() const { return m_root; }
  // "Software\SolvixTest-<unique>" and the same with the root text in front.
  const WString& SubKey() const { return m_strSubKey; }
  WString Location() const;

 private:
  RegistryRoot m_root;
  WString m_strSubKey;
};

}  // namespace solvix::testing
