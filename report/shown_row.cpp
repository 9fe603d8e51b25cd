#include "report/shown_row.h"

#include <string>

namespace solvix {

WString ColumnName(std::int32_t column, std::size_t position) {
  if (column < 0 || column >= kQrnReportLabelCount) return u"col" + FromAscii(std::to_string(position + 1));
  WStringView key = kQrnReportLabelKeys[static_cast<std::size_t>(column)];
  for (const WStringView prefix : {WStringView(u"IDS_COL_"), WStringView(u"IDS_ETC_"), WStringView(u"IDS_")}) {
    if (StartsWith(key, prefix)) {
      key.remove_prefix(prefix.size());
      break;
    }
  }
  return ToLower(key);
}

void AddColumnFields(const CColumns& columns, const CReportRow& row, ShownRow* shown) {
  const ColumnList& list = columns.List();
  for (std::size_t i = 0; i < list.size() && i < row.FieldCount(); ++i) shown->Add(ColumnName(list[i], i), row.Field(i));
}

void EachRowOf(std::u16string_view table, const CSealedRows& rows, const CColumns& columns, const ShownRowFn& onRow) {
  ShownRow shown{table, {}, {}};
  for (std::size_t i = 0; i < rows.Size(); ++i) {
    if (!rows.IsFound(i)) continue;
    shown.strKey = rows.KeyOf(i);
    shown.fields.clear();
    AddColumnFields(columns, *rows.RowAt(i), &shown);
    onRow(shown);
  }
}

void EachRowOf(std::u16string_view table, const RowTable& rows, const CColumns& columns, const ShownRowFn& onRow) {
  ShownRow shown{table, {}, {}};
  for (const auto& entry : rows.Entries()) {
    shown.strKey = entry.Key();
    shown.fields.clear();
    AddColumnFields(columns, entry.value, &shown);
    onRow(shown);
  }
}

}  // namespace solvix
