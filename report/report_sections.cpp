// The section readers of a report. Each starts right after its section's
// label line, reads the framing line, and stops after the next line that
// begins with "=" or at the end of the data.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/system_helpers.h"
#include "report/qrn_rpt_info.h"
#include "report/report_text.h"

namespace solvix {
namespace {

bool IsSectionEnd(WStringView line) { return !line.empty() && line[0] == u'='; }
bool IsRuleLine(WStringView line) { return !line.empty() && line[0] == u'-'; }
bool IsControlLine(WStringView line) { return StartsWith(line, u"^:"); }

// `text` lower-cased with every `remove` taken out, into *out.
void LowerWithout(WStringView text, WStringView remove, WString* out) {
  out->assign(text);
  MakeLower(*out);
  if (out->find(remove) != WString::npos) *out = ReplaceAll(*out, remove, u"");
}

// The longest path Windows accepts; an image path that would grow beyond it
// is not a path of the reported system.
constexpr std::size_t kMaxPathUnits = 32767;

// ReplaceAll, unless the result would be longer than kMaxPathUnits.
bool ReplaceAllBounded(WString* text, WStringView from, WStringView to) {
  std::size_t count = 0;
  for (std::size_t pos = text->find(from); pos != WString::npos; pos = text->find(from, pos + from.size())) ++count;
  if (to.size() > from.size() && text->size() + count * (to.size() - from.size()) > kMaxPathUnits) return false;
  *text = ReplaceAll(*text, from, to);
  return true;
}

// A registry value row on its way into the value tables.
struct RegValue {
  SealedKey key;       // its key's head, its name as the report gives it (the tables ignore case)
  bool isString = false;
  RegText text;        // REG_SZ and REG_EXPAND_SZ data without its quotes, from the name
  std::uint32_t number = 0;  // REG_DWORD data
};

// Reads a value row's columns (kept text) into *value; false for a row the
// tables do not keep (another type, REG_DWORD data that is not a number).
bool ReadRegValue(const CTextHashKey& hashKey, const CKeyHeads::Head& keyHead, WStringView type, WStringView name,
                  WStringView data, RegValue* value) {
  value->isString = EqualsNoCase(type, u"REG_SZ") || EqualsNoCase(type, u"REG_EXPAND_SZ");
  if (!value->isString && !EqualsNoCase(type, u"REG_DWORD")) return false;
  // The default value has an empty name, which still points into the row:
  // the value's text is found from it.
  if (EqualsNoCase(name, u"(Default)")) name = name.substr(0, 0);
  if (value->isString) {
    std::size_t first = data.find_first_not_of(u'"');
    if (first == WStringView::npos) first = data.size();
    const std::size_t last = data.find_last_not_of(u'"');
    const WStringView text = last == WStringView::npos ? WStringView() : data.substr(first, last + 1 - first);
    value->text = {};
    if (!text.empty()) {
      if (name.data() == nullptr) name = text.substr(0, 0);
      const std::ptrdiff_t offset = text.data() - name.data();
      // A value further from its name than 2G units is no report's.
      if (offset < INT32_MIN || offset > INT32_MAX || text.size() > UINT32_MAX) return false;
      value->text = {static_cast<std::int32_t>(offset), static_cast<std::uint32_t>(text.size())};
    }
  } else {
    std::int32_t number = 0;
    if (!ScanInt32(data, &number)) return false;
    value->number = static_cast<std::uint32_t>(number);
  }
  value->key = SealedKey::Of(hashKey, keyHead, name);
  return true;
}

}  // namespace

const CReportRow* CQrnRptInfo::AddRow(CReportText& reader, RowTable& owner, const TextKeyHead& head, WStringView tail,
                                      const CReportRow& row) {
  auto [stored, added] = owner.TryAdd(HashedKey::Of(m_hashKey, head, tail), row);
  if (!added) return nullptr;
  *stored = row.Rebased(reader.Keep(row.Line()));
  return stored;
}

template <typename RowFn>
void CQrnRptInfo::ReadRows(CReportText& reader, ColumnKind kind, RowFn&& onRow) {
  WStringView line;
  if (!ReadLine(reader, &line)) return;
  while (ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty() || IsRuleLine(line)) continue;
    if (IsControlLine(line)) {
      HandleControlLine(line, kind);
      continue;
    }
    onRow(line);
  }
}

// --- product -------------------------------------------------------------------

ErrorCode CQrnRptInfo::ReadProductSection(CReportText& reader) {
  WStringView line;
  WString product;
  if (!ReadLine(reader, &line)) return kErrorSuccess;
  while (ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty() || IsRuleLine(line) || IsControlLine(line)) continue;
    const WStringArray fields = Split(line, u'\t');
    if (fields.size() < 2) continue;
    if (fields[0] == u"Name") {
      product = ToLower(fields[1]);
    } else if (fields[0] == u"Version") {
      m_mapProductVersions.Set(product, fields[1]);
      product.clear();
    }
  }
  return kErrorSuccess;
}

// --- files -----------------------------------------------------------------------

CSealedRows::Shape CQrnRptInfo::FileShape() const {
  // A row under a folder is keyed by its name; a row with a whole path (the
  // "Stealth" block) by that path, and named by its last part.
  return {m_columns[kColFile].size(), m_columnPos[kColFile][IDS_COL_NAME], CSealedRows::Shape::kNameOfKey};
}

ErrorCode CQrnRptInfo::ReadFileSection(CReportText& reader) {
  WStringView line;
  CKeyHeads::Head folderHead;  // the current folder, the report's own text
  bool hasFolder = false;
  bool folderNext = false;
  if (!ReadLine(reader, &line)) return kErrorSuccess;
  while (ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty()) {
      hasFolder = false;
      folderNext = true;
      continue;
    }
    if (IsControlLine(line)) {
      HandleControlLine(line, kColFile);
      continue;
    }
    if (IsRuleLine(line)) continue;
    if (folderNext) {
      if (EqualsNoCase(line, u"Stealth")) {
        ReadStealthFileBlock(reader);
        continue;
      }
      folderHead = m_keyHeads.Add(line, reader.KeepText(line), true);
      hasFolder = true;
      folderNext = false;
      continue;
    }
    // "Err=" lines are errors the collector met in the folder.
    if (!hasFolder || StartsWithNoCase(line, u"Err=")) continue;
    // The key's tail is the row's own name: the tables ignore case.
    m_mapFilesByPath.Add(folderHead, line, reader.KeepText(line), FileShape());
  }
  return kErrorSuccess;
}

void CQrnRptInfo::ReadStealthFileBlock(CReportText& reader) {
  // Files the collector found hidden from the usual listing: each row names
  // its full path. The block ends at an empty line, not at "=".
  WStringView line;
  if (!ReadLine(reader, &line)) return;
  while (ReadLine(reader, &line)) {
    if (line.empty()) return;
    if (IsSectionEnd(line) || IsRuleLine(line) || IsControlLine(line)) continue;
    m_mapFilesByPath.Add({}, line, reader.KeepText(line), FileShape());
  }
}

// --- registry ----------------------------------------------------------------------

CQrnRptInfo::RegKey CQrnRptInfo::AddRegKey(WStringView text, CKeptText kept) {
  static constexpr WStringView kPart = u" (part)";
  if (FindNoCase(text, kPart) != WStringView::npos) {
    // A key the collector listed in parts is the key without the mark.
    WString key;
    LowerWithout(text, kPart, &key);
    text = m_heads.Store(key);
    kept = CKeptText::Units(text);
  }
  // The key table takes the text itself; the value paths under it, the same
  // text with a backslash.
  RegKey key{kept, SealedKey::Of(m_hashKey, text).hash, {}};
  m_mapRegKeys.AddKept(SealedKey{0, text, key.hash}, kept, 0);
  key.head = m_keyHeads.Add(text, kept, true);
  return key;
}

ErrorCode CQrnRptInfo::ReadRegistrySection(CReportText& reader) {
  WStringView line;
  RegKey key;  // the current key
  bool keyNext = false;
  if (!ReadLine(reader, &line)) return kErrorSuccess;
  while (ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty()) {
      key = {};
      keyNext = true;
      continue;
    }
    if (IsRuleLine(line) || line == u"\"") continue;
    // Most lines are value rows: the two kinds of line that begin with "("
    // are told apart only when the line does.
    if (line[0] == u'(' && StartsWithNoCase(line, u"(Security-Allow)")) {
      // The collector's error on opening the key, as "Err=<code>".
      const std::size_t pos = line.find(u"Err=");
      std::int32_t status = 0;
      if (key.kept.Size() != 0 && pos != WStringView::npos && pos > 0 && ScanInt32(line.substr(pos + 4), &status)) {
        m_mapRegKeys.AddKept(SealedKey{0, {}, key.hash}, key.kept, static_cast<std::uint32_t>(status));
      }
      continue;
    }
    if (line[0] == u'(' && StartsWithNoCase(line, u"(LastWriteTime)")) continue;
    if (IsControlLine(line)) {
      HandleControlLine(line, kColRegKey);
      continue;
    }
    if (keyNext) {
      if (EqualsNoCase(line, u"etc.")) {
        ReadRegistryBlock(reader, true);
      } else if (EqualsNoCase(line, u"Stealth")) {
        ReadRegistryBlock(reader, false);
      } else {
        key = AddRegKey(line, reader.KeepText(line));
        keyNext = false;
      }
      continue;
    }
    if (key.kept.Size() == 0 || StartsWithNoCase(line, u"Err=")) continue;
    StoreRegistryValue(key.head, line, reader.KeepText(line), kColRegKey);
  }
  return kErrorSuccess;
}

void CQrnRptInfo::ReadRegistryBlock(CReportText& reader, bool ownColumns) {
  // Rows that carry their own key: the "etc." block has a column header of
  // its own; the "Stealth" block (keys hidden from the usual listing) reuses it.
  WStringView line;
  if (!ReadLine(reader, &line)) return;
  while (ReadLine(reader, &line)) {
    if (line.empty()) return;
    if (IsSectionEnd(line) || IsRuleLine(line) || line == u"\"") continue;
    if (IsControlLine(line)) {
      if (ownColumns) HandleControlLine(line, kColRegEtc);
      continue;
    }
    const CKeptText kept = reader.KeepText(line);
    const WStringView key = Column(CReportRow(line, m_columns[kColRegEtc].size()), kColRegEtc, IDS_COL_KEY);
    StoreRegistryValue(AddRegKey(key, kept.Part(line, key)).head, line, kept, kColRegEtc);
  }
}

void CQrnRptInfo::StoreRegistryValue(const CKeyHeads::Head& keyHead, WStringView line, CKeptText kept,
                                     ColumnKind kind) {
  const CSplitRow row(line, m_columns[kind].size());
  RegValue value;
  if (!ReadRegValue(m_hashKey, keyHead, Column(row, kind, IDS_COL_TYPE), Column(row, kind, IDS_COL_NAME),
                    Column(row, kind, IDS_COL_VALUE), &value)) {
    return;
  }
  const CKeptText tail = kept.Part(line, value.key.tail);
  if (value.isString) {
    m_mapRegStrings.AddKept(value.key, tail, value.text);
  } else {
    m_mapRegDwords.AddKept(value.key, tail, value.number);
  }
}

// --- documents -------------------------------------------------------------------

ErrorCode CQrnRptInfo::ReadDocumentSection(CReportText& reader) {
  // Copies of a few text files of the reported system. Each document is
  // named by the line above its "-" line; its lines carry the text after a
  // tab. Only the files the checks read are written back.
  static constexpr WStringView kKnownDocuments[] = {u"hosts", u"win.ini", u"system.ini", u"einfo.cfg"};
  WStringView line;
  WString previous;
  WString buffer;
  WString fileName;
  buffer.reserve(1024);
  if (!ReadLine(reader, &line)) return kErrorSuccess;
  while (ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty() || line[0] == u'^') continue;
    if (IsRuleLine(line)) {
      if (!buffer.empty() && !fileName.empty()) {
        const ErrorCode error = WriteDocument(fileName, buffer);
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
    } else if (!fileName.empty()) {
      // A document that is not written is not collected either.
      const std::size_t tab = line.find(u'\t');
      if (tab != WStringView::npos) {
        buffer.append(line.substr(tab + 1));
        buffer.append(u"\r\n");
      }
    }
    previous.assign(line);
  }
  if (!buffer.empty() && !fileName.empty()) return WriteDocument(fileName, buffer);
  return kErrorSuccess;
}

ErrorCode CQrnRptInfo::WriteDocument(WStringView name, const WString& buffer) {
  if (m_setup.strWorkFolder.empty()) return kErrorSuccess;
  const WString folder = DocumentFolder();
  // The work folder is the front end's own, made new before any report is
  // read; one that is gone, or a link put in its place, is neither made
  // again here nor gone through. Below it nothing is reached through a link
  // either: one put in place of a folder of the documents is removed and a
  // real folder made.
  const WString& work = m_setup.strWorkFolder;
  if (!IsRealFolderAt(work)) return kErrorPathNotFound;
  if (const ErrorCode err = CreateFolderTreeBelow(work, WStringView(folder).substr(work.size() + 1));
      err != kErrorSuccess) {
    return err;
  }
  CFile file;
  ErrorCode error = file.Open(folder + u"\\" + WString(name), FileAccess::kWrite, FileDisposition::kCreateAlways,
                              kShareWrite);
  if (error != kErrorSuccess) return error;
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

// --- processes and modules ---------------------------------------------------------

ErrorCode CQrnRptInfo::ReadProcessModuleSection(CReportText& reader) {
  // A tree of the running processes ("+ path" lines, each followed by its
  // modules), then the process rows and the module rows, each under its own
  // label underlined by a "-" line.
  enum class Mode { kTree, kProcesses, kModules, kNone } mode = Mode::kTree;
  ModuleList* pathList = nullptr;
  ModuleList* nameList = nullptr;
  WStringView line;
  WString previous;
  WString path;
  if (!ReadLine(reader, &line)) return kErrorSuccess;
  while (ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty()) {
      mode = Mode::kNone;
      continue;
    }
    if (IsRuleLine(line)) {
      const std::int32_t id = LookupLabel(ToLower(previous));
      if (id == IDS_INFO_PROCESS) mode = Mode::kProcesses;
      if (id == IDS_INFO_MODULE) mode = Mode::kModules;
    } else if (mode == Mode::kTree) {
      if (!IsControlLine(line)) {
        if (line[0] == u'+') {
          LowerWithout(line.substr(std::min<std::size_t>(2, line.size())), u" (stealth)", &path);
          pathList = m_mapLoadedByProcessPath.TryAdd(path, {}).first;
          nameList = m_mapLoadedByProcessName.TryAdd(PathFileName(path), {}).first;
        } else if (pathList) {
          LowerWithout(Trim(line), u" (stealth)", &path);
          pathList->push_back(m_mapLoadedByProcessPath.StoreText(path));
          nameList->push_back(m_mapLoadedByProcessName.StoreText(PathFileName(path)));
        }
      }
    } else if (mode == Mode::kProcesses) {
      if (IsControlLine(line)) {
        HandleControlLine(line, kColProcess);
      } else {
        // The name column of a process row holds its image path.
        const CReportRow probe(line, m_columns[kColProcess].size());
        path.assign(Column(probe, kColProcess, IDS_COL_NAME));
        MakeLower(path);
        if (const CReportRow* row = AddRow(reader, m_mapProcessesByPath, {}, path, probe)) {
          const TextKeyHead name = TextKeyHead::Of(m_hashKey, PathFileName(m_mapProcessesByPath.LastTail()));
          m_mapProcessesByName.TryAdd(name, {}, row);
        }
      }
    } else if (mode == Mode::kModules) {
      if (IsControlLine(line)) {
        HandleControlLine(line, kColModule);
      } else {
        // Path and name are the row's own text: the tables ignore case.
        m_mapModulesByPath.Add({}, line, reader.KeepText(line),
                               CSealedRows::Shape{m_columns[kColModule].size(), m_columnPos[kColModule][IDS_COL_PATH],
                                                  m_columnPos[kColModule][IDS_COL_NAME]});
      }
    }
    previous.assign(line);
  }
  return kErrorSuccess;
}

// --- environment ---------------------------------------------------------------------

ErrorCode CQrnRptInfo::ReadEnvironmentSection(CReportText& reader) {
  ReadRows(reader, kColEnvironment, [this](WStringView line) {
    const CReportRow row(line, m_columns[kColEnvironment].size());
    WStringView name;
    if (!ColumnField(row, kColEnvironment, IDS_COL_NAME, &name)) return;
    const WStringView value = Column(row, kColEnvironment, IDS_COL_VALUE);
    if (EqualsNoCase(name, u"SystemRoot") || EqualsNoCase(name, u"windir")) {
      if (m_strWindowsFolder.empty()) m_strWindowsFolder = value;
    } else if (EqualsNoCase(name, u"ProgramFiles")) {
      m_strProgramFilesFolder = value;
    } else if (EqualsNoCase(name, u"CommonProgramFiles")) {
      m_strCommonFilesFolder = value;
    } else if (EqualsNoCase(name, u"AppData")) {
      m_strAppDataFolder = value;
    }
  });
  return kErrorSuccess;
}

// --- browser -------------------------------------------------------------------------

ErrorCode CQrnRptInfo::ReadBrowserSection(CReportText& reader) {
  std::int32_t subsection = QRNRPT_NONE;
  bool labelNext = false;
  WStringView line;
  if (!ReadLine(reader, &line)) return kErrorSuccess;
  while (ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty()) {
      subsection = QRNRPT_NONE;
      labelNext = true;
      continue;
    }
    if (IsRuleLine(line)) continue;
    if (IsControlLine(line)) {
      if (subsection == IDS_INFO_INTERNET_EXPLORER_CERTIFICATES) HandleControlLine(line, kColCertificate);
      continue;
    }
    if (labelNext) {
      subsection = LookupLabel(ToLower(Trim(line)));
      labelNext = false;
    } else if (subsection == IDS_INFO_INTERNET_EXPLORER_CERTIFICATES) {
      m_arrCertificates.emplace_back(m_certificateText.Store(line), m_columns[kColCertificate].size());
    }
  }
  return kErrorSuccess;
}

// --- network and Winsock -----------------------------------------------------------------

ErrorCode CQrnRptInfo::ReadLspSection(CReportText& reader, WStringView lspTitle) {
  WStringView line;
  WString title;
  WString name;
  bool titleNext = false;
  if (!ReadLine(reader, &line)) return kErrorSuccess;
  while (ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    if (line.empty()) {
      title.clear();
      titleNext = true;
      continue;
    }
    if (IsRuleLine(line)) continue;
    const bool inLsp = !titleNext && EqualsNoCase(title, lspTitle);
    if (IsControlLine(line)) {
      if (inLsp) HandleControlLine(line, kColLsp);
      continue;
    }
    if (titleNext) {
      title = line;
      titleNext = false;
    } else if (inLsp) {
      const CReportRow probe(line, m_columns[kColLsp].size());
      name.assign(Column(probe, kColLsp, IDS_COL_NAME));
      MakeLower(name);
      AddRow(reader, m_mapLsp, {}, name, probe);
    }
  }
  return kErrorSuccess;
}

// --- services ------------------------------------------------------------------------

ErrorCode CQrnRptInfo::ReadServiceSection(CReportText& reader) {
  WStringView line;
  WString name;
  WString path;
  if (!ReadLine(reader, &line)) return kErrorSuccess;
  while (ReadLine(reader, &line)) {
    if (IsSectionEnd(line)) break;
    // "-" lines are rows here: the collector writes no rules in this section.
    if (line.empty()) continue;
    if (IsControlLine(line)) {
      HandleControlLine(line, kColService);
      continue;
    }
    const CReportRow probe(line, m_columns[kColService].size());
    name.assign(Column(probe, kColService, IDS_COL_NAME));
    if (name.empty()) continue;
    MakeLower(name);
    const CReportRow* row = AddRow(reader, m_mapServicesByName, {}, name, probe);
    if (!row) continue;

    path.assign(Column(*row, kColService, IDS_COL_PATH));
    if (path.empty()) continue;
    MakeLower(path);
    // The image path is the quoted part, or the part before the first blank.
    if (path[0] == u'"') {
      const std::size_t close = path.find(u'"', 1);
      if (close == WString::npos) continue;
      path = path.substr(1, close - 1);
    } else if (const std::size_t blank = path.find(u' '); blank != WString::npos) {
      path.resize(blank);
    }
    if (path.find(u"\\??\\") != WString::npos) path = ReplaceAll(path, u"\\??\\", u"");
    // Driver paths are relative to the Windows folder.
    bool bounded = true;
    if (StartsWithNoCase(path, u"system32\\")) {
      bounded = ReplaceAllBounded(&path, u"system32\\", m_strWindowsFolder + u"\\system32\\");
    } else if (StartsWithNoCase(path, u"\\systemroot\\")) {
      bounded = ReplaceAllBounded(&path, u"\\systemroot\\", m_strWindowsFolder + u"\\");
    }
    if (!bounded) continue;
    MakeLower(path);
    m_mapServicesByImagePath.TryAdd(path, row);
    m_mapServicesByImageFile.TryAdd(PathFileName(path), row);
  }
  return kErrorSuccess;
}

// --- installed programs ------------------------------------------------------------------

ErrorCode CQrnRptInfo::ReadUninstallSection(CReportText& reader) {
  ReadRows(reader, kColUninstall, [this, &reader](WStringView line) {
    const CReportRow probe(line, m_columns[kColUninstall].size());
    m_strKey.assign(Column(probe, kColUninstall, IDS_COL_NAME));
    MakeLower(m_strKey);
    AddRow(reader, m_mapInstalled, {}, m_strKey, probe);
  });
  return kErrorSuccess;
}

// --- miscellaneous -------------------------------------------------------------------------

ErrorCode CQrnRptInfo::ReadEtcSection(CReportText& reader) {
  ReadRows(reader, kColEtc, [this](WStringView line) {
    const CReportRow row(line, m_columns[kColEtc].size());
    const WString content = ToLower(Column(row, kColEtc, IDS_COL_CONTENT));
    switch (LookupLabel(ToLower(Column(row, kColEtc, IDS_COL_ITEM)))) {
      case IDS_ETC_FREESYSPTES: {
        std::int32_t ptes = 0;
        if (ScanInt32(content, &ptes)) m_nFreeSystemPtes = ptes;
        break;
      }
      case IDS_ETC_WMI:
        m_strWmiStatus = content;
        break;
      default:
        break;
    }
  });
  return kErrorSuccess;
}

}  // namespace solvix
