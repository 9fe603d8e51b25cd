// No WMI outside Windows: COM itself is missing.
#include "platform/wmi_query.h"

namespace solvix {

WmiQueryResult QueryWmiFreeSystemPageTableEntries() {
  WmiQueryResult result;
  result.m_eFailedStep = WmiQueryStep::kComLibrary;
  result.m_nError = static_cast<std::int32_t>(0x80004001);  // E_NOTIMPL
  return result;
}

}  // namespace solvix
