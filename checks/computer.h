// The computer the live checks examine: the platform adapters of every area
// and the snapshots a live scan takes, built in one place and attached to a
// run's environment.
#pragma once

#include <memory>

#include "engine/check_platform.h"
#include "checks/eventlogs/event_log_mgr.h"
#include "checks/processes/process_mgr.h"
#include "platform/process.h"

namespace solvix {

struct CCheckEnv;

// Makes `platform` the computer of every run of `env`, and its snapshots the
// ones the scan job takes afresh at the start of each live scan. The platform
// must outlive the runs. Tests attach their stand-ins the same way.
void AttachPlatform(CCheckEnv& env, CCheckPlatform& platform);

// This computer: the Win32 adapters on Windows, the null stand-ins elsewhere.
class CComputer {
 public:
  CComputer();
  ~CComputer();
  CComputer(const CComputer&) = delete;
  CComputer& operator=(const CComputer&) = delete;

  void Attach(CCheckEnv& env) { AttachPlatform(env, m_platform); }

 private:
  std::unique_ptr<IFileSystem> m_pFiles;
  std::unique_ptr<IRegistry> m_pRegistry;
  std::unique_ptr<IFileVersionSource> m_pVersions;
  std::unique_ptr<IFileTrust> m_pTrust;
  std::unique_ptr<IInternet> m_pInternet;
  std::unique_ptr<CFileDownloader> m_pDownloader;
  std::unique_ptr<ICheckMarker> m_pCheckMarker;
  std::unique_ptr<IOsInformation> m_pOs;
  std::unique_ptr<IServiceControl> m_pServices;
  std::unique_ptr<IClock> m_pClock;
  std::unique_ptr<IModuleExports> m_pModules;
  std::unique_ptr<IKernelObjects> m_pKernelObjects;
  std::unique_ptr<INameLookup> m_pNameLookup;
  std::unique_ptr<IUdpNetwork> m_pUdp;
  std::unique_ptr<IToolRunner> m_pTools;
  std::unique_ptr<IShellFolders> m_pShellFolders;
  CCommandRunner m_commandRunner;
  std::unique_ptr<IEventLogs> m_pEventLogSource;
  std::unique_ptr<CEventLogMgr> m_pEventLogs;
  std::unique_ptr<IProcessEnumerator> m_pWalk;
  std::unique_ptr<CProcessMgr> m_pProcesses;
  CCheckPlatform m_platform;
};

}  // namespace solvix
