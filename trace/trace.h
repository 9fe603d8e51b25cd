// The diagnostic trace log.
//
// The program builds one CTraceLog, initialises it once at start-up and hands
// a pointer to it to whoever writes trace lines. A line is written through a
// short-lived CTrace object (or the TraceError/TraceInfo/TraceTrouble helpers),
// which saves the thread's last error when it is made and puts it back when it
// goes, so tracing never disturbs the caller's error handling. A null
// CTraceLog* is allowed everywhere and writes nothing.
//
// Lines are filtered by the DEBUG category mask, stamped with time, process and
// thread when asked, and by default written encoded (see streams/encoded_line.h)
// to a log file that several processes may share: one recursive mutex orders the
// threads of this process, a lock on the log file itself orders the processes
// (so only who can open the log can hold it up).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "text/text.h"

namespace solvix::TraceHelper {

class ITraceEnvironment;
class CTraceLog;

// Category levels and their prefixes.
inline constexpr std::uint32_t kTraceLevelError = 1;
inline constexpr std::uint32_t kTraceLevelInfo = 2;
inline constexpr std::uint32_t kTraceLevelTrouble = 4;
inline constexpr const char* kTracePrefixError = "[ERROR %s]";
inline constexpr const char* kTracePrefixInfo = "[INFO %s]";
inline constexpr const char* kTracePrefixTrouble = "[TROUBLE %s]";

// DEVICE values; any other value writes nothing.
inline constexpr std::uint32_t kTraceDeviceFile = 0;
inline constexpr std::uint32_t kTraceDeviceDebugger = 1;

// Where the application keeps its trace settings.
inline constexpr WStringView kTraceRegistryRoot = u"HKLM";
inline constexpr WStringView kTraceRegistryKey = u"Software\\Solvix";
// The settings file's section.
inline constexpr WStringView kTraceSettingsSection = u"QRNTRACER";

// Paths and names stay below this many characters.
inline constexpr std::size_t kTraceMaxPath = 260;
// Largest MAXLOG, in megabytes.
inline constexpr std::uint32_t kTraceMaxLogLimit = 2048;
// Size of the buffers a line is formatted into (message in characters, line in bytes).
inline constexpr std::size_t kTraceLineBuffer = 8192;

struct TraceSettings {
  std::uint32_t nDevice = kTraceDeviceFile;
  std::uint32_t nDebug = kTraceLevelTrouble;
  bool bShowTime = true;
  bool bShowProcessId = false;
  bool bShowThreadId = false;
  bool bRealtime = false;
  bool bEncodeAll = true;
  std::uint16_t nMaxLog = 10;  // megabytes, 0 = no limit
};

// One trace line (or a few) of one category.
class CTrace {
 public:
  // Where lines go.
  class CLogWriter {
   public:
    virtual ~CLogWriter() = default;
    // False when the text was dropped because the log's lock stayed taken.
    virtual bool Write(std::string_view text) = 0;
  };
  class CFileWriter;
  class CConsoleWriter;

  CTrace(CTraceLog* log, std::uint32_t level, const char* prefixFormat, bool showError, bool encode);
  ~CTrace();
  CTrace(const CTrace&) = delete;
  CTrace& operator=(const CTrace&) = delete;

  // Formats with solvix::Format and writes one line. A format without data
  // (a default-constructed view) is refused with last error 87.
  template <typename... Args>
  void Write(WStringView format, const Args&... args) {
    if (!Begin(format)) return;
    Finish(Format(format, args...));
  }

 private:
  bool Begin(WStringView format);
  void Finish(WStringView message);

  CTraceLog* m_pLog;
  std::uint32_t m_nLevel;
  const char* m_szPrefixFormat;
  bool m_bShowError;
  bool m_bEncode;
  std::uint32_t m_nLastError;
  TraceSettings m_plan;  // the settings the line is written with
};

// The process's trace state: settings, log file and writer.
class CTraceLog {
 public:
  using CCriticalSection = std::recursive_mutex;

  // Uses the real system (registry, files, clock).
  CTraceLog();
  // Uses the given environment (tests pass one with a fixed clock or registry).
  explicit CTraceLog(std::unique_ptr<ITraceEnvironment> environment);
  ~CTraceLog();
  CTraceLog(const CTraceLog&) = delete;
  CTraceLog& operator=(const CTraceLog&) = delete;

  // Reads the registry key `registryRoot` ("HKLM", "HKCU", "HKCR") +
  // `registrySubKey` over the given defaults, chooses the log file and makes
  // the writer. Returns false for a bad program name or log file, when the log
  // file cannot be resolved, and on every call after one that succeeded.
  bool InitTrace(WStringView programName, WStringView registryRoot, WStringView registrySubKey,
                 WStringView defaultLogFile, std::uint32_t device, std::uint32_t debug, bool showTime,
                 bool showProcessId, bool showThreadId, bool realtime, bool encodeAll, std::uint32_t maxLog);

  // Makes `path` the log file (canonical full path). Keeps everything when it
  // names the current file. Does not make a new writer: InitTrace and
  // ReloadTraceSettings do that.
  bool SetTraceFile(WStringView path);

  // Re-reads the settings file when its last-write time has moved on.
  void ReloadTraceSettings();

  // Releases the writer; nothing is written afterwards.
  void ShutdownTrace();

  bool IsInitialised() const;
  TraceSettings Settings() const;
  WString LogFile() const;
  WString SettingsFile() const;

 private:
  friend class CTrace;

  // Runs the settings-file check and snapshots the settings for one line;
  // false when the line is not to be written at all.
  bool BeginLine(std::uint32_t level, TraceSettings* plan);
  void WriteLine(const TraceSettings& plan, const char* prefixFormat, bool showError, std::uint32_t savedError,
                 bool encode, WStringView message);
  // SetTraceFile without making a new writer.
  bool ChangeTraceFile(WStringView path);
  void MakeWriter();

  std::unique_ptr<ITraceEnvironment> m_pEnvironment;
  mutable CCriticalSection m_csLock;
  bool m_bInitialised = false;
  std::string m_strProgramName;  // ANSI
  WString m_strLogFile;
  WString m_strSettingsFile;
  std::uint64_t m_nSettingsFileTime = 0;
  TraceSettings m_settings;
  std::unique_ptr<CTrace::CLogWriter> m_pWriter;
  // Lines lost to a taken lock since the last one written; the next line
  // written says how many.
  std::uint32_t m_nDroppedLines = 0;
};

template <typename... Args>
void TraceError(CTraceLog* log, WStringView format, const Args&... args) {
  CTrace(log, kTraceLevelError, kTracePrefixError, true, false).Write(format, args...);
}

template <typename... Args>
void TraceInfo(CTraceLog* log, WStringView format, const Args&... args) {
  CTrace(log, kTraceLevelInfo, kTracePrefixInfo, false, false).Write(format, args...);
}

template <typename... Args>
void TraceTrouble(CTraceLog* log, WStringView format, const Args&... args) {
  CTrace(log, kTraceLevelTrouble, kTracePrefixTrouble, false, true).Write(format, args...);
}

}  // namespace solvix::TraceHelper
