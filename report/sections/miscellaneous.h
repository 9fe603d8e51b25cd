// The miscellaneous ("etc.") section: items and their contents, of which
// the reader keeps the free system page-table entries and the WMI status.
#pragma once

#include <cstdint>

#include "report/report_text.h"
#include "report/section_reading.h"
#include "report/shown_row.h"

namespace solvix {

class CMiscSection {
 public:
  void Clear() {
    m_columns.Clear();
    m_strWmiStatus.clear();
    m_nFreeSystemPtes = -1;
  }
  ErrorCode Read(CSectionReading& in, CReportText& reader);

  const WString& WmiStatus() const { return m_strWmiStatus; }
  // -1 when the report does not give them.
  std::int32_t FreeSystemPtes() const { return m_nFreeSystemPtes; }
  // The header may give them too; the last reading stands.
  void SetFreeSystemPtes(std::int32_t ptes) { m_nFreeSystemPtes = ptes; }
  // The items it keeps, read-only.
  void Each(const ShownRowFn& onRow) const;

 private:
  CColumns m_columns;
  WString m_strWmiStatus;
  std::int32_t m_nFreeSystemPtes = -1;
};

}  // namespace solvix
