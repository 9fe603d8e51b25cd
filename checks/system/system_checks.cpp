/*
 * Registers the registry, file and process checks over one platform, either lent by the caller or
 * built here from the computer's own services and kept alive by the handlers.
 */
#include "checks/system/system_checks.h"

#include "checks/system/process_mgr.h"
#include "engine/keyword_registry.h"
#include "platform/system_helpers.h"

namespace solvix {

namespace {

// The computer: the Win32 adapters (the Linux stand-ins elsewhere), kept
// together so that the handlers registered with them own them.
struct CComputerPlatform {
  std::unique_ptr<IRegistry> m_pRegistry = CreateSystemRegistry();
  std::unique_ptr<IFileVersionSource> m_pVersions = CreateSystemFileVersionSource();
  std::unique_ptr<IFileTrust> m_pTrust = CreateSystemFileTrust();
  std::unique_ptr<IHttpTransport> m_pTransport = CreateSystemHttpTransport();
  // Takes references to the transport and the registry, so it must stay declared after both.
  CFileDownloader m_downloader{*m_pTransport, *m_pRegistry};
  std::unique_ptr<ICheckMarker> m_pCheckMarker = CreateSystemCheckMarker(GetModuleFolder());
  std::unique_ptr<IProcessEnumerator> m_pWalk = CreateSystemProcessEnumerator();
  CProcessMgr m_processes{*m_pWalk, nullptr};
  CSystemCheckPlatform m_platform;

  // The pointers lead into this same object, so it must not be copied or moved once built.
  CComputerPlatform() {
    m_platform.m_pRegistry = m_pRegistry.get();
    m_platform.m_pVersions = m_pVersions.get();
    m_platform.m_pTrust = m_pTrust.get();
    m_platform.m_pDownloader = &m_downloader;
    m_platform.m_pCheckMarker = m_pCheckMarker.get();
    m_platform.m_pProcesses = &m_processes;
  }
};

void RegisterAll(CKeywordHandlerMgr& registry, const SystemPlatformPtr& platform) {
  RegisterRegistryChecks(registry, platform);
  RegisterFileChecks(registry, platform);
  RegisterProcessChecks(registry, platform);
}

}  // namespace

void RegisterSystemChecks(CKeywordHandlerMgr& registry, const CSystemCheckPlatform& platform) {
  // An empty owner beside a real pointer: nothing is counted or freed.
  RegisterAll(registry, SystemPlatformPtr(std::shared_ptr<void>(), &platform));
}

void RegisterSystemChecks(CKeywordHandlerMgr& registry) {
  auto computer = std::make_shared<CComputerPlatform>();
  // Points at the member but shares ownership of the whole object, so its adapters live as long as
  // any handler.
  RegisterAll(registry, SystemPlatformPtr(computer, &computer->m_platform));
}

}  // namespace solvix
