// The offline report reader.
//
// A system report (.qrp) is a text file that a separate collector wrote on a
// customer's machine: a header, then sections (files, registry, processes and
// modules, services, ...), each a label line framed by "=" lines, with tab-
// separated rows under "^:c:" column headers. CQrnRptInfo reads one report in
// a single pass into hash tables keyed by text without case (A-Z), plus the
// event files that lie beside it, and answers the report forms of the checks
// from those tables. Each section keeps its tables, its reader and its
// questions in a file of its own (report/sections/); the reader frames the
// file (header, labels, which section reader takes a section, path aliases)
// and answers the views from the sections.
//
// Section and column labels are texts in the collector's language; the
// settings file (Solvara.ini, section "QrnReport") maps them to
// QRNRPT_STRING_ID values, several texts per identifier separated by ";".
//
// A report is untrusted input: any byte sequence is read without crashing,
// lines that fit no rule are ignored, and memory stays in proportion to the
// size of the file.
//
// The program builds one reader and hands it to the scan job; a reader is
// used by one thread at a time. Every query lower-cases its argument (C-locale
// folding) and never trims it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <utility>
#include <optional>
#include <vector>

#include "platform/errors.h"
#include "report/event_log_info.h"
#include "report/report_files.h"
#include "report/report_ids.h"
#include "report/report_row.h"
#include "report/report_text.h"
#include "report/report_time.h"
#include "report/report_views.h"
#include "report/section_reading.h"
#include "report/shown_row.h"
#include "report/sections/browser.h"
#include "report/sections/documents.h"
#include "report/sections/environment.h"
#include "report/sections/events.h"
#include "report/sections/files.h"
#include "report/sections/installed.h"
#include "report/sections/miscellaneous.h"
#include "report/sections/processes.h"
#include "report/sections/products.h"
#include "report/sections/providers.h"
#include "report/sections/registry.h"
#include "report/sections/services.h"
#include "streams/rule_bundle.h"
#include "streams/rule_key_setting.h"
#include "text/text.h"

namespace solvix {

// What one report may cost at most: its size in bytes and its lines. The
// largest reports collectors write are tens of megabytes and some hundreds of
// thousands of lines; a file beyond either bound is refused, so that a
// reader's memory (a few times the report) stays bounded whatever it is fed,
// and a triage's is bounded by its workers times that.
inline constexpr std::uint64_t kMaxReportBytes = std::uint64_t{256} << 20;
inline constexpr std::uint64_t kMaxReportLines = 1'000'000;

// Where the reader finds its settings and puts what it extracts.
struct QrnReportSetup {
  QrnReportSetup() = default;
  QrnReportSetup(WString iniPath, WString workFolder)
      : strIniPath(std::move(iniPath)), strWorkFolder(std::move(workFolder)) {}

  // The settings file with the label section (the data folder's Solvara.ini).
  WString strIniPath;
  // The run's settings, read once through its bundle. The front ends give
  // them, and every report takes its labels from them: what the bundle
  // vouched for, never the file read again; strIniPath only names the file.
  // Without them the reader reads strIniPath at every report (tests and
  // benchmarks).
  std::optional<CRunSettings> settings;
  // The program's work folder. The reader owns its subfolder "Qrp": it is
  // removed at every OpenReport, and the documents of a report are written to
  // "Qrp\File".
  WString strWorkFolder;
  // The key of the tables' hash (text_hash.h); without one the reader draws
  // its own from the system's random source when it is made, so that no
  // report can be written to collide. Tests and benchmarks give one to
  // repeat.
  std::optional<CTextHashKey> hashKey;
  // The bounds of one report (tests choose smaller ones).
  std::uint64_t nMaxBytes = kMaxReportBytes;
  std::uint64_t nMaxLines = kMaxReportLines;
};

// What the reading of a report set aside, for a look inside it.
struct ReportReadingNotes {
  // A line where a section label was due that no section reader took, and
  // the lines skipped with it, up to and including the next "=" line.
  struct UnknownSection {
    std::uint64_t nLine = 0;
    WString strLabel;                   // trimmed, cut after kSkippedTextUnits
    std::int32_t nLabel = QRNRPT_NONE;  // a label of the settings whose section is not read, or none
    std::uint64_t nLines = 0;
  };
  static constexpr std::size_t kUnknownShown = 50;
  std::vector<UnknownSection> arrUnknown;  // the first kUnknownShown
  std::size_t nUnknown = 0;
  std::uint64_t nUnknownLines = 0;
  // The first lines each section's reader kept nothing of (their count is
  // the section's record's).
  std::array<std::vector<SkippedLine>, kReportSectionCount> arrSkipped;
};

// What a look inside a report may name: its sections (ReportSection), and
// the event files beside it.
inline constexpr std::size_t kShownEvents = kReportSectionCount;
inline constexpr std::size_t kShownSectionCount = kReportSectionCount + 1;
inline constexpr WStringView kShownEventsName = u"Events";

class CQrnRptInfo final : public IReportViews {
 public:
  // With `files`, every file the reader reads comes from them (see
  // report_files.h), not from the disk; they must outlive the reader. The
  // documents of a report still go to the work folder, when one is given.
  explicit CQrnRptInfo(QrnReportSetup setup, const CReportFiles* files = nullptr);
  ~CQrnRptInfo();
  CQrnRptInfo(const CQrnRptInfo&) = delete;
  CQrnRptInfo& operator=(const CQrnRptInfo&) = delete;

  // --- opening ---------------------------------------------------------------

  // Discards the previous report and reads `path` (a Windows path; on Linux
  // "/" is accepted as a separator too). Returns 0; the line reader's error
  // when the file cannot be opened (2 when missing);
  // kErrorReportUnrecognized when no header label and no section label
  // that the settings name is found (a "^:cp:" or "^:dt:" line is in any
  // text the collector writes, so it does not make a file a report); 11
  // when labels were found but the header never ends (the tables filled by
  // then stay); 223 (ERROR_FILE_TOO_LARGE) for a file of more bytes or lines
  // than the setup allows, of which nothing is kept. The path aliases are
  // kept. 13 when a line runs over kMaxLineBytes (line_reader.h); 1223 when
  // `cancelled` (asked every few thousand lines) said so; 8 when memory ran
  // out (the tables are emptied then). The settings file's error when its
  // labels cannot be read (the bundle refuses it, it is missing, ...): no
  // report could be told from any other file then, and UnreadSettings names
  // it. Nothing is thrown.
  ErrorCode OpenReport(WStringView path, std::function<bool()> cancelled = {});
  // The settings file that the last OpenReport could not read its labels
  // from; empty when it read them (or did not get that far).
  WString UnreadSettings() const { return m_bSettingsUnread ? m_strIniPath : WString(); }

  // --- folders and header values ---------------------------------------------

  // The Windows folder of the environment section; else the parent of
  // GetSystemFolder when that has a backslash after its first character.
  WString GetWindowsFolder() const;
  // Folder of the module row "kernel32.dll", lower-cased; empty when absent.
  WString GetSystemFolder() const;
  // From the environment section; else "<drive>:\program files" and
  // "<drive>:\program files\common files" on the system folder's drive.
  WString GetProgramFilesFolder() const;
  WString GetCommonFilesFolder() const;
  WString GetAppDataFolder() const { return m_environment.AppDataFolder(); }
  // The report file's folder, without a trailing separator.
  WString GetReportFolder() const override { return m_strReportFolder; }
  WString GetIniPath() const { return m_strIniPath; }
  // The program's work folder; a report's documents are in "Qrp\File" below it.
  WString GetWorkFolder() const { return m_setup.strWorkFolder; }
  WString GetDocumentFolder() const override {
    NotThere(ReportSection::kDocuments);
    return m_documents.Folder();
  }
  WString GetIeVersion() const override { return m_strIeVersion; }
  WString GetWmiStatus() const override {
    if (m_misc.WmiStatus().empty()) NotThere(ReportSection::kMiscellaneous);
    return m_misc.WmiStatus();
  }
  // When the report was made, local time of the reported system; all zero
  // when the report does not say.
  const SystemTime& GetReportTime() const override { return m_stReportTime; }
  // Free system page-table entries; -1 when the report does not give them.
  std::int32_t GetFreeSystemPtes() const override {
    if (m_misc.FreeSystemPtes() < 0) NotThere(ReportSection::kMiscellaneous);
    return m_misc.FreeSystemPtes();
  }
  // Events of the Application, System and Security logs, newest first as the
  // collector wrote them.
  const EventLogList& GetAppEvents() const { return m_events.App(); }
  const EventLogList& GetSysEvents() const { return m_events.Sys(); }
  const EventLogList& GetSecEvents() const { return m_events.Sec(); }
  // The list of a log by name ("Application", "System", "Security", any case);
  // nullptr for another name.
  const EventLogList* GetEventList(WStringView logName) const override { return m_events.List(logName); }
  // The report's date picture (from the "^:dt:" header line).
  const DatePicture& GetDatePicture() const { return m_datePicture; }
  std::uint32_t GetCodePage() const { return m_in.CodePage(); }

  // --- what the report holds ---------------------------------------------------

  // Its sections (found, read to their closing "=" line, data lines) and how
  // its file ended.
  const ReportContents& GetContents() const override { return m_contents; }
  std::optional<ReportSection> TakeLack() const override { return std::exchange(m_lack, std::nullopt); }
  // What the reading set aside: labels it did not know, lines it skipped.
  const ReportReadingNotes& GetReadingNotes() const { return m_notes; }
  // The rows the tables of `shown` (a ReportSection, or kShownEvents) hold,
  // read-only (report_look.cpp).
  void EachShownRow(std::size_t shown, const ShownRowFn& onRow) const;

  // --- path aliases ----------------------------------------------------------

  // Paths of the reported computer that the scan job maps to other folders
  // (for example the unpacked copy of a folder). An empty key would occur in
  // every path, so it is refused (false). An existing key gets the new value.
  bool AddPathAlias(WStringView key, WStringView value);
  void ClearPathAliases() { m_arrPathAlias.clear(); }
  const std::vector<std::pair<WString, WString>>& GetPathAliases() const { return m_arrPathAlias; }
  // For the first alias (in the order added) whose key occurs in the path
  // (compared lower-cased): the alias value followed by the rest of the path
  // after the occurrence, both in their own case. False, leaving *out alone,
  // when no alias applies.
  bool TranslatePath(WStringView path, WString* out) const override;

  // --- the views of the checks (report_views.h) ------------------------------

  bool ExistsFile(WStringView path) const override;
  // The column of the first table holding the file that has the column (full
  // path: files, processes, modules; then file name: files, processes,
  // modules, services by image file). True when the text is not empty.
  bool GetFileField(WStringView path, std::int32_t column, WString* out) const;
  bool GetFileAttr(WStringView path, std::uint32_t* attributes) const override;
  bool GetFileSize(WStringView path, std::uint64_t* size) const override;
  bool GetFileVersion(WStringView path, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c,
                      std::uint32_t* d) const override;
  bool ExistsProcess(WStringView path) const override;
  bool ExistsRunUnderPath(WStringView folder) const override;
  bool ExistsModuleInProcess(WStringView process, WStringView module) const override;
  bool ExistsInstall(WStringView name) const override;
  bool ExistsLsp(WStringView name) const override;
  bool GetRegKey(WStringView keyPath, std::uint32_t* status) const override;
  bool GetRegDword(WStringView valuePath, std::uint32_t* value) const override;
  bool GetRegString(WStringView valuePath, WString* value) const override;
  bool IsUntrustedPublisher(WStringView name) const override;
  bool IsServiceRegistered(WStringView serviceName) const override;
  bool IsServiceRunning(WStringView serviceName) const override;
  bool IsServiceSigned(WStringView serviceName) const override;
  bool GetUnsignedRunningServices(WStringArray* items) const override;
  bool GetProductBuild(WStringView productName, std::int32_t* build) const override;

  // --- table access ----------------------------------------------------------

  // The field of `row` at the first position of `column` in `columns`.
  static bool GetColumnValue(std::int32_t column, const ColumnList& columns, const CReportRow& row, WString* out);
  // GetColumnValue of `row`; false when no row was found.
  static bool LookupRowValue(const CFoundRow& row, std::int32_t column, const ColumnList& columns, WString* out);

 private:
  // The steps of OpenReport; tests reach them through CQrnRptInfoTestAccess.
  friend class CQrnRptInfoTestAccess;

  // Adds the labels of the settings text's section (identifiers 0, 1, 2, 45,
  // 46, then 3 to 44). A missing section adds none.
  void LoadLabels(WStringView settings, WStringView section);
  // The settings text: through the setup's bundle, from m_pFiles or from the
  // disk. The error when it cannot be read (*text is empty then).
  ErrorCode ReadSettings(WString* text) const;
  // The files the reader reads, from the disk or from m_pFiles.
  ErrorCode ReadFileBytes(WStringView path, std::string* bytes) const;
  ErrorCode OpenText(CReportText& reader, WStringView path) const;
  bool FileExists(WStringView path) const;
  void AddLabels(std::int32_t id, WStringView value) { m_in.AddLabels(id, value); }
  std::int32_t LookupLabel(WStringView text) const { return m_in.LookupLabel(text); }
  // Reads the header up to its first "=" line. False at the end of the data.
  bool ParseHeader(CReportText& reader);
  void ParseColumns(WStringView line, ColumnList* columns) const { m_in.ParseColumns(line, columns); }
  // The fields of a data line: at most maxFields, the last taking the rest.
  static void SplitRow(WStringView line, std::size_t maxFields, WStringArray* row);
  // Reads a date by the report's picture; see ParseDateText in report_time.h.
  bool ParseDateText(WStringView text, SystemTime* time) const;

  void Reset();
  // False, noting the section as the question's lack when the report does
  // not hold it whole: there, "not there" may only be the report's gap.
  bool NotThere(ReportSection section) const;
  // Records the section of `id` (none for a label without a section
  // reader) once its reader has returned.
  void RecordSection(std::int32_t id);
  // OpenReport's reading, which may throw std::bad_alloc.
  ErrorCode ReadReport(WStringView path);
  // Why the reading stopped early, when it did: cancelled, or a line the
  // reader refused; 0 otherwise.
  ErrorCode StopReason(const CReportText& reader) const;
  // Readies the tables filled first and looked up after (sealed_map.h).
  void SealTables();
  void HandleHeaderLine(WStringView line);
  // Hands the section of label `id` to its reader (the rest of an unknown
  // one is skipped).
  // `label` is the label line, a view that the next read ends.
  void RunSectionReader(std::int32_t id, WStringView label, CReportText& reader);

  QrnReportSetup m_setup;
  const CReportFiles* m_pFiles;  // not owned; nullptr: the disk
  // Every table's hash key, and the error of drawing it (OpenReport then
  // fails with it).
  CTextHashKey m_hashKey{CTextHashKey::Bytes{}};
  ErrorCode m_nHashKeyError = kErrorSuccess;
  DatePicture m_datePicture;
  SystemTime m_stReportTime;
  bool m_bLabelsLoaded = false;   // the labels came from m_strLabelSettings
  bool m_bReportSeen = false;     // a header or section label of the settings was read
  WString m_strLabelSettings;  // the settings text when it was read
  std::vector<std::pair<WString, WString>> m_arrPathAlias;  // in the order added

  // The lines, the labels and the memory of one report's tables (declared
  // before the tables, so that it outlives them).
  CSectionReading m_in{m_hashKey};
  CTextArena m_rowText{m_in.Pool()};  // the text of the rows the tables keep (see CReportText)
  // Tests choose another. Large reports are mapped (kAuto), except on
  // Windows, which keeps no view of the report: a mapped file cannot be
  // deleted there, and the program deletes an unpacked report's folder while
  // the reader still holds the last report it read.
#if defined(_WIN32)
  CReportText::Reading m_reading = CReportText::Reading::kBlocks;
#else
  CReportText::Reading m_reading = CReportText::Reading::kAuto;
#endif

  // The sections, each with its tables.
  CProductSection m_products{m_hashKey};
  CFileSection m_files{m_in};
  CRegistrySection m_registry{m_in};
  CDocumentSection m_documents{m_setup.strWorkFolder};
  CProcessSection m_processes{m_in};
  CEnvironmentSection m_environment;
  CBrowserSection m_browser{m_in};
  CProviderSection m_providers{m_in};  // the network and the Winsock sections
  CServiceSection m_services{m_in};
  CInstalledSection m_installed{m_in};
  CMiscSection m_misc;

  CEventFiles m_events;  // beside the report

  WString m_strIeVersion;
  WString m_strIniPath;
  bool m_bSettingsUnread = false;  // the last report's settings could not be read
  WString m_strReportFolder;

  ReportContents m_contents;
  ReportReadingNotes m_notes;
  mutable std::optional<ReportSection> m_lack;  // see TakeLack

  // Entries from which the files and the other tables are sealed side by
  // side: below, a thread costs more than it saves. Tests choose another.
  std::size_t m_nSealApartFrom = 20000;
};

}  // namespace solvix
