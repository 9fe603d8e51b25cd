// The documents section: copies of a few text files of the reported system
// (the hosts file, ...). The checks read them as files: those they read are
// written to "<work folder>\Qrp\File" while the report is read.
#pragma once

#include <utility>

#include "report/report_text.h"
#include "report/section_reading.h"

namespace solvix {

class CDocumentSection {
 public:
  // Nothing is written without a work folder.
  explicit CDocumentSection(const WString& workFolder) : m_strWorkFolder(workFolder) {}

  ErrorCode Read(CSectionReading& in, CReportText& reader);
  WString Folder() const { return m_strWorkFolder + u"\\Qrp\\File"; }
  // Whether a document's folders were made since the last call: only then
  // is there anything of a previous report to remove.
  bool TakeFoldersMade() { return std::exchange(m_bFoldersMade, false); }

 private:
  ErrorCode Write(WStringView name, const WString& buffer);

  const WString& m_strWorkFolder;
  bool m_bFoldersMade = false;
};

}  // namespace solvix
