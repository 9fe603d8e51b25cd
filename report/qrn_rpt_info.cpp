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
  m_datePicture = DatePicture();
  m_stReportTime = SystemTime();
  m_products.Clear();
  m_files.Clear();
  m_registry.Clear();
  m_processes.Clear();
  m_environment.Clear();
  m_browser.Clear();
  m_providers.Clear();
  m_services.Clear();
  m_installed.Clear();
  m_misc.Clear();
  m_rowText.Clear();
  m_events.Clear();
  m_strIeVersion.clear();
  m_strIniPath.clear();
  m_bSettingsUnread = false;
  m_strReportFolder.clear();
  m_bReportSeen = false;
  m_contents = ReportContents();
  m_notes = ReportReadingNotes();
  m_documents.Clear();
  m_lack.reset();
  m_in.Clear();  // after every table and text that took memory from its pool
}

ErrorCode CQrnRptInfo::OpenReport(WStringView path, std::function<bool()> cancelled) {
  m_in.Begin(m_setup.nMaxLines, std::move(cancelled));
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
  m_in.End();
  return result;
}

ErrorCode CQrnRptInfo::StopReason(const CReportText& reader) const {
  if (m_in.Cancelled()) return kErrorCancelled;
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
    m_in.ClearLabels();
    m_bLabelsLoaded = false;
    m_strLabelSettings.clear();
    m_bSettingsUnread = true;
    return unread;
  }
  if (!m_bLabelsLoaded || settings != m_strLabelSettings) {
    m_in.ClearLabels();
    LoadLabels(settings, kQrnReportLabelSection);
    m_bLabelsLoaded = true;
    m_strLabelSettings.swap(settings);
  }
  // What the previous report extracted goes; the document section makes the
  // folders only for a report that has documents to write. Without a work
  // folder nothing is extracted at all, and nothing is removed through a
  // link in its place.
  if (!m_setup.strWorkFolder.empty() && IsRealFolderAt(m_setup.strWorkFolder)) m_documents.RemoveWritten();
  m_strReportFolder = FolderOf(path);

  CReportText reader(&m_rowText, CReportText::kBlockUnits, m_reading, m_in.KeptBytes());
  const ErrorCode error = OpenText(reader, path);
  if (error != kErrorSuccess) return error;
  if (reader.FileSize() > m_setup.nMaxBytes) return kErrorFileTooLarge;
  if (!ParseHeader(reader)) {
    if (m_in.TooManyLines()) return kErrorFileTooLarge;
    const ErrorCode stopped = StopReason(reader);
    if (stopped != kErrorSuccess) return stopped;
    // A file in which no label of the settings is found is no report we can
    // read (the wrong file picked, or one written in a language or an encoding
    // the settings do not name): scanned, it would pass as a clean computer.
    return m_bReportSeen ? kErrorBadFormat : kErrorReportUnrecognized;
  }

  WStringView line;
  while (m_in.ReadLine(reader, &line)) {
    const std::int32_t id = LookupLabel(ToLower(Trim(line)));
    if (id != QRNRPT_NONE) m_bReportSeen = true;
    RunSectionReader(id, line, reader);
  }
  if (m_in.TooManyLines()) {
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
  m_contents.bCutInSection = !m_in.LastLineFrame();
  SealTables();
  if (!m_bReportSeen) return kErrorReportUnrecognized;
  const BesideFiles beside{[this](WStringView path) { return FileExists(path); },
                           [this](CReportText& text, WStringView path) { return OpenText(text, path); }, &m_rowText,
                           m_reading};
  m_events.Read(m_in, beside, m_strReportFolder, m_datePicture);
  return m_in.Cancelled() ? kErrorCancelled : kErrorSuccess;
}

void CQrnRptInfo::SealTables() {
  // The tables are sealed each on its own (nothing is allocated from the
  // pool they share): on a large report the files on a second thread, the
  // rest on this one. A file's or a module's name is indexed only when its
  // path was new.
  const auto others = [this] {
    m_processes.SealModules();
    m_registry.Seal();
  };
  const std::size_t rest = m_processes.ModuleCount() + m_registry.Size();
  if (std::min(m_files.Size(), rest) < m_nSealApartFrom) {
    m_files.Seal();
    others();
    return;
  }
  std::future<void> files = std::async(std::launch::async, [this] { m_files.Seal(); });
  others();
  files.get();  // what the thread threw (bad_alloc) is thrown here
}

void CQrnRptInfo::RunSectionReader(std::int32_t id, WStringView label, CReportText& reader) {
  // Which reader takes a section, and where what the report holds records
  // it. A new section is a file in report/sections/ and an entry here.
  struct Entry {
    std::int32_t id;
    ReportSection section;
    void (*read)(CQrnRptInfo& info, CReportText& reader);
  };
  static constexpr Entry kSections[] = {
      {IDS_INFO_PRODUCT, ReportSection::kProducts,
       [](CQrnRptInfo& r, CReportText& t) { r.m_products.Read(r.m_in, t); }},
      {IDS_INFO_FILE, ReportSection::kFiles, [](CQrnRptInfo& r, CReportText& t) { r.m_files.Read(r.m_in, t); }},
      {IDS_INFO_REGISTRY, ReportSection::kRegistry,
       [](CQrnRptInfo& r, CReportText& t) { r.m_registry.Read(r.m_in, t); }},
      {IDS_INFO_DOCUMENT, ReportSection::kDocuments,
       [](CQrnRptInfo& r, CReportText& t) { r.m_documents.Read(r.m_in, t); }},
      {IDS_INFO_PROCESS_AND_MODULE, ReportSection::kProcesses,
       [](CQrnRptInfo& r, CReportText& t) { r.m_processes.Read(r.m_in, t); }},
      {IDS_INFO_ENVIRONMENT, ReportSection::kEnvironment,
       [](CQrnRptInfo& r, CReportText& t) { r.m_environment.Read(r.m_in, t); }},
      {IDS_INFO_INTERNET_EXPLORER, ReportSection::kBrowser,
       [](CQrnRptInfo& r, CReportText& t) { r.m_browser.Read(r.m_in, t); }},
      {IDS_INFO_NETWORK, ReportSection::kNetwork,
       [](CQrnRptInfo& r, CReportText& t) { r.m_providers.Read(r.m_in, t, u"WinSock\\LSP", false); }},
      {IDS_INFO_SERVICE, ReportSection::kServices,
       [](CQrnRptInfo& r, CReportText& t) { r.m_services.Read(r.m_in, t, r.m_environment.WindowsFolder()); }},
      {IDS_INFO_UNINSTALL_INFO, ReportSection::kInstalled,
       [](CQrnRptInfo& r, CReportText& t) { r.m_installed.Read(r.m_in, t); }},
      {IDS_INFO_WINSOCK, ReportSection::kWinsock,
       [](CQrnRptInfo& r, CReportText& t) { r.m_providers.Read(r.m_in, t, u"Lsp", true); }},
      {IDS_INFO_ETC, ReportSection::kMiscellaneous, [](CQrnRptInfo& r, CReportText& t) { r.m_misc.Read(r.m_in, t); }},
  };
  m_in.StartSection();
  // The readers' codes are not looked at: a reader that stops early leaves
  // the rest of its section to the caller's loop, which skips what it cannot
  // place.
  for (const Entry& entry : kSections) {
    if (entry.id != id) continue;
    entry.read(*this, reader);
    ReportSectionRecord& record = m_contents.arrSections[static_cast<std::size_t>(entry.section)];
    // Cut when the file ended inside it, before the "=" line that closes it.
    const bool whole = !m_in.AtEnd() || m_in.LastLineFrame();
    record.bWhole = record.bPresent ? record.bWhole && whole : whole;
    record.bPresent = true;
    record.nRows += m_in.SectionRows();
    record.nSkipped += m_in.SectionSkipped();
    std::vector<SkippedLine>& skipped = m_notes.arrSkipped[static_cast<std::size_t>(entry.section)];
    for (const SkippedLine& line : m_in.SectionSkippedLines()) {
      if (skipped.size() < kSkippedShown) skipped.push_back(line);
    }
    return;
  }
  // Noted before the skip reads on (the label is a view of the line read).
  const std::uint64_t labelLine = m_in.LineNumber();
  ReportReadingNotes::UnknownSection* noted = nullptr;
  if (m_notes.arrUnknown.size() < ReportReadingNotes::kUnknownShown) {
    noted = &m_notes.arrUnknown.emplace_back();
    *noted = {labelLine, WString(Trim(label).substr(0, kSkippedTextUnits)), id, 0};
  }
  m_in.SkipToSectionEnd(reader);
  const std::uint64_t skipped = m_in.LineNumber() - labelLine;
  ++m_notes.nUnknown;
  m_notes.nUnknownLines += skipped;
  if (noted) noted->nLines = skipped;
}

// --- labels ------------------------------------------------------------------

void CQrnRptInfo::LoadLabels(WStringView settings, WStringView section) {
  const CProfileText labels(settings, section);
  for (const std::int32_t id : kQrnReportLabelLoadOrder) AddLabels(id, labels.String(kQrnReportLabelKeys[id], u"", 4096));
}

ErrorCode CQrnRptInfo::ReadSettings(WString* text) const {
  text->clear();
  if (m_setup.settings) {
    if (const ErrorCode error = m_setup.settings->Error(); error != kErrorSuccess) return error;
    *text = m_setup.settings->Text();
    return kErrorSuccess;
  }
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

// --- header --------------------------------------------------------------------

bool CQrnRptInfo::ParseHeader(CReportText& reader) {
  WStringView line;
  while (m_in.ReadLine(reader, &line)) {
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
      m_in.SetCodePage(ScanInt32(line.substr(5), &codePage) ? static_cast<std::uint32_t>(codePage) : 0);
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
      if (ScanInt32(value, &ptes)) m_misc.SetFreeSystemPtes(ptes);
      break;
    }
    default:
      break;
  }
}

bool CQrnRptInfo::ParseDateText(WStringView text, SystemTime* time) const {
  return solvix::ParseDateText(m_datePicture, text, time);
}

// --- rows ----------------------------------------------------------------------

void CQrnRptInfo::SplitRow(WStringView line, std::size_t maxFields, WStringArray* row) {
  *row = SplitRowFields(line, maxFields);
}

bool CQrnRptInfo::GetColumnValue(std::int32_t column, const ColumnList& columns, const CReportRow& row,
                                 WString* out) {
  return solvix::GetColumnValue(column, columns, row, out);
}

bool CQrnRptInfo::LookupRowValue(const CFoundRow& row, std::int32_t column, const ColumnList& columns,
                                 WString* out) {
  out->clear();
  return row && GetColumnValue(column, columns, *row, out);
}

// --- folders -------------------------------------------------------------------

WString CQrnRptInfo::GetSystemFolder() const { return m_processes.SystemFolder(); }

WString CQrnRptInfo::GetWindowsFolder() const {
  if (!m_environment.WindowsFolder().empty()) return m_environment.WindowsFolder();
  const WString system = GetSystemFolder();
  if (system.size() > 1 && system.find(u'\\', 1) != WString::npos) return system.substr(0, system.rfind(u'\\'));
  return {};
}

WString CQrnRptInfo::GetProgramFilesFolder() const {
  if (!m_environment.ProgramFilesFolder().empty()) return m_environment.ProgramFilesFolder();
  const WString system = GetSystemFolder();
  return system.empty() ? WString() : Format(u"%c:\\program files", system[0]);
}

WString CQrnRptInfo::GetCommonFilesFolder() const {
  if (!m_environment.CommonFilesFolder().empty()) return m_environment.CommonFilesFolder();
  const WString system = GetSystemFolder();
  return system.empty() ? WString() : Format(u"%c:\\program files\\common files", system[0]);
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
