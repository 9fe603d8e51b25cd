// What every section reader of a report shares while the report is read:
// the lines (counted against the setup's bound, the caller's cancel request
// asked between them, and what CQrnRptInfo records of each section), the
// labels of the settings, the column lists of a section, the tables' hash
// key and the memory they all take from.
//
// A section (report/sections/) keeps its tables, its reader and its
// questions side by side; CQrnRptInfo frames the file (header, labels,
// dispatch to the readers, path aliases) and hands out the views.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "report/kept_text.h"
#include "report/report_ids.h"
#include "report/report_row.h"
#include "report/report_text.h"
#include "report/sealed_map.h"
#include "report/text_hash.h"
#include "report/text_map.h"
#include "text/text.h"

namespace solvix {

// Which identifier each field of a row holds, position by position
// (QRNRPT_NONE for an unknown column label).
using ColumnList = std::vector<std::int32_t>;
using RowTable = CTextMap<CReportRow>;         // owns its rows
using RowIndex = CTextMap<const CReportRow*>;  // rows owned by another table

// The field of `row` at the first position of `column` in `columns`.
bool GetColumnValue(std::int32_t column, const ColumnList& columns, const CReportRow& row, WString* out);

// The columns of a kind of row: the list of the last "^:c:" line, and the
// first position of each identifier (-1 when absent), so that a row's field
// is found without walking a list of any length.
class CColumns {
 public:
  CColumns() { m_arrPos.fill(-1); }

  void Clear() {
    m_list.clear();
    m_arrPos.fill(-1);
  }
  // The list to fill in place (its memory is reused line after line);
  // Index must follow.
  ColumnList* Fill() { return &m_list; }
  void Index();
  const ColumnList& List() const { return m_list; }
  std::size_t Size() const { return m_list.size(); }
  std::int32_t Pos(std::int32_t column) const { return m_arrPos[column]; }
  bool Has(std::int32_t column) const { return m_arrPos[column] >= 0; }

  // The field of `row` under `column`; false when the list lacks the column
  // or the row lacks the field.
  bool Field(const CReportRow& row, std::int32_t column, WStringView* out) const {
    const std::int32_t pos = m_arrPos[column];
    if (pos < 0 || static_cast<std::size_t>(pos) >= row.FieldCount()) return false;
    *out = row.Field(pos);
    return true;
  }
  // The text under `column`, empty when missing.
  WStringView Column(const CReportRow& row, std::int32_t column) const {
    WStringView text;
    Field(row, column, &text);
    return text;
  }
  WStringView Column(const CSplitRow& row, std::int32_t column) const {
    const std::int32_t pos = m_arrPos[column];
    return pos < 0 ? WStringView() : row.Field(static_cast<std::size_t>(pos));
  }
  // The field under `column` as a text of its own; false (and *out empty)
  // when the row has none.
  bool Value(const CReportRow& row, std::int32_t column, WString* out) const {
    return GetColumnValue(column, m_list, row, out);
  }
  bool Value(const CFoundRow& row, std::int32_t column, WString* out) const {
    out->clear();
    return row && Value(*row, column, out);
  }

 private:
  ColumnList m_list;
  std::array<std::int32_t, kQrnReportLabelCount> m_arrPos;
};

// A line of a report that its reading set aside: its number in the file and
// its text, cut after kSkippedTextUnits.
struct SkippedLine {
  std::uint64_t nLine = 0;
  WString strText;
};
inline constexpr std::size_t kSkippedShown = 5;
inline constexpr std::size_t kSkippedTextUnits = 200;

class CSectionReading {
 public:
  explicit CSectionReading(const CTextHashKey& hashKey) : m_hashKey(hashKey) {}
  CSectionReading(const CSectionReading&) = delete;
  CSectionReading& operator=(const CSectionReading&) = delete;

  // --- one report ----------------------------------------------------------

  // Readies the reading of a report of at most `maxLines` lines, asking
  // `cancelled` every few thousand lines.
  void Begin(std::uint64_t maxLines, std::function<bool()> cancelled) {
    m_nMaxLines = maxLines;
    m_fnCancelled = std::move(cancelled);
    m_nLinesRead = 0;
    m_bCancelled = false;
  }
  void End() { m_fnCancelled = nullptr; }
  // Forgets the report's lines and what the tables keep of it (before the
  // pool is cleared).
  void Clear();

  // The next line of `reader` (of the report, or of a file beside it). False
  // at the end of the data, once cancelled, or past the line bound.
  bool ReadLine(CReportText& reader, WStringView* line);
  // Reads up to and including the next line that begins with "=".
  void SkipToSectionEnd(CReportText& reader);
  // Reads a section of plain rows: the framing line, then every line up to
  // the closing "=" line; empty and "-" lines are skipped, "^:c:" lines set
  // `columns`, and every other line goes to `onRow`.
  template <typename RowFn>
  void ReadRows(CReportText& reader, CColumns* columns, RowFn&& onRow);
  // A "^:" line: "^:c:" replaces `columns`; others are ignored.
  void ReadColumns(WStringView line, CColumns* columns) const;
  // The column identifiers of a "^:c:" line (none for another line).
  void ParseColumns(WStringView line, ColumnList* columns) const;

  // Stores `row` (split over the line just read) in `owner` under head + tail
  // unless the key is present, keeping the line's text; nullptr when the key
  // was present.
  const CReportRow* AddRow(CReportText& reader, RowTable& owner, const TextKeyHead& head, WStringView tail,
                           const CReportRow& row);

  std::uint32_t CodePage() const { return m_nCodePage; }
  void SetCodePage(std::uint32_t codePage) { m_nCodePage = codePage; }
  bool Cancelled() const { return m_bCancelled; }
  bool TooManyLines() const { return m_bTooManyLines; }
  bool AtEnd() const { return m_bAtEnd; }
  // The last line that was not empty began with "=".
  bool LastLineFrame() const { return m_bLastLineFrame; }
  // Data lines since StartSection.
  std::size_t SectionRows() const { return m_nSectionRows; }
  void StartSection() {
    m_nSectionRows = 0;
    m_nSectionSkipped = 0;
    m_arrSkipped.clear();
  }
  // The line just read is one the section's reader keeps nothing of (no
  // rule places it, or a row of a kind the tables drop): counted, and the
  // first few kept for a look inside the report.
  void Skipped(WStringView line) {
    ++m_nSectionSkipped;
    if (m_arrSkipped.size() < kSkippedShown) NoteSkipped(line);
  }
  // Lines Skipped since StartSection, and the first of them.
  std::size_t SectionSkipped() const { return m_nSectionSkipped; }
  const std::vector<SkippedLine>& SectionSkippedLines() const { return m_arrSkipped; }
  // The number of the line just read in its file (the first is 1).
  std::uint64_t LineNumber() const { return m_nLinesRead; }

  // --- labels ----------------------------------------------------------------

  // Adds the labels of one settings value: lower-cased, split at ";", empty
  // pieces skipped; a text seen before gets the new identifier.
  void AddLabels(std::int32_t id, WStringView value);
  void ClearLabels() { m_mapLabels.clear(); }
  // The identifier of a label text as given (callers lower-case it), or
  // QRNRPT_NONE.
  std::int32_t LookupLabel(WStringView text) const {
    const auto found = m_mapLabels.find(text);
    return found == m_mapLabels.end() ? QRNRPT_NONE : found->second;
  }

  // --- what the tables share -------------------------------------------------

  const CTextHashKey& HashKey() const { return m_hashKey; }
  CPagePool* Pool() { return &m_pool; }
  KeptByteTable* KeptBytes() { return &m_keptBytes; }
  const KeptByteTable* KeptBytes() const { return &m_keptBytes; }
  CKeyHeads* KeyHeads() { return &m_keyHeads; }

 private:
  // The labels come from the settings, not from the report: a plain map.
  struct LabelHash {
    using is_transparent = void;
    std::size_t operator()(WStringView text) const { return std::hash<WStringView>{}(text); }
  };

  const CTextHashKey& m_hashKey;
  std::uint64_t m_nMaxLines = 0;
  std::uint64_t m_nLinesRead = 0;  // against m_nMaxLines, and when to ask m_fnCancelled
  bool m_bTooManyLines = false;
  std::function<bool()> m_fnCancelled;  // the caller's cancel request, during a report
  bool m_bCancelled = false;            // the request said so: every read ends
  std::uint32_t m_nCodePage = 0;
  // How the lines read so far went, for what the report holds.
  bool m_bAtEnd = false;           // the report has no more lines
  void NoteSkipped(WStringView line);

  bool m_bLastLineFrame = false;   // the last line that was not empty began with "="
  std::size_t m_nSectionRows = 0;  // data lines since the section's label
  std::size_t m_nSectionSkipped = 0;      // of them, lines kept nowhere
  std::vector<SkippedLine> m_arrSkipped;  // the first of those
  std::unordered_map<WString, std::int32_t, LabelHash, std::equal_to<>> m_mapLabels;  // lower-cased, matched as given

  // The memory of one report's tables and texts, cleared with them (declared
  // before them, so that it outlives them).
  CPagePool m_pool;
  KeptByteTable m_keptBytes;  // how texts kept as an 8-bit report's bytes convert
  CKeyHeads m_keyHeads{m_hashKey, &m_pool, &m_keptBytes};  // folders and registry keys, for the sealed tables
};

// `text` lower-cased with every `remove` taken out (" (stealth)", " (part)"), into *out.
void LowerWithout(WStringView text, WStringView remove, WString* out);

inline bool IsSectionEnd(WStringView line) { return !line.empty() && line[0] == u'='; }
inline bool IsRuleLine(WStringView line) { return !line.empty() && line[0] == u'-'; }
inline bool IsControlLine(WStringView line) { return StartsWith(line, u"^:"); }

template <typename RowFn>
void CSectionReading::ReadRows(CReportText& reader, CColumns* columns, RowFn&& onRow) {
  WStringView line;
  if (!ReadLine(reader, &line)) return;
  while (ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty() || IsRuleLine(line)) continue;
    if (IsControlLine(line)) {
      ReadColumns(line, columns);
      continue;
    }
    onRow(line);
  }
}

}  // namespace solvix
