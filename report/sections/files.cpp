#include "report/sections/files.h"

#include <algorithm>

namespace solvix {

CSealedRows::Shape CFileSection::Shape() const {
  // A row under a folder is keyed by its name; a row with a whole path (the
  // "Stealth" block) by that path, and named by its last part.
  return {m_columns.Size(), m_columns.Pos(IDS_COL_NAME), CSealedRows::Shape::kNameOfKey};
}

ErrorCode CFileSection::Read(CSectionReading& in, CReportText& reader) {
  WStringView line;
  CKeyHeads::Head folderHead;  // the current folder, the report's own text
  bool hasFolder = false;
  bool folderNext = false;
  if (!in.ReadLine(reader, &line)) return kErrorSuccess;
  while (in.ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty()) {
      hasFolder = false;
      folderNext = true;
      continue;
    }
    if (IsControlLine(line)) {
      in.ReadColumns(line, &m_columns);
      continue;
    }
    if (IsRuleLine(line)) continue;
    if (folderNext) {
      if (EqualsNoCase(line, u"Stealth")) {
        ReadStealthBlock(in, reader);
        continue;
      }
      folderHead = in.KeyHeads()->Add(line, reader.KeepText(line), true);
      hasFolder = true;
      folderNext = false;
      continue;
    }
    // "Err=" lines are errors the collector met in the folder.
    if (!hasFolder || StartsWithNoCase(line, u"Err=")) {
      in.Skipped(line);
      continue;
    }
    // The key's tail is the row's own name: the tables ignore case.
    m_byPath.Add(folderHead, line, reader.KeepText(line), Shape());
  }
  return kErrorSuccess;
}

void CFileSection::ReadStealthBlock(CSectionReading& in, CReportText& reader) {
  // Files the collector found hidden from the usual listing: each row names
  // its full path. The block ends at an empty line, not at "=".
  WStringView line;
  if (!in.ReadLine(reader, &line)) return;
  while (in.ReadLine(reader, &line)) {
    if (line.empty()) return;
    if (IsSectionEnd(line) || IsRuleLine(line) || IsControlLine(line)) continue;
    m_byPath.Add({}, line, reader.KeepText(line), Shape());
  }
}

void CFileSection::Each(const ShownRowFn& onRow) const { EachRowOf(u"files", m_byPath, m_columns, onRow); }

bool CFileSection::GetAttr(WStringView path, std::uint32_t* attributes) const {
  *attributes = 0;
  WString text;
  if (!m_columns.Value(m_byPath.Find(ToLower(path)), IDS_COL_ATTR, &text) || text.empty()) return false;
  struct Letter {
    char16_t letter;
    std::uint32_t bit;
  };
  static constexpr Letter kLetters[] = {{u'a', 0x20},  {u'c', 0x800}, {u'd', 0x10},  {u'h', 0x2},
                                        {u'n', 0x80},  {u'o', 0x1000}, {u'r', 0x1},  {u'p', 0x400},
                                        {u'f', 0x200}, {u's', 0x4},   {u't', 0x100}};
  MakeLower(text);
  for (const Letter& l : kLetters) {
    if (text.find(l.letter) != WString::npos) *attributes |= l.bit;
  }
  return true;
}

bool CFileSection::GetSize(WStringView path, std::uint64_t* size) const {
  *size = 0;
  WString text;
  if (!m_columns.Value(m_byPath.Find(ToLower(path)), IDS_COL_SIZE, &text) || text.empty()) return false;
  text.erase(std::remove(text.begin(), text.end(), u','), text.end());
  *size = static_cast<std::uint64_t>(ParseInt(text));
  return true;
}

}  // namespace solvix
