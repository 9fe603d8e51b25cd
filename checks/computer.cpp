#include "checks/computer.h"

#include "engine/check_env.h"
#include "platform/host.h"
#include "platform/system_helpers.h"

namespace solvix {

// The two snapshot pointers are copied here, so the platform has to be filled before it is
// attached.
void AttachPlatform(CCheckEnv& env, CCheckPlatform& platform) {
  env.m_pPlatform = &platform;
  env.m_pProcesses = platform.m_pProcesses;
  env.m_pEventLogs = platform.m_pEventLogs;
  // The snapshot names images with the run's variables and folders.
  if (platform.m_pProcesses) platform.m_pProcesses->Attach(&env);
}

CComputer::CComputer()
    : m_pFiles(CreateSystemFileSystem()),
      m_pRegistry(CreateSystemRegistry()),
      m_pVersions(CreateSystemFileVersionSource()),
      m_pTrust(CreateSystemFileTrust()),
      m_pInternet(CreateSystemInternet()),
      m_pDownloader(std::make_unique<CFileDownloader>(*m_pInternet, *m_pRegistry)),
      // The check marker ships beside the program; only the one this build
      // made runs.
      m_pCheckMarker(CreateSystemCheckMarker(GetModuleFolder(), BuiltInCheckMarkerDigest())),
      m_pOs(CreateSystemOsInformation()),
      m_pServices(CreateSystemServiceControl()),
      m_pClock(CreateSystemClock()),
      m_pModules(CreateSystemModuleExports()),
      m_pKernelObjects(CreateSystemKernelObjects()),
      m_pNameLookup(CreateSystemNameLookup()),
      m_pUdp(CreateSystemUdpNetwork()),
      m_pTools(CreateSystemToolRunner()),
      m_pShellFolders(CreateSystemShellFolders()),
      m_pEventLogSource(CreateSystemEventLogs()),
      m_pEventLogs(std::make_unique<CEventLogMgr>(*m_pEventLogSource)),
      m_pWalk(CreateSystemProcessEnumerator()),
      m_pProcesses(std::make_unique<CProcessMgr>(*m_pWalk, nullptr)) {
  m_platform.m_pFiles = m_pFiles.get();
  m_platform.m_pRegistry = m_pRegistry.get();
  m_platform.m_pVersions = m_pVersions.get();
  m_platform.m_pTrust = m_pTrust.get();
  m_platform.m_pDownloader = m_pDownloader.get();
  m_platform.m_pCheckMarker = m_pCheckMarker.get();
  m_platform.m_pOs = m_pOs.get();
  m_platform.m_pServices = m_pServices.get();
  m_platform.m_pClock = m_pClock.get();
  m_platform.m_pModules = m_pModules.get();
  m_platform.m_pKernelObjects = m_pKernelObjects.get();
  m_platform.m_pNameLookup = m_pNameLookup.get();
  m_platform.m_pInternet = m_pInternet.get();
  m_platform.m_pUdp = m_pUdp.get();
  m_platform.m_pTools = m_pTools.get();
  m_platform.m_pShellFolders = m_pShellFolders.get();
  m_platform.m_pCommandRunner = &m_commandRunner;
  (void)GetSystemFolder(&m_platform.m_strSystemFolder);  // none: the system's tools do not start
  m_platform.m_pEventLogs = m_pEventLogs.get();
  m_platform.m_pProcesses = m_pProcesses.get();
}

// Members go in reverse order of declaration, so the managers and the downloader are destroyed
// before the adapters they were built on.
CComputer::~CComputer() = default;

}  // namespace solvix
