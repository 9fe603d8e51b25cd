// The one WMI query the program makes at start-up: the free system
// page-table entries of Win32_PerfRawData_PerfOS_Memory, asked through COM in
// the namespace ROOT\CIMV2 of this computer. It runs every step on the
// calling thread and says which one failed. There is no WMI on Linux: the
// first step fails there.
#pragma once

#include <cstdint>

namespace solvix {

enum class WmiQueryStep {
  kNone,           // every step ran
  kComLibrary,     // COM for the thread (multithreaded)
  kComSecurity,    // the process's COM security
  kLocator,        // the WMI locator
  kConnect,        // ROOT\CIMV2 with the current credentials
  kProxyBlanket,   // the proxy's authentication and impersonation
  kQuery,          // the WQL query
};

struct WmiQueryResult {
  WmiQueryStep m_eFailedStep = WmiQueryStep::kNone;
  std::int32_t m_nError = 0;  // the failed step's HRESULT
  bool m_bConnected = false;  // the namespace was reached
  bool m_bHasValue = false;   // the query gave an object with the property
  std::uint32_t m_dwFreeSystemPageTableEntries = 0;
};

WmiQueryResult QueryWmiFreeSystemPageTableEntries();

}  // namespace solvix
