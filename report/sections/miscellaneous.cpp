/*
 * Picks two items out of a table of labelled rows and turns them into a number and a lower-cased
 * text. Read finds the item through its label's identifier, and Each shows what was found under
 * the label's name.
 */
#include "report/sections/miscellaneous.h"

#include <string>

#include "report/report_time.h"

namespace solvix {

void CMiscSection::Each(const ShownRowFn& onRow) const {
  // Zero is a real reading and is shown; only the negative start value hides the row.
  if (m_nFreeSystemPtes >= 0) {
    ShownRow shown{u"items", ColumnName(IDS_ETC_FREESYSPTES, 0), {}};
    shown.Add(u"content", FromAscii(std::to_string(m_nFreeSystemPtes)));
    onRow(shown);
  }
  if (!m_strWmiStatus.empty()) {
    ShownRow shown{u"items", ColumnName(IDS_ETC_WMI, 0), {}};
    shown.Add(u"content", m_strWmiStatus);
    onRow(shown);
  }
}

ErrorCode CMiscSection::Read(CSectionReading& in, CReportText& reader) {
  in.ReadRows(reader, &m_columns, [this, &in](WStringView line) {
    const CReportRow row(line, m_columns.Size());
    const WString content = ToLower(m_columns.Column(row, IDS_COL_CONTENT));
    switch (in.LookupLabel(ToLower(m_columns.Column(row, IDS_COL_ITEM)))) {
      case IDS_ETC_FREESYSPTES: {
        std::int32_t ptes = 0;
        // Content that does not scan as a number leaves the earlier value, which may come from
        // SetFreeSystemPtes.
        if (ScanInt32(content, &ptes)) m_nFreeSystemPtes = ptes;
        break;
      }
      case IDS_ETC_WMI:
        m_strWmiStatus = content;
        break;
      default:
        in.Skipped(line);
        break;
    }
  });
  return kErrorSuccess;
}

}  // namespace solvix
