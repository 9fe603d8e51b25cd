// Writes system reports the way the collector does, for tests, benchmarks and
// the sample data: a .qrp file with every section the reader knows, and the
// event files beside it.
//
// Two levels: CReportWriter emits one line at a time into a sink (so that a
// benchmark can stream a report of any size to disk), and WriteReport turns a
// structured ReportDescription into a complete report.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "report/report_ids.h"
#include "text/text.h"

namespace solvix::report_testing {

// The label text of every identifier in one language.
struct ReportLabels {
  std::array<WString, kQrnReportLabelCount> texts;

  const WString& operator[](std::int32_t id) const { return texts[static_cast<std::size_t>(id)]; }
  static ReportLabels English();
  static ReportLabels Korean();
};

// The "[QrnReport]" section of a settings file that maps the labels of every
// language given to their identifiers (texts of one key joined with ";").
WString LabelSettingsSection(std::initializer_list<const ReportLabels*> languages);

// How the report's text is stored: UTF-16LE with a byte order mark, or 8-bit
// text in a code page announced by a "^:cp:" header line.
struct ReportEncoding {
  bool bUtf16 = true;
  std::uint32_t nCodePage = 0;  // for 8-bit text

  static ReportEncoding Utf16() { return {true, 0}; }
  static ReportEncoding CodePage(std::uint32_t codePage) { return {false, codePage}; }
  std::string Encode(WStringView text) const;  // one line, without its break
  std::string Start() const;                   // the byte order mark, or nothing
};

// Emits report lines, each ended by CR LF, to a sink of encoded bytes.
class CReportWriter {
 public:
  using Sink = std::function<void(const std::string& bytes)>;

  CReportWriter(const ReportLabels& labels, ReportEncoding encoding, Sink sink);
  ~CReportWriter();  // flushes

  void Line(WStringView text);
  void Blank() { Line(u""); }
  // Tab-separated fields.
  void Row(std::initializer_list<WStringView> fields);
  void Row(const WStringArray& fields);
  // "^:c:1 Name\t2 Path..." (numbered as the collector numbers them).
  void Columns(std::initializer_list<std::int32_t> ids);
  // The label line of a section and its framing line.
  void BeginSection(std::int32_t id);
  // The "=" line that closes a section.
  void EndSection();
  // A label with a "-" line under it (subsections of the process section).
  void Underlined(WStringView text);
  const ReportLabels& Labels() const { return m_labels; }
  void Flush();

 private:
  const ReportLabels& m_labels;
  ReportEncoding m_encoding;
  Sink m_sink;
  std::string m_buffer;
};

// --- structured description -------------------------------------------------------

struct FileRow {
  WString strName, strVersion, strSize, strAttr, strCompany, strProduct, strSignature;
};
struct FileFolder {
  WString strFolder;
  std::vector<FileRow> arrFiles;
  WString strError;  // an "Err=" line the collector wrote for the folder, when not empty
};
struct RegValue {
  WString strName, strType, strData;
};
struct RegKey {
  WString strPath;  // as the collector writes it, " (part)" included
  std::vector<RegValue> arrValues;
  std::optional<std::int32_t> nAccessError;  // written as "(Security-Allow) ... Err=<n>"
};
struct RegEtcValue {
  WString strKey;
  RegValue value;
};
struct Document {
  WString strPath;
  WStringArray arrLines;
};
struct ProcessTreeEntry {
  WString strPath;
  WStringArray arrModules;
  bool bStealth = false;
};
struct ProcessRow {
  WString strPath, strPid, strCommand, strVersion, strCompany, strProduct;
};
struct ModuleRow {
  WString strName, strPath, strVersion, strCompany, strProduct;
};
struct Certificate {
  WString strStore, strName, strIssuedTo, strIssuedBy, strExpires;
};
struct LspEntry {
  WString strName, strPath;
};
struct ServiceRow {
  WString strName, strStatus, strPid, strPath, strSignature;
};
struct InstalledProgram {
  WString strName, strVersion, strCompany;
};
struct EtcRow {
  std::int32_t nItem = QRNRPT_NONE;  // written with the item's label; else strItem
  WString strItem;
  WString strContent;
};
struct EventRow {
  WString strStamp;  // "20240305 143000" or the report's date picture
  WString strLog;    // "App", "Sys" or "Sec"
  WString strSource, strType;
  std::int32_t nEventId = 0;
  WString strDescription;
  WStringArray arrMoreLines;  // description lines that follow the record
};

// A file the collector copied beside the report (a product's log, say).
struct ReportFile {
  WString strPath;  // below the report's folder: "Vaultline\\Logs\\x.log"
  std::string bytes;
};

struct ReportDescription {
  ReportEncoding encoding = ReportEncoding::Utf16();
  WString strDatePattern = u"yyyy-MM-dd tt h:mm:ss";
  WString strAm = u"AM";
  WString strPm = u"PM";
  WString strReportTime;  // in the date picture
  WString strIeVersion;   // e.g. "Internet Explorer 11 (11.0.19041.1566)"
  WString strOs;
  std::vector<std::pair<WString, WString>> arrProducts;  // name, version text
  std::vector<FileFolder> arrFolders;
  std::vector<FileRow> arrStealthFiles;  // names are full paths
  std::vector<RegKey> arrRegKeys;
  std::vector<RegEtcValue> arrRegEtc;
  std::vector<RegEtcValue> arrRegStealth;
  std::vector<Document> arrDocuments;
  std::vector<ProcessTreeEntry> arrProcessTree;
  std::vector<ProcessRow> arrProcesses;
  std::vector<ModuleRow> arrModules;
  std::vector<std::pair<WString, WString>> arrEnvironment;
  std::vector<Certificate> arrCertificates;
  std::vector<LspEntry> arrNetworkLsp;
  std::vector<LspEntry> arrWinsockLsp;
  std::vector<ServiceRow> arrServices;
  std::vector<InstalledProgram> arrInstalled;
  std::vector<EtcRow> arrEtc;
  std::vector<EventRow> arrEvents;
  bool bCombinedEvents = true;  // Evt_Windows.txt, else Evt_Application.txt and Evt_System.txt
  std::vector<ReportFile> arrFiles;
};

// The report text (every line ended by CR LF), unencoded.
WString ReportText(const ReportDescription& description, const ReportLabels& labels);
// Writes <folder>\<name>, the event files beside it (none when there are
// no events) and the copied files below it.
ErrorCode WriteReport(const ReportDescription& description, const ReportLabels& labels, WStringView folder,
                      WStringView name);
// The event files' texts by file name.
std::vector<std::pair<WString, WString>> EventFileTexts(const ReportDescription& description);

// A realistic report of a Korean Windows 10 PC with Vaultline installed.
ReportDescription SampleReport();

}  // namespace solvix::report_testing
