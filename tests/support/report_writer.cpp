/*
 * Builds complete sample reports from a ReportDescription, either as text in memory or as files on
 * disk. WriteAll calls one function per section, and each pushes its lines through the same
 * CReportWriter, which hands encoded bytes to a sink that appends them to a string. ReportText
 * decodes those bytes again, while WriteReport saves them and then adds the event files and the
 * copied files. Headings come from the label table passed in, so one description can be written in
 * English or Korean, but some rows are fixed text whatever the description holds.
 */
#include "tests/support/report_writer.h"

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/folder.h"

namespace solvix::report_testing {
namespace {

constexpr WStringView kRule = kReportRule;

// Each identifier is used directly as an index into `texts`, with no range check, so it must be
// non-negative and within the table. Identifiers missing from the list keep the empty text they
// start with, which LabelSettingsSection relies on to leave them out. If an identifier is listed
// twice, the later text wins.
ReportLabels MakeLabels(std::initializer_list<std::pair<std::int32_t, const char16_t*>> pairs) {
  ReportLabels labels;
  for (const auto& [id, text] : pairs) labels.texts[static_cast<std::size_t>(id)] = text;
  return labels;
}

}  // namespace

// Pairs are matched by identifier, so their order here is free. The Korean table covers the same
// identifiers; a label added to one only would give a blank heading in the other language.
ReportLabels ReportLabels::English() {
  return MakeLabels({
      {IDS_ROOT_DATETIME, u"Report Time"},
      {IDS_ROOT_IE, u"Internet Explorer Version"},
      {IDS_ROOT_OS, u"Operating System"},
      {IDS_COL_ITEM, u"Item"},
      {IDS_COL_CONTENT, u"Content"},
      {IDS_COL_KEY, u"Key"},
      {IDS_COL_NAME, u"Name"},
      {IDS_COL_PATH, u"Path"},
      {IDS_COL_VALUE, u"Value"},
      {IDS_COL_VERSION, u"Version"},
      {IDS_COL_TYPE, u"Type"},
      {IDS_COL_ATTR, u"Attributes"},
      {IDS_COL_STATUS, u"Status"},
      {IDS_COL_STORE, u"Store"},
      {IDS_COL_ISSUED_TO, u"Issued To"},
      {IDS_COL_ISSUED_BY, u"Issued By"},
      {IDS_COL_EXPIRES, u"Expiration Date"},
      {IDS_COL_SIZE, u"Size"},
      {IDS_COL_SIGN_VERIFY, u"Signature"},
      {IDS_COL_PID, u"PID"},
      {IDS_COL_CMD, u"Command Line"},
      {IDS_COL_COMPANY, u"Company"},
      {IDS_COL_PRODUCT, u"Product"},
      {IDS_INFO_PRODUCT, u"Product Information"},
      {IDS_INFO_USER, u"User Information"},
      {IDS_INFO_FILE, u"File Information"},
      {IDS_INFO_REGISTRY, u"Registry Information"},
      {IDS_INFO_DOCUMENT, u"Documents"},
      {IDS_INFO_PROCESS_AND_MODULE, u"Processes and Modules"},
      {IDS_INFO_PROCESS, u"Processes"},
      {IDS_INFO_MODULE, u"Modules"},
      {IDS_INFO_STARTUP_PROGRAM, u"Startup Programs"},
      {IDS_INFO_PENDING_FILE_RENAME_OPERATIONS, u"Pending File Rename Operations"},
      {IDS_INFO_SCHEDULED_TASK, u"Scheduled Tasks"},
      {IDS_INFO_ENVIRONMENT, u"Environment Variables"},
      {IDS_INFO_INTERNET_EXPLORER, u"Internet Explorer"},
      {IDS_INFO_INTERNET_EXPLORER_CERTIFICATES, u"Certificates"},
      {IDS_INFO_NETWORK, u"Network"},
      {IDS_INFO_SERVICE, u"Services"},
      {IDS_INFO_UNINSTALL_INFO, u"Installed Programs"},
      {IDS_INFO_DEVICE, u"Devices"},
      {IDS_INFO_PRINTER, u"Printers"},
      {IDS_INFO_SHARE, u"Shared Folders"},
      {IDS_INFO_WINSOCK, u"Winsock Catalog"},
      {IDS_INFO_ETC, u"Miscellaneous"},
      {IDS_ETC_FREESYSPTES, u"Free System PTEs"},
      {IDS_ETC_WMI, u"WMI Status"},
  });
}

ReportLabels ReportLabels::Korean() {
  return MakeLabels({
      {IDS_ROOT_DATETIME, u"보고서 작성 시간"},
      {IDS_ROOT_IE, u"인터넷 익스플로러 버전"},
      {IDS_ROOT_OS, u"운영 체제"},
      {IDS_COL_ITEM, u"항목"},
      {IDS_COL_CONTENT, u"내용"},
      {IDS_COL_KEY, u"키"},
      {IDS_COL_NAME, u"이름"},
      {IDS_COL_PATH, u"경로"},
      {IDS_COL_VALUE, u"값"},
      {IDS_COL_VERSION, u"버전"},
      {IDS_COL_TYPE, u"형식"},
      {IDS_COL_ATTR, u"특성"},
      {IDS_COL_STATUS, u"상태"},
      {IDS_COL_STORE, u"저장소"},
      {IDS_COL_ISSUED_TO, u"발급 대상"},
      {IDS_COL_ISSUED_BY, u"발급자"},
      {IDS_COL_EXPIRES, u"만료 날짜"},
      {IDS_COL_SIZE, u"크기"},
      {IDS_COL_SIGN_VERIFY, u"서명 확인"},
      {IDS_COL_PID, u"프로세스 ID"},
      {IDS_COL_CMD, u"명령줄"},
      {IDS_COL_COMPANY, u"회사"},
      {IDS_COL_PRODUCT, u"제품"},
      {IDS_INFO_PRODUCT, u"제품 정보"},
      {IDS_INFO_USER, u"사용자 정보"},
      {IDS_INFO_FILE, u"파일 정보"},
      {IDS_INFO_REGISTRY, u"레지스트리 정보"},
      {IDS_INFO_DOCUMENT, u"문서"},
      {IDS_INFO_PROCESS_AND_MODULE, u"프로세스 및 모듈"},
      {IDS_INFO_PROCESS, u"프로세스"},
      {IDS_INFO_MODULE, u"모듈"},
      {IDS_INFO_STARTUP_PROGRAM, u"시작 프로그램"},
      {IDS_INFO_PENDING_FILE_RENAME_OPERATIONS, u"보류 중인 파일 이름 바꾸기 작업"},
      {IDS_INFO_SCHEDULED_TASK, u"예약된 작업"},
      {IDS_INFO_ENVIRONMENT, u"환경 변수"},
      {IDS_INFO_INTERNET_EXPLORER, u"인터넷 익스플로러"},
      {IDS_INFO_INTERNET_EXPLORER_CERTIFICATES, u"인증서"},
      {IDS_INFO_NETWORK, u"네트워크"},
      {IDS_INFO_SERVICE, u"서비스"},
      {IDS_INFO_UNINSTALL_INFO, u"설치된 프로그램"},
      {IDS_INFO_DEVICE, u"장치"},
      {IDS_INFO_PRINTER, u"프린터"},
      {IDS_INFO_SHARE, u"공유 폴더"},
      {IDS_INFO_WINSOCK, u"윈속 카탈로그"},
      {IDS_INFO_ETC, u"기타"},
      {IDS_ETC_FREESYSPTES, u"사용 가능한 시스템 PTE"},
      {IDS_ETC_WMI, u"WMI 상태"},
  });
}

// Walks the identifiers from 0 upwards and writes one line for each, with the texts in the order
// the languages were passed. English then Korean gives "Name;이름" for IDS_COL_NAME. Nothing is
// escaped, so a label must not contain ";" itself.
WString LabelSettingsSection(std::initializer_list<const ReportLabels*> languages) {
  WString text = u"[QrnReport]\r\n";
  for (std::int32_t id = 0; id < kQrnReportLabelCount; ++id) {
    WStringArray texts;
    for (const ReportLabels* labels : languages) {
      // Skipping empty texts avoids stray separators such as ";이름". When no language has a text,
      // the key is still written, with nothing after "=".
      if (!(*labels)[id].empty()) texts.push_back((*labels)[id]);
    }
    text += WString(kQrnReportLabelKeys[static_cast<std::size_t>(id)]) + u"=" + Join(texts, u";") + u"\r\n";
  }
  return text;
}

// --- a whole report -------------------------------------------------------------------

namespace {

// The braces fill the header by position and the fields are all strings, so a swapped pair would
// still compile. Note that the operating system goes before the browser version here, the reverse
// of their order in ReportDescription.
void WriteHeader(CReportWriter& w, const ReportDescription& d) {
  WriteReportHeader(w, {d.strDatePattern, d.strAm, d.strPm, d.strReportTime, d.strOs, d.strIeVersion});
}

// Each product takes two rows and a blank line. "Name" and "Version" are literals here, not
// labels, so they stay English in a Korean report too.
void WriteProducts(CReportWriter& w, const ReportDescription& d) {
  w.BeginSection(IDS_INFO_PRODUCT);
  for (const auto& [name, version] : d.arrProducts) {
    w.Row({u"Name", name});
    w.Row({u"Version", version});
    w.Blank();
  }
  w.EndSection();
}

void WriteFiles(CReportWriter& w, const ReportDescription& d) {
  w.BeginSection(IDS_INFO_FILE);
  // The column line is written once for the whole section; folder blocks and the stealth block
  // below do not repeat it. The order must match the fields in `row`, or values land under the
  // wrong heading.
  w.Columns({IDS_COL_NAME, IDS_COL_VERSION, IDS_COL_SIZE, IDS_COL_ATTR, IDS_COL_COMPANY, IDS_COL_PRODUCT,
             IDS_COL_SIGN_VERIFY});
  auto row = [&w](const FileRow& f) {
    w.Row({f.strName, f.strVersion, f.strSize, f.strAttr, f.strCompany, f.strProduct, f.strSignature});
  };
  for (const FileFolder& folder : d.arrFolders) {
    w.Blank();
    w.Line(folder.strFolder);
    w.Line(kRule);
    // The error line comes before the rows and does not replace them, so a folder can show both an
    // error and the files listed for it.
    if (!folder.strError.empty()) w.Line(u"Err=" + folder.strError);
    for (const FileRow& f : folder.arrFiles) row(f);
  }
  // With no stealth files the block is left out completely, title included. These rows have no
  // folder line above them, which is why their names carry the full path.
  if (!d.arrStealthFiles.empty()) {
    w.Blank();
    w.Line(u"Stealth");
    w.Line(kRule);
    for (const FileRow& f : d.arrStealthFiles) row(f);
  }
  w.Blank();
  w.EndSection();
}

// These rows have four fields, the key first, while the registry section's own column line names
// three. `columns` decides whether the block gets a column line of its own: WriteRegistry asks for
// one for "etc." and not for "Stealth".
void WriteRegEtcBlock(CReportWriter& w, WStringView title, const std::vector<RegEtcValue>& values, bool columns) {
  w.Blank();
  w.Line(title);
  w.Line(kRule);
  if (columns) w.Columns({IDS_COL_KEY, IDS_COL_NAME, IDS_COL_TYPE, IDS_COL_VALUE});
  for (const RegEtcValue& v : values) w.Row({v.strKey, v.value.strName, v.value.strType, v.value.strData});
}

void WriteRegistry(CReportWriter& w, const ReportDescription& d) {
  w.BeginSection(IDS_INFO_REGISTRY);
  w.Columns({IDS_COL_NAME, IDS_COL_TYPE, IDS_COL_VALUE});
  for (const RegKey& key : d.arrRegKeys) {
    w.Blank();
    w.Line(key.strPath);
    // A fixed time, so the output depends only on the description and labels.
    w.Line(u"(LastWriteTime)\t2024-03-04 09:12:44");
    // Tests whether an error is present, not whether it is non-zero: 5 writes "(Err=5)", and a
    // stored 0 would still write "(Err=0)". The values below are written in either case.
    if (key.nAccessError) {
      w.Line(Format(u"(Security-Allow)\tAdministrators, SYSTEM (Err=%d)", *key.nAccessError));
    } else {
      w.Line(u"(Security-Allow)\tAdministrators, SYSTEM, Users(R)");
    }
    for (const RegValue& v : key.arrValues) w.Row({v.strName, v.strType, v.strData});
  }
  if (!d.arrRegEtc.empty()) WriteRegEtcBlock(w, u"etc.", d.arrRegEtc, true);
  if (!d.arrRegStealth.empty()) WriteRegEtcBlock(w, u"Stealth", d.arrRegStealth, false);
  w.Blank();
  w.EndSection();
}

void WriteDocuments(CReportWriter& w, const ReportDescription& d) {
  w.BeginSection(IDS_INFO_DOCUMENT);
  for (const Document& doc : d.arrDocuments) {
    w.Blank();
    w.Line(doc.strPath);
    w.Line(kRule);
    // Numbering starts again at 1 for each document. An empty line still takes a number, so the
    // lines "a", "" and "b" become rows 1, 2 and 3.
    int number = 1;
    for (const WString& line : doc.arrLines) w.Row({Format(u"%d", number++), line});
  }
  w.EndSection();
}

// One section holds three parts: the tree of processes with their modules indented by four spaces,
// then a process table and a module table under underlined labels. The parts come from separate
// lists that are not checked against each other, so a description must keep them consistent
// itself.
void WriteProcesses(CReportWriter& w, const ReportDescription& d) {
  w.BeginSection(IDS_INFO_PROCESS_AND_MODULE);
  for (const ProcessTreeEntry& p : d.arrProcessTree) {
    w.Line(u"+ " + p.strPath + (p.bStealth ? u" (stealth)" : u""));
    for (const WString& module : p.arrModules) w.Line(u"    " + module);
  }
  w.Blank();
  w.Underlined(w.Labels()[IDS_INFO_PROCESS]);
  w.Columns({IDS_COL_NAME, IDS_COL_PID, IDS_COL_CMD, IDS_COL_VERSION, IDS_COL_COMPANY, IDS_COL_PRODUCT});
  for (const ProcessRow& p : d.arrProcesses) {
    w.Row({p.strPath, p.strPid, p.strCommand, p.strVersion, p.strCompany, p.strProduct});
  }
  w.Blank();
  w.Underlined(w.Labels()[IDS_INFO_MODULE]);
  w.Columns({IDS_COL_NAME, IDS_COL_PATH, IDS_COL_VERSION, IDS_COL_COMPANY, IDS_COL_PRODUCT});
  for (const ModuleRow& m : d.arrModules) w.Row({m.strName, m.strPath, m.strVersion, m.strCompany, m.strProduct});
  w.EndSection();
}

void WriteEnvironment(CReportWriter& w, const ReportDescription& d) {
  w.BeginSection(IDS_INFO_ENVIRONMENT);
  w.Columns({IDS_COL_NAME, IDS_COL_VALUE});
  for (const auto& [name, value] : d.arrEnvironment) w.Row({name, value});
  w.EndSection();
}

// The proxy row is fixed; only the certificates come from the description. Their column line is
// written even when there are none.
void WriteBrowser(CReportWriter& w, const ReportDescription& d) {
  w.BeginSection(IDS_INFO_INTERNET_EXPLORER);
  w.Blank();
  w.Line(u"Proxy");
  w.Row({u"ProxyEnable", u"0"});
  w.Blank();
  w.Line(w.Labels()[IDS_INFO_INTERNET_EXPLORER_CERTIFICATES]);
  w.Columns({IDS_COL_STORE, IDS_COL_NAME, IDS_COL_ISSUED_TO, IDS_COL_ISSUED_BY, IDS_COL_EXPIRES});
  for (const Certificate& c : d.arrCertificates) {
    w.Row({c.strStore, c.strName, c.strIssuedTo, c.strIssuedBy, c.strExpires});
  }
  w.EndSection();
}

// Serves both the network and the Winsock section, which differ in section identifier, title and
// list. The title is written as given, not looked up in the labels, and the adapter row is the
// same in both.
void WriteLsp(CReportWriter& w, std::int32_t section, WStringView title, const std::vector<LspEntry>& entries) {
  w.BeginSection(section);
  w.Blank();
  w.Line(u"Adapters");
  w.Row({u"Ethernet", u"192.168.0.23"});
  w.Blank();
  w.Line(title);
  w.Columns({IDS_COL_NAME, IDS_COL_PATH});
  for (const LspEntry& e : entries) w.Row({e.strName, e.strPath});
  w.EndSection();
}

void WriteServices(CReportWriter& w, const ReportDescription& d) {
  w.BeginSection(IDS_INFO_SERVICE);
  w.Columns({IDS_COL_NAME, IDS_COL_STATUS, IDS_COL_PID, IDS_COL_PATH, IDS_COL_SIGN_VERIFY});
  for (const ServiceRow& s : d.arrServices) w.Row({s.strName, s.strStatus, s.strPid, s.strPath, s.strSignature});
  w.EndSection();
}

void WriteInstalled(CReportWriter& w, const ReportDescription& d) {
  w.BeginSection(IDS_INFO_UNINSTALL_INFO);
  w.Columns({IDS_COL_NAME, IDS_COL_VERSION, IDS_COL_COMPANY});
  for (const InstalledProgram& p : d.arrInstalled) w.Row({p.strName, p.strVersion, p.strCompany});
  w.EndSection();
}

// Writes a section with a single row supplied by the caller. WriteAll uses it for sections that
// ReportDescription has no field for.
void WriteSkippedSection(CReportWriter& w, std::int32_t section, std::initializer_list<WStringView> row) {
  w.BeginSection(section);
  w.Row(row);
  w.EndSection();
}

void WriteEtc(CReportWriter& w, const ReportDescription& d) {
  w.BeginSection(IDS_INFO_ETC);
  w.Columns({IDS_COL_ITEM, IDS_COL_CONTENT});
  for (const EtcRow& row : d.arrEtc) {
    // A row with an identifier shows that label in the report's language, so IDS_ETC_WMI reads
    // "WMI Status" in English, and its strItem is ignored. Only QRNRPT_NONE selects strItem.
    w.Row({row.nItem == QRNRPT_NONE ? WStringView(row.strItem) : WStringView(w.Labels()[row.nItem]), row.strContent});
  }
  w.EndSection();
}

// The call order is the order of sections in the report, with the header first. ReportText and
// WriteReport both go through here, so they cannot differ in content. Sections are written even
// when their lists are empty.
void WriteAll(CReportWriter& w, const ReportDescription& d) {
  WriteHeader(w, d);
  WriteProducts(w, d);
  WriteSkippedSection(w, IDS_INFO_USER, {u"User", u"minsu.kim"});
  WriteEnvironment(w, d);
  WriteFiles(w, d);
  WriteRegistry(w, d);
  WriteDocuments(w, d);
  WriteProcesses(w, d);
  WriteSkippedSection(w, IDS_INFO_STARTUP_PROGRAM, {u"OneDrive", u"\"C:\\Users\\minsu\\OneDrive.exe\" /background"});
  WriteSkippedSection(w, IDS_INFO_SCHEDULED_TASK, {u"GoogleUpdateTaskMachineUA", u"Ready"});
  WriteBrowser(w, d);
  WriteLsp(w, IDS_INFO_NETWORK, u"WinSock\\LSP", d.arrNetworkLsp);
  WriteServices(w, d);
  WriteInstalled(w, d);
  WriteSkippedSection(w, IDS_INFO_PRINTER, {u"Microsoft Print to PDF", u"PORTPROMPT:"});
  WriteLsp(w, IDS_INFO_WINSOCK, u"Lsp", d.arrWinsockLsp);
  WriteEtc(w, d);
}

// A combined record has nine tab-separated fields, a separate one eight: the log name is dropped
// because the file already tells it. The source therefore moves from the third field to the
// second.
WString EventLine(const EventRow& e, bool combined) {
  const WString id = Format(u"%d", e.nEventId);
  WStringArray fields = combined ? WStringArray{e.strStamp, e.strLog, e.strSource, e.strType, u"None", id, u"N/A",
                                                u"COMPUTER", e.strDescription}
                                 : WStringArray{e.strStamp, e.strSource, e.strType, u"None", id, u"N/A", u"COMPUTER",
                                                e.strDescription};
  WString text = Join(fields, u"\t") + u"\r\n";
  // Further description lines follow bare, with no stamp or other fields added, so they read as a
  // continuation of the record above.
  for (const WString& more : e.arrMoreLines) text += more + u"\r\n";
  return text;
}

}  // namespace

// Goes through the encoder and back instead of collecting text directly, so the result is what the
// encoded report yields when decoded, including the effect of a code page that lacks some
// characters.
WString ReportText(const ReportDescription& description, const ReportLabels& labels) {
  WString text;
  {
    std::string bytes;
    CReportWriter writer(labels, description.encoding, [&bytes](const std::string& b) { bytes += b; });
    WriteAll(writer, description);
    // The bytes are read while the writer is still alive, so whatever it holds back must be pushed
    // to the sink first; otherwise the end of the report could be missing.
    writer.Flush();
    if (description.encoding.bUtf16) {
      // Starts at 2 to skip the byte order mark, then joins two bytes at a time, low byte first:
      // 0x74 0xC7 becomes 0xC774. The casts to unsigned keep a byte of 0x80 or more from being
      // sign-extended and spoiling the other half.
      for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                             (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
      }
    } else {
      text = MultiByteToWide(bytes, description.encoding.nCodePage);
    }
  }
  return text;
}

// Without events there are no files at all. In separate mode both files are returned, even if one
// is empty, and an event whose log is neither "App" nor "Sys" goes into neither. Events keep the
// order of the description.
std::vector<std::pair<WString, WString>> EventFileTexts(const ReportDescription& description) {
  std::vector<std::pair<WString, WString>> files;
  if (description.arrEvents.empty()) return files;
  if (description.bCombinedEvents) {
    WString text;
    for (const EventRow& e : description.arrEvents) text += EventLine(e, true);
    files.emplace_back(u"Evt_Windows.txt", text);
    return files;
  }
  WString application;
  WString system;
  for (const EventRow& e : description.arrEvents) {
    if (EqualsNoCase(e.strLog, u"App")) application += EventLine(e, false);
    if (EqualsNoCase(e.strLog, u"Sys")) system += EventLine(e, false);
  }
  files.emplace_back(u"Evt_Application.txt", application);
  files.emplace_back(u"Evt_System.txt", system);
  return files;
}

// Writes the report, then the event files, then the copied files, and returns the first error.
// Files written before it stay on disk. Only folders below `folder` are created here, not `folder`
// itself.
ErrorCode WriteReport(const ReportDescription& description, const ReportLabels& labels, WStringView folder,
                      WStringView name) {
  const WString base = WString(folder) + u"\\";
  std::string bytes;
  {
    // The sink refers to `bytes`, so that string must outlive the writer. There is no Flush call
    // here: the block ends the writer's life before `bytes` is saved, so anything still held has
    // to go out as it is destroyed.
    CReportWriter writer(labels, description.encoding, [&bytes](const std::string& b) { bytes += b; });
    WriteAll(writer, description);
  }
  ErrorCode error = WriteWholeFile(base + WString(name), bytes);
  for (const auto& [file, text] : EventFileTexts(description)) {
    if (error != kErrorSuccess) break;
    // The encoding's opening bytes are put in front by hand, since event texts do not pass through
    // the report writer. Each file needs its own.
    const std::string start = description.encoding.Start();
    error = WriteWholeFile(base + file, start + description.encoding.Encode(text));
  }
  for (const ReportFile& file : description.arrFiles) {
    if (error != kErrorSuccess) break;
    // The folders below the report's, one by one.
    for (std::size_t cut = file.strPath.find(u'\\'); cut != WString::npos; cut = file.strPath.find(u'\\', cut + 1)) {
      const ErrorCode made = CreateFolder(base + file.strPath.substr(0, cut));
      // Copied files may share folders, so one that already exists is not a failure.
      if (made != kErrorSuccess && made != kErrorAlreadyExists) return made;
    }
    error = WriteWholeFile(base + file.strPath, file.bytes);
  }
  return error;
}

}  // namespace solvix::report_testing
