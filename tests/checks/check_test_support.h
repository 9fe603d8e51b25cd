// A run environment for the checks over stand-ins: the in-memory registry,
// scripted version resources, signatures, downloads, check marker, OS and
// process walk, attached and registered the way the program does it. Tests run rule lines through the keyword registry the
// way a scan does and read the outcome from the trouble context.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/check_platform.h"
#include "checks/eventlogs/event_log_mgr.h"
#include "checks/processes/process_mgr.h"
#include "engine/keyword_registry.h"
#include "engine/param_mgr.h"
#include "engine/product_mgr.h"
#include "engine/trouble_context.h"
#include "engine/variable_mgr.h"
#include "tests/support/registry_memory.h"
#include "platform/shell_folders.h"

namespace solvix::testing {

// Version blocks by path: the fixed info, the translations and the strings.
class CFakeVersionSource final : public IFileVersionSource {
 public:
  struct File {
    ErrorCode error = 0;  // what reading the block answers
    std::string fixedInfo;  // "\\"
    std::string translations;  // "\\VarFileInfo\\Translation"
    std::map<WString, WString> strings;  // by full sub-block
  };
  std::map<WString, File> files;
  std::uint16_t userLanguage = 0x0409;

  // A file of version a.b.c.d with one translation and its description.
  void AddFile(const WString& path, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d,
               const WString& description, std::uint16_t language = 0x0409, std::uint16_t codePage = 0x04B0);

  ErrorCode ReadVersionBlock(WStringView path, std::string* block) override;
  bool QueryVersionBytes(const std::string& block, WStringView subBlock, std::string* bytes) override;
  bool QueryVersionString(const std::string& block, WStringView subBlock, WString* text) override;
  std::uint16_t UserDefaultLangId() override { return userLanguage; }
};

class CFakeTrust final : public IFileTrust {
 public:
  std::set<WString> signedFiles;  // by file content
  std::uint32_t VerifyFile(WStringView path) override;
  // Reads what the handle holds, as the system's check does.
  std::uint32_t VerifyOpenFile(CFile& file, WStringView path) override;
};

// Writes the scripted content to the target, or fails.
class CFakeDownloader final : public IFileDownloader {
 public:
  std::map<WString, std::string> contents;  // by URL
  std::vector<std::pair<WString, WString>> calls;  // (target, URL)
  bool DownloadFile(WStringView localPath, WStringView url, int rounds, CFile* file) override;
};

class CFakeCheckMarker final : public ICheckMarker {
 public:
  ErrorCode answer = 0;
  WStringArray paths;
  std::function<void(WStringView)> onRun;
  ErrorCode Run(WStringView path) override {
    paths.emplace_back(path);
    if (onRun) onRun(path);
    return answer;
  }
};

// Processes as the system's walk would list them.
class CFakeProcessWalk final : public IProcessEnumerator {
 public:
  struct Process {
    ProcessEntry entry;
    std::vector<WString> modules;
  };
  std::vector<Process> processes;
  void Add(std::uint32_t pid, const WString& exeName, const WString& firstModule, std::vector<WString> modules);

  ErrorCode EnumerateProcesses(const std::function<bool(const ProcessEntry&)>& visit) override;
  ErrorCode EnumerateModules(std::uint32_t processId, const std::function<bool(const ModuleEntry&)>& visit) override;
};

// Shell folders from a table; the long form of a path comes from a table of
// known paths (case-insensitive) and fails for any other.
class CFakeFolders final : public IShellFolders {
 public:
  WString temp = u"C:\\Windows\\Temp\\";
  std::map<WString, WString> longForms;  // keys lower-cased
  std::map<ShellFolder, WString> folders;
  void AddLongForm(const WString& path, const WString& longPath) { longForms[ToLower(path)] = longPath; }

  ErrorCode GetShellFolder(ShellFolder folder, WString* path) override;
  ErrorCode GetTempFolder(WString* path) override;
  ErrorCode ToLongPath(WStringView path, WString* longPath) override;
};

// An OS that reports the version the test sets (major 0: it does not say),
// the true version behind it (major 0: RtlGetVersion is missing), the
// machine's architecture and the free page-table count (missing: cannot be
// asked).
class CFakeOs final : public IOsInformation {
 public:
  OsVersion version{10, 0, 19045, kPlatformNt, u"", true, 0, kProductWorkstation};
  OsVersion trueVersion{10, 0, 19045, kPlatformNt, u"", false, 0, 0};
  std::uint16_t architecture = kProcessorX64;
  // The answer of the kernel's memory counts, or the code of a probe that
  // could not ask (none set: the probe is not there).
  std::optional<KernelMemoryCounts> kernelMemory;
  ErrorCode kernelMemoryError = kErrorProcNotFound;
  bool GetOsVersion(OsVersion* out) override {
    *out = version;
    return version.m_dwMajor != 0;
  }
  bool GetTrueVersion(OsVersion* out) override {
    *out = trueVersion;
    return trueVersion.m_dwMajor != 0;
  }
  std::uint16_t GetNativeProcessorArchitecture() override { return architecture; }
  ErrorCode QueryKernelMemoryCounts(KernelMemoryCounts* out) override {
    *out = kernelMemory.value_or(KernelMemoryCounts());
    return kernelMemory ? kErrorSuccess : kernelMemoryError;
  }
};

// Services by key name, as the service control manager lists them. Display
// names resolve without regard to case, as the manager resolves them.
class CFakeServices final : public IServiceControl {
 public:
  struct Service {
    WString displayName;
    bool running = false;
    std::uint32_t startType = kServiceDemandStart;
  };
  std::map<WString, Service> services;  // in the manager's order
  ErrorCode enumError = 0;              // what the enumeration answers

  bool QueryKeyName(WStringView displayName, WString* keyName) override;
  bool QueryStartType(WStringView keyName, std::uint32_t* startType) override;
  bool QueryRunning(WStringView keyName) override;
  ErrorCode EnumDisplayNames(WStringArray* names) override;
};

// A clock that stands where the test sets it. The calendar readings are set
// apart from `now`: a test sets the one its check reads.
class CFakeClock final : public IClock {
 public:
  std::uint32_t now = 1709616615;  // 2024-03-05 05:30:15 UTC
  LocalTime utc{2024, 3, 5, 5, 30, 15, 0};
  LocalTime local{2024, 3, 5, 14, 30, 15, 0};
  std::uint32_t UnixTimeNow() override { return now; }
  LocalTime UtcCalendarNow() override { return utc; }
  LocalTime LocalCalendarNow() override { return local; }
};

// One event as an EVENTLOGRECORD lays it out.
struct EventRecordSpec {
  std::uint32_t eventId = 0;  // all 32 bits, qualifier bits included
  std::uint32_t timeWritten = 0;
  std::uint16_t type = 1;
  std::uint16_t category = 0;
  WString source;
  WString computer = u"DESKTOP-7KQ2M4L";
  WStringArray strings;
  std::string data;
};
// The record's bytes: the fixed part, source and computer names, padding,
// the insertion strings, the data, padding and the closing length.
std::string EventRecordBytes(const EventRecordSpec& spec);

// Logs by lower-case name, each a list of records (their bytes), newest
// first. A read hands out as many whole records as fit in the buffer and
// asks for a larger one when the next does not fit, as ReadEventLogW does.
class CFakeEventLogs final : public IEventLogs {
 public:
  struct Log {
    std::vector<std::string> records;
    ErrorCode openError = 0;
    ErrorCode endError = kErrorHandleEof;  // what a read after the last record answers
  };
  std::map<WString, Log> logs;
  std::vector<std::uint32_t> offeredSizes;  // the buffer size of every read

  ErrorCode Open(WStringView logName, std::unique_ptr<IEventLogReader>* log) override;
};

// What one rule line did: its code and the context's flags and detail text
// after it.
struct LineResult {
  ErrorCode code;
  std::int32_t andFlag;
  std::int32_t orFlag;
  WString detail;
  WString lack;  // what a check that could not run lacked, in words
};

class CCheckHarness {
 public:
  CCheckHarness();

  // Runs one line in a fresh trouble context of the product ("" for none).
  // The keyword carries its suffix as written in the rule ("exist_file_and").
  LineResult Run(WStringView keyword, WStringView params, RunKind kind = RunKind::kLive,
                 WStringView product = WStringView());
  // The outcome of a line run with "_and": 1 true, 0 false, -1 nothing written.
  std::int32_t Outcome(WStringView keyword, WStringView params, RunKind kind = RunKind::kLive);

  // The checks look at real files below the tests' own temporary folders.
  std::unique_ptr<IFileSystem> files = CreateSystemFileSystem();
  CMemoryRegistry registry;
  CFakeVersionSource versions;
  CFakeTrust trust;
  CFakeDownloader downloader;
  CFakeCheckMarker marker;
  CFakeProcessWalk walk;
  CFakeFolders folders;
  CParamMgr params;
  CVariableMgr variables;
  CProductMgr products;
  CCheckEnv env;
  CFakeOs os;
  CFakeServices services;
  CFakeClock clock;
  CFakeEventLogs eventLogSource;
  CEventLogMgr eventLogs{eventLogSource};
  CProcessMgr processes;
  CCheckPlatform platform;
  CKeywordHandlerMgr keywords;
};

}  // namespace solvix::testing
