/*
 * Keeps four folder paths from the report's environment variables and reports the other rows as
 * skipped. Read splits a row by m_columns, matches its name without regard to case and stores the
 * value as written; Each hands on those that are not empty.
 */
#include "report/sections/environment.h"

#include <utility>

namespace solvix {

void CEnvironmentSection::Clear() {
  m_columns.Clear();
  m_strWindowsFolder.clear();
  m_strProgramFilesFolder.clear();
  m_strCommonFilesFolder.clear();
  m_strAppDataFolder.clear();
}

void CEnvironmentSection::Each(const ShownRowFn& onRow) const {
  const std::pair<const char16_t*, const WString*> kept[] = {{u"SystemRoot", &m_strWindowsFolder},
                                                             {u"ProgramFiles", &m_strProgramFilesFolder},
                                                             {u"CommonProgramFiles", &m_strCommonFilesFolder},
                                                             {u"AppData", &m_strAppDataFolder}};
  for (const auto& [name, folder] : kept) {
    if (folder->empty()) continue;
    ShownRow shown{u"folders", name, {}};
    shown.Add(u"value", *folder);
    onRow(shown);
  }
}

ErrorCode CEnvironmentSection::Read(CSectionReading& in, CReportText& reader) {
  in.ReadRows(reader, &m_columns, [this, &in](WStringView line) {
    const CReportRow row(line, m_columns.Size());
    WStringView name;
    // A row that yields no name field is skipped before its value is looked at.
    if (!m_columns.Field(row, IDS_COL_NAME, &name)) return in.Skipped(line);
    const WStringView value = m_columns.Column(row, IDS_COL_VALUE);
    if (EqualsNoCase(name, u"SystemRoot") || EqualsNoCase(name, u"windir")) {
      // Two variables give this folder, so the first non-empty value stays: SystemRoot with
      // C:\Windows, then windir with D:\Win, leaves C:\Windows. The other folders take their last
      // row. Clear must run between reports, or the old folder would stay.
      if (m_strWindowsFolder.empty()) m_strWindowsFolder = value;
    } else if (EqualsNoCase(name, u"ProgramFiles")) {
      m_strProgramFilesFolder = value;
    } else if (EqualsNoCase(name, u"CommonProgramFiles")) {
      m_strCommonFilesFolder = value;
    } else if (EqualsNoCase(name, u"AppData")) {
      m_strAppDataFolder = value;
    } else {
      in.Skipped(line);
    }
  });
  return kErrorSuccess;
}

}  // namespace solvix
