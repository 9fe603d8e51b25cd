// Writes system reports the way the collector does, for tests, benchmarks and
// the sample data: a .qrp file with every section the reader knows, and the
// event files beside it.
//
// Two levels: the product's line writer (report/report_writer.h) emits one
// line at a time into a sink (so that a benchmark can stream a report of any
// size to disk), and WriteReport turns a structured ReportDescription into a
// complete report.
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
#include "report/report_writer.h"
#include "text/text.h"

namespace solvix::report_testing {

// The label text of every identifier in one language.
struct ReportLabels : CReportLabels {
  static ReportLabels English();
  static ReportLabels Korean();
};

// The "[QrnReport]" section of a settings file that maps the labels of every
// language given to their identifiers (texts of one key joined with ";").
WString LabelSettingsSection(std::initializer_list<const ReportLabels*> languages);

using ReportEncoding = solvix::ReportEncoding;

// The product's line writer, but rows go out as they stand: the tests write
// what the reader must survive as well as what the collector writes.
class CReportWriter : public solvix::CReportWriter {
 public:
  using solvix::CReportWriter::CReportWriter;
  void Row(std::initializer_list<WStringView> fields) { Fields(fields); }
  void Row(const WStringArray& fields) { Fields(fields); }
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
