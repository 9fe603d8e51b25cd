#include "trace/trace_environment.h"

#include "platform/path_info.h"
#include "platform/registry.h"

namespace solvix::TraceHelper {

// The solvix:: qualifier matters: unqualified, the name would find this member and call itself.
ErrorCode CTraceEnvironment::GetSystemDriveRoot(WString* root) { return solvix::GetSystemDriveRoot(root); }

namespace {

// The log file's name: at most 259 characters and its terminating zero.
constexpr std::size_t kFileNameChars = 260;

}  // namespace

CTraceEnvironment::CTraceEnvironment() : CTraceEnvironment(CreateSystemRegistry()) {}

CTraceEnvironment::CTraceEnvironment(std::unique_ptr<IRegistry> registry) : m_pRegistry(std::move(registry)) {}

CTraceEnvironment::~CTraceEnvironment() = default;

bool CTraceEnvironment::ReadRegistryValues(WStringView root, WStringView subKey, TraceRegistryValues* values) {
  *values = {};
  RegistryRoot parsed;
  if (!ParseRegistryRoot(root, &parsed)) return false;
  // Read access and no view: a 32-bit program sees the redirected view.
  std::unique_ptr<IRegistryKey> key;
  if (m_pRegistry->OpenKey(parsed, subKey, kKeyRead, &key) != kErrorSuccess) return false;
  const struct {
    WStringView strName;
    std::optional<std::uint32_t>* pValue;
  } dwords[] = {
      {u"DEVICE", &values->nDevice},
      {u"DEBUG", &values->nDebug},
      {u"SHOWTIME", &values->nShowTime},
      {u"SHOWPROCESSID", &values->nShowProcessId},
      {u"SHOWTHREADID", &values->nShowThreadId},
      {u"REALTIME", &values->nRealtime},
      {u"MAXLOG", &values->nMaxLog},
  };
  for (const auto& item : dwords) {
    std::uint32_t value = 0;
    if (ReadRegistryDword(*key, item.strName, &value) == kErrorSuccess) *item.pValue = value;
  }
  WString fileName;
  if (ReadRegistryText(*key, u"FILENAME", kFileNameChars, &fileName) == kErrorSuccess) {
    values->strFileName = std::move(fileName);
  }
  return true;
}

ErrorCode CTraceEnvironment::GetFullPath(WStringView path, WString* fullPath) {
  return solvix::GetFullPath(path, fullPath);
}

ErrorCode CTraceEnvironment::GetVolumeFlags(WStringView rootPath, std::uint32_t* flags) {
  return solvix::GetVolumeFlags(rootPath, flags);
}

ErrorCode CTraceEnvironment::GetStoredFileName(WStringView path, WString* name) {
  return solvix::GetStoredFileName(path, name);
}

// WriteLine asks for time and ids before taking the log's lock, so threads may call these
// concurrently.
LocalTime CTraceEnvironment::Now() { return LocalTimeNow(); }
std::uint32_t CTraceEnvironment::ProcessId() { return CurrentProcessId(); }
std::uint32_t CTraceEnvironment::ThreadId() { return CurrentThreadId(); }
void CTraceEnvironment::DebugOutput(std::string_view text) { solvix::DebugOutput(text); }

}  // namespace solvix::TraceHelper
