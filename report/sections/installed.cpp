#include "report/sections/installed.h"

namespace solvix {

ErrorCode CInstalledSection::Read(CSectionReading& in, CReportText& reader) {
  in.ReadRows(reader, &m_columns, [this, &reader](WStringView line) {
    const CReportRow probe(line, m_columns.Size());
    m_strKey.assign(m_columns.Column(probe, IDS_COL_NAME));
    MakeLower(m_strKey);
    if (const auto [row, added] = m_byName.TryAdd(m_strKey); added) *row = probe.Rebased(reader.Keep(probe.Line()));
  });
  return kErrorSuccess;
}

}  // namespace solvix
