#include "report/sections/installed.h"

namespace solvix {

ErrorCode CInstalledSection::Read(CSectionReading& in, CReportText& reader) {
  in.ReadRows(reader, &m_columns, [this, &in, &reader](WStringView line) {
    const CReportRow probe(line, m_columns.Size());
    m_strKey.assign(m_columns.Column(probe, IDS_COL_NAME));
    MakeLower(m_strKey);
    in.AddRow(reader, m_mapByName, {}, m_strKey, probe);
  });
  return kErrorSuccess;
}

}  // namespace solvix
