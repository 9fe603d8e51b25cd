// One data row of a report: the line as read, split at tabs on demand.
//
// A row is split into at most as many fields as its kind's column list had
// entries when the row was read; the last field takes the rest of the line,
// tabs included. The row keeps only the line and that field count and finds a
// field by walking the tabs, which keeps large reports small in memory (rows
// are short, and most are never queried).
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>

#include "text/text.h"

namespace solvix {

class CReportRow {
 public:
  CReportRow() = default;
  // `line` must outlive the row (the report keeps it in its arena).
  CReportRow(WStringView line, std::size_t maxFields);

  // Number of fields: at least 1, at most max(maxFields, 1).
  std::size_t FieldCount() const { return m_nFields; }
  // The field at `index`, or an empty view past the last field.
  WStringView Field(std::size_t index) const;
  WStringView Line() const { return {m_pLine, m_nLength}; }
  // The same fields over a copy of the line (kept elsewhere).
  CReportRow Rebased(WStringView copy) const {
    CReportRow row = *this;
    row.SetLine(copy);
    return row;
  }

 private:
  friend class CSplitRow;
  // A row whose fields were counted by its split.
  static CReportRow WithFieldCount(WStringView line, std::uint32_t fields) {
    CReportRow row;
    row.SetLine(line);
    row.m_nFields = fields;
    return row;
  }
  // The line as a pointer and a 32-bit size (16 bytes a row where a view
  // and the count take 24); a line of 4G units or more is cut there.
  void SetLine(WStringView line) {
    m_pLine = line.data();
    m_nLength = static_cast<std::uint32_t>(std::min<std::size_t>(line.size(), UINT32_MAX));
  }

  const char16_t* m_pLine = nullptr;
  std::uint32_t m_nLength = 0;
  std::uint32_t m_nFields = 1;
};

// A row a table hands out, or none: over the table's own text, or over a
// copy of it that the row owns (text kept as an 8-bit report's bytes and
// converted when asked for).
class CFoundRow {
 public:
  CFoundRow() = default;
  explicit CFoundRow(const CReportRow& row) : m_row(row), m_bFound(true) {}
  CFoundRow(WString text, std::size_t maxFields)
      : m_pText(std::make_unique<WString>(std::move(text))), m_row(*m_pText, maxFields), m_bFound(true) {}

  explicit operator bool() const { return m_bFound; }
  const CReportRow& operator*() const { return m_row; }
  const CReportRow* operator->() const { return &m_row; }

 private:
  std::unique_ptr<WString> m_pText;  // the row's own copy, where it has one
  CReportRow m_row;
  bool m_bFound = false;
};

// A row split once, for the readers that take several of its fields as soon
// as it is read: the positions of its first tabs are noted in the one pass
// that counts them, so a field costs no further pass over the line.
class CSplitRow {
 public:
  CSplitRow(WStringView line, std::size_t maxFields);

  const CReportRow& Row() const { return m_row; }
  // The same field as Row().Field(index).
  WStringView Field(std::size_t index) const;

 private:
  static constexpr std::size_t kNotedTabs = 15;
  CReportRow m_row;
  std::array<std::uint32_t, kNotedTabs> m_arrTabs{};  // the first tabs' positions
};

// The fields SplitRow would produce for `line` with `maxFields` columns.
WStringArray SplitRowFields(WStringView line, std::size_t maxFields);

}  // namespace solvix
