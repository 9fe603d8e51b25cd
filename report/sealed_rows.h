// Rows of one kind, kept under keys taken from their own text.
//
// The rows that reports list by the hundred thousand (files, modules) are
// looked up by a path and by a name that are fields of the rows themselves.
// A table of them keeps each row as its line (CKeptText: twelve bytes; four
// more for a head, see CKeyHeads) and takes the key's tail and the name from
// the row again when they are asked for: how rows split into fields, and
// which fields hold the key and the name, is noted once for each run of rows
// read with the same columns. Rows kept as an 8-bit report's bytes are
// converted when asked for.
//
// Like CSealedTextMap, the table is filled first and sealed, then looked up;
// keys and names are matched without case.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "report/kept_text.h"
#include "report/report_row.h"
#include "report/sealed_map.h"
#include "report/text_map.h"
#include "text/text.h"

namespace solvix {

class CSealedRows {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // How the rows added from one on are read: split into at most `maxFields`
  // fields (the columns' count), the key's tail in field `keyField`, the name
  // in field `nameField`, or with kNameOfKey the key's tail itself under a
  // head and its last part (PathFileName) without one. A field that is not
  // there (a negative position, one past the row's last field) is empty.
  struct Shape {
    static constexpr std::int32_t kNameOfKey = -2;
    std::size_t maxFields = 1;
    std::int32_t keyField = -1;
    std::int32_t nameField = kNameOfKey;
    bool operator==(const Shape&) const = default;
  };

  // Keys and names are hashed under `key`. Rows, hashes and notes come from
  // `pool` when one is given (see CPagePool); `heads` are those the keys
  // name (nullptr: rows have no heads); `bytes` converts rows kept as bytes
  // (nullptr: none are); all must outlive the table's contents.
  explicit CSealedRows(Repeats repeats, const CTextHashKey& key, CPagePool* pool = nullptr,
                       const CKeyHeads* heads = nullptr, const KeptByteTable* bytes = nullptr)
      : m_pKey(&key),
        m_pHeads(heads),
        m_pBytes(bytes),
        m_arrRows(pool),
        m_arrHeads(pool),
        m_byKey(this, key, heads, repeats, pool),
        m_byName(key, pool, NameOf{this}) {}
  CSealedRows(const CSealedRows&) = delete;
  CSealedRows& operator=(const CSealedRows&) = delete;

  // Appends the row over `line`, read with `shape`, under `head` (none: {});
  // returns its index. Not after Seal. The table keeps `kept`, the same text
  // as `line` kept until the table is cleared (by default `line` itself).
  std::size_t Add(const CKeyHeads::Head& head, WStringView line, const Shape& shape) {
    return Add(head, line, CKeptText::Units(line), shape);
  }
  std::size_t Add(const CKeyHeads::Head& head, WStringView line, CKeptText kept, const Shape& shape) {
    const std::size_t index = m_arrRows.size();
    if (m_arrShapes.empty() || !(m_arrShapes.back().second == shape)) m_arrShapes.emplace_back(index, shape);
    // The row is split once here, its tabs noted, for the key and the name.
    const CSplitRow split(line, shape.maxFields);
    const WStringView tail = FieldOf(split, shape.keyField);
    const WStringView name = shape.nameField == Shape::kNameOfKey ? NameOfKey(head.id, tail)
                                                                   : FieldOf(split, shape.nameField);
    m_arrRows.push_back(kept);
    if (m_pHeads) m_arrHeads.push_back(head.id);
    m_byKey.Add(SealedKey::Of(*m_pKey, head, tail).hash, index);
    m_byName.Add(SealedKey::Of(*m_pKey, name).hash, index);
    return index;
  }

  // Readies the table for lookups: a repeated key finds its first (or last)
  // row as the table was made to keep; a name finds the first row of those
  // its key finds.
  void Seal() {
    m_byKey.Seal();
    m_byName.Seal([this](std::size_t index) { return m_byKey.IsFound(index); });
  }

  // The row under `key`, or under `name`; none before Seal.
  CFoundRow Find(WStringView key) const { return RowIf(m_byKey.Find(key)); }
  CFoundRow FindByName(WStringView name) const { return RowIf(m_byName.Find(name)); }
  // Whether the row is the one its key finds (after Seal).
  bool IsFound(std::size_t index) const { return m_byKey.IsFound(index); }

  // Row `index`, in the order added (repeats included, see IsFound), its
  // whole key and its name (a name it has to convert goes into *scratch).
  CFoundRow RowAt(std::size_t index) const {
    const CKeptText& row = m_arrRows[index];
    const std::size_t maxFields = ShapeAt(index).maxFields;
    if (!row.IsBytes()) return CFoundRow(CReportRow(row.Text(m_pBytes, nullptr), maxFields));
    WString text;
    row.Text(m_pBytes, &text);
    return CFoundRow(std::move(text), maxFields);
  }
  WString KeyOf(std::size_t index) const { return m_byKey.KeyOf(index); }
  WStringView NameAt(std::size_t index, WString* scratch) const {
    const Shape& shape = ShapeAt(index);
    if (shape.nameField == Shape::kNameOfKey) return NameOfKey(HeadId(index), Tail(index, scratch));
    return FieldOf(index, shape.nameField, scratch);
  }

  // The keys as the lookups take them.
  std::uint32_t HeadId(std::size_t index) const { return m_pHeads ? m_arrHeads[index] : 0; }
  WStringView Tail(std::size_t index, WString* scratch) const {
    return FieldOf(index, ShapeAt(index).keyField, scratch);
  }

  std::size_t Size() const { return m_arrRows.size(); }
  bool Empty() const { return m_arrRows.empty(); }

  void Clear() {
    m_arrRows.clear();
    m_arrHeads.clear();
    m_arrShapes.clear();
    m_byKey.Clear();
    m_byName.Clear();
  }

 private:
  struct NameOf {
    const CSealedRows* rows;
    WStringView operator()(std::size_t index, WString* scratch) const { return rows->NameAt(index, scratch); }
  };

  // Field `field` of row `index`; the row's text goes into *scratch when it
  // has to be converted.
  WStringView FieldOf(std::size_t index, std::int32_t field, WString* scratch) const {
    const CKeptText& row = m_arrRows[index];
    return FieldOf(CReportRow(row.Text(m_pBytes, scratch), ShapeAt(index).maxFields), field);
  }
  template <typename Split>
  static WStringView FieldOf(const Split& row, std::int32_t field) {
    return field < 0 ? WStringView() : row.Field(static_cast<std::size_t>(field));
  }
  static WStringView NameOfKey(std::uint32_t headId, WStringView tail) {
    return headId != 0 ? tail : PathFileName(tail);
  }
  // The shape of the run of rows that holds `index`.
  const Shape& ShapeAt(std::size_t index) const {
    const auto after = std::upper_bound(m_arrShapes.begin(), m_arrShapes.end(), index,
                                        [](std::size_t i, const auto& run) { return i < run.first; });
    return std::prev(after)->second;
  }
  CFoundRow RowIf(std::size_t index) const { return index == kNone ? CFoundRow() : RowAt(index); }

  const CTextHashKey* m_pKey;
  const CKeyHeads* m_pHeads;
  const KeptByteTable* m_pBytes;
  CEntryList<CKeptText> m_arrRows;
  CEntryList<std::uint32_t> m_arrHeads;  // empty when the rows have no heads
  std::vector<std::pair<std::size_t, Shape>> m_arrShapes;  // first row of each run, its shape
  CSealedLookup<CSealedRows> m_byKey;
  CSealedIndex<NameOf> m_byName;
};

}  // namespace solvix
