// The Internet Explorer section: subsections under labels of their own, of
// which the reader keeps the certificates.
#pragma once

#include <vector>

#include "report/report_text.h"
#include "report/section_reading.h"
#include "report/shown_row.h"

namespace solvix {

class CBrowserSection {
 public:
  explicit CBrowserSection(CSectionReading& in) : m_certificateText(in.Pool()) {}

  void Clear();
  ErrorCode Read(CSectionReading& in, CReportText& reader);

  // A certificate in the "Disallowed" store whose name contains `name`.
  bool IsUntrustedPublisher(WStringView name) const;

  const std::vector<CReportRow>& Certificates() const { return m_arrCertificates; }
  // Each row as the tables hold it (the certificates in the report's order, keyed by their name), read-only.
  void Each(const ShownRowFn& onRow) const;


 private:
  std::vector<CReportRow> m_arrCertificates;
  CTextArena m_certificateText;
  CColumns m_columns;
};

}  // namespace solvix
