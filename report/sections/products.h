// The products section: each product's "Name" and "Version" rows.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "report/folded_map.h"
#include "report/report_text.h"
#include "report/section_reading.h"
#include "report/shown_row.h"
#include "text/text.h"

namespace solvix {

class CProductSection {
 public:
  explicit CProductSection(const CTextHashKey& key) : m_versions(key) {}

  void Clear() { m_versions.Clear(); }
  ErrorCode Read(CSectionReading& in, CReportText& reader);

  // The number after "Build " in the product's version text ("2.0.0.4
  // (Build 123)"); false when the report gives no version, or one without it.
  bool GetBuild(WStringView productName, std::int32_t* build) const;

  // Product names (lower-cased) and their version texts, in the order the
  // report names them first; a product named again has its last version.
  const std::vector<std::pair<WString, WString>>& Versions() const { return m_versions.Entries(); }
  // Each row as the tables hold it (the row a lookup finds), read-only.
  void Each(const ShownRowFn& onRow) const;


 private:
  CFoldedList<WString> m_versions;
};

}  // namespace solvix
