// The guide window's address, caption and the data file its page reads
// (where they lie: engine/guide_paths.h).
#pragma once

#include <string>
#include <vector>

#include "engine/guide_detail.h"
#include "engine/guide_paths.h"
#include "platform/errors.h"
#include "streams/rule_bundle.h"
#include "text/text.h"

namespace solvix {

// "file://" and the page path as it is, backslashes included.
WString GuidePageAddress(WStringView pagePath);
// "<caption> [<trouble id>]".
WString GuideCaption(WStringView caption, WStringView troubleId);

// The English notice of a guide window that has no HTML view (the language
// modules carry their own).
inline constexpr WStringView kNoHtmlViewText = u"This computer has no HTML view to show the guide page:";
// What such a window shows instead of the page: the notice, the page's
// address on the next line and, after an empty line, the trouble's detail as
// plain lines: a detail document (the unsigned services, say) one record a
// line, its first field, a colon and the other fields that are not empty
// joined by commas; any other detail line by line.
WString GuideStandInText(WStringView notice, WStringView address, const WString* detail);

// The English text of a guide window whose page does not match the bundle
// (the language modules carry their own); %s is what is wrong.
inline constexpr WStringView kGuideRefusedText =
    u"The guide page is not shown: it does not match the signed rules (%s).";
// One file of a guide as the bundle read and checked it: its path below the
// data folder and its bytes.
struct GuideFile {
  WString m_strPath;
  std::string m_bytes;
};
using GuideFiles = std::vector<GuideFile>;

// The guide page of a trouble as the browser would load it, read and checked
// through `bundle` now, when it is about to be shown: the page and every file
// of the trouble's guide folder (Guide\BRVDG-<id>\: its images, the pages of
// the other languages and the scripts they share), each once, the page first.
// A check made only when the program started would say nothing about what it
// shows. On success *files holds the bytes checked; on failure it is empty.
BundleCheck ReadGuidePage(const CRuleBundle& bundle, WStringView troubleId, WStringView language, GuideFiles* files);
// ReadGuidePage, the bytes dropped.
BundleCheck CheckGuidePage(const CRuleBundle& bundle, WStringView troubleId, WStringView language);

// The English text of a guide window that could not copy its page (the
// language modules carry their own).
inline constexpr WStringView kGuideNotCopiedText =
    u"The guide page is not shown: no folder of the program's own could be made for it.";

// The checked bytes of one open guide, in a new private folder "Guide" below
// the work folder (another name when that one is taken), laid out as a data
// folder of its own: the browser loads them from there, so a file swapped in
// the data folder after the check never reaches it. The copy goes when the
// guide closes (by Remove or by the destructor, whichever comes first).
class CGuideCopy {
 public:
  CGuideCopy() = default;
  ~CGuideCopy() { Remove(); }
  CGuideCopy(const CGuideCopy&) = delete;
  CGuideCopy& operator=(const CGuideCopy&) = delete;

  // Replaces any earlier copy with `files`, each at its path below the new
  // folder. When anything cannot be made, nothing is left behind or
  // remembered and the error is returned.
  ErrorCode Make(WStringView workFolder, const GuideFiles& files);
  // Deletes the files and folders made, the folder itself last. Files put
  // in it since (the data file, say) must be gone first.
  void Remove();

  // The copy's data folder; empty when none.
  const WString& Folder() const { return m_strFolder; }

 private:
  WString m_strFolder;
  WStringArray m_arrFiles;
  WStringArray m_arrMadeFolders;  // below m_strFolder, in the order made
};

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
  // A missing folder is made, with every missing parent. When the folder or
  // the file cannot be made, nothing is left behind or remembered and the
  // error is returned.
  ErrorCode Write(WStringView path, const WString* detail);
  // Deletes the file written, if any, and the folders made for it.
  void Remove();

  // The file written; empty when none.
  const WString& Path() const { return m_strPath; }

 private:
  void RemoveMadeFolders();

  WString m_strPath;
  WStringArray m_arrMadeFolders;  // in the order made
};

}  // namespace solvix
