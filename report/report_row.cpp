#include "report/report_row.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace solvix {

namespace {

// Hands the position of each tab at or after `from` to `onTab`, in order,
// until it returns false. Finding a field means passing the tabs before it
// in one pass; where the compiler offers SSE2 (every x86-64 build) the pass
// looks at eight units at a time, since rows are split and fields looked up
// for every row of a report.
template <typename OnTab>
void PassTabs(WStringView line, std::size_t from, OnTab onTab) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi16(u'\t');
  for (; i + 8 <= line.size(); i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
    // Two mask bits per unit: keep the low one. The tabs are taken lowest
    // first (no population count: x86-64 without POPCNT makes it a call).
    for (auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, tab))) & 0x5555u; mask != 0;
         mask &= mask - 1) {
      if (!onTab(i + static_cast<std::size_t>(std::countr_zero(mask)) / 2)) return;
    }
  }
#endif
  for (; i < line.size(); ++i) {
    if (line[i] == u'\t' && !onTab(i)) return;
  }
}

// The position of the n-th tab (n >= 1) at or after `from`, or npos; n is
// left with the number of tabs still wanted (0 when found).
std::size_t NthTab(WStringView line, std::size_t from, std::size_t& n) {
  std::size_t found = WStringView::npos;
  PassTabs(line, from, [&](std::size_t tab) {
    if (--n > 0) return true;
    found = tab;
    return false;
  });
  return found;
}

}  // namespace

CReportRow::CReportRow(WStringView line, std::size_t maxFields) {
  SetLine(line);
  // The tabs are counted up to the one that begins the last field: the rest
  // of the line (often the longest field) is not looked at.
  const std::size_t wanted = std::max<std::size_t>(maxFields, 1) - 1;
  std::size_t left = wanted;
  if (left > 0) NthTab(Line(), 0, left);
  m_nFields = static_cast<std::uint32_t>(1 + wanted - left);
}

WStringView CReportRow::Field(std::size_t index) const {
  if (index >= m_nFields) return {};
  // The row has at least as many tabs as it has fields after the first.
  std::size_t before = index;
  const WStringView line = Line();
  const std::size_t start = index > 0 ? NthTab(line, 0, before) + 1 : 0;
  if (index + 1 == m_nFields) return line.substr(start);
  std::size_t one = 1;
  return line.substr(start, NthTab(line, start, one) - start);
}

CSplitRow::CSplitRow(WStringView line, std::size_t maxFields) {
  // The tabs up to the one that begins the last field, in one pass.
  const std::size_t wanted = std::max<std::size_t>(maxFields, 1) - 1;
  std::size_t found = 0;
  if (wanted > 0) {
    PassTabs(line, 0, [&](std::size_t tab) {
      if (found < kNotedTabs) m_arrTabs[found] = static_cast<std::uint32_t>(tab);
      return ++found < wanted;
    });
  }
  m_row = CReportRow::WithFieldCount(line, static_cast<std::uint32_t>(found + 1));
}

WStringView CSplitRow::Field(std::size_t index) const {
  const std::size_t count = m_row.FieldCount();
  if (index >= count) return {};
  // Fields beyond the noted tabs are found by the row itself.
  if (index >= kNotedTabs) return m_row.Field(index);
  const WStringView line = m_row.Line();
  const std::size_t start = index > 0 ? m_arrTabs[index - 1] + 1 : 0;
  if (index + 1 == count) return line.substr(start);
  return line.substr(start, m_arrTabs[index] - start);
}

WStringArray SplitRowFields(WStringView line, std::size_t maxFields) {
  const CReportRow row(line, maxFields);
  WStringArray fields;
  fields.reserve(row.FieldCount());
  for (std::size_t i = 0; i < row.FieldCount(); ++i) fields.emplace_back(row.Field(i));
  return fields;
}

}  // namespace solvix
