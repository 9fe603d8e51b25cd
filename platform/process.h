// The walk over running processes and the modules loaded into them.
//
// On Windows it uses the tool-help functions, looked up at run time in
// Kernel32, and falls back to PSAPI where tool help is missing; the walk can
// also be asked to use PSAPI alone. On Linux there are no processes to list:
// the walk finds nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

struct ProcessEntry {
  std::uint32_t m_dwProcessId = 0;
  std::uint32_t m_dwThreads = 0;
  std::uint32_t m_dwParentId = 0;
  std::int32_t m_nBasePriority = -1;
  // Tool help: the executable's file name. Empty when the walk used PSAPI.
  WString m_strExeName;
  // The path of the process's first module; empty when it could not be read.
  WString m_strFirstModule;
};

struct ModuleEntry {
  std::uint64_t m_hModule = 0;
  WString m_strPath;  // empty when it could not be read
};

class IProcessEnumerator {
 public:
  virtual ~IProcessEnumerator() = default;
  // Visits every process; a visit that answers false ends the walk with 1223.
  // The end of the list is success. A walk that has neither tool help nor
  // PSAPI answers the library error.
  virtual ErrorCode EnumerateProcesses(const std::function<bool(const ProcessEntry&)>& visit) = 0;
  // Visits the modules of one process, the same way. Process id 0 has none;
  // a process whose modules cannot be read answers the error of that read.
  virtual ErrorCode EnumerateModules(std::uint32_t processId, const std::function<bool(const ModuleEntry&)>& visit) = 0;
};

std::unique_ptr<IProcessEnumerator> CreateSystemProcessEnumerator(bool psapiOnly = false);

}  // namespace solvix
