// The registry, file, process and module checks, and what they reach the
// computer through.
//
// Every handler gets the platform at registration and keeps only that
// pointer. The program registers the families with the computer's own
// platform (RegisterSystemChecks without one); tests hand in their own.
#pragma once

#include <functional>
#include <memory>

#include "platform/check_marker.h"
#include "platform/download.h"
#include "platform/file_info.h"
#include "platform/os_version.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/trust.h"

namespace solvix {

class CKeywordHandlerMgr;
class CProcessMgr;

struct CSystemCheckPlatform {
  IRegistry* m_pRegistry = nullptr;
  IFileVersionSource* m_pVersions = nullptr;
  IFileTrust* m_pTrust = nullptr;
  IFileDownloader* m_pDownloader = nullptr;
  ICheckMarker* m_pCheckMarker = nullptr;
  std::function<bool(OsVersion*)> m_fnGetOsVersion = GetOsVersion;
  // The process snapshot the process checks read when the run's environment
  // holds none of its own (see process_checks.cpp).
  CProcessMgr* m_pProcesses = nullptr;
};

// The handlers share the platform; a pointer that owns nothing leaves its
// lifetime to the caller.
using SystemPlatformPtr = std::shared_ptr<const CSystemCheckPlatform>;

// Registers every keyword of one family.
void RegisterRegistryChecks(CKeywordHandlerMgr& registry, const SystemPlatformPtr& platform);
void RegisterFileChecks(CKeywordHandlerMgr& registry, const SystemPlatformPtr& platform);
void RegisterProcessChecks(CKeywordHandlerMgr& registry, const SystemPlatformPtr& platform);

// All three families over a platform that must outlive the registry.
void RegisterSystemChecks(CKeywordHandlerMgr& registry, const CSystemCheckPlatform& platform);
// All three over the computer's own platform, which the handlers then own.
void RegisterSystemChecks(CKeywordHandlerMgr& registry);

}  // namespace solvix
