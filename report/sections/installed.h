// The installed programs section: the uninstall list, one row a program.
#pragma once

#include "report/report_text.h"
#include "report/section_reading.h"

namespace solvix {

class CInstalledSection {
 public:
  explicit CInstalledSection(CSectionReading& in) : m_mapByName{in.HashKey(), in.Pool()} {}

  void Clear() {
    m_mapByName.Clear();
    m_columns.Clear();
  }
  ErrorCode Read(CSectionReading& in, CReportText& reader);

  bool Exists(WStringView name) const { return m_mapByName.Find(ToLower(name)) != nullptr; }

  const RowTable& Programs() const { return m_mapByName; }

 private:
  RowTable m_mapByName;
  CColumns m_columns;
  WString m_strKey;  // the key being built, reused to spare allocations
};

}  // namespace solvix
