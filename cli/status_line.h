// Status texts of a run on stderr: nowhere, a line each, or one line on a
// terminal that every new text rewrites. A run shows about a hundred of them;
// as lines they would bury its result.
#pragma once

#include "text/text.h"

namespace solvix::cli {

// Columns a character takes on a terminal: two for the wide East Asian ones
// (Hangul above all), one for the rest.
int ColumnsOf(char16_t c);

class CStatusLine {
 public:
  enum class Mode { kOff, kLines, kRewrite };

  // `terminalColumns` is 0 when stderr is no terminal.
  CStatusLine(bool quiet, bool verbose, int terminalColumns);

  Mode GetMode() const { return m_eMode; }
  void Show(const WString& text);
  // Leaves the terminal's line empty for what the run prints next.
  void Finish();

 private:
  Mode m_eMode = Mode::kOff;
  int m_nColumns;
  int m_nShown = 0;  // columns the line holds
};

}  // namespace solvix::cli
