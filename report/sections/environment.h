// The environment section: the reported system's environment variables, of
// which the reader keeps the folders.
#pragma once

#include "report/report_text.h"
#include "report/section_reading.h"
#include "report/shown_row.h"

namespace solvix {

class CEnvironmentSection {
 public:
  void Clear();
  ErrorCode Read(CSectionReading& in, CReportText& reader);

  // Empty when the report does not give them.
  const WString& WindowsFolder() const { return m_strWindowsFolder; }
  const WString& ProgramFilesFolder() const { return m_strProgramFilesFolder; }
  const WString& CommonFilesFolder() const { return m_strCommonFilesFolder; }
  const WString& AppDataFolder() const { return m_strAppDataFolder; }
  // The folders it keeps, by the variables that give them, read-only.
  void Each(const ShownRowFn& onRow) const;

 private:
  CColumns m_columns;
  WString m_strWindowsFolder;
  WString m_strProgramFilesFolder;
  WString m_strCommonFilesFolder;
  WString m_strAppDataFolder;
};

}  // namespace solvix
