// Shared pieces of the trace tests: an environment with a fixed clock, ids,
// registry and drive, and readers of the log file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/path_info.h"
#include "tests/support/temp_dir.h"
#include "trace/trace.h"
#include "trace/trace_environment.h"

namespace solvix::testing {

// What a fake environment answers; tests change it while the log runs.
struct FakeTraceState {
  WString strDriveRoot;
  bool bRegistryKeyExists = false;
  TraceHelper::TraceRegistryValues registry;
  // When set, every path is taken as already full and lies on a volume with these flags.
  std::optional<std::uint32_t> nVolumeFlags;
  WString strStoredName;  // what the file system reports as the stored name, when not empty
  std::string strDebugOutput;
};

class CFakeTraceEnvironment : public TraceHelper::CTraceEnvironment {
 public:
  explicit CFakeTraceEnvironment(FakeTraceState* state) : m_pState(state) {}

  ErrorCode GetSystemDriveRoot(WString* root) override {
    *root = m_pState->strDriveRoot;
    return kErrorSuccess;
  }
  bool ReadRegistryValues(WStringView, WStringView, TraceHelper::TraceRegistryValues* values) override {
    *values = m_pState->registry;
    return m_pState->bRegistryKeyExists;
  }
  ErrorCode GetFullPath(WStringView path, WString* fullPath) override {
    if (!m_pState->nVolumeFlags) return CTraceEnvironment::GetFullPath(path, fullPath);
    *fullPath = WString(path);
    return kErrorSuccess;
  }
  ErrorCode GetVolumeFlags(WStringView rootPath, std::uint32_t* flags) override {
    if (!m_pState->nVolumeFlags) return CTraceEnvironment::GetVolumeFlags(rootPath, flags);
    *flags = *m_pState->nVolumeFlags;
    return rootPath.empty() ? kErrorPathNotFound : kErrorSuccess;
  }
  ErrorCode GetStoredFileName(WStringView path, WString* name) override {
    if (m_pState->strStoredName.empty()) return CTraceEnvironment::GetStoredFileName(path, name);
    *name = m_pState->strStoredName;
    return kErrorSuccess;
  }
  LocalTime Now() override { return LocalTime{2024, 5, 1, 9, 3, 7, 250}; }
  std::uint32_t ProcessId() override { return 1234; }
  std::uint32_t ThreadId() override { return 5678; }
  void DebugOutput(std::string_view text) override { m_pState->strDebugOutput += text; }

 private:
  FakeTraceState* m_pState;
};

// The log file's lines without their CR LF; `complete` tells whether the file
// ended with a line break.
std::vector<std::string> ReadLogLines(const WString& path, bool* complete = nullptr);
// The same lines with encoded ones decoded (as the line readers do).
std::vector<std::string> ReadDecodedLogLines(const WString& path);
// Whether a line begins with the encoded-line marker characters.
bool IsEncodedLine(const std::string& line);

std::string ReadBytes(const WString& path);
void WriteBytes(const WString& path, std::string_view bytes);
// Moves the last-write time of a file on by whole seconds (so a rewrite within
// the same clock tick still counts as newer).
void TouchLater(const WString& path, int seconds);
bool RemoveFile(const WString& path);

}  // namespace solvix::testing
