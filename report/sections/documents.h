// The documents section: copies of a few text files of the reported system
// (the hosts file, ...). The checks read them as files: those they read are
// written to "<work folder>\Qrp\File" while the report is read.
#pragma once

#include <vector>

#include "report/report_text.h"
#include "report/section_reading.h"
#include "report/shown_row.h"

namespace solvix {

class CDocumentSection {
 public:
  // Nothing is written without a work folder.
  explicit CDocumentSection(const WString& workFolder) : m_strWorkFolder(workFolder) {}

  void Clear() { m_arrDocuments.clear(); }
  ErrorCode Read(CSectionReading& in, CReportText& reader);
  WString Folder() const { return m_strWorkFolder + u"\\Qrp\\File"; }
  // Each document the section holds: the path the report names it by, the
  // file it is written as (empty for one the checks do not read) and its
  // lines, read-only.
  void Each(const ShownRowFn& onRow) const;
  // Removes what the reports read since the last call wrote; nothing when
  // they wrote nothing. The folders stay for the next report's documents
  // (making and removing them would cost a report more than its documents
  // do) and go with the work folder; where one is no longer a real folder
  // (a link in its place) or a document will not go, the whole "Qrp" goes,
  // the link as a link.
  void RemoveWritten();

 private:
  struct Document {
    WString strPath;
    WString strFile;
    std::size_t nLines = 0;
  };
  ErrorCode Write(WStringView name, const WString& buffer);

  const WString& m_strWorkFolder;
  std::vector<Document> m_arrDocuments;  // in the report's order
  bool m_bFoldersMade = false;
  std::vector<WString> m_arrWritten;  // the documents' files, since the last RemoveWritten
};

}  // namespace solvix
