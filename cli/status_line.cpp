#include "cli/status_line.h"

#include <algorithm>
#include <string>

#include "cli/cli_common.h"
#include "platform/console.h"

namespace solvix::cli {

// Takes one UTF-16 unit; the halves of a surrogate pair count one column each, two together.
int ColumnsOf(char16_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                    (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6);
  return wide ? 2 : 1;
}

CStatusLine::CStatusLine(bool quiet, bool verbose, int terminalColumns) : m_nColumns(terminalColumns) {
  if (verbose) {
    m_eMode = Mode::kLines;
  } else if (!quiet && terminalColumns > 0) {
    m_eMode = Mode::kRewrite;
  }
}

void CStatusLine::Show(const WString& status) {
  // Status texts name troubles and reports: no control character of theirs
  // reaches the terminal.
  const WString text = ShowControls(status);
  if (m_eMode == Mode::kLines) WriteStderr(ToUtf8(text) + "\n");
  if (m_eMode != Mode::kRewrite) return;
  // The text stays short of the last column, so the terminal never wraps
  // it onto a second line that a carriage return could not reach.
  WString fit;
  int width = 0;
  for (const char16_t c : text) {
    if (width + ColumnsOf(c) > m_nColumns - 1) break;
    width += ColumnsOf(c);
    fit.push_back(c);
  }
  const int cover = std::max(0, m_nShown - width);
  WriteStderr("\r" + ToUtf8(fit) + std::string(static_cast<std::size_t>(cover), ' '));
  m_nShown = std::max(m_nShown, width);
}

void CStatusLine::Finish() {
  if (m_eMode == Mode::kRewrite && m_nShown > 0) {
    WriteStderr("\r" + std::string(static_cast<std::size_t>(m_nShown), ' ') + "\r");
  }
  m_nShown = 0;
}

}  // namespace solvix::cli
