// A row of a report's tables as a look inside the report shows it
// (solvix-cli report show): the table it is in, the key its lookups find it
// by, and its fields by name. Each section walks its own tables into these
// (its Each), read-only, so that no table leaves its section.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "report/report_row.h"
#include "report/sealed_rows.h"
#include "report/section_reading.h"
#include "text/text.h"

namespace solvix {

struct ShownField {
  WString strName;
  WString strValue;
};

struct ShownRow {
  std::u16string_view table;  // "files", "values", ...
  WString strKey;             // as the tables keep it (their lookups ignore case)
  std::vector<ShownField> fields;

  void Add(WStringView name, WStringView value) { fields.push_back({WString(name), WString(value)}); }
};

using ShownRowFn = std::function<void(const ShownRow&)>;

// The name of a column: its label's settings key without "IDS_COL_",
// lower-cased ("name", "sign_verify"); "col<N>" (from 1) for one whose label
// the settings do not name.
WString ColumnName(std::int32_t column, std::size_t position);

// Appends the fields of `row` as `columns` name them.
void AddColumnFields(const CColumns& columns, const CReportRow& row, ShownRow* shown);

// Each row of a table of rows (the one a lookup finds of a key listed more
// than once) as `columns` name its fields, under the name `table`.
void EachRowOf(std::u16string_view table, const CSealedRows& rows, const CColumns& columns, const ShownRowFn& onRow);
void EachRowOf(std::u16string_view table, const RowTable& rows, const CColumns& columns, const ShownRowFn& onRow);

}  // namespace solvix
