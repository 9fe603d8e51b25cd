// The installed programs section: the uninstall list, one row a program.
#pragma once

#include "report/folded_map.h"
#include "report/report_text.h"
#include "report/section_reading.h"
#include "report/shown_row.h"

namespace solvix {

class CInstalledSection {
 public:
  explicit CInstalledSection(CSectionReading& in) : m_byName(in.HashKey()) {}

  void Clear() {
    m_byName.Clear();
    m_columns.Clear();
  }
  ErrorCode Read(CSectionReading& in, CReportText& reader);

  bool Exists(WStringView name) const { return m_byName.Find(name) != nullptr; }

  const CFoldedList<CReportRow>& Programs() const { return m_byName; }
  // Each row as the tables hold it (the row a lookup finds), read-only.
  void Each(const ShownRowFn& onRow) const;


 private:
  CFoldedList<CReportRow> m_byName;  // the first row of a name stays
  CColumns m_columns;
  WString m_strKey;  // the key being built, reused to spare allocations
};

}  // namespace solvix
