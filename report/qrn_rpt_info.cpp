#include "report/qrn_rpt_info.h"

#include <algorithm>
#include <future>
#include <new>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/system_helpers.h"
#include "platform/profile.h"
#include "report/report_text.h"
#include "streams/rule_key_setting.h"

namespace solvix {
namespace {

bool IsDecimalDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Identifiers in the order the settings are read: the header labels first,
// then the columns and sections.
constexpr std::int32_t kLabelLoadOrder[] = {0,  1,  2,  45, 46, 3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                            14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                            30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44};
static_assert(std::size(kLabelLoadOrder) == kQrnReportLabelCount);

// The folder of a path: everything before its last separator. Reports come
// from Windows, but a path typed on Linux uses "/".
WString FolderOf(WStringView path) {
  const std::size_t pos = path.find_last_of(u"\\/");
  return pos == WStringView::npos ? WString() : WString(path.substr(0, pos));
}

}  // namespace

CQrnRptInfo::CQrnRptInfo(QrnReportSetup setup, const CReportFiles* files) : m_setup(std::move(setup)), m_pFiles(files) {
  if (m_setup.hashKey) {
    m_hashKey = *m_setup.hashKey;
  } else {
    m_nHashKeyError = CTextHashKey::Draw(&m_hashKey);
  }
  Reset();
}

CQrnRptInfo::~CQrnRptInfo() = default;

void CQrnRptInfo::Reset() {
  m_nCodePage = 0;
  m_datePicture = DatePicture();
  m_stReportTime = SystemTime();
  m_mapFilesByPath.Clear();
  m_mapProcessesByPath.Clear();
  m_mapProcessesByName.Clear();
  m_mapModulesByPath.Clear();
  m_mapServicesByName.Clear();
  m_mapServicesByImagePath.Clear();
  m_mapServicesByImageFile.Clear();
  m_mapInstalled.Clear();
  m_mapLsp.Clear();
  m_mapLoadedByProcessPath.Clear();
  m_mapLoadedByProcessName.Clear();
  m_arrCertificates.clear();
  m_certificateText.Clear();
  m_rowText.Clear();
  m_heads.Clear();
  m_mapRegKeys.Clear();
  m_mapRegStrings.Clear();
  m_mapRegDwords.Clear();
  m_mapProductVersions.Clear();
  m_keyHeads.Clear();
  m_keptBytes = {};
  m_pool.Clear();  // after every table and text that took memory from it
  for (ColumnList& list : m_columns) list.clear();
  for (auto& positions : m_columnPos) positions.fill(-1);
  m_arrAppEvents.clear();
  m_arrSysEvents.clear();
  m_arrSecEvents.clear();
  m_strWindowsFolder.clear();
  m_strProgramFilesFolder.clear();
  m_strCommonFilesFolder.clear();
  m_strAppDataFolder.clear();
  m_strIeVersion.clear();
  m_strIniPath.clear();
  m_bSettingsUnread = false;
  m_strReportFolder.clear();
  m_strWmiStatus.clear();
  m_nFreeSystemPtes = -1;
  m_bReportSeen = false;
  m_contents = ReportContents();
  m_lack.reset();
  m_bAtEnd = false;
  m_bLastLineFrame = false;
  m_nSectionRows = 0;
  m_nLinesRead = 0;
  m_bTooManyLines = false;
}

ErrorCode CQrnRptInfo::OpenReport(WStringView path, std::function<bool()> cancelled) {
  m_fnCancelled = std::move(cancelled);
  m_nLinesRead = 0;
  m_bCancelled = false;
  ErrorCode result = kErrorSuccess;
  try {
    result = ReadReport(path);
  } catch (const std::bad_alloc&) {
    // A report too large for this memory is an error of that report; the
    // next one starts from empty tables.
    Reset();
    m_bLabelsLoaded = false;
    result = kErrorNotEnoughMemory;
  } catch (const std::exception&) {
    // A thread the sealing could not start, and the like.
    Reset();
    m_bLabelsLoaded = false;
    result = kErrorInternalError;
  }
  m_fnCancelled = nullptr;
  return result;
}

ErrorCode CQrnRptInfo::StopReason(const CReportText& reader) const {
  if (m_bCancelled) return kErrorCancelled;
  return reader.Status();
}

ErrorCode CQrnRptInfo::ReadReport(WStringView path) {
  Reset();
  if (m_nHashKeyError != kErrorSuccess) return m_nHashKeyError;
  m_strIniPath = m_setup.strIniPath;
  // The labels come from the very text read here; a settings file whose text
  // has not changed since the last report gives the same.
  WString settings;
  if (const ErrorCode unread = ReadSettings(&settings); unread != kErrorSuccess) {
    // Without the labels no file reads as a report: the settings' own error
    // says why, not "no label found".
    m_mapLabels.Clear();
    m_bLabelsLoaded = false;
    m_strLabelSettings.clear();
    m_bSettingsUnread = true;
    return unread;
  }
  if (!m_bLabelsLoaded || settings != m_strLabelSettings) {
    m_mapLabels.Clear();
    LoadLabels(settings, kQrnReportLabelSection);
    m_bLabelsLoaded = true;
    m_strLabelSettings.swap(settings);
  }
  // What the previous report extracted goes; the document section makes the
  // folder again. Without a work folder nothing is extracted at all, and
  // nothing is removed through a link in its place.
  if (!m_setup.strWorkFolder.empty() && IsRealFolderAt(m_setup.strWorkFolder)) {
    DeleteFolderTree(m_setup.strWorkFolder + u"\\Qrp");
  }
  m_strReportFolder = FolderOf(path);

  CReportText reader(&m_rowText, CReportText::kBlockUnits, m_reading, &m_keptBytes);
  const ErrorCode error = OpenText(reader, path);
  if (error != kErrorSuccess) return error;
  if (reader.FileSize() > m_setup.nMaxBytes) return kErrorFileTooLarge;
  if (!ParseHeader(reader)) {
    if (m_bTooManyLines) return kErrorFileTooLarge;
    const ErrorCode stopped = StopReason(reader);
    if (stopped != kErrorSuccess) return stopped;
    // A file in which no label of the settings is found is no report we can
    // read (the wrong file picked, or one written in a language or an encoding
    // the settings do not name): scanned, it would pass as a clean computer.
    return m_bReportSeen ? kErrorBadFormat : kErrorReportUnrecognized;
  }

  WStringView line;
  while (ReadLine(reader, &line)) {
    const std::int32_t id = LookupLabel(ToLower(Trim(line)));
    if (id != QRNRPT_NONE) m_bReportSeen = true;
    RunSectionReader(id, reader);
  }
  if (m_bTooManyLines) {
    Reset();
    return kErrorFileTooLarge;
  }
  // A report read only in part would answer as a computer without what it
  // lost.
  if (const ErrorCode stopped = StopReason(reader); stopped != kErrorSuccess) return stopped;
  // A collector ends its report with the "=" line of its last section and a
  // line break, in whole UTF-16 units.
  m_contents.bOddByte = reader.OddByteAtEnd();
  m_contents.bLastLineOpen = reader.LastLineOpen();
  m_contents.bCutInSection = !m_bLastLineFrame;
  SealTables();
  if (!m_bReportSeen) return kErrorReportUnrecognized;
  ReadEventFiles();
  return m_bCancelled ? kErrorCancelled : kErrorSuccess;
}

void CQrnRptInfo::SealTables() {
  // The tables are sealed each on its own (nothing is allocated from the
  // pool they share): on a large report the files on a second thread, the
  // rest on this one. A file's or a module's name is indexed only when its
  // path was new.
  const auto others = [this] {
    m_mapModulesByPath.Seal();
    m_mapRegKeys.Seal();
    m_mapRegStrings.Seal();
    m_mapRegDwords.Seal();
  };
  const std::size_t rest =
      m_mapModulesByPath.Size() + m_mapRegKeys.Size() + m_mapRegStrings.Size() + m_mapRegDwords.Size();
  if (std::min(m_mapFilesByPath.Size(), rest) < m_nSealApartFrom) {
    m_mapFilesByPath.Seal();
    others();
    return;
  }
  std::future<void> files = std::async(std::launch::async, [this] { m_mapFilesByPath.Seal(); });
  others();
  files.get();  // what the thread threw (bad_alloc) is thrown here
}

bool CQrnRptInfo::ReadLine(CReportText& reader, WStringView* line) {
  if (m_bCancelled || m_bTooManyLines) return false;
  ++m_nLinesRead;
  // Asked every 4096 lines: often enough for a prompt stop, seldom enough to
  // cost nothing beside the reading.
  if (m_fnCancelled && (m_nLinesRead & 0xFFF) == 0 && (m_bCancelled = m_fnCancelled())) return false;
  if (!reader.Next(line, m_nCodePage)) {
    m_bAtEnd = true;
    return false;
  }
  // Past the bound the report ends for every reader, and OpenReport refuses it.
  if (m_nLinesRead > m_setup.nMaxLines) {
    m_bTooManyLines = true;
    return false;
  }
  const WStringView text = *line;
  if (!text.empty()) {
    m_bLastLineFrame = text[0] == u'=';
    if (!m_bLastLineFrame && text != u"-" && !StartsWith(text, u"^:")) ++m_nSectionRows;
  }
  return true;
}

void CQrnRptInfo::SkipToSectionEnd(CReportText& reader) {
  WStringView line;
  if (!ReadLine(reader, &line)) return;
  while (ReadLine(reader, &line)) {
    if (!line.empty() && line[0] == u'=') return;
  }
}

void CQrnRptInfo::RunSectionReader(std::int32_t id, CReportText& reader) {
  m_nSectionRows = 0;
  // The readers' codes are not looked at: a reader that stops early leaves
  // the rest of its section to this loop, which skips what it cannot place.
  switch (id) {
    case IDS_INFO_PRODUCT: ReadProductSection(reader); break;
    case IDS_INFO_FILE: ReadFileSection(reader); break;
    case IDS_INFO_REGISTRY: ReadRegistrySection(reader); break;
    case IDS_INFO_DOCUMENT: ReadDocumentSection(reader); break;
    case IDS_INFO_PROCESS_AND_MODULE: ReadProcessModuleSection(reader); break;
    case IDS_INFO_ENVIRONMENT: ReadEnvironmentSection(reader); break;
    case IDS_INFO_INTERNET_EXPLORER: ReadBrowserSection(reader); break;
    case IDS_INFO_NETWORK: ReadLspSection(reader, u"WinSock\\LSP"); break;
    case IDS_INFO_SERVICE: ReadServiceSection(reader); break;
    case IDS_INFO_UNINSTALL_INFO: ReadUninstallSection(reader); break;
    case IDS_INFO_WINSOCK: ReadLspSection(reader, u"Lsp"); break;
    case IDS_INFO_ETC: ReadEtcSection(reader); break;
    default: SkipToSectionEnd(reader); break;
  }
  RecordSection(id);
}

void CQrnRptInfo::RecordSection(std::int32_t id) {
  static constexpr struct {
    std::int32_t id;
    ReportSection section;
  } kSections[] = {
      {IDS_INFO_PRODUCT, ReportSection::kProducts},       {IDS_INFO_FILE, ReportSection::kFiles},
      {IDS_INFO_REGISTRY, ReportSection::kRegistry},      {IDS_INFO_DOCUMENT, ReportSection::kDocuments},
      {IDS_INFO_PROCESS_AND_MODULE, ReportSection::kProcesses}, {IDS_INFO_ENVIRONMENT, ReportSection::kEnvironment},
      {IDS_INFO_INTERNET_EXPLORER, ReportSection::kBrowser}, {IDS_INFO_NETWORK, ReportSection::kNetwork},
      {IDS_INFO_SERVICE, ReportSection::kServices},       {IDS_INFO_UNINSTALL_INFO, ReportSection::kInstalled},
      {IDS_INFO_WINSOCK, ReportSection::kWinsock},        {IDS_INFO_ETC, ReportSection::kMiscellaneous},
  };
  for (const auto& entry : kSections) {
    if (entry.id != id) continue;
    ReportSectionRecord& record = m_contents.arrSections[static_cast<std::size_t>(entry.section)];
    // Cut when the file ended inside it, before the "=" line that closes it.
    const bool whole = !m_bAtEnd || m_bLastLineFrame;
    record.bWhole = record.bPresent ? record.bWhole && whole : whole;
    record.bPresent = true;
    record.nRows += m_nSectionRows;
    return;
  }
}

// --- labels ------------------------------------------------------------------

void CQrnRptInfo::LoadLabels(WStringView settings, WStringView section) {
  const CProfileText labels(settings, section);
  for (const std::int32_t id : kLabelLoadOrder) AddLabels(id, labels.String(kQrnReportLabelKeys[id], u"", 4096));
}

ErrorCode CQrnRptInfo::ReadSettings(WString* text) const {
  text->clear();
  if (m_setup.settingsBundle) return ReadSettingsText(*m_setup.settingsBundle, text);
  std::string bytes;
  if (const ErrorCode err = ReadFileBytes(m_strIniPath, &bytes); err != kErrorSuccess) return err;
  *text = DecodeProfileBytes(bytes);
  return kErrorSuccess;
}

ErrorCode CQrnRptInfo::ReadFileBytes(WStringView path, std::string* bytes) const {
  if (!m_pFiles) return ReadWholeFile(path, bytes);
  const std::string_view* held = m_pFiles->Find(path);
  if (!held) return kErrorFileNotFound;
  bytes->assign(*held);
  return kErrorSuccess;
}

ErrorCode CQrnRptInfo::OpenText(CReportText& reader, WStringView path) const {
  if (!m_pFiles) return reader.Open(path);
  const std::string_view* held = m_pFiles->Find(path);
  return held ? reader.OpenBytes(*held) : kErrorFileNotFound;
}

bool CQrnRptInfo::FileExists(WStringView path) const {
  return m_pFiles ? m_pFiles->Find(path) != nullptr : PathExists(path);
}

void CQrnRptInfo::AddLabels(std::int32_t id, WStringView value) {
  if (value.empty()) return;
  for (const WString& piece : Split(ToLower(value), u';')) {
    if (!piece.empty()) m_mapLabels.Set(piece, id);
  }
}

std::int32_t CQrnRptInfo::LookupLabel(WStringView text) const {
  const std::int32_t* id = m_mapLabels.Find(text);
  return id ? *id : QRNRPT_NONE;
}

// --- header --------------------------------------------------------------------

bool CQrnRptInfo::ParseHeader(CReportText& reader) {
  WStringView line;
  while (ReadLine(reader, &line)) {
    if (line.empty()) continue;
    if (StartsWith(line, u"^:")) {
      HandleHeaderLine(line);
    } else if (line[0] == u'=') {
      return true;
    } else {
      HandleHeaderLine(line);
    }
  }
  return false;
}

void CQrnRptInfo::HandleHeaderLine(WStringView line) {
  if (StartsWith(line, u"^:")) {
    if (StartsWith(line, u"^:cp:")) {
      // Takes effect from the next line on; a number that does not read
      // leaves the ANSI code page.
      std::int32_t codePage = 0;
      m_nCodePage = ScanInt32(line.substr(5), &codePage) ? static_cast<std::uint32_t>(codePage) : 0;
    } else if (StartsWith(line, u"^:dt:")) {
      const WStringArray fields = Split(line.substr(5), u'\t');
      m_datePicture.strPattern = fields.size() > 0 ? fields[0] : WString();
      m_datePicture.strAm = fields.size() > 1 ? fields[1] : WString();
      m_datePicture.strPm = fields.size() > 2 ? fields[2] : WString();
    }
    return;
  }
  const std::size_t tab = line.find(u'\t');
  if (tab == WStringView::npos) return;
  const WStringView value = line.substr(tab + 1);
  const std::int32_t label = LookupLabel(ToLower(line.substr(0, tab)));
  if (label != QRNRPT_NONE) m_bReportSeen = true;
  switch (label) {
    case IDS_ROOT_DATETIME:
      ParseDateText(value, &m_stReportTime);
      break;
    case IDS_ROOT_IE: {
      const std::size_t open = line.find(u'(');
      const std::size_t close = open == WStringView::npos ? open : line.find(u')', open + 1);
      if (close != WStringView::npos) {
        m_strIeVersion = line.substr(open + 1, close - open - 1);
      } else if (tab > 0) {
        m_strIeVersion = value;
      }
      break;
    }
    case IDS_ETC_FREESYSPTES: {
      std::int32_t ptes = 0;
      if (ScanInt32(value, &ptes)) m_nFreeSystemPtes = ptes;
      break;
    }
    default:
      break;
  }
}

bool CQrnRptInfo::ParseDateText(WStringView text, SystemTime* time) const {
  return solvix::ParseDateText(m_datePicture, text, time);
}

// --- columns and rows ----------------------------------------------------------

void CQrnRptInfo::ParseColumns(WStringView line, ColumnList* columns) const {
  columns->clear();
  if (!StartsWith(line, u"^:c:")) return;
  std::size_t start = 4;
  for (std::size_t tab = line.find(u'\t', start); tab != WStringView::npos; tab = line.find(u'\t', start)) {
    WStringView label = line.substr(start, tab - start);
    // A numbered column ("1 Name") loses its number and the blank after it.
    if (!label.empty() && IsDecimalDigit(label[0])) label = label.substr(std::min<std::size_t>(2, label.size()));
    columns->push_back(LookupLabel(ToLower(label)));
    start = tab + 1;
  }
  // The collector numbers every column, so the last label always loses its
  // first two characters, number or not.
  if (start + 2 >= line.size()) return;
  columns->push_back(LookupLabel(ToLower(line.substr(start + 2))));
}

void CQrnRptInfo::SplitRow(WStringView line, std::size_t maxFields, WStringArray* row) {
  *row = SplitRowFields(line, maxFields);
}

void CQrnRptInfo::HandleControlLine(WStringView line, ColumnKind kind) {
  if (!StartsWithNoCase(line, u"^:c:")) return;
  ParseColumns(line, &m_columns[kind]);
  auto& positions = m_columnPos[kind];
  positions.fill(-1);
  const ColumnList& columns = m_columns[kind];
  for (std::size_t i = columns.size(); i-- > 0;) {
    if (columns[i] >= 0 && columns[i] < kQrnReportLabelCount) positions[columns[i]] = static_cast<std::int32_t>(i);
  }
}

bool CQrnRptInfo::ColumnField(const CReportRow& row, ColumnKind kind, std::int32_t column, WStringView* out) const {
  const std::int32_t pos = m_columnPos[kind][column];
  if (pos < 0 || static_cast<std::size_t>(pos) >= row.FieldCount()) return false;
  *out = row.Field(pos);
  return true;
}

WStringView CQrnRptInfo::Column(const CReportRow& row, ColumnKind kind, std::int32_t column) const {
  WStringView text;
  ColumnField(row, kind, column, &text);
  return text;
}

WStringView CQrnRptInfo::Column(const CSplitRow& row, ColumnKind kind, std::int32_t column) const {
  const std::int32_t pos = m_columnPos[kind][column];
  return pos < 0 ? WStringView() : row.Field(static_cast<std::size_t>(pos));
}

bool CQrnRptInfo::GetColumnValue(std::int32_t column, const ColumnList& columns, const CReportRow& row,
                                 WString* out) {
  out->clear();
  const auto it = std::find(columns.begin(), columns.end(), column);
  if (it == columns.end()) return false;
  const std::size_t pos = static_cast<std::size_t>(it - columns.begin());
  if (pos >= row.FieldCount()) return false;
  *out = row.Field(pos);
  return true;
}

bool CQrnRptInfo::LookupRowValue(const CFoundRow& row, std::int32_t column, const ColumnList& columns,
                                 WString* out) {
  out->clear();
  return row && GetColumnValue(column, columns, *row, out);
}

// --- folders -------------------------------------------------------------------

WString CQrnRptInfo::GetSystemFolder() const {
  const CFoundRow row = m_mapModulesByPath.FindByName(u"kernel32.dll");
  if (!row) return {};
  WString path(Column(*row, kColModule, IDS_COL_PATH));
  MakeLower(path);
  const std::size_t pos = path.rfind(u'\\');
  return pos == WString::npos ? WString() : path.substr(0, pos);
}

WString CQrnRptInfo::GetWindowsFolder() const {
  if (!m_strWindowsFolder.empty()) return m_strWindowsFolder;
  const WString system = GetSystemFolder();
  if (system.size() > 1 && system.find(u'\\', 1) != WString::npos) return system.substr(0, system.rfind(u'\\'));
  return {};
}

WString CQrnRptInfo::GetProgramFilesFolder() const {
  if (!m_strProgramFilesFolder.empty()) return m_strProgramFilesFolder;
  const WString system = GetSystemFolder();
  return system.empty() ? WString() : Format(u"%c:\\program files", system[0]);
}

WString CQrnRptInfo::GetCommonFilesFolder() const {
  if (!m_strCommonFilesFolder.empty()) return m_strCommonFilesFolder;
  const WString system = GetSystemFolder();
  return system.empty() ? WString() : Format(u"%c:\\program files\\common files", system[0]);
}

const EventLogList* CQrnRptInfo::GetEventList(WStringView logName) const {
  if (EqualsNoCase(logName, u"Application")) return &m_arrAppEvents;
  if (EqualsNoCase(logName, u"System")) return &m_arrSysEvents;
  if (EqualsNoCase(logName, u"Security")) return &m_arrSecEvents;
  return nullptr;
}

// --- path aliases ----------------------------------------------------------------

bool CQrnRptInfo::AddPathAlias(WStringView key, WStringView value) {
  // An empty key occurs in every path and would send every path to `value`
  // (as a product whose install folder does not expand would ask for).
  if (key.empty()) return false;
  for (auto& alias : m_arrPathAlias) {
    if (alias.first == key) {
      alias.second = value;
      return true;
    }
  }
  m_arrPathAlias.emplace_back(WString(key), WString(value));
  return true;
}

bool CQrnRptInfo::TranslatePath(WStringView path, WString* out) const {
  const WString lowerPath = ToLower(path);
  for (const auto& [key, value] : m_arrPathAlias) {
    const WString lowerKey = ToLower(key);
    const std::size_t pos = lowerPath.find(lowerKey);
    if (pos == WString::npos) continue;
    // The result names files among the unpacked report, so it keeps the
    // case of the alias value and of the path: a case-sensitive file system
    // (the Linux build) finds them only so, and Windows does not care.
    *out = value;
    out->append(path.substr(pos + lowerKey.size()));
    return true;
  }
  return false;
}

}  // namespace solvix
