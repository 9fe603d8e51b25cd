/*
 * Forms the guide window's address and caption and looks after the data file its page reads.
 * CGuideDataFile owns at most one file: a non-empty path means there is one to delete, and Write
 * removes it before making the next.
 */
#include "app/core/guide_page.h"

#include <string>

#include "platform/file.h"
#include "platform/folder.h"

namespace solvix {

WString GuidePageAddress(WStringView pagePath) { return u"file://" + WString(pagePath); }

WString GuideCaption(WStringView caption, WStringView troubleId) { return Format(u"%s [%s]", caption, troubleId); }

ErrorCode CGuideDataFile::Write(WStringView path, const WString* detail) {
  // Comes before the empty check, so an empty detail still clears the earlier file.
  Remove();
  if (!detail || detail->empty()) return kErrorSuccess;
  std::string bytes;
  bytes.reserve(2 + 2 * detail->size());
  bytes += '\xFF';
  bytes += '\xFE';
  for (char16_t unit : *detail) {
    // Low byte first, to match the mark above: U+C9C4 is written as C4 C9.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  CFile file;
  ErrorCode error = file.Open(path, FileAccess::kWrite, FileDisposition::kCreateAlways, kShareNone);
  if (error != kErrorSuccess) return error;
  error = file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  // The handle shares nothing, so it must be closed before the page can read the file.
  file.Close();
  // A file that was made stays this guide's to remove, even when not all of
  // it could be written.
  m_strPath = WString(path);
  return error;
}

void CGuideDataFile::Remove() {
  if (m_strPath.empty()) return;
  RemoveFile(m_strPath);
  m_strPath.clear();
}

}  // namespace solvix
