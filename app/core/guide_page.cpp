#include "app/core/guide_page.h"

#include <string>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/system_helpers.h"

namespace solvix {

BundleCheck ReadGuidePage(const CRuleBundle& bundle, WStringView troubleId, WStringView language, GuideFiles* files) {
  files->clear();
  // Below the data folder, as the bundle names its files.
  // The trouble's whole guide folder: its pages in every language and what
  // they share above them (the scripts the pages load).
  const WString page = GuidePagePath(u"", troubleId, language).substr(1);
  const WString languageFolder = page.substr(0, page.rfind(u'\\'));
  const WString folder = languageFolder.substr(0, languageFolder.rfind(u'\\') + 1);
  GuideFiles read(1);
  read.front().m_strPath = page;
  if (BundleCheck check = bundle.Read(page, &read.front().m_bytes); !check.Ok()) return check;
  for (const WString& path : ListBundleFiles(bundle.Folder())) {
    if (!StartsWithNoCase(path, folder) || EqualsNoCase(path, page)) continue;
    GuideFile& file = read.emplace_back();
    file.m_strPath = path;
    if (BundleCheck check = bundle.Read(path, &file.m_bytes); !check.Ok()) return check;
  }
  *files = std::move(read);
  return {};
}

BundleCheck CheckGuidePage(const CRuleBundle& bundle, WStringView troubleId, WStringView language) {
  GuideFiles files;
  return ReadGuidePage(bundle, troubleId, language, &files);
}

ErrorCode CGuideCopy::Make(WStringView workFolder, const GuideFiles& files) {
  Remove();
  WString folder;
  if (ErrorCode error = CreateOwnPrivateFolder(workFolder, u"Guide", &folder); error != kErrorSuccess) return error;
  m_strFolder = folder;
  for (const GuideFile& file : files) {
    const WString path = m_strFolder + u"\\" + file.m_strPath;
    // Nobody else may make anything in the private folder, so the folders
    // on the way are either missing or this copy's own.
    const WString parent = path.substr(0, path.rfind(u'\\'));
    WStringArray made;
    const bool madeAll = PathExists(parent) || CreateFolderTree(parent, &made);
    m_arrMadeFolders.insert(m_arrMadeFolders.end(), made.begin(), made.end());
    if (!madeAll) {
      Remove();
      return kErrorPathNotFound;
    }
    CFile out;
    ErrorCode error = out.Open(path, FileAccess::kWrite, FileDisposition::kCreateNew, kShareNone);
    if (error == kErrorSuccess) {
      m_arrFiles.push_back(path);
      error = out.Write(file.m_bytes.data(), static_cast<std::uint32_t>(file.m_bytes.size()));
      out.Close();
    }
    if (error != kErrorSuccess) {
      Remove();
      return error;
    }
  }
  return kErrorSuccess;
}

void CGuideCopy::Remove() {
  for (auto it = m_arrFiles.rbegin(); it != m_arrFiles.rend(); ++it) RemoveFile(*it);
  for (auto it = m_arrMadeFolders.rbegin(); it != m_arrMadeFolders.rend(); ++it) RemoveFolder(*it);
  if (!m_strFolder.empty()) RemoveFolder(m_strFolder);
  m_arrFiles.clear();
  m_arrMadeFolders.clear();
  m_strFolder.clear();
}

WString GuidePageAddress(WStringView pagePath) { return u"file://" + WString(pagePath); }

WString GuideCaption(WStringView caption, WStringView troubleId) { return Format(u"%s [%s]", caption, troubleId); }

WString GuideStandInText(WStringView notice, WStringView address, const WString* detail) {
  WString text = WString(notice) + u"\r\n" + WString(address);
  if (!detail || detail->empty()) return text;
  text += u"\r\n";
  const DetailTable table = SplitDetail(*detail);
  for (const WStringArray& row : table.arrRows) {
    WString line = row.empty() ? WString() : row.front();
    WStringArray rest;
    for (std::size_t i = 1; i < row.size(); ++i) {
      if (!IsAllBlank(row[i])) rest.push_back(row[i]);
    }
    if (!rest.empty()) line += u": " + Join(rest, u", ");
    text += u"\r\n" + line;
  }
  return text;
}

ErrorCode CGuideDataFile::Write(WStringView path, const WString* detail) {
  Remove();
  if (!detail || detail->empty()) return kErrorSuccess;
  std::string bytes;
  bytes.reserve(2 + 2 * detail->size());
  bytes += '\xFF';
  bytes += '\xFE';
  for (char16_t unit : *detail) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  // No data folder of a guide ships with the program: it is made for the
  // file, and what was made goes with the file.
  const std::size_t cut = path.rfind(u'\\');
  if (cut != WStringView::npos && !PathExists(path.substr(0, cut)) &&
      !CreateFolderTree(path.substr(0, cut), &m_arrMadeFolders)) {
    RemoveMadeFolders();
    return kErrorPathNotFound;
  }
  CFile file;
  ErrorCode error = file.Open(path, FileAccess::kWrite, FileDisposition::kCreateAlways, kShareNone);
  if (error != kErrorSuccess) {
    RemoveMadeFolders();
    return error;
  }
  error = file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  file.Close();
  // A file that was made stays this guide's to remove, even when not all of
  // it could be written.
  m_strPath = WString(path);
  return error;
}

void CGuideDataFile::Remove() {
  if (!m_strPath.empty()) RemoveFile(m_strPath);
  m_strPath.clear();
  RemoveMadeFolders();
}

void CGuideDataFile::RemoveMadeFolders() {
  for (auto it = m_arrMadeFolders.rbegin(); it != m_arrMadeFolders.rend(); ++it) RemoveFolder(*it);
  m_arrMadeFolders.clear();
}

}  // namespace solvix
