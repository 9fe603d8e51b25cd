/*
 * Turns the result of the WMI query into trace lines, without writing them itself: at most one
 * information line for the connection, followed by at most one error line for the failed step.
 */
#include "app/core/wmi_trace.h"

namespace solvix {

namespace {

// Each format takes exactly one number, the error code. A step added to the enum needs a case
// here, or its failure would be traced as an empty text.
WStringView FailureFormat(WmiQueryStep step) {
  switch (step) {
    case WmiQueryStep::kComLibrary: return u"Failed to initialize COM library. Error code = %d";
    case WmiQueryStep::kComSecurity: return u"Failed to initialize COM Security library. Error code = %d";
    case WmiQueryStep::kLocator: return u"Failed to create IWbemLocator object. Error code = %d";
    case WmiQueryStep::kConnect: return u"Could not connect. Error code = %d";
    case WmiQueryStep::kProxyBlanket: return u"Could not set proxy blanket. Error code = %d";
    case WmiQueryStep::kQuery: return u"Query for operating system name failed. Error code = %d";
    case WmiQueryStep::kNone: break;
  }
  return {};
}

}  // namespace

std::vector<WmiTraceLine> WmiQueryTraceLines(const WmiQueryResult& result) {
  std::vector<WmiTraceLine> lines;
  // Tested apart from the failure, so a query that fails after connecting gives both lines.
  if (result.m_bConnected) lines.push_back({false, u"Connected to ROOT\\CIMV2 WMI namespace"});
  if (result.m_eFailedStep != WmiQueryStep::kNone) {
    lines.push_back({true, Format(FailureFormat(result.m_eFailedStep), result.m_nError)});
  }
  return lines;
}

}  // namespace solvix
