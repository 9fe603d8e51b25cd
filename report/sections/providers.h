// The network and the Winsock sections: subsections under titles of their
// own, of which the reader keeps the layered service providers ("WinSock\LSP"
// in the network section, "Lsp" in the Winsock section). Both fill one table
// and read rows by one column list.
#pragma once

#include "report/report_text.h"
#include "report/section_reading.h"

namespace solvix {

class CProviderSection {
 public:
  explicit CProviderSection(CSectionReading& in) : m_mapByName{in.HashKey(), in.Pool()} {}

  void Clear() {
    m_mapByName.Clear();
    m_columns.Clear();
  }
  // Reads a section whose providers are under `lspTitle`.
  ErrorCode Read(CSectionReading& in, CReportText& reader, WStringView lspTitle);

  bool Exists(WStringView name) const { return m_mapByName.Find(ToLower(name)) != nullptr; }

  const RowTable& Providers() const { return m_mapByName; }

 private:
  RowTable m_mapByName;
  CColumns m_columns;
};

}  // namespace solvix
