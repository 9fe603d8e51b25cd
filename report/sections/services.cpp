#include "report/sections/services.h"

namespace solvix {
namespace {

// The longest path Windows accepts; an image path that would grow beyond it
// is not a path of the reported system.
constexpr std::size_t kMaxPathUnits = 32767;

// ReplaceAll, unless the result would be longer than kMaxPathUnits.
bool ReplaceAllBounded(WString* text, WStringView from, WStringView to) {
  std::size_t count = 0;
  for (std::size_t pos = text->find(from); pos != WString::npos; pos = text->find(from, pos + from.size())) ++count;
  if (to.size() > from.size() && text->size() + count * (to.size() - from.size()) > kMaxPathUnits) return false;
  *text = ReplaceAll(*text, from, to);
  return true;
}

}  // namespace

void CServiceSection::Clear() {
  m_mapByName.Clear();
  m_mapByImagePath.Clear();
  m_mapByImageFile.Clear();
  m_columns.Clear();
}

ErrorCode CServiceSection::Read(CSectionReading& in, CReportText& reader, const WString& windowsFolder) {
  WStringView line;
  WString name;
  WString path;
  if (!in.ReadLine(reader, &line)) return kErrorSuccess;
  while (in.ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    // "-" lines are rows here: the collector writes no rules in this section.
    if (line.empty()) continue;
    if (IsControlLine(line)) {
      in.ReadColumns(line, &m_columns);
      continue;
    }
    const CReportRow probe(line, m_columns.Size());
    name.assign(m_columns.Column(probe, IDS_COL_NAME));
    if (name.empty()) {
      in.Skipped(line);
      continue;
    }
    MakeLower(name);
    const CReportRow* row = in.AddRow(reader, m_mapByName, {}, name, probe);
    if (!row) {
      in.Skipped(line);
      continue;
    }

    path.assign(m_columns.Column(*row, IDS_COL_PATH));
    if (path.empty()) continue;
    MakeLower(path);
    // The image path is the quoted part, or the part before the first blank.
    if (path[0] == u'"') {
      const std::size_t close = path.find(u'"', 1);
      if (close == WString::npos) continue;
      path = path.substr(1, close - 1);
    } else if (const std::size_t blank = path.find(u' '); blank != WString::npos) {
      path.resize(blank);
    }
    if (path.find(u"\\??\\") != WString::npos) path = ReplaceAll(path, u"\\??\\", u"");
    // Driver paths are relative to the Windows folder.
    bool bounded = true;
    if (StartsWithNoCase(path, u"system32\\")) {
      bounded = ReplaceAllBounded(&path, u"system32\\", windowsFolder + u"\\system32\\");
    } else if (StartsWithNoCase(path, u"\\systemroot\\")) {
      bounded = ReplaceAllBounded(&path, u"\\systemroot\\", windowsFolder + u"\\");
    }
    if (!bounded) continue;
    MakeLower(path);
    m_mapByImagePath.TryAdd(path, row);
    m_mapByImageFile.TryAdd(PathFileName(path), row);
  }
  return kErrorSuccess;
}

void CServiceSection::Each(const ShownRowFn& onRow) const {
  EachRowOf(u"services", m_mapByName, m_columns, onRow);
  ShownRow shown{u"image paths", {}, {}};
  for (const auto& entry : m_mapByImagePath.Entries()) {
    shown.strKey = entry.Key();
    shown.fields.clear();
    shown.Add(u"service", m_columns.Column(*entry.value, IDS_COL_NAME));
    onRow(shown);
  }
}

CFoundRow CServiceSection::FindByName(WStringView serviceName) const {
  const CReportRow* row = m_mapByName.Find(ToLower(serviceName));
  return row ? CFoundRow(*row) : CFoundRow();
}

CFoundRow CServiceSection::FindByImageFile(WStringView name) const {
  const CReportRow* const* row = m_mapByImageFile.Find(name);
  return row ? CFoundRow(**row) : CFoundRow();
}

bool CServiceSection::IsRunning(WStringView serviceName) const {
  WString status;
  return m_columns.Value(FindByName(serviceName), IDS_COL_STATUS, &status) && EqualsNoCase(status, u"Started");
}

bool CServiceSection::IsSigned(WStringView serviceName) const {
  WString verdict;
  return m_columns.Value(FindByName(serviceName), IDS_COL_SIGN_VERIFY, &verdict) &&
         verdict.find(u"Signed") != WString::npos;
}

}  // namespace solvix
