/*
 * Forwards the trace log's questions about paths, volumes, clock and ids to the platform
 * functions, and gathers the registry overrides that InitTrace lays over its defaults.
 */
#include "trace/trace_environment.h"

#include "platform/path_info.h"
#include "platform/registry.h"

namespace solvix::TraceHelper {

// The solvix:: qualifier matters: unqualified, the name would find this member and call itself.
ErrorCode CTraceEnvironment::GetSystemDriveRoot(WString* root) { return solvix::GetSystemDriveRoot(root); }

// Clears old results first; true means only that the key opened, even if no value was read.
bool CTraceEnvironment::ReadRegistryValues(WStringView root, WStringView subKey, TraceRegistryValues* values) {
  *values = {};
  CRegKey key;
  if (key.OpenForRead(root, subKey) != kErrorSuccess) return false;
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
    // A failed query leaves the optional empty, so InitTrace keeps its default; a stored SHOWTIME
    // of 0 is a value and turns the time off.
    if (key.QueryDword(item.strName, &value) == kErrorSuccess) *item.pValue = value;
  }
  WString fileName;
  // 259 is kTraceMaxPath - 1, the longest name ChangeTraceFile accepts.
  if (key.QueryString(u"FILENAME", &fileName, 259) == kErrorSuccess) values->strFileName = std::move(fileName);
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
