#include "report/sections/providers.h"

namespace solvix {

ErrorCode CProviderSection::Read(CSectionReading& in, CReportText& reader, WStringView lspTitle) {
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
      if (const auto [row, added] = m_byName.TryAdd(name); added) *row = probe.Rebased(reader.Keep(probe.Line()));
    }
  }
  return kErrorSuccess;
}

}  // namespace solvix
