/*
 * Lists running processes and their modules through one of two system interfaces. The first walk
 * calls Load, which picks tool help or PSAPI and keeps the function pointers for later walks. From
 * then on a non-null m_pCreateSnapshot means tool help and null means PSAPI. Either way the
 * visitor is called synchronously, one entry at a time, while the handles of the walk are still
 * open.
 */
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

using win::CScopedHandle;
using win::FromW;

// A DLL of System32 by name, never one of the program's or the current
// folder. Systems without the search flags refuse it (87): they get the full
// path instead.
HMODULE LoadSystemLibrary(const wchar_t* name) {
  // The flag limits the search to System32, so a DLL of the same name elsewhere is not picked up.
  HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  wchar_t folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length, and the folder was not written.
  if (n == 0 || n >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, n) + L"\\" + name;
  return LoadLibraryExW(path.c_str(), nullptr, 0);
}

// T must match the export's signature and calling convention exactly, since the cast checks
// nothing. A missing export gives null.
template <typename T>
T Lookup(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

using CreateSnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
using ProcessWalkFn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32W*);
using ModuleWalkFn = BOOL(WINAPI*)(HANDLE, MODULEENTRY32W*);
using EnumProcessesFn = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
using GetModuleFileNameExFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPWSTR, DWORD);

constexpr DWORD kModulePathChars = 260;

// The PSAPI pointers are valid only while m_hPsapi holds the library. Load fills the members
// without a lock, so first calls on one object must not overlap.
class CWinProcessEnumerator final : public IProcessEnumerator {
 public:
  explicit CWinProcessEnumerator(bool psapiOnly) : m_bPsapiOnly(psapiOnly) {}
  CWinProcessEnumerator(const CWinProcessEnumerator&) = delete;
  CWinProcessEnumerator& operator=(const CWinProcessEnumerator&) = delete;

  ErrorCode EnumerateProcesses(const std::function<bool(const ProcessEntry&)>& visit) override {
    const ErrorCode err = Load();
    if (err != ERROR_SUCCESS) return err;
    return m_pCreateSnapshot ? WalkToolHelpProcesses(visit) : WalkPsapiProcesses(visit);
  }

  ErrorCode EnumerateModules(std::uint32_t processId, const std::function<bool(const ModuleEntry&)>& visit) override {
    const ErrorCode err = Load();
    if (err != ERROR_SUCCESS) return err;
    // Tool help takes id 0 to mean the calling process, so without this line the caller's own
    // modules would be listed.
    if (processId == 0) return ERROR_SUCCESS;
    return m_pCreateSnapshot ? WalkToolHelpModules(processId, visit) : WalkPsapiModules(processId, visit);
  }

 private:
  // Tool help when the system has all five functions, else PSAPI.
  ErrorCode Load() {
    // Set only after a full success, so a failed Load is tried again by the next walk.
    if (m_bInitialized) return ERROR_SUCCESS;
    // This adds no reference to Kernel32, so there is nothing to release.
    HMODULE kernel = GetModuleHandleW(L"Kernel32.DLL");
    if (kernel && !m_bPsapiOnly) {
      m_pCreateSnapshot = Lookup<CreateSnapshotFn>(kernel, "CreateToolhelp32Snapshot");
      m_pProcessFirst = Lookup<ProcessWalkFn>(kernel, "Process32FirstW");
      m_pProcessNext = Lookup<ProcessWalkFn>(kernel, "Process32NextW");
      m_pModuleFirst = Lookup<ModuleWalkFn>(kernel, "Module32FirstW");
      m_pModuleNext = Lookup<ModuleWalkFn>(kernel, "Module32NextW");
      if (m_pCreateSnapshot && m_pProcessFirst && m_pProcessNext && m_pModuleFirst && m_pModuleNext) {
        m_bInitialized = true;
        return ERROR_SUCCESS;
      }
      // Clearing this one pointer is enough to select PSAPI, because the walks are chosen by it
      // alone.
      m_pCreateSnapshot = nullptr;
    }
    m_hPsapi.Reset(LoadSystemLibrary(L"psapi.dll"));
    if (!m_hPsapi) return GetLastError();
    m_pEnumProcesses = Lookup<EnumProcessesFn>(m_hPsapi.Get(), "EnumProcesses");
    m_pEnumProcessModules = Lookup<EnumProcessModulesFn>(m_hPsapi.Get(), "EnumProcessModules");
    m_pGetModuleFileNameEx = Lookup<GetModuleFileNameExFn>(m_hPsapi.Get(), "GetModuleFileNameExW");
    if (!m_pEnumProcesses || !m_pEnumProcessModules || !m_pGetModuleFileNameEx) {
      // Pointers already looked up may stay set, but m_bInitialized is still false, so no walk
      // uses them before another Load replaces them.
      m_hPsapi.Reset();
      return ERROR_PROC_NOT_FOUND;
    }
    m_bInitialized = true;
    return ERROR_SUCCESS;
  }

  // Any failure gives an empty string rather than an error, so one unreadable process does not end
  // the walk.
  WString FirstModuleByToolHelp(DWORD processId) {
    CScopedHandle snapshot(m_pCreateSnapshot(TH32CS_SNAPMODULE, processId));
    if (!snapshot.IsValid()) return WString();
    MODULEENTRY32W module{};
    // The tool-help functions fail unless dwSize holds the structure's size beforehand.
    module.dwSize = sizeof module;
    if (!m_pModuleFirst(snapshot.Get(), &module)) return WString();
    return FromW(module.szExePath);
  }

  ErrorCode WalkToolHelpProcesses(const std::function<bool(const ProcessEntry&)>& visit) {
    CScopedHandle snapshot(m_pCreateSnapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.IsValid()) return GetLastError();
    PROCESSENTRY32W process{};
    process.dwSize = sizeof process;
    for (BOOL more = m_pProcessFirst(snapshot.Get(), &process); more;
         more = m_pProcessNext(snapshot.Get(), &process)) {
      ProcessEntry entry;
      entry.m_dwProcessId = process.th32ProcessID;
      entry.m_dwThreads = process.cntThreads;
      entry.m_dwParentId = process.th32ParentProcessID;
      entry.m_nBasePriority = process.pcPriClassBase;
      entry.m_strExeName = FromW(process.szExeFile);
      // This takes a second snapshot, later than the process list; a process that has ended in
      // between gets an empty path.
      entry.m_strFirstModule = FirstModuleByToolHelp(process.th32ProcessID);
      if (!visit(entry)) return ERROR_CANCELLED;
      process.dwSize = sizeof process;
    }
    // Read at once, before the snapshot's handle is closed, as another call could replace the
    // error. Running out of entries also arrives as a failed call and must be told apart from a
    // real one.
    const DWORD err = GetLastError();
    return err == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : err;
  }

  ErrorCode WalkToolHelpModules(DWORD processId, const std::function<bool(const ModuleEntry&)>& visit) {
    CScopedHandle snapshot(m_pCreateSnapshot(TH32CS_SNAPMODULE, processId));
    if (!snapshot.IsValid()) return GetLastError();
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL more = m_pModuleFirst(snapshot.Get(), &module); more; more = m_pModuleNext(snapshot.Get(), &module)) {
      ModuleEntry entry;
      // Going through uintptr_t widens a 32-bit handle with zeros, not with its sign.
      entry.m_hModule = reinterpret_cast<std::uintptr_t>(module.hModule);
      entry.m_strPath = FromW(module.szExePath);
      if (!visit(entry)) return ERROR_CANCELLED;
      module.dwSize = sizeof module;
    }
    const DWORD err = GetLastError();
    return err == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : err;
  }

  WString ModulePath(HANDLE process, HMODULE module) {
    wchar_t path[kModulePathChars] = {};
    if (!m_pGetModuleFileNameEx(process, module, path, kModulePathChars)) return WString();
    // Makes sure FromW finds an end even if the path filled the buffer; a longer path comes back
    // cut.
    path[kModulePathChars - 1] = L'\0';
    return FromW(path);
  }

  // Every handle of the process, the buffer doubled until they all fit.
  bool ProcessModules(HANDLE process, std::vector<HMODULE>* modules) {
    // The first try has 1024 bytes, which is 128 handles in a 64-bit build and 256 in a 32-bit
    // one.
    std::vector<HMODULE> handles(1024 / sizeof(HMODULE));
    for (;;) {
      DWORD needed = 0;
      const DWORD bytes = static_cast<DWORD>(handles.size() * sizeof(HMODULE));
      if (!m_pEnumProcessModules(process, handles.data(), bytes, &needed)) return false;
      // `needed` is the size of the whole list, even when the buffer was too small, so an exact
      // fit is complete. The list may grow between two calls, hence the check after each.
      if (needed <= bytes) {
        handles.resize(needed / sizeof(HMODULE));
        *modules = std::move(handles);
        return true;
      }
      handles.resize(handles.size() * 2);
    }
  }

  ErrorCode WalkPsapiProcesses(const std::function<bool(const ProcessEntry&)>& visit) {
    std::vector<DWORD> ids(1024 / sizeof(DWORD));
    DWORD returned = 0;
    for (;;) {
      const DWORD bytes = static_cast<DWORD>(ids.size() * sizeof(DWORD));
      if (!m_pEnumProcesses(ids.data(), bytes, &returned)) return GetLastError();
      // EnumProcesses reports only the bytes it wrote, never that more were waiting. A full buffer
      // may thus be a cut list: 256 ids fill 1024 bytes, and the call is repeated with room for
      // 512.
      if (returned < bytes) break;
      ids.resize(ids.size() * 2);
    }
    ids.resize(returned / sizeof(DWORD));
    for (const DWORD id : ids) {
      // PSAPI supplies just the id here; threads, parent and priority keep their defaults of 0, 0
      // and -1.
      ProcessEntry entry;
      entry.m_dwProcessId = id;
      CScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
      std::vector<HMODULE> modules;
      // A process that cannot be opened or read is still visited, with an empty path. The first
      // handle in the list is the executable itself.
      if (process.IsValid() && ProcessModules(process.Get(), &modules) && !modules.empty()) {
        entry.m_strFirstModule = ModulePath(process.Get(), modules.front());
      }
      if (!visit(entry)) return ERROR_CANCELLED;
    }
    return ERROR_SUCCESS;
  }

  ErrorCode WalkPsapiModules(DWORD processId, const std::function<bool(const ModuleEntry&)>& visit) {
    CScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    // Here a process that will not open is the caller's error, unlike in the process walk, where
    // it is only an entry without a path.
    if (!process.IsValid()) return GetLastError();
    std::vector<HMODULE> modules;
    if (!ProcessModules(process.Get(), &modules)) return GetLastError();
    for (const HMODULE module : modules) {
      ModuleEntry entry;
      entry.m_hModule = reinterpret_cast<std::uintptr_t>(module);
      // A module whose path cannot be read is still visited, with its handle and an empty path.
      entry.m_strPath = ModulePath(process.Get(), module);
      if (!visit(entry)) return ERROR_CANCELLED;
    }
    return ERROR_SUCCESS;
  }

  bool m_bPsapiOnly;
  bool m_bInitialized = false;
  win::CScopedModule m_hPsapi;
  // Null after a successful Load means that the walks use PSAPI.
  CreateSnapshotFn m_pCreateSnapshot = nullptr;
  ProcessWalkFn m_pProcessFirst = nullptr;
  ProcessWalkFn m_pProcessNext = nullptr;
  ModuleWalkFn m_pModuleFirst = nullptr;
  ModuleWalkFn m_pModuleNext = nullptr;
  EnumProcessesFn m_pEnumProcesses = nullptr;
  EnumProcessModulesFn m_pEnumProcessModules = nullptr;
  GetModuleFileNameExFn m_pGetModuleFileNameEx = nullptr;
};

}  // namespace

// Nothing is looked up yet; a missing library shows only as the error of the first walk.
std::unique_ptr<IProcessEnumerator> CreateSystemProcessEnumerator(bool psapiOnly) {
  return std::make_unique<CWinProcessEnumerator>(psapiOnly);
}

}  // namespace solvix
