#include "report/sections/documents.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/system_helpers.h"

namespace solvix {

ErrorCode CDocumentSection::Read(CSectionReading& in, CReportText& reader) {
  // Each document is named by the line above its "-" line; its lines carry
  // the text after a tab. Only the files the checks read are written back.
  static constexpr WStringView kKnownDocuments[] = {u"hosts", u"win.ini", u"system.ini", u"einfo.cfg"};
  WStringView line;
  WString previous;
  WString buffer;
  WString fileName;
  buffer.reserve(1024);
  if (!in.ReadLine(reader, &line)) return kErrorSuccess;
  while (in.ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty() || line[0] == u'^') continue;
    if (IsRuleLine(line)) {
      if (!buffer.empty() && !fileName.empty()) {
        const ErrorCode error = Write(fileName, buffer);
        if (error != kErrorSuccess) return error;
      }
      buffer.assign(1, u'\xFEFF');
      fileName.clear();
      const std::size_t slash = previous.rfind(u'\\');
      if (slash != WString::npos && slash > 0) {
        const WStringView name = WStringView(previous).substr(slash + 1);
        for (const WStringView known : kKnownDocuments) {
          if (EqualsNoCase(name, known)) fileName = known;
        }
      }
      m_arrDocuments.push_back({previous, fileName, 0});
    } else if (const std::size_t tab = line.find(u'\t'); tab != WStringView::npos && !m_arrDocuments.empty()) {
      ++m_arrDocuments.back().nLines;
      // A document that is not written is not collected either.
      if (!fileName.empty()) {
        buffer.append(line.substr(tab + 1));
        buffer.append(u"\r\n");
      }
    }
    previous.assign(line);
  }
  if (!buffer.empty() && !fileName.empty()) return Write(fileName, buffer);
  return kErrorSuccess;
}

void CDocumentSection::Each(const ShownRowFn& onRow) const {
  for (const Document& document : m_arrDocuments) {
    ShownRow shown{u"documents", document.strPath, {}};
    shown.Add(u"file", document.strFile);
    shown.Add(u"lines", FromAscii(std::to_string(document.nLines)));
    onRow(shown);
  }
}

ErrorCode CDocumentSection::Write(WStringView name, const WString& buffer) {
  if (m_strWorkFolder.empty()) return kErrorSuccess;
  const WString folder = Folder();
  // The work folder is the front end's own, made new before any report is
  // read; one that is gone, or a link put in its place, is neither made
  // again here nor gone through. Below it nothing is reached through a link
  // either: one put in place of a folder of the documents is removed and a
  // real folder made.
  const WString& work = m_strWorkFolder;
  if (!IsRealFolderAt(work)) return kErrorPathNotFound;
  m_bFoldersMade = true;
  if (const ErrorCode err = CreateFolderTreeBelow(work, WStringView(folder).substr(work.size() + 1));
      err != kErrorSuccess) {
    return err;
  }
  CFile file;
  const WString path = folder + u"\\" + WString(name);
  // Nor through a link planted at the document's own name: it goes as a
  // link and the file is made new (not opened if something is there again).
  if (const ErrorCode gone = RemoveFile(path); gone != kErrorSuccess && gone != kErrorFileNotFound) return gone;
  ErrorCode error = file.Open(path, FileAccess::kWrite, FileDisposition::kCreateNew, kShareWrite);
  // What stands at the name when it cannot be opened is not the reader's to
  // remove; a name written again is listed once (the list stays as short as
  // the known documents).
  if (error != kErrorSuccess) return error;
  if (std::find(m_arrWritten.begin(), m_arrWritten.end(), path) == m_arrWritten.end()) m_arrWritten.push_back(path);
  std::string bytes;
  bytes.reserve(buffer.size() * 2);
  for (const char16_t unit : buffer) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  constexpr std::size_t kBlock = 1 << 20;
  for (std::size_t done = 0; done < bytes.size() && error == kErrorSuccess; done += kBlock) {
    const std::size_t size = std::min(kBlock, bytes.size() - done);
    error = file.Write(bytes.data() + done, static_cast<std::uint32_t>(size));
  }
  return error;
}

void CDocumentSection::RemoveWritten() {
  if (!std::exchange(m_bFoldersMade, false)) return;
  const WString qrp = m_strWorkFolder + u"\\Qrp";
  bool removed = IsRealFolderAt(qrp) && IsRealFolderAt(Folder());
  for (const WString& path : m_arrWritten) {
    if (!removed) break;
    const ErrorCode error = RemoveFile(path);
    removed = error == kErrorSuccess || error == kErrorFileNotFound;
  }
  m_arrWritten.clear();
  if (!removed) DeleteFolderTree(qrp);
}

}  // namespace solvix
