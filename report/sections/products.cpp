#include "report/sections/products.h"

#include "report/report_time.h"

namespace solvix {

ErrorCode CProductSection::Read(CSectionReading& in, CReportText& reader) {
  WStringView line;
  WString product;
  if (!in.ReadLine(reader, &line)) return kErrorSuccess;
  while (in.ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty() || IsRuleLine(line) || IsControlLine(line)) continue;
    const WStringArray fields = Split(line, u'\t');
    if (fields.size() >= 2 && fields[0] == u"Name") {
      product = ToLower(fields[1]);
    } else if (fields.size() >= 2 && fields[0] == u"Version") {
      *m_versions.TryAdd(product).first = fields[1];
      product.clear();
    } else {
      in.Skipped(line);
    }
  }
  return kErrorSuccess;
}

void CProductSection::Each(const ShownRowFn& onRow) const {
  ShownRow shown{u"products", {}, {}};
  for (const auto& [name, version] : m_versions.Entries()) {
    shown.strKey = name;
    shown.fields.clear();
    shown.Add(u"version", version);
    onRow(shown);
  }
}

bool CProductSection::GetBuild(WStringView productName, std::int32_t* build) const {
  const WString* version = m_versions.Find(ToLower(productName));
  if (!version) return false;
  const std::size_t pos = version->find(u"Build");
  if (pos == WString::npos) return false;
  // The word and one separator: "Build 123)".
  WString number = pos + 6 <= version->size() ? version->substr(pos + 6) : WString();
  number = TrimRightChars(number, u")");
  std::int32_t value = 0;
  ScanInt32(number, &value);
  *build = value;
  return true;
}

}  // namespace solvix
