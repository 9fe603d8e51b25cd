#include "report/report_row.h"

#include <algorithm>
#include <cstring>

namespace solvix {

namespace {

// Every tab of the line is counted: a loop without an early exit is one the
// compiler vectorises, and on the short lines of a report that is quicker
// than stopping at the tab that ends the last field. The count is kept in 16
// bits per piece of the line so that it stays in the vector lanes.
std::size_t CountTabs(WStringView line) {
  constexpr std::size_t kPiece = 0xFFFF;
  std::size_t tabs = 0;
  for (std::size_t at = 0; at < line.size(); at += kPiece) {
    const WStringView piece = line.substr(at, kPiece);
    std::uint16_t count = 0;
    for (const char16_t c : piece) count = static_cast<std::uint16_t>(count + (c == u'\t' ? 1 : 0));
    tabs += count;
  }
  return tabs;
}

// The position of the first tab at or after `from`, or npos. Four units are
// tested at a time as one 64-bit word (a lane that is zero after the XOR held
// a tab; lanes above it may be flagged wrongly, so the exact place is then
// found unit by unit).
std::size_t FindTab(WStringView line, std::size_t from) {
  constexpr std::uint64_t kOnes = 0x0001000100010001;
  constexpr std::uint64_t kTops = 0x8000800080008000;
  std::size_t i = from;
  for (; i + 4 <= line.size(); i += 4) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + i, sizeof word);
    const std::uint64_t tabs = word ^ (kOnes * u'\t');
    if (((tabs - kOnes) & ~tabs & kTops) != 0) break;
  }
  for (; i < line.size(); ++i) {
    if (line[i] == u'\t') return i;
  }
  return WStringView::npos;
}

}  // namespace

CReportRow::CReportRow(WStringView line, std::size_t maxFields) : m_strLine(line) {
  m_nFields = static_cast<std::uint32_t>(std::min(CountTabs(line) + 1, std::max<std::size_t>(maxFields, 1)));
}

WStringView CReportRow::Field(std::size_t index) const {
  if (index >= m_nFields) return {};
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) start = FindTab(m_strLine, start) + 1;
  if (index + 1 == m_nFields) return m_strLine.substr(start);
  return m_strLine.substr(start, FindTab(m_strLine, start) - start);
}

WStringArray SplitRowFields(WStringView line, std::size_t maxFields) {
  const CReportRow row(line, maxFields);
  WStringArray fields;
  fields.reserve(row.FieldCount());
  for (std::size_t i = 0; i < row.FieldCount(); ++i) fields.emplace_back(row.Field(i));
  return fields;
}

}  // namespace solvix
