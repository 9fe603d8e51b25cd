// The registry section: keys, each followed by its value rows, an "etc."
// block of rows that carry their own key (with a column header of its own)
// and a "Stealth" block of keys hidden from the usual listing.
#pragma once

#include <cstdint>

#include "report/report_text.h"
#include "report/sealed_map.h"
#include "report/section_reading.h"
#include "report/shown_row.h"

namespace solvix {

// A registry value's text: where it lies in the row from the value's name
// (the tail of its key), and its size.
struct RegText {
  std::int32_t offset = 0;
  std::uint32_t size = 0;
};

class CRegistrySection {
 public:
  explicit CRegistrySection(CSectionReading& in)
      : m_pIn(&in),
        m_heads(in.Pool()),
        m_mapKeys{Repeats::kLastWins, in.HashKey(), in.Pool(), nullptr, in.KeptBytes()},
        m_mapStrings{Repeats::kLastWins, in.HashKey(), in.Pool(), in.KeyHeads(), in.KeptBytes()},
        m_mapDwords{Repeats::kLastWins, in.HashKey(), in.Pool(), in.KeyHeads(), in.KeptBytes()} {}

  void Clear();
  ErrorCode Read(CSectionReading& in, CReportText& reader);
  std::size_t Size() const { return m_mapKeys.Size() + m_mapStrings.Size() + m_mapDwords.Size(); }
  void Seal() {
    m_mapKeys.Seal();
    m_mapStrings.Seal();
    m_mapDwords.Seal();
  }

  // Key paths and value paths as the report writes them (see
  // IReportRegistryView); false when the report does not list them.
  bool GetKey(WStringView keyPath, std::uint32_t* status) const;
  bool GetDword(WStringView valuePath, std::uint32_t* value) const;
  bool GetString(WStringView valuePath, WString* value) const;

  const CSealedTextMap<std::uint32_t>& Keys() const { return m_mapKeys; }
  const CSealedTextMap<RegText>& Strings() const { return m_mapStrings; }
  const CSealedTextMap<std::uint32_t>& Dwords() const { return m_mapDwords; }
  // Each row as the tables hold it (keys, then string and number values), read-only.
  void Each(const ShownRowFn& onRow) const;
  // The text of registry string `index`.
  WString StringAt(std::size_t index) const;

 private:
  // A registry key as the tables take it: its text kept (none before the
  // first key), its hash alone (as the key table takes it), and its head of
  // the value paths under it.
  struct RegKey {
    CKeptText kept;
    std::uint32_t hash = 0;
    CKeyHeads::Head head;
  };
  void ReadBlock(CSectionReading& in, CReportText& reader, bool ownColumns);
  // Adds the key `text` (a view of the line being read, `kept` as the reader
  // keeps it; a key listed " (part)" is copied without the mark) to the key
  // table with status 0, and as a head.
  RegKey AddKey(CSectionReading& in, WStringView text, CKeptText kept);
  // Adds the value of the row over `line`, the line being read (`kept` as the
  // reader keeps it), split by `columns`.
  void StoreValue(CSectionReading& in, const CKeyHeads::Head& keyHead, WStringView line, CKeptText kept,
                  const CColumns& columns);

  const CSectionReading* m_pIn;
  CTextArena m_heads;  // key texts that are not the report's own (see AddKey)
  CSealedTextMap<std::uint32_t> m_mapKeys;
  CSealedTextMap<RegText> m_mapStrings;
  CSealedTextMap<std::uint32_t> m_mapDwords;
  CColumns m_keyColumns;
  CColumns m_etcColumns;  // the "etc." block's, shared with the "Stealth" block
};

}  // namespace solvix
