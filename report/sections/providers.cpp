#include "report/sections/providers.h"

namespace solvix {

ErrorCode CProviderSection::Read(CSectionReading& in, CReportText& reader, WStringView lspTitle, bool fromWinsock) {
  WStringView line;
  WString title;
  WString name;
  bool titleNext = false;
  if (!in.ReadLine(reader, &line)) return kErrorSuccess;
  while (in.ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty()) {
      title.clear();
      titleNext = true;
      continue;
    }
    if (IsRuleLine(line)) continue;
    const bool inLsp = !titleNext && EqualsNoCase(title, lspTitle);
    if (IsControlLine(line)) {
      if (inLsp) in.ReadColumns(line, &m_columns);
      continue;
    }
    if (titleNext) {
      title = line;
      titleNext = false;
    } else if (inLsp) {
      const CReportRow probe(line, m_columns.Size());
      name.assign(m_columns.Column(probe, IDS_COL_NAME));
      MakeLower(name);
      if (const auto [row, added] = m_byName.TryAdd(name); added) {
        *row = probe.Rebased(reader.Keep(probe.Line()));
        m_arrFromWinsock.push_back(fromWinsock);
      } else {
        in.Skipped(line);
      }
    } else {
      in.Skipped(line);
    }
  }
  return kErrorSuccess;
}

void CProviderSection::Each(bool fromWinsock, const ShownRowFn& onRow) const {
  ShownRow shown{u"providers", {}, {}};
  const auto& entries = m_byName.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (m_arrFromWinsock[i] != fromWinsock) continue;
    shown.strKey = entries[i].first;
    shown.fields.clear();
    AddColumnFields(m_columns, entries[i].second, &shown);
    onRow(shown);
  }
}

}  // namespace solvix
