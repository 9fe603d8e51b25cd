#include "trace/trace.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/host.h"
#include "platform/path_info.h"
#include "platform/profile.h"
#include "streams/encoded_line.h"
#include "trace/trace_environment.h"
#include "trace/trace_writers.h"

namespace solvix::TraceHelper {

namespace {

constexpr WStringView kBlanks = u" \n\r\t";
// The program name may fill this much of a line's prefix (with its zero).
constexpr std::size_t kPrefixBuffer = 1024;

bool IsUnusableText(WStringView s) { return s.empty() || s.size() >= kTraceMaxPath || IsAllBlank(s); }

std::uint16_t ClampMaxLog(std::uint32_t megabytes) {
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(megabytes, kTraceMaxLogLimit));
}

// The prefix format with every "%s" replaced by the program name and "%%" by
// "%"; any other "%" sequence is copied as it is, so a prefix can never read
// arguments it was not given.
std::string FillPrefix(const char* format, std::string_view programName) {
  std::string out;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += programName;
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      out += *p;
    }
  }
  if (out.size() > kPrefixBuffer - 1) out.resize(kPrefixBuffer - 1);
  return out;
}

// Where to cut `text` so that it keeps at most `limit` bytes without splitting
// a double-byte character of the ANSI code page.
std::size_t AnsiCutPoint(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  const std::uint32_t codePage = AnsiCodePage();
  std::size_t i = 0;
  while (i < limit) {
    const std::size_t step = IsDbcsLeadByte(codePage, static_cast<std::uint8_t>(text[i])) ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

void AppendFormatted(std::string* line, const char* format, unsigned a, unsigned b = 0, unsigned c = 0,
                     unsigned d = 0, unsigned e = 0, unsigned f = 0) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof(buffer), format, a, b, c, d, e, f);
  if (n > 0) line->append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof(buffer) - 1));
}

}  // namespace

// --- CTrace ------------------------------------------------------------------

CTrace::CTrace(CTraceLog* log, std::uint32_t level, const char* prefixFormat, bool showError, bool encode)
    : m_pLog(log),
      m_nLevel(level),
      m_szPrefixFormat(prefixFormat),
      m_bShowError(showError),
      m_bEncode(encode),
      m_nLastError(LastError()) {}

CTrace::~CTrace() { SetLastErrorCode(m_nLastError); }

bool CTrace::Begin(WStringView format) {
  if (!m_pLog || !m_pLog->IsInitialised()) return false;
  if (format.data() == nullptr) {
    SetLastErrorCode(kErrorInvalidParameter);
    return false;
  }
  return m_pLog->BeginLine(m_nLevel, &m_plan);
}

void CTrace::Finish(WStringView message) {
  m_pLog->WriteLine(m_plan, m_szPrefixFormat, m_bShowError, m_nLastError, m_bEncode, message);
}

// --- CTraceLog -----------------------------------------------------------------

CTraceLog::CTraceLog() : CTraceLog(std::make_unique<CTraceEnvironment>()) {}

CTraceLog::CTraceLog(std::unique_ptr<ITraceEnvironment> environment) : m_pEnvironment(std::move(environment)) {}

CTraceLog::~CTraceLog() { ShutdownTrace(); }

bool CTraceLog::InitTrace(WStringView programName, WStringView registryRoot, WStringView registrySubKey,
                          WStringView defaultLogFile, std::uint32_t device, std::uint32_t debug, bool showTime,
                          bool showProcessId, bool showThreadId, bool realtime, bool encodeAll,
                          std::uint32_t maxLog) {
  std::lock_guard<CCriticalSection> guard(m_csLock);
  if (m_bInitialised || IsUnusableText(programName) || IsUnusableText(defaultLogFile)) return false;

  m_strProgramName = WideToMultiByte(programName, kCpAcp);
  // Without the system drive there is no settings file to watch.
  WString driveRoot;
  m_strSettingsFile.clear();
  if (m_pEnvironment->GetSystemDriveRoot(&driveRoot) == kErrorSuccess && !driveRoot.empty())
    m_strSettingsFile = driveRoot + TrimChars(programName, kBlanks);

  TraceSettings settings;
  settings.nDevice = device;
  settings.nDebug = debug;
  settings.bShowTime = showTime;
  settings.bShowProcessId = showProcessId;
  settings.bShowThreadId = showThreadId;
  settings.bRealtime = realtime;
  settings.bEncodeAll = encodeAll;
  WString logFile(defaultLogFile);

  TraceRegistryValues values;
  if (m_pEnvironment->ReadRegistryValues(registryRoot, registrySubKey, &values)) {
    if (values.nDevice) settings.nDevice = *values.nDevice;
    if (values.nDebug) settings.nDebug = *values.nDebug;
    if (values.nShowTime) settings.bShowTime = *values.nShowTime != 0;
    if (values.nShowProcessId) settings.bShowProcessId = *values.nShowProcessId != 0;
    if (values.nShowThreadId) settings.bShowThreadId = *values.nShowThreadId != 0;
    if (values.nRealtime) settings.bRealtime = *values.nRealtime != 0;
    if (values.nMaxLog) maxLog = ClampMaxLog(*values.nMaxLog);
    if (values.strFileName && !IsAllBlank(*values.strFileName)) logFile = TrimChars(*values.strFileName, kBlanks);
  }

  if (!ChangeTraceFile(logFile)) return false;

  settings.nMaxLog = ClampMaxLog(maxLog);
  m_settings = settings;
  MakeWriter();
  m_bInitialised = true;
  return true;
}

bool CTraceLog::SetTraceFile(WStringView path) {
  std::lock_guard<CCriticalSection> guard(m_csLock);
  const WString before = m_strLogFile;
  if (!ChangeTraceFile(path)) return false;
  // The writer carries the file; keep them together.
  if (m_bInitialised && m_strLogFile != before) MakeWriter();
  return true;
}

bool CTraceLog::ChangeTraceFile(WStringView path) {
  if (IsUnusableText(path)) return false;
  const WString trimmed = TrimChars(path, kBlanks);

  WString full;
  if (m_pEnvironment->GetFullPath(trimmed, &full) != kErrorSuccess || full.empty() || full.size() >= kTraceMaxPath)
    return false;
  std::uint32_t flags = 0;
  if (m_pEnvironment->GetVolumeFlags(VolumeRootOf(full), &flags) != kErrorSuccess) return false;
  if (!(flags & kFsCasePreservedNames)) full = ToUpper(full);
  if (!(flags & kFsUnicodeOnDisk)) {
    // The name the file system stores may differ from the one asked for.
    WString stored;
    if (m_pEnvironment->GetStoredFileName(full, &stored) == kErrorSuccess && !stored.empty()) {
      const std::size_t slash = full.find_last_of(u"\\/");
      full = (slash == WString::npos ? WString() : full.substr(0, slash + 1)) + stored;
      if (full.size() >= kTraceMaxPath) return false;
    }
  }
  if (EqualsNoCase(full, m_strLogFile)) return true;
  m_strLogFile = std::move(full);
  return true;
}

void CTraceLog::ReloadTraceSettings() {
  std::lock_guard<CCriticalSection> guard(m_csLock);
  if (!m_bInitialised || m_strSettingsFile.empty()) return;
  std::uint64_t fileTime = 0;
  if (GetFileLastWriteTime(m_strSettingsFile, &fileTime) != kErrorSuccess || fileTime <= m_nSettingsFileTime) return;
  m_nSettingsFileTime = fileTime;

  const WStringView file = m_strSettingsFile;
  const WStringView section = kTraceSettingsSection;
  auto readInt = [&](WStringView key, std::uint32_t current) {
    return ReadProfileInt(file, section, key, static_cast<std::int32_t>(current));
  };
  const std::uint32_t device = readInt(u"DEVICE", m_settings.nDevice);
  const std::uint32_t debug = readInt(u"DEBUG", m_settings.nDebug);
  const std::uint32_t showTime = readInt(u"SHOWTIME", m_settings.bShowTime);
  const std::uint32_t showProcessId = readInt(u"SHOWPROCESSID", m_settings.bShowProcessId);
  const std::uint32_t showThreadId = readInt(u"SHOWTHREADID", m_settings.bShowThreadId);
  const std::uint32_t realtime = readInt(u"REALTIME", m_settings.bRealtime);
  // The file's MAXLOG counts by its low 16 bits: 65536 means no limit.
  const std::uint32_t maxLog = readInt(u"MAXLOG", m_settings.nMaxLog) & 0xFFFFu;
  const WString fileName = ReadProfileString(file, section, u"FILENAME", u"", kTraceMaxPath);

  // A DEVICE the trace does not know marks a file that is not meant for us.
  if (device >= 2) return;
  if (!IsAllBlank(fileName) && !ChangeTraceFile(fileName)) return;

  m_settings.nDevice = device;
  m_settings.nDebug = debug;
  m_settings.bShowTime = showTime != 0;
  m_settings.bShowProcessId = showProcessId != 0;
  m_settings.bShowThreadId = showThreadId != 0;
  m_settings.bRealtime = realtime != 0;
  m_settings.nMaxLog = ClampMaxLog(maxLog);
  MakeWriter();
}

void CTraceLog::ShutdownTrace() {
  std::lock_guard<CCriticalSection> guard(m_csLock);
  m_pWriter.reset();
  m_bInitialised = false;
}

bool CTraceLog::IsInitialised() const {
  std::lock_guard<CCriticalSection> guard(m_csLock);
  return m_bInitialised;
}

TraceSettings CTraceLog::Settings() const {
  std::lock_guard<CCriticalSection> guard(m_csLock);
  return m_settings;
}

WString CTraceLog::LogFile() const {
  std::lock_guard<CCriticalSection> guard(m_csLock);
  return m_strLogFile;
}

WString CTraceLog::SettingsFile() const {
  std::lock_guard<CCriticalSection> guard(m_csLock);
  return m_strSettingsFile;
}

void CTraceLog::MakeWriter() {
  m_pWriter.reset();
  switch (m_settings.nDevice) {
    case kTraceDeviceFile:
      m_pWriter = std::make_unique<CTrace::CFileWriter>(m_strLogFile, m_settings.nMaxLog);
      break;
    case kTraceDeviceDebugger:
      m_pWriter = std::make_unique<CTrace::CConsoleWriter>(*m_pEnvironment);
      break;
    default:
      break;  // any other device writes nothing
  }
}

bool CTraceLog::BeginLine(std::uint32_t level, TraceSettings* plan) {
  std::lock_guard<CCriticalSection> guard(m_csLock);
  if (!m_bInitialised) return false;
  if (m_settings.bRealtime) ReloadTraceSettings();
  if ((m_settings.nDebug & level) == 0) return false;
  if (m_settings.nDevice == kTraceDeviceFile && m_strLogFile.empty()) return false;
  if (!m_pWriter) return false;
  *plan = m_settings;
  return true;
}

void CTraceLog::WriteLine(const TraceSettings& plan, const char* prefixFormat, bool showError,
                          std::uint32_t savedError, bool encode, WStringView message) {
  // The message as it fits a buffer of 8192 characters, not ending in half a pair.
  message = message.substr(0, kTraceLineBuffer - 1);
  if (!message.empty() && message.back() >= 0xD800 && message.back() <= 0xDBFF) message.remove_suffix(1);

  std::string line;
  line.reserve(256 + message.size());
  if (prefixFormat) line += FillPrefix(prefixFormat, m_strProgramName);
  if (plan.bShowTime) {
    const LocalTime t = m_pEnvironment->Now();
    AppendFormatted(&line, "[%04u:%02u:%02u:%02u:%02u:%02u]", static_cast<unsigned>(t.nYear),
                    static_cast<unsigned>(t.nMonth), static_cast<unsigned>(t.nDay), static_cast<unsigned>(t.nHour),
                    static_cast<unsigned>(t.nMinute), static_cast<unsigned>(t.nSecond));
  }
  if (plan.bShowProcessId) AppendFormatted(&line, "[p%u]", m_pEnvironment->ProcessId());
  if (plan.bShowThreadId) AppendFormatted(&line, "[t%u]", m_pEnvironment->ThreadId());
  if (showError) AppendFormatted(&line, "[e0x%x]", savedError);
  line += ' ';
  line += WideToMultiByte(message, kCpAcp);

  std::lock_guard<CCriticalSection> guard(m_csLock);
  if (!m_pWriter) return;
  // Lines lost to a taken lock are counted at the end of the next line
  // written, so a reader of the log knows that some are missing.
  std::string dropped;
  if (m_nDroppedLines > 0) AppendFormatted(&dropped, " [%u lines dropped: the log was locked]", m_nDroppedLines);
  // The line with its CR LF fits the 8192-byte buffer (with its zero); a long
  // message is cut, but the line still ends where it should.
  line.resize(AnsiCutPoint(line, kTraceLineBuffer - 3 - dropped.size()));
  line += dropped;

  std::string text;
  if (plan.bEncodeAll || encode) {
    text = EncodeTraceLine(line);
  } else {
    text = std::move(line);
  }
  text += "\r\n";
  if (m_pWriter->Write(text)) {
    m_nDroppedLines = 0;
  } else {
    ++m_nDroppedLines;
  }
}

}  // namespace solvix::TraceHelper
