/*
 * Collects the uninstall list into one table keyed by lower-cased program name, which Each then
 * walks to show the rows.
 */
#include "report/sections/installed.h"

namespace solvix {

ErrorCode CInstalledSection::Read(CSectionReading& in, CReportText& reader) {
  in.ReadRows(reader, &m_columns, [this, &in, &reader](WStringView line) {
    const CReportRow probe(line, m_columns.Size());
    m_strKey.assign(m_columns.Column(probe, IDS_COL_NAME));
    MakeLower(m_strKey);
    // The row is first split over the line just read; only a new name has its text kept and the
    // row rebased onto that copy.
    if (const auto [row, added] = m_byName.TryAdd(m_strKey); added) {
      *row = probe.Rebased(reader.Keep(probe.Line()));
    } else {
      in.Skipped(line);
    }
  });
  return kErrorSuccess;
}

void CInstalledSection::Each(const ShownRowFn& onRow) const {
  ShownRow shown{u"programs", {}, {}};
  for (const auto& [name, row] : m_byName.Entries()) {
    shown.strKey = name;
    shown.fields.clear();
    AddColumnFields(m_columns, row, &shown);
    onRow(shown);
  }
}

}  // namespace solvix
