/*
 * Turns a detail text into a table by trying a strict reading first and falling back to plain
 * lines. SplitDetail runs one reader over the text; Read walks root, records and fields with
 * OpenTag, ReadValue and CloseTag, which share and advance one position, so each step starts where
 * the one before stopped. The first mismatch ends the strict reading.
 */
#include "engine/guide_detail.h"

#include <map>
#include <utility>

namespace solvix {

namespace {

class CDetailReader {
 public:
  explicit CDetailReader(WStringView text) : m_text(text) {}

  bool Read(DetailTable* table) {
    SkipSpace();
    if (Next(u"<?")) {
      const std::size_t end = m_text.find(u"?>", m_pos);
      if (end == WStringView::npos) return false;
      m_pos = end + 2;
    }
    WString root;
    bool empty = false;
    if (!OpenTag(&root, &empty)) return false;
    if (!empty) {
      std::map<WString, std::size_t> columnOf;
      for (;;) {
        if (CloseTag(root)) break;
        WString record;
        bool emptyRecord = false;
        if (!OpenTag(&record, &emptyRecord)) return false;
        WStringArray cells(table->arrColumns.size());
        while (!emptyRecord && !CloseTag(record)) {
          WString field;
          bool emptyField = false;
          if (!OpenTag(&field, &emptyField)) return false;
          WString value;
          if (!emptyField && !(ReadValue(&value) && CloseTag(field))) return false;
          // A known name keeps its index and a new one gets the next free index. With a record X=1
          // and then a record Y=2, X=3, the columns become X, Y; the second record starts with one
          // cell, grows to two for Y and ends as 3, 2. A name repeated within a record overwrites
          // its cell.
          auto [it, added] = columnOf.emplace(field, table->arrColumns.size());
          if (added) table->arrColumns.push_back(field);
          if (cells.size() <= it->second) cells.resize(it->second + 1);
          cells[it->second] = std::move(value);
        }
        table->arrRows.push_back(std::move(cells));
      }
    }
    SkipSpace();
    if (m_pos != m_text.size()) return false;
    // Rows read before a later column appeared are still short. Padding them gives the X=1 record
    // an empty second cell.
    for (WStringArray& row : table->arrRows) row.resize(table->arrColumns.size());
    return true;
  }

 private:
  void SkipSpace() {
    while (m_pos < m_text.size() && IsCSpace(m_text[m_pos])) ++m_pos;
  }
  // m_pos moves only past characters already matched, so it is at most the text size; there substr
  // gives an empty view and nothing matches.
  bool Next(WStringView what) const { return m_text.substr(m_pos, what.size()) == what; }

  bool Name(WString* name) {
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && !IsCSpace(m_text[m_pos]) &&
           WStringView(u"<>/!?&\"'=").find(m_text[m_pos]) == WStringView::npos) {
      ++m_pos;
    }
    *name = WString(m_text.substr(start, m_pos - start));
    return !name->empty();
  }

  // <name> or <name/>, after white space.
  bool OpenTag(WString* name, bool* empty) {
    SkipSpace();
    if (!Next(u"<")) return false;
    ++m_pos;
    if (!Name(name)) return false;
    *empty = Next(u"/>");
    if (*empty) {
      m_pos += 2;
      return true;
    }
    // Only the name may stand between the brackets: an attribute or a blank after it fails the
    // whole read.
    if (!Next(u">")) return false;
    ++m_pos;
    return true;
  }

  // </name>, after white space; the position stays when it is not there.
  bool CloseTag(WStringView name) {
    const std::size_t saved = m_pos;
    SkipSpace();
    const WString tag = u"</" + WString(name) + u">";
    if (Next(tag)) {
      m_pos += tag.size();
      return true;
    }
    m_pos = saved;
    return false;
  }

  // Text and CDATA sections up to the next tag.
  bool ReadValue(WString* value) {
    while (m_pos < m_text.size()) {
      if (Next(u"<![CDATA[")) {
        const std::size_t start = m_pos + 9;
        const std::size_t end = m_text.find(u"]]>", start);
        if (end == WStringView::npos) return false;
        *value += m_text.substr(start, end - start);
        m_pos = end + 3;
      } else if (m_text[m_pos] == u'<') {
        return true;
      } else if (m_text[m_pos] == u'&') {
        if (!Entity(value)) return false;
      } else {
        *value += m_text[m_pos++];
      }
    }
    return false;
  }

  bool Entity(WString* value) {
    static constexpr struct {
      WStringView name;
      char16_t ch;
    } kEntities[] = {{u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
    for (const auto& e : kEntities) {
      if (Next(e.name)) {
        *value += e.ch;
        m_pos += e.name.size();
        return true;
      }
    }
    return false;
  }

  WStringView m_text;
  std::size_t m_pos = 0;
};

}  // namespace

DetailTable SplitDetail(WStringView detail) {
  DetailTable table;
  if (CDetailReader(detail).Read(&table) && !table.arrColumns.empty()) return table;
  // A failed read may have left columns and rows behind, so the lines start from an empty table.
  table = DetailTable();
  for (const WString& line : Split(detail, u'\n')) {
    // Splitting at the line feed leaves the carriage return of a CRLF line end in place, so it is
    // cut here.
    const WString text = TrimRightChars(line, u"\r");
    if (!IsAllBlank(text)) table.arrRows.push_back({text});
  }
  return table;
}

}  // namespace solvix
