// The report file while it is written: a new file beside the report's name,
// given that name only once the whole report is in it. Whatever stops the
// writing before (an error, Ctrl+C) leaves no part of a report under the
// name, and an earlier report of that name stays until the new one replaces it.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/file.h"
#include "text/text.h"

namespace solvix {

class CReportOutput {
 public:
  CReportOutput() = default;
  ~CReportOutput();  // removes the file when Commit did not name it
  CReportOutput(const CReportOutput&) = delete;
  CReportOutput& operator=(const CReportOutput&) = delete;

  // Makes the new file "<path>.partial" (".partial2" to ".partial9" when
  // taken, never one that is there): the error of making it (3 for a folder
  // that is not there, 5 for one that cannot be written to, 80 when every
  // name is taken).
  ErrorCode Create(WStringView path);
  // Appends bytes; the first error is kept and later writes do nothing.
  void Write(std::string_view bytes);
  ErrorCode Error() const { return m_nError; }
  // Closes the file and names it `path` (replacing a file there): the first
  // write error, or the renaming's, and then the file is gone.
  ErrorCode Commit();
  const WString& PartialPath() const { return m_strPartial; }

 private:
  void Discard();

  CFile m_file;
  WString m_strPath;
  WString m_strPartial;
  ErrorCode m_nError = kErrorSuccess;
};

}  // namespace solvix
