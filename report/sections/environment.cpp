#include "report/sections/environment.h"

namespace solvix {

void CEnvironmentSection::Clear() {
  m_columns.Clear();
  m_strWindowsFolder.clear();
  m_strProgramFilesFolder.clear();
  m_strCommonFilesFolder.clear();
  m_strAppDataFolder.clear();
}

ErrorCode CEnvironmentSection::Read(CSectionReading& in, CReportText& reader) {
  in.ReadRows(reader, &m_columns, [this](WStringView line) {
    const CReportRow row(line, m_columns.Size());
    WStringView name;
    if (!m_columns.Field(row, IDS_COL_NAME, &name)) return;
    const WStringView value = m_columns.Column(row, IDS_COL_VALUE);
    if (EqualsNoCase(name, u"SystemRoot") || EqualsNoCase(name, u"windir")) {
      if (m_strWindowsFolder.empty()) m_strWindowsFolder = value;
    } else if (EqualsNoCase(name, u"ProgramFiles")) {
      m_strProgramFilesFolder = value;
    } else if (EqualsNoCase(name, u"CommonProgramFiles")) {
      m_strCommonFilesFolder = value;
    } else if (EqualsNoCase(name, u"AppData")) {
      m_strAppDataFolder = value;
    }
  });
  return kErrorSuccess;
}

}  // namespace solvix
