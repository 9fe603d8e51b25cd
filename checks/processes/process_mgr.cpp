/*
 * Builds a map from running images to their modules in one nested walk, then answers queries from
 * it. The base class normalises the path of each raw entry and passes it to a virtual hook. The
 * snapshot's process hook adds the map entry and at once walks that process's modules, whose hook
 * fills the entry's set. Exact lookups lower-case the asked path and take its long form, as the
 * walk did, so both sides compare as plain text.
 */
#include "checks/processes/process_mgr.h"

#include "engine/variable_mgr.h"
#include "platform/shell_folders.h"
#include "trace/trace.h"

namespace solvix {

namespace {

constexpr WStringView kNtPrefix = u"\\??\\";
constexpr WStringView kSystemRootPrefix = u"\\systemroot\\";

// Handed to OnModule through userData. It lives on the stack of OnProcess, which is enough because
// the module walk ends before OnProcess returns.
struct ModuleTarget {
  WString m_strProcessKey;
  std::set<WString>* m_pModules;
};

}  // namespace

WString CEnumProcessesAndModules::LongPath(WStringView path) const {
  WString longPath;
  IShellFolders* folders = m_pEnv ? m_pEnv->ShellFolders() : nullptr;
  if (folders && folders->ToLongPath(path, &longPath) == kErrorSuccess) {
    return longPath;
  }
  return WString(path);
}

WString CEnumProcessesAndModules::NormalizeImagePath(WStringView path) const {
  WString result(path);
  if (StartsWithNoCase(result, kNtPrefix)) {
    result.erase(0, kNtPrefix.size());
  } else if (StartsWithNoCase(result, kSystemRootPrefix)) {
    // The prefix is cut with its last backslash, so one is put back: "\SystemRoot\System32\a.exe"
    // becomes "%windir%\System32\a.exe".
    const WString withVariable = u"%windir%\\" + result.substr(kSystemRootPrefix.size());
    if (m_pEnv && m_pEnv->m_pVariableMgr) {
      m_pEnv->m_pVariableMgr->Expand(withVariable, &result);
    } else {
      result = withVariable;
    }
  }
  return LongPath(result);
}

ErrorCode CEnumProcessesAndModules::EnumerateProcesses(void* userData) {
  return m_walk.EnumerateProcesses([&](const ProcessEntry& entry) {
    WString image;
    if (entry.m_strExeName.empty()) {
      image = entry.m_strFirstModule;
    } else if (!entry.m_strFirstModule.empty() && EndsWithNoCase(entry.m_strFirstModule, entry.m_strExeName)) {
      image = entry.m_strFirstModule;
    } else {
      image = entry.m_strExeName;
    }
    // An empty image goes on as it is, so that the hook can tell an unknown image from a path.
    return OnProcess(entry.m_dwProcessId, entry.m_dwThreads, entry.m_dwParentId, entry.m_nBasePriority,
                     image.empty() ? image : NormalizeImagePath(image), 0, userData);
  });
}

ErrorCode CEnumProcessesAndModules::EnumerateModules(std::uint32_t processId, void* userData) {
  return m_walk.EnumerateModules(processId, [&](const ModuleEntry& module) {
    return OnModule(processId, module.m_hModule,
                    module.m_strPath.empty() ? module.m_strPath : NormalizeImagePath(module.m_strPath), 0, userData);
  });
}

bool CEnumProcessesAndModules::OnProcess(std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, const WString&,
                                         std::uint32_t, void*) {
  return true;
}

bool CEnumProcessesAndModules::OnModule(std::uint32_t, std::uint64_t, const WString&, std::uint32_t, void*) {
  return true;
}

ErrorCode CProcessMgr::EnumerateProcesses(void* userData) {
  // OnProcess skips keys already present, so entries left from an earlier walk would keep their
  // old modules.
  m_mapProcesses.clear();
  return CEnumProcessesAndModules::EnumerateProcesses(userData);
}

bool CProcessMgr::OnProcess(std::uint32_t processId, std::uint32_t, std::uint32_t, std::int32_t,
                            const WString& imagePath, std::uint32_t, void*) {
  // Process 1234 without an image gets the key "[0x000004d2]", so unknown processes do not merge
  // into one entry.
  const WString key = imagePath.empty() ? Format(u"[0x%08x]", processId) : ToLower(imagePath);
  if (m_mapProcesses.count(key)) return true;
  std::set<WString>& modules = m_mapProcesses[key];
  TraceHelper::TraceInfo(Env() ? Env()->m_pTrace : nullptr, u"Process : %s", key);
  ModuleTarget target{key, &modules};
  // Only a cancelled module walk stops the process walk; after another error the process stays
  // listed with the modules gathered so far.
  return EnumerateModules(processId, &target) != kErrorCancelled;
}

bool CProcessMgr::OnModule(std::uint32_t, std::uint64_t, const WString& modulePath, std::uint32_t, void* userData) {
  auto* target = static_cast<ModuleTarget*>(userData);
  if (!target || EqualsNoCase(modulePath, target->m_strProcessKey)) return true;
  target->m_pModules->insert(ToLower(modulePath));
  return true;
}

bool CProcessMgr::IsProcessRunning(WStringView imagePath) const {
  IShellFolders* folders = Env() ? Env()->ShellFolders() : nullptr;
  if (imagePath.empty() || !folders) return false;
  WString longPath;
  // LongPath would fall back to the text as given; here a path that cannot be converted must count
  // as not running.
  if (folders->ToLongPath(imagePath, &longPath) != kErrorSuccess) return false;
  return m_mapProcesses.count(ToLower(longPath)) != 0;
}

bool CProcessMgr::IsModuleLoaded(WStringView processPath, WStringView modulePath) const {
  if (processPath.empty() || modulePath.empty()) return false;
  const WString module = ToLower(LongPath(modulePath));
  if (processPath == u"*") {
    for (const auto& [image, modules] : m_mapProcesses) {
      if (modules.count(module)) return true;
    }
    return false;
  }
  const auto it = m_mapProcesses.find(ToLower(LongPath(processPath)));
  return it != m_mapProcesses.end() && it->second.count(module) != 0;
}

bool CProcessMgr::IsRunUnderPath(WStringView folder) const {
  for (const auto& [image, modules] : m_mapProcesses) {
    // The image must be longer than the folder, so a path equal to it is not below it.
    if (image.size() > folder.size() && StartsWithNoCase(image, folder)) return true;
  }
  return false;
}

}  // namespace solvix
