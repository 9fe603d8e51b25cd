#include "report/section_reading.h"

#include <algorithm>

namespace solvix {
namespace {

bool IsDecimalDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool GetColumnValue(std::int32_t column, const ColumnList& columns, const CReportRow& row, WString* out) {
  out->clear();
  const auto it = std::find(columns.begin(), columns.end(), column);
  if (it == columns.end()) return false;
  const std::size_t pos = static_cast<std::size_t>(it - columns.begin());
  if (pos >= row.FieldCount()) return false;
  *out = row.Field(pos);
  return true;
}

void LowerWithout(WStringView text, WStringView remove, WString* out) {
  out->assign(text);
  MakeLower(*out);
  if (out->find(remove) != WString::npos) *out = ReplaceAll(*out, remove, u"");
}

void CColumns::Index() {
  m_arrPos.fill(-1);
  for (std::size_t i = m_list.size(); i-- > 0;) {
    if (m_list[i] >= 0 && m_list[i] < kQrnReportLabelCount) m_arrPos[m_list[i]] = static_cast<std::int32_t>(i);
  }
}

void CSectionReading::Clear() {
  m_nCodePage = 0;
  m_nLinesRead = 0;
  m_bTooManyLines = false;
  m_bAtEnd = false;
  m_bLastLineFrame = false;
  m_nSectionRows = 0;
  m_nSectionSkipped = 0;
  m_arrSkipped.clear();
  m_keyHeads.Clear();
  m_keptBytes = {};
  m_pool.Clear();  // after every table and text that took memory from it
}

bool CSectionReading::ReadLine(CReportText& reader, WStringView* line) {
  if (m_bCancelled || m_bTooManyLines) return false;
  ++m_nLinesRead;
  // Asked every 4096 lines: often enough for a prompt stop, seldom enough to
  // cost nothing beside the reading.
  if (m_fnCancelled && (m_nLinesRead & 0xFFF) == 0 && (m_bCancelled = m_fnCancelled())) return false;
  if (!reader.Next(line, m_nCodePage)) {
    --m_nLinesRead;  // so that LineNumber stays the last line's
    m_bAtEnd = true;
    return false;
  }
  // Past the bound the report ends for every reader, and OpenReport refuses it.
  if (m_nLinesRead > m_nMaxLines) {
    m_bTooManyLines = true;
    return false;
  }
  const WStringView text = *line;
  if (!text.empty()) {
    m_bLastLineFrame = text[0] == u'=';
    if (!m_bLastLineFrame && text != u"-" && !StartsWith(text, u"^:")) ++m_nSectionRows;
  }
  return true;
}

void CSectionReading::NoteSkipped(WStringView line) {
  m_arrSkipped.push_back({m_nLinesRead, WString(line.substr(0, kSkippedTextUnits))});
}

void CSectionReading::SkipToSectionEnd(CReportText& reader) {
  WStringView line;
  if (!ReadLine(reader, &line)) return;
  while (ReadLine(reader, &line)) {
    if (!line.empty() && line[0] == u'=') return;
  }
}

void CSectionReading::ParseColumns(WStringView line, ColumnList* columns) const {
  columns->clear();
  if (!StartsWith(line, u"^:c:")) return;
  std::size_t start = 4;
  for (std::size_t tab = line.find(u'\t', start); tab != WStringView::npos; tab = line.find(u'\t', start)) {
    WStringView label = line.substr(start, tab - start);
    // A numbered column ("1 Name") loses its number and the blank after it.
    if (!label.empty() && IsDecimalDigit(label[0])) label = label.substr(std::min<std::size_t>(2, label.size()));
    columns->push_back(LookupLabel(ToLower(label)));
    start = tab + 1;
  }
  // The collector numbers every column, so the last label always loses its
  // first two characters, number or not.
  if (start + 2 >= line.size()) return;
  columns->push_back(LookupLabel(ToLower(line.substr(start + 2))));
}

void CSectionReading::ReadColumns(WStringView line, CColumns* columns) const {
  if (!StartsWithNoCase(line, u"^:c:")) return;
  ParseColumns(line, columns->Fill());
  columns->Index();
}

const CReportRow* CSectionReading::AddRow(CReportText& reader, RowTable& owner, const TextKeyHead& head,
                                          WStringView tail, const CReportRow& row) {
  auto [stored, added] = owner.TryAdd(HashedKey::Of(m_hashKey, head, tail), row);
  if (!added) return nullptr;
  *stored = row.Rebased(reader.Keep(row.Line()));
  return stored;
}

void CSectionReading::AddLabels(std::int32_t id, WStringView value) {
  if (value.empty()) return;
  for (const WString& piece : Split(ToLower(value), u';')) {
    if (!piece.empty()) m_mapLabels.insert_or_assign(piece, id);
  }
}

}  // namespace solvix
