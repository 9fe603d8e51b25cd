// The files section: folders, each followed by the rows of its files, and
// a "Stealth" block of files hidden from the usual listing, each row with
// its full path.
#pragma once

#include <cstdint>

#include "report/report_text.h"
#include "report/sealed_rows.h"
#include "report/section_reading.h"
#include "report/shown_row.h"

namespace solvix {

class CFileSection {
 public:
  explicit CFileSection(CSectionReading& in)
      : m_byPath{Repeats::kFirstWins, in.HashKey(), in.Pool(), in.KeyHeads(), in.KeptBytes()} {}

  void Clear() {
    m_byPath.Clear();
    m_columns.Clear();
  }
  ErrorCode Read(CSectionReading& in, CReportText& reader);
  std::size_t Size() const { return m_byPath.Size(); }
  void Seal() { m_byPath.Seal(); }

  // The row of a full path (lower-cased), or of a file name.
  CFoundRow Find(WStringView lowerPath) const { return m_byPath.Find(lowerPath); }
  CFoundRow FindByName(WStringView name) const { return m_byPath.FindByName(name); }
  const CColumns& Columns() const { return m_columns; }
  // Attribute letters as Win32 attribute bits; the size without its
  // thousands separators. False when the row or its column is missing.
  bool GetAttr(WStringView path, std::uint32_t* attributes) const;
  bool GetSize(WStringView path, std::uint64_t* size) const;

  const CSealedRows& Rows() const { return m_byPath; }
  // Each row as the tables hold it (the row a lookup finds), read-only.
  void Each(const ShownRowFn& onRow) const;


 private:
  void ReadStealthBlock(CSectionReading& in, CReportText& reader);
  // How the file rows read now are split and keyed.
  CSealedRows::Shape Shape() const;

  CSealedRows m_byPath;  // and by name
  CColumns m_columns;
};

}  // namespace solvix
