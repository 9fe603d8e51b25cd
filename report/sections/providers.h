// The network and the Winsock sections: subsections under titles of their
// own, of which the reader keeps the layered service providers ("WinSock\LSP"
// in the network section, "Lsp" in the Winsock section). Both fill one table
// and read rows by one column list.
#pragma once

#include <vector>

#include "report/folded_map.h"
#include "report/report_text.h"
#include "report/section_reading.h"
#include "report/shown_row.h"

namespace solvix {

class CProviderSection {
 public:
  explicit CProviderSection(CSectionReading& in) : m_byName(in.HashKey()) {}

  void Clear() {
    m_byName.Clear();
    m_arrFromWinsock.clear();
    m_columns.Clear();
  }
  // Reads a section whose providers are under `lspTitle` (the Winsock
  // section's when `fromWinsock`).
  ErrorCode Read(CSectionReading& in, CReportText& reader, WStringView lspTitle, bool fromWinsock);

  bool Exists(WStringView name) const { return m_byName.Find(name) != nullptr; }

  const CFoldedList<CReportRow>& Providers() const { return m_byName; }
  // Each provider that the network section (or the Winsock section) listed
  // first, read-only.
  void Each(bool fromWinsock, const ShownRowFn& onRow) const;

 private:
  CFoldedList<CReportRow> m_byName;  // the first row of a name stays
  std::vector<bool> m_arrFromWinsock;  // for each entry: the Winsock section listed it
  CColumns m_columns;
};

}  // namespace solvix
