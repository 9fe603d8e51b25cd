// The Internet Explorer section: subsections under labels of their own, of
// which the reader keeps the certificates.
#pragma once

#include <vector>

#include "report/report_text.h"
#include "report/section_reading.h"

namespace solvix {

class CBrowserSection {
 public:
  explicit CBrowserSection(CSectionReading& in) : m_certificateText(in.Pool()) {}

  void Clear();
  ErrorCode Read(CSectionReading& in, CReportText& reader);

  // A certificate in the "Disallowed" store whose name contains `name`.
  bool IsUntrustedPublisher(WStringView name) const;

  const std::vector<CReportRow>& Certificates() const { return m_arrCertificates; }

 private:
  std::vector<CReportRow> m_arrCertificates;
  CTextArena m_certificateText;
  CColumns m_columns;
};

}  // namespace solvix
