// Rows of one kind, kept under keys taken from their own text.
//
// The rows that reports list by the hundred thousand (files, modules) are
// looked up by a path and by a name that are fields of the rows themselves.
// A table of them keeps each row as a pointer to its line and the line's
// size (twelve bytes; four more for a head, see CKeyHeads) and takes the
// key's tail and the name from the row again when they are asked for: how
// rows split into fields, and which fields hold the key and the name, is
// noted once for each run of rows read with the same columns.
//
// Like CSealedTextMap, the table is filled first and sealed, then looked up;
// keys and names are matched without case.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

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

  // Rows, hashes and notes come from `pool` when one is given (see
  // CPagePool); `heads` are those the keys name (nullptr: rows have no
  // heads); both must outlive the table's contents.
  CSealedRows(Repeats repeats, CPagePool* pool = nullptr, const CKeyHeads* heads = nullptr)
      : m_pHeads(heads),
        m_arrRows(pool),
        m_arrHeads(pool),
        m_byKey(this, heads, repeats, pool),
        m_byName(pool, NameOf{this}) {}
  CSealedRows(const CSealedRows&) = delete;
  CSealedRows& operator=(const CSealedRows&) = delete;

  // Appends the row over `line`, text kept until the table is cleared, read
  // with `shape`, under `head` (none: {}); returns its index. Not after Seal.
  std::size_t Add(const CKeyHeads::Head& head, WStringView line, const Shape& shape) {
    const std::size_t index = m_arrRows.size();
    if (m_arrShapes.empty() || !(m_arrShapes.back().second == shape)) m_arrShapes.emplace_back(index, shape);
    // The row is split once here, its tabs noted, for the key and the name.
    const CSplitRow split(line, shape.maxFields);
    const WStringView tail = FieldOf(split, shape.keyField);
    const WStringView name = shape.nameField == Shape::kNameOfKey ? NameOfKey(head.id, tail)
                                                                   : FieldOf(split, shape.nameField);
    const WStringView text = split.Row().Line();
    m_arrRows.push_back(Row{text.data(), static_cast<std::uint32_t>(text.size())});
    if (m_pHeads) m_arrHeads.push_back(head.id);
    m_byKey.Add(SealedKey::Of(head, tail).hash, index);
    m_byName.Add(SealedKey::Of(name).hash, index);
    return index;
  }

  // Readies the table for lookups: a repeated key finds its first (or last)
  // row as the table was made to keep; a name finds the first row of those
  // its key finds.
  void Seal() {
    m_byKey.Seal([](std::size_t) { return true; });
    m_byName.Seal([this](std::size_t index) { return m_byKey.IsFound(index); });
  }

  // The row under `key`, or under `name`; none before Seal.
  std::optional<CReportRow> Find(WStringView key) const { return RowIf(m_byKey.Find(key)); }
  std::optional<CReportRow> FindByName(WStringView name) const { return RowIf(m_byName.Find(name)); }
  // Whether the row is the one its key finds (after Seal).
  bool IsFound(std::size_t index) const { return m_byKey.IsFound(index); }

  // Row `index`, in the order added (repeats included, see IsFound), its
  // whole key and its name.
  CReportRow RowAt(std::size_t index) const {
    const Row& row = m_arrRows[index];
    return CReportRow(WStringView(row.pLine, row.nSize), ShapeAt(index).maxFields);
  }
  WString KeyOf(std::size_t index) const { return m_byKey.KeyOf(index); }
  WStringView NameAt(std::size_t index) const {
    const Shape& shape = ShapeAt(index);
    if (shape.nameField == Shape::kNameOfKey) return NameOfKey(HeadId(index), Tail(index));
    return FieldOf(RowAt(index), shape.nameField);
  }

  // The keys as the lookups take them.
  std::uint32_t HeadId(std::size_t index) const { return m_pHeads ? m_arrHeads[index] : 0; }
  WStringView Tail(std::size_t index) const { return FieldOf(RowAt(index), ShapeAt(index).keyField); }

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
  // A row's line: twelve bytes where a pointer takes eight (the pointer is
  // read by value only, so its place needs no alignment of its own).
#pragma pack(push, 4)
  struct Row {
    const char16_t* pLine;
    std::uint32_t nSize;  // a line of 4G units or more is cut there
  };
#pragma pack(pop)
  static_assert(sizeof(Row) == sizeof(const char16_t*) + sizeof(std::uint32_t));

  struct NameOf {
    const CSealedRows* rows;
    WStringView operator()(std::size_t index) const { return rows->NameAt(index); }
  };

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
  std::optional<CReportRow> RowIf(std::size_t index) const {
    if (index == kNone) return std::nullopt;
    return RowAt(index);
  }

  const CKeyHeads* m_pHeads;
  CEntryList<Row> m_arrRows;
  CEntryList<std::uint32_t> m_arrHeads;  // empty when the rows have no heads
  std::vector<std::pair<std::size_t, Shape>> m_arrShapes;  // first row of each run, its shape
  CSealedLookup<CSealedRows> m_byKey;
  CSealedIndex<NameOf> m_byName;
};

}  // namespace solvix
