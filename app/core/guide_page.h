// Where the guide of a trouble lies and the data file its page reads.
//
//   <program folder>\Data\Guide\BRVDG-<id>\<language>\BRVDG-<id>.html   the page
//   <program folder>\Data\Guide\<id>\<language>\data.xml                 the trouble's detail text
#pragma once

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

WString GuidePagePath(WStringView moduleFolder, WStringView troubleId, WStringView language);
WString GuideDataPath(WStringView moduleFolder, WStringView troubleId, WStringView language);
// "file://" and the page path as it is, backslashes included.
WString GuidePageAddress(WStringView pagePath);
// "<caption> [<trouble id>]".
WString GuideCaption(WStringView caption, WStringView troubleId);

// The data file of one open guide: written when the guide opens, removed when
// it closes (by Remove or by the destructor, whichever comes first).
class CGuideDataFile {
 public:
  CGuideDataFile() = default;
  ~CGuideDataFile() { Remove(); }
  CGuideDataFile(const CGuideDataFile&) = delete;
  CGuideDataFile& operator=(const CGuideDataFile&) = delete;

  // Replaces the file at `path` with a UTF-16LE byte-order mark and `detail`
  // (2 + 2n bytes for n characters). A null or empty detail writes nothing.
  // When the file cannot be made (its folder is missing, say) nothing is
  // remembered and the error is returned.
  ErrorCode Write(WStringView path, const WString* detail);
  // Deletes the file written, if any.
  void Remove();

  // The file written; empty when none.
  const WString& Path() const { return m_strPath; }

 private:
  WString m_strPath;
};

}  // namespace solvix
