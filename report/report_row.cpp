#include "report/report_row.h"

#include <algorithm>

namespace solvix {

CReportRow::CReportRow(WStringView line, std::size_t maxFields) : m_strLine(line) {
  const std::size_t limit = std::max<std::size_t>(maxFields, 1);
  std::size_t fields = 1;
  for (const char16_t c : line) {
    if (c == u'\t' && ++fields == limit) break;
  }
  m_nFields = static_cast<std::uint32_t>(std::min(fields, limit));
}

WStringView CReportRow::Field(std::size_t index) const {
  if (index >= m_nFields) return {};
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) start = m_strLine.find(u'\t', start) + 1;
  if (index + 1 == m_nFields) return m_strLine.substr(start);
  return m_strLine.substr(start, m_strLine.find(u'\t', start) - start);
}

WStringArray SplitRowFields(WStringView line, std::size_t maxFields) {
  const CReportRow row(line, maxFields);
  WStringArray fields;
  fields.reserve(row.FieldCount());
  for (std::size_t i = 0; i < row.FieldCount(); ++i) fields.emplace_back(row.Field(i));
  return fields;
}

}  // namespace solvix
