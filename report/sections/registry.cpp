#include "report/sections/registry.h"

#include <climits>
#include <string>

#include "report/report_time.h"

namespace solvix {
namespace {

// A registry value row on its way into the value tables.
struct RegValue {
  SealedKey key;       // its key's head, its name as the report gives it (the tables ignore case)
  bool isString = false;
  RegText text;        // REG_SZ and REG_EXPAND_SZ data without its quotes, from the name
  std::uint32_t number = 0;  // REG_DWORD data
};

// Reads a value row's columns (kept text) into *value; false for a row the
// tables do not keep (another type, REG_DWORD data that is not a number).
bool ReadRegValue(const CTextHashKey& hashKey, const CKeyHeads::Head& keyHead, WStringView type, WStringView name,
                  WStringView data, RegValue* value) {
  value->isString = EqualsNoCase(type, u"REG_SZ") || EqualsNoCase(type, u"REG_EXPAND_SZ");
  if (!value->isString && !EqualsNoCase(type, u"REG_DWORD")) return false;
  // The default value has an empty name, which still points into the row:
  // the value's text is found from it.
  if (EqualsNoCase(name, u"(Default)")) name = name.substr(0, 0);
  if (value->isString) {
    std::size_t first = data.find_first_not_of(u'"');
    if (first == WStringView::npos) first = data.size();
    const std::size_t last = data.find_last_not_of(u'"');
    const WStringView text = last == WStringView::npos ? WStringView() : data.substr(first, last + 1 - first);
    value->text = {};
    if (!text.empty()) {
      if (name.data() == nullptr) name = text.substr(0, 0);
      const std::ptrdiff_t offset = text.data() - name.data();
      // A value further from its name than 2G units is no report's.
      if (offset < INT32_MIN || offset > INT32_MAX || text.size() > UINT32_MAX) return false;
      value->text = {static_cast<std::int32_t>(offset), static_cast<std::uint32_t>(text.size())};
    }
  } else {
    std::int32_t number = 0;
    if (!ScanInt32(data, &number)) return false;
    value->number = static_cast<std::uint32_t>(number);
  }
  value->key = SealedKey::Of(hashKey, keyHead, name);
  return true;
}

}  // namespace

void CRegistrySection::Clear() {
  m_heads.Clear();
  m_mapKeys.Clear();
  m_mapStrings.Clear();
  m_mapDwords.Clear();
  m_keyColumns.Clear();
  m_etcColumns.Clear();
}

CRegistrySection::RegKey CRegistrySection::AddKey(CSectionReading& in, WStringView text, CKeptText kept) {
  static constexpr WStringView kPart = u" (part)";
  if (FindNoCase(text, kPart) != WStringView::npos) {
    // A key the collector listed in parts is the key without the mark.
    WString key;
    LowerWithout(text, kPart, &key);
    text = m_heads.Store(key);
    kept = CKeptText::Units(text);
  }
  // The key table takes the text itself; the value paths under it, the same
  // text with a backslash.
  RegKey key{kept, SealedKey::Of(in.HashKey(), text).hash, {}};
  m_mapKeys.AddKept(SealedKey{0, text, key.hash}, kept, 0);
  key.head = in.KeyHeads()->Add(text, kept, true);
  return key;
}

ErrorCode CRegistrySection::Read(CSectionReading& in, CReportText& reader) {
  WStringView line;
  RegKey key;  // the current key
  bool keyNext = false;
  if (!in.ReadLine(reader, &line)) return kErrorSuccess;
  while (in.ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty()) {
      key = {};
      keyNext = true;
      continue;
    }
    if (IsRuleLine(line) || line == u"\"") continue;
    // Most lines are value rows: the two kinds of line that begin with "("
    // are told apart only when the line does.
    if (line[0] == u'(' && StartsWithNoCase(line, u"(Security-Allow)")) {
      // The collector's error on opening the key, as "Err=<code>".
      const std::size_t pos = line.find(u"Err=");
      std::int32_t status = 0;
      if (key.kept.Size() != 0 && pos != WStringView::npos && pos > 0 && ScanInt32(line.substr(pos + 4), &status)) {
        m_mapKeys.AddKept(SealedKey{0, {}, key.hash}, key.kept, static_cast<std::uint32_t>(status));
      }
      continue;
    }
    if (line[0] == u'(' && StartsWithNoCase(line, u"(LastWriteTime)")) continue;
    if (IsControlLine(line)) {
      in.ReadColumns(line, &m_keyColumns);
      continue;
    }
    if (keyNext) {
      if (EqualsNoCase(line, u"etc.")) {
        ReadBlock(in, reader, true);
      } else if (EqualsNoCase(line, u"Stealth")) {
        ReadBlock(in, reader, false);
      } else {
        key = AddKey(in, line, reader.KeepText(line));
        keyNext = false;
      }
      continue;
    }
    if (key.kept.Size() == 0 || StartsWithNoCase(line, u"Err=")) {
      in.Skipped(line);
      continue;
    }
    StoreValue(in, key.head, line, reader.KeepText(line), m_keyColumns);
  }
  return kErrorSuccess;
}

void CRegistrySection::ReadBlock(CSectionReading& in, CReportText& reader, bool ownColumns) {
  // Rows that carry their own key: the "etc." block has a column header of
  // its own; the "Stealth" block (keys hidden from the usual listing) reuses it.
  WStringView line;
  if (!in.ReadLine(reader, &line)) return;
  while (in.ReadLine(reader, &line)) {
    if (line.empty()) return;
    if (IsSectionEnd(line) || IsRuleLine(line) || line == u"\"") continue;
    if (IsControlLine(line)) {
      if (ownColumns) in.ReadColumns(line, &m_etcColumns);
      continue;
    }
    const CKeptText kept = reader.KeepText(line);
    const WStringView key = m_etcColumns.Column(CReportRow(line, m_etcColumns.Size()), IDS_COL_KEY);
    StoreValue(in, AddKey(in, key, kept.Part(line, key)).head, line, kept, m_etcColumns);
  }
}

void CRegistrySection::StoreValue(CSectionReading& in, const CKeyHeads::Head& keyHead, WStringView line,
                                  CKeptText kept, const CColumns& columns) {
  const CSplitRow row(line, columns.Size());
  RegValue value;
  if (!ReadRegValue(in.HashKey(), keyHead, columns.Column(row, IDS_COL_TYPE), columns.Column(row, IDS_COL_NAME),
                    columns.Column(row, IDS_COL_VALUE), &value)) {
    in.Skipped(line);
    return;
  }
  const CKeptText tail = kept.Part(line, value.key.tail);
  if (value.isString) {
    m_mapStrings.AddKept(value.key, tail, value.text);
  } else {
    m_mapDwords.AddKept(value.key, tail, value.number);
  }
}

void CRegistrySection::Each(const ShownRowFn& onRow) const {
  const auto number = [](std::uint32_t n) { return FromAscii(std::to_string(n)); };
  ShownRow shown{u"keys", {}, {}};
  for (std::size_t i = 0; i < m_mapKeys.Size(); ++i) {
    if (!m_mapKeys.IsFound(i)) continue;
    shown.strKey = m_mapKeys.KeyOf(i);
    shown.fields.clear();
    shown.Add(u"status", number(m_mapKeys.Value(i)));
    onRow(shown);
  }
  shown.table = u"values";
  for (std::size_t i = 0; i < m_mapStrings.Size(); ++i) {
    if (!m_mapStrings.IsFound(i)) continue;
    shown.strKey = m_mapStrings.KeyOf(i);
    shown.fields.clear();
    shown.Add(u"type", u"string");
    shown.Add(u"value", StringAt(i));
    onRow(shown);
  }
  for (std::size_t i = 0; i < m_mapDwords.Size(); ++i) {
    if (!m_mapDwords.IsFound(i)) continue;
    shown.strKey = m_mapDwords.KeyOf(i);
    shown.fields.clear();
    shown.Add(u"type", u"number");
    shown.Add(u"value", number(m_mapDwords.Value(i)));
    onRow(shown);
  }
}

bool CRegistrySection::GetKey(WStringView keyPath, std::uint32_t* status) const {
  const std::uint32_t* found = m_mapKeys.Find(ToLower(keyPath));
  if (!found) return false;
  *status = *found;
  return true;
}

bool CRegistrySection::GetDword(WStringView valuePath, std::uint32_t* value) const {
  *value = 0;
  const std::uint32_t* found = m_mapDwords.Find(ToLower(valuePath));
  if (!found) return false;
  *value = *found;
  return true;
}

bool CRegistrySection::GetString(WStringView valuePath, WString* value) const {
  value->clear();
  const std::size_t found = m_mapStrings.FindIndex(ToLower(valuePath));
  if (found == m_mapStrings.kNone) return false;
  *value = StringAt(found);
  return true;
}

WString CRegistrySection::StringAt(std::size_t index) const {
  // The value's text lies in its row, `offset` units from its name.
  const RegText& text = m_mapStrings.Value(index);
  if (text.size == 0) return {};
  WString scratch;
  return WString(m_mapStrings.KeptTail(index).Slice(text.offset, text.size).Text(m_pIn->KeptBytes(), &scratch));
}

}  // namespace solvix
