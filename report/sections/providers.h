// The network and the Winsock sections: subsections under titles of their
// own, of which the reader keeps the layered service providers ("WinSock\LSP"
// in the network section, "Lsp" in the Winsock section). Both fill one table
// and read rows by one column list.
#pragma once

#include "report/folded_map.h"
#include "report/report_text.h"
#include "report/section_reading.h"

namespace solvix {

class CProviderSection {
 public:
  explicit CProviderSection(CSectionReading& in) : m_byName(in.HashKey()) {}

  void Clear() {
    m_byName.Clear();
    m_columns.Clear();
  }
  // Reads a section whose providers are under `lspTitle`.
  ErrorCode Read(CSectionReading& in, CReportText& reader, WStringView lspTitle);

  bool Exists(WStringView name) const { return m_byName.Find(name) != nullptr; }

  const CFoldedList<CReportRow>& Providers() const { return m_byName; }

 private:
  CFoldedList<CReportRow> m_byName;  // the first row of a name stays
  CColumns m_columns;
};

}  // namespace solvix
