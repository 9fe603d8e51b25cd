// What the trace log asks of the system, gathered in one interface so that
// tests can fix the clock, the ids, the registry or the volume the log file
// lies on. CTraceEnvironment is the real one; it forwards to platform/, the
// registry's values read through IRegistry by the readers every registry
// value goes through. Files, the settings file and the cross-process lock
// are used directly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/errors.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "text/text.h"

namespace solvix::TraceHelper {

// The registry's trace values; a value that cannot be read stays empty.
struct TraceRegistryValues {
  std::optional<std::uint32_t> nDevice;
  std::optional<std::uint32_t> nDebug;
  std::optional<std::uint32_t> nShowTime;
  std::optional<std::uint32_t> nShowProcessId;
  std::optional<std::uint32_t> nShowThreadId;
  std::optional<std::uint32_t> nRealtime;
  std::optional<std::uint32_t> nMaxLog;
  std::optional<WString> strFileName;
};

class ITraceEnvironment {
 public:
  virtual ~ITraceEnvironment() = default;

  // "C:\\" on Windows.
  virtual ErrorCode GetSystemDriveRoot(WString* root) = 0;
  // Reads the trace values of a key; false when the key does not open.
  virtual bool ReadRegistryValues(WStringView root, WStringView subKey, TraceRegistryValues* values) = 0;
  // platform/path_info.h
  virtual ErrorCode GetFullPath(WStringView path, WString* fullPath) = 0;
  virtual ErrorCode GetVolumeFlags(WStringView rootPath, std::uint32_t* flags) = 0;
  virtual ErrorCode GetStoredFileName(WStringView path, WString* name) = 0;
  // platform/host.h
  virtual LocalTime Now() = 0;
  virtual std::uint32_t ProcessId() = 0;
  virtual std::uint32_t ThreadId() = 0;
  virtual void DebugOutput(std::string_view text) = 0;
};

class CTraceEnvironment : public ITraceEnvironment {
 public:
  // The computer's registry.
  CTraceEnvironment();
  // The values come from `registry` (a test's stand-in).
  explicit CTraceEnvironment(std::unique_ptr<IRegistry> registry);
  ~CTraceEnvironment() override;

  ErrorCode GetSystemDriveRoot(WString* root) override;
  bool ReadRegistryValues(WStringView root, WStringView subKey, TraceRegistryValues* values) override;
  ErrorCode GetFullPath(WStringView path, WString* fullPath) override;
  ErrorCode GetVolumeFlags(WStringView rootPath, std::uint32_t* flags) override;
  ErrorCode GetStoredFileName(WStringView path, WString* name) override;
  LocalTime Now() override;
  std::uint32_t ProcessId() override;
  std::uint32_t ThreadId() override;
  void DebugOutput(std::string_view text) override;

 private:
  std::unique_ptr<IRegistry> m_pRegistry;
};

}  // namespace solvix::TraceHelper
