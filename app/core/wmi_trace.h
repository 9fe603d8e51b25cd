// What the start-up WMI job writes to the trace log about its query: the
// success of the connection as information, and the step that failed, with
// its code, as an error.
#pragma once

#include <vector>

#include "platform/wmi_query.h"
#include "text/text.h"

namespace solvix {

struct WmiTraceLine {
  bool m_bError = false;  // error level, else information
  WString m_strText;
};

// In the order the steps ran.
std::vector<WmiTraceLine> WmiQueryTraceLines(const WmiQueryResult& result);

}  // namespace solvix
