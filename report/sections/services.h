// The services section: one row a service, with its image path, its status
// and the collector's signature verdict.
#pragma once

#include "report/report_text.h"
#include "report/section_reading.h"
#include "report/shown_row.h"

namespace solvix {

class CServiceSection {
 public:
  explicit CServiceSection(CSectionReading& in)
      : m_mapByName{in.HashKey(), in.Pool()},
        m_mapByImagePath{in.HashKey(), in.Pool()},
        m_mapByImageFile{in.HashKey(), in.Pool()} {}

  void Clear();
  // Driver paths are relative to `windowsFolder` (the environment's).
  ErrorCode Read(CSectionReading& in, CReportText& reader, const WString& windowsFolder);

  // See IReportServiceView; false for "not there".
  bool IsRegistered(WStringView serviceName) const { return m_mapByName.Find(ToLower(serviceName)) != nullptr; }
  bool IsRunning(WStringView serviceName) const;
  bool IsSigned(WStringView serviceName) const;
  // Each running service whose signature check did not say "Signed", with
  // its name and its image path as the row gives them.
  template <typename Fn>
  void ForEachUnsignedRunning(Fn&& onService) const;

  bool HasImagePath(WStringView lowerPath) const { return m_mapByImagePath.Find(lowerPath) != nullptr; }
  CFoundRow FindByImageFile(WStringView name) const;
  const CColumns& Columns() const { return m_columns; }

  // Each row as the tables hold it (services by name, then the image paths they are found by), read-only.
  void Each(const ShownRowFn& onRow) const;

  const RowTable& Services() const { return m_mapByName; }
  const RowIndex& ImagePaths() const { return m_mapByImagePath; }
  const RowIndex& ImageFiles() const { return m_mapByImageFile; }

 private:
  CFoundRow FindByName(WStringView serviceName) const;

  RowTable m_mapByName;
  RowIndex m_mapByImagePath;
  RowIndex m_mapByImageFile;
  CColumns m_columns;
};

template <typename Fn>
void CServiceSection::ForEachUnsignedRunning(Fn&& onService) const {
  WString pid;
  WString verdict;
  WString name;
  WString path;
  for (const auto& entry : m_mapByName.Entries()) {
    const CReportRow& row = entry.value;
    if (!m_columns.Value(row, IDS_COL_PID, &pid) || pid.empty()) continue;
    if (!m_columns.Value(row, IDS_COL_SIGN_VERIFY, &verdict) || verdict.find(u"Signed") != WString::npos) continue;
    m_columns.Value(row, IDS_COL_NAME, &name);
    m_columns.Value(row, IDS_COL_PATH, &path);
    onService(name, path);
  }
}

}  // namespace solvix
