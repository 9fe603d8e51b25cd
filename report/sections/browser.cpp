/*
 * Keeps the certificate rows of a report's browser section and answers from them whether a
 * publisher is disallowed. Read copies each row's text and splits it by the latest column list;
 * Each and IsUntrustedPublisher later find fields through that same list.
 */
#include "report/sections/browser.h"

namespace solvix {

void CBrowserSection::Clear() {
  m_arrCertificates.clear();
  m_certificateText.Clear();
  m_columns.Clear();
}

ErrorCode CBrowserSection::Read(CSectionReading& in, CReportText& reader) {
  std::int32_t subsection = QRNRPT_NONE;
  bool labelNext = false;
  WStringView line;
  if (!in.ReadLine(reader, &line)) return kErrorSuccess;
  while (in.ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty()) {
      // A blank line closes the subsection; the next line that is neither blank, rule nor control
      // names the new one. Rows before the first blank line count as skipped.
      subsection = QRNRPT_NONE;
      labelNext = true;
      continue;
    }
    if (IsRuleLine(line)) continue;
    if (IsControlLine(line)) {
      if (subsection == IDS_INFO_INTERNET_EXPLORER_CERTIFICATES) in.ReadColumns(line, &m_columns);
      continue;
    }
    if (labelNext) {
      subsection = in.LookupLabel(ToLower(Trim(line)));
      labelNext = false;
    } else if (subsection == IDS_INFO_INTERNET_EXPLORER_CERTIFICATES) {
      m_arrCertificates.emplace_back(m_certificateText.Store(line), m_columns.Size());
    } else {
      in.Skipped(line);
    }
  }
  // Also returned after a cancel or the line bound; only the reading's own flags tell these apart.
  return kErrorSuccess;
}

void CBrowserSection::Each(const ShownRowFn& onRow) const {
  ShownRow shown{u"certificates", {}, {}};
  for (const CReportRow& row : m_arrCertificates) {
    shown.strKey = m_columns.Column(row, IDS_COL_NAME);
    shown.fields.clear();
    AddColumnFields(m_columns, row, &shown);
    onRow(shown);
  }
}

bool CBrowserSection::IsUntrustedPublisher(WStringView name) const {
  const WString lowerName = ToLower(name);
  WString store;
  WString subject;
  for (const CReportRow& row : m_arrCertificates) {
    if (!m_columns.Value(row, IDS_COL_STORE, &store) || !EqualsNoCase(store, u"Disallowed")) continue;
    // Matches part of the subject, without case: "acme" finds "CN=Acme Ltd".
    if (m_columns.Value(row, IDS_COL_NAME, &subject) && ToLower(subject).find(lowerName) != WString::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace solvix
