// Every trouble of the bundled rules, as a user meets them: each is listed in
// a state that a test makes and not on a healthy machine. The troubles are
// read from the bundled rule files themselves, so a trouble added without a
// case here fails.
//
// A trouble whose checks have report forms gets a report case: a small report
// of a healthy machine (Vaultline installed and working, every section there)
// with the one change that makes the trouble true, scanned with the bundled
// rules (bin/Data, signed as the build signs it). A trouble that only a scan
// of the computer shows has its row in tests/support/bundled_trouble_table.h,
// which names the Wine test that makes its state.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/file.h"
#include "tests/support/report_writer.h"
#include "streams/fl_log_stream.h"
#include "tests/support/bundled_trouble_table.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_folder_override.h"

namespace solvix {
namespace {

using report_testing::ReportDescription;
using report_testing::ReportLabels;
using testing::CTempFolderOverride;
using testing::ProgramResult;
using testing::TempDir;

constexpr char16_t kQuorin[] = u"Quorin Inc.";
constexpr char16_t kSignedQuorin[] = u"Signed (Quorin Inc.)";
constexpr char16_t kMs[] = u"Microsoft Corporation";
constexpr char16_t kMsOs[] = u"Microsoft® Windows® Operating System";
constexpr char16_t kSignedMs[] = u"Signed (Microsoft Windows)";
// Has no closing backslash: the users below append "\\Engine", "\\Logs" or a file name with its
// own.
constexpr char16_t kInstall[] = u"C:\\Program Files\\Quorin\\Vaultline";
constexpr char16_t kDrivers[] = u"C:\\WINDOWS\\system32\\drivers";

// A file of the source tree, which every test here needs whole: one that
// cannot be read fails the test rather than reading as empty.
std::string ReadText(const std::filesystem::path& path) {
  std::string bytes;
  // An EXPECT, as gtest's ASSERT macros need a function that returns void. The caller goes on with
  // empty text, but the test has failed by then.
  EXPECT_EQ(ReadWholeFile(FromUtf8(path.string()), &bytes), kErrorSuccess) << path;
  return bytes;
}

// The trouble ids of the bundled plain rule files, in file order.
std::vector<std::string> BundledTroubleIds() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(SX_SOURCE_DIR "/data/Troubles")) {
    // Files with other extensions in the folder are passed over.
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  // A directory iterator promises no order. Sorting makes the ids, and with them the failure
  // messages, the same on every run.
  std::sort(files.begin(), files.end());
  std::vector<std::string> ids;
  // The optional \r takes the carriage return that getline leaves on a line ending in CR LF. Since
  // \S does not match it, "id=VL-1001\r" still gives VL-1001.
  const std::regex idLine(R"(^id=(\S+)\r?$)");
  for (const auto& file : files) {
    std::istringstream lines(ReadText(file));
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      // Repeated ids are kept, because a later test compares this count with that of a set to find
      // two troubles sharing an id.
      if (std::regex_match(line, match, idLine)) ids.push_back(match[1]);
    }
  }
  return ids;
}

// The service's trace log and the update agent's log of a day without faults.
std::string ServiceLog(const WString& lines) {
  // The encoding's start bytes come once, before the whole text. To add lines a case must
  // therefore join them to the plain text and encode again, not append to the finished bytes.
  return report_testing::ReportEncoding::Utf16().Start() + report_testing::ReportEncoding::Utf16().Encode(lines);
}
// Dated on the day of the healthy report. A fault line added by a case with that date falls within
// the five days that the troubles about logs look back.
const WString kQuietServiceLog =
    u"[2024:3:5:9:12:40] VlxSvc 6.0.1.512 starting\r\n"
    u"[2024:3:5:9:12:43] Real-time scan engine started\r\n";
// The cases keep the log as plain lines and build its stored form here, so one line can be added
// and the whole log rebuilt.
std::string UpdateLog(const std::vector<std::string>& lines) { return BuildUpdateAgentLog(lines, true); }
const std::vector<std::string> kQuietUpdateLog = {
    "[INFO] 03/05/24 09:00:02 Update check started",
    "[INFO] 03/05/24 09:00:09 Download done: vlpattern_240305.pak",
    "[INFO] 03/05/24 09:00:10 Update check ended (code 0)",
};

report_testing::FileRow Signed(const char16_t* name, const char16_t* version, const char16_t* size) {
  // The columns are name, version, size, attributes, company, product and signature. Sizes are
  // text with thousands separators, as the report prints them, so a case must write its size the
  // same way.
  return {name, version, size, u"a", kQuorin, u"Vaultline", kSignedQuorin};
}
report_testing::FileRow Windows(const char16_t* name, const char16_t* size) {
  return {name, u"10.0.19041.4355", size, u"a", kMs, kMsOs, kSignedMs};
}

// An English Windows 10 PC with a current Vaultline installed and working:
// its service and drivers running, its engine current, its settings right,
// nothing of another program in the way.
ReportDescription HealthyReport() {
  // Every call builds a new description, so a case may change its copy freely. Several cases reach
  // into the lists by index, so the first key, document, process and the two first extra entries
  // must keep their places.
  ReportDescription d;
  d.strDatePattern = u"yyyy-MM-dd tt h:mm:ss";
  // The moment from which the age of events and log lines is measured. Entries that a case adds
  // must lie before it and within the troubles' time window.
  d.strReportTime = u"2024-03-05 PM 2:30:15";
  d.strOs = u"Windows 10 Pro 22H2 (10.0.19045.4355) x64";
  d.strIeVersion = u"Internet Explorer 11 (11.0.19041.4355)";
  d.arrProducts = {{u"Vaultline", u"6.0.1.512 (Build 512)"}};
  d.arrEnvironment = {
      {u"APPDATA", u"C:\\Users\\alex\\AppData\\Roaming"},
      {u"CommonProgramFiles", u"C:\\Program Files\\Common Files"},
      {u"ProgramFiles", u"C:\\Program Files"},
      {u"SystemRoot", u"C:\\WINDOWS"},
      {u"TEMP", u"C:\\Users\\alex\\AppData\\Local\\Temp"},
      {u"windir", u"C:\\WINDOWS"},
  };
  d.arrFolders = {
      {u"C:\\WINDOWS", {Windows(u"explorer.exe", u"5,116,008")}, {}},
      {u"C:\\WINDOWS\\system32",
       {Windows(u"kernel32.dll", u"773,184"), Windows(u"svchost.exe", u"55,320"), Windows(u"mswsock.dll", u"415,744")},
       {}},
      {kDrivers,
       {Windows(u"tcpip.sys", u"3,268,408"), Signed(u"vlxflt.sys", u"6.0.1.512", u"152,360"),
        Signed(u"vlnet.sys", u"6.0.1.512", u"101,704")},
       {}},
      {u"C:\\WINDOWS\\system32\\drivers\\etc", {Windows(u"hosts", u"824")}, {}},
      {kInstall,
       {Signed(u"VlxSvc.exe", u"6.0.1.512", u"1,230,336"), Signed(u"vlui.exe", u"6.0.1.512", u"6,012,928"),
        Signed(u"vlwsp.dll", u"6.0.1.512", u"286,720")},
       {}},
      {WString(kInstall) + u"\\Engine",
       {Signed(u"VlxEng.dll", u"6.0.1.512", u"1,912,832"), {u"VlxPat.dat", u"", u"49,807,360", u"a", u"", u"", u""}},
       {}},
      {WString(kInstall) + u"\\Logs", {{u"VlxSvc.log", u"", u"48,212", u"a", u"", u"", u""}}, {}},
  };
  // The Vaultline key has to stay first: the case of the denied key sets its error on entry 0.
  d.arrRegKeys = {
      {u"HKLM\\SOFTWARE\\Quorin\\Vaultline",
       {{u"InstallPath", u"REG_SZ", u"\"C:\\Program Files\\Quorin\\Vaultline\""},
        {u"ProductVersion", u"REG_SZ", u"6.0.1.512"},
        {u"Build", u"REG_DWORD", u"512"}},
       {}},
      {u"HKLM\\SOFTWARE\\Quorin\\Vaultline\\Update",
       {{u"Server", u"REG_SZ", u"update.quorin.example"}, {u"Interval", u"REG_DWORD", u"240"}},
       {}},
      {u"HKLM\\SOFTWARE\\Policies\\Quorin\\Vaultline", {{u"DisableRealtimeScan", u"REG_DWORD", u"0"}}, {}},
      {u"HKLM\\SYSTEM\\CurrentControlSet\\Services\\VlxSvc",
       {{u"ImagePath", u"REG_EXPAND_SZ", u"\"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe\""},
        {u"Start", u"REG_DWORD", u"2"}},
       {}},
  };
  // The hosts file is document 0, to which the hosts case adds its line. Its one localhost entry
  // is commented out, so the healthy file redirects nothing.
  d.arrDocuments = {{u"C:\\WINDOWS\\system32\\drivers\\etc\\hosts",
                     {u"# localhost name resolution is handled within DNS itself.", u"#\t127.0.0.1       localhost"}}};
  const WStringArray common = {u"C:\\WINDOWS\\SYSTEM32\\ntdll.dll", u"C:\\WINDOWS\\System32\\KERNEL32.DLL"};
  // Adds a program's own modules to the two that all programs here load. It captures the common
  // list by reference, which is fine because it is called only inside this function.
  auto with = [&common](std::initializer_list<const char16_t*> more) {
    WStringArray modules = common;
    for (const char16_t* m : more) modules.emplace_back(m);
    return modules;
  };
  // Explorer must stay at index 0, where the cases with a foreign module add theirs.
  d.arrProcessTree = {
      {u"C:\\WINDOWS\\Explorer.EXE", with({u"C:\\WINDOWS\\System32\\SHELL32.dll"}), false},
      {u"C:\\WINDOWS\\system32\\svchost.exe", with({u"C:\\WINDOWS\\system32\\mswsock.dll"}), false},
      {u"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe",
       with({u"C:\\Program Files\\Quorin\\Vaultline\\Engine\\VlxEng.dll"}), false},
      {u"C:\\Program Files\\Quorin\\Vaultline\\vlui.exe", with({}), false},
  };
  // The same four programs as in the tree above. A program taken away must go from both lists,
  // which DropProcess does.
  d.arrProcesses = {
      {u"C:\\WINDOWS\\Explorer.EXE", u"6312", u"C:\\WINDOWS\\Explorer.EXE", u"10.0.19041.4355", kMs, kMsOs},
      {u"C:\\WINDOWS\\system32\\svchost.exe", u"1044", u"C:\\WINDOWS\\system32\\svchost.exe -k netsvcs -p",
       u"10.0.19041.4355", kMs, kMsOs},
      {u"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe", u"3120",
       u"\"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe\"", u"6.0.1.512", kQuorin, u"Vaultline"},
      {u"C:\\Program Files\\Quorin\\Vaultline\\vlui.exe", u"7408",
       u"\"C:\\Program Files\\Quorin\\Vaultline\\vlui.exe\" /tray", u"6.0.1.512", kQuorin, u"Vaultline"},
  };
  // The details of loaded modules, kept apart from the paths in the process tree. A case that
  // depends on a module's maker must add a row here too, as the keyboard hook does.
  d.arrModules = {
      {u"ntdll.dll", u"C:\\WINDOWS\\SYSTEM32\\ntdll.dll", u"10.0.19041.4355", kMs, kMsOs},
      {u"KERNEL32.DLL", u"C:\\WINDOWS\\System32\\KERNEL32.DLL", u"10.0.19041.4355", kMs, kMsOs},
      {u"SHELL32.dll", u"C:\\WINDOWS\\System32\\SHELL32.dll", u"10.0.19041.4355", kMs, kMsOs},
      {u"mswsock.dll", u"C:\\WINDOWS\\system32\\mswsock.dll", u"10.0.19041.4355", kMs, kMsOs},
      {u"VlxEng.dll", u"C:\\Program Files\\Quorin\\Vaultline\\Engine\\VlxEng.dll", u"6.0.1.512", kQuorin,
       u"Vaultline"},
  };
  // The Disallowed store already holds a foreign certificate, so the healthy state also shows that
  // an entry there is not enough by itself: the trouble needs the maker's.
  d.arrCertificates = {
      {u"Root", u"Microsoft Root Certificate Authority 2011", u"Microsoft Root Certificate Authority 2011",
       u"Microsoft Root Certificate Authority 2011", u"2036-03-23"},
      {u"Root", u"Quorin Code Signing CA", u"Quorin Code Signing CA", u"Quorin Root CA", u"2031-06-30"},
      {u"Disallowed", u"DigiNotar Root CA", u"DigiNotar Root CA", u"DigiNotar Root CA", u"2025-03-31"},
  };
  // Vaultline's own provider is in both Winsock lists, so the trouble about another product's
  // provider must not be set off by it.
  d.arrNetworkLsp = {{u"MSAFD Tcpip [TCP/IP]", u"%SystemRoot%\\system32\\mswsock.dll"},
                     {u"Vaultline Web Filter", u"C:\\Program Files\\Quorin\\Vaultline\\vlwsp.dll"}};
  d.arrWinsockLsp = {{u"Vaultline Web Filter", u"C:\\Program Files\\Quorin\\Vaultline\\vlwsp.dll"}};
  // The process ids agree with the program list: 3120 is VlxSvc.exe and 1044 the svchost.exe that
  // hosts Winmgmt. Drivers have no process and so an empty id.
  d.arrServices = {
      {u"VlxSvc", u"Started", u"3120", u"\"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe\"", kSignedQuorin},
      {u"vlxflt", u"Started", u"", u"\\SystemRoot\\system32\\drivers\\vlxflt.sys", kSignedQuorin},
      {u"vlnet", u"Started", u"", u"system32\\drivers\\vlnet.sys", kSignedQuorin},
      {u"Winmgmt", u"Started", u"1044", u"C:\\WINDOWS\\system32\\svchost.exe -k netsvcs -p", kSignedMs},
      {u"Tcpip", u"Started", u"", u"\\SystemRoot\\System32\\drivers\\tcpip.sys", kSignedMs},
  };
  d.arrInstalled = {{u"Vaultline", u"6.0.1.512", kQuorin}, {u"Microsoft Edge", u"122.0.2365.66", kMs}};
  // Two cases change these by position: 0 is the free page-table entries and 1 the WMI status.
  d.arrEtc = {
      {IDS_ETC_FREESYSPTES, u"", u"152340"},
      {IDS_ETC_WMI, u"", u"WMI repository is consistent"},
  };
  d.arrEvents = {
      {u"20240305 092311", u"Sys", u"Service Control Manager", u"Information", 7036,
       u"The Windows Management Instrumentation service entered the running state.", {}},
      {u"20240305 091240", u"Sys", u"Service Control Manager", u"Information", 7036,
       u"The vlxflt service entered the running state.", {}},
  };
  // The contents of copied files, independent of the sizes given in the folder lists above.
  d.arrFiles = {
      {u"Vaultline\\Logs\\VlxSvc.log", ServiceLog(kQuietServiceLog)},
      {u"Vaultline\\Logs\\Freshlane.log", UpdateLog(kQuietUpdateLog)},
  };
  return d;
}

// --- what a case changes -------------------------------------------------------------

// The one element of `range` that `match` takes; a test failure (and a
// scratch element) when there is none.
template <typename Range, typename Match>
auto& Find(Range& range, Match match, const std::string& what) {
  // Returns a reference to the first match, so the caller's assignment changes the description
  // itself.
  for (auto& element : range) {
    if (match(element)) return element;
  }
  ADD_FAILURE() << "the healthy report has no " << what;
  // Static, so the reference returned stays valid after the call. The caller may write to it
  // without effect on the report, and the test goes on to show its other failures.
  static std::remove_reference_t<decltype(*std::begin(range))> none;
  return none;
}
// Looks for the folder, then for the file in it, both without regard to case as Windows does. A
// name that has left the healthy report so gives a failure that names it, not a case that silently
// changes nothing.
report_testing::FileRow& FileIn(ReportDescription& d, WStringView folder, WStringView name) {
  auto& files = Find(d.arrFolders, [&](const auto& f) { return EqualsNoCase(f.strFolder, folder); },
                     "folder " + ToUtf8(folder)).arrFiles;
  return Find(files, [&](const auto& f) { return EqualsNoCase(f.strName, name); }, "file " + ToUtf8(name));
}
report_testing::FileRow& EngineFile(ReportDescription& d, WStringView name) {
  return FileIn(d, WString(kInstall) + u"\\Engine", name);
}
report_testing::ServiceRow& ServiceNamed(ReportDescription& d, WStringView name) {
  return Find(d.arrServices, [&](const auto& s) { return EqualsNoCase(s.strName, name); }, "service " + ToUtf8(name));
}
report_testing::RegValue& RegValueOf(ReportDescription& d, WStringView key, WStringView name) {
  auto& values = Find(d.arrRegKeys, [&](const auto& k) { return EqualsNoCase(k.strPath, key); },
                      "key " + ToUtf8(key)).arrValues;
  return Find(values, [&](const auto& v) { return EqualsNoCase(v.strName, name); }, "value " + ToUtf8(name));
}
// Goes by the path inside the collected files, such as Vaultline\Logs\VlxSvc.log, not by the path
// on the machine.
report_testing::ReportFile& CopiedFile(ReportDescription& d, WStringView path) {
  return Find(d.arrFiles, [&](const auto& f) { return EqualsNoCase(f.strPath, path); }, "copied file " + ToUtf8(path));
}
// The report shows running programs twice, in the process list and in the tree with modules.
// Removing one alone would leave a report that contradicts itself.
void DropProcess(ReportDescription& d, WStringView path) {
  std::erase_if(d.arrProcesses, [&](const auto& p) { return EqualsNoCase(p.strPath, path); });
  std::erase_if(d.arrProcessTree, [&](const auto& p) { return EqualsNoCase(p.strPath, path); });
}

struct ReportCase {
  const char* id;
  const char* trueState;  // the one change to the healthy report
  // Gets a newly built healthy report and edits it in place, so no case can see what another
  // changed.
  std::function<void(ReportDescription&)> change;
};

// The report cases, one per trouble that a report scan can show true.
std::vector<ReportCase> ReportCases() {
  // Captured by value in its case: the list is returned and the function called later, when this
  // local is gone.
  const WString vlxSvc = WString(kInstall) + u"\\VlxSvc.exe";
  return {
      {"AV-4001", "the V5EZ2007 engine's initialisation log (Temp\\z5init.log) records a scan_log_z5 error",
       [](ReportDescription& d) {
         // The log is new to the report, as a healthy machine has none. The engine it belongs to
         // is not installed here, which keeps the trouble of the running engine from being listed
         // too.
         d.arrFiles.push_back({u"Temp\\z5init.log",
                               "[1f04] [2024/3/5 9:12:40] ----- AscInitialize\r\n"
                               "[1f04] scan_log_z5: pattern read error 0x20\r\n"});
       }},
      {"AV-4002", "the V5EZ2007 engine is installed and its z5svc.exe runs beside Vaultline's service",
       [](ReportDescription& d) {
         d.arrRegKeys.push_back(
             {u"HKLM\\SOFTWARE\\Quorin\\V5EZ2007", {{u"InstallPath", u"REG_SZ", u"C:\\Program Files\\V5EZ2007"}}, {}});
         // Key, folder and running program are added together, as they would be on a machine with
         // that engine installed and its service running.
         d.arrFolders.push_back({u"C:\\Program Files\\V5EZ2007",
                                 {{u"z5exec.exe", u"7.1.0.4", u"402,432", u"a", kQuorin, u"V5EZ2007", kSignedQuorin},
                                  {u"z5svc.exe", u"7.1.0.4", u"912,896", u"a", kQuorin, u"V5EZ2007", kSignedQuorin}},
                                 {}});
         d.arrProcesses.push_back({u"C:\\Program Files\\V5EZ2007\\z5svc.exe", u"2210",
                                   u"C:\\Program Files\\V5EZ2007\\z5svc.exe", u"7.1.0.4", kQuorin, u"V5EZ2007"});
       }},
      {"VL-1001", "the VlxSvc service is stopped",
       [](ReportDescription& d) {
         ServiceNamed(d, u"VlxSvc").strStatus = u"Stopped";
         // A stopped service has no process id. Its program stays in the process list, since
         // removing it would also make the trouble of the missing program true.
         ServiceNamed(d, u"VlxSvc").strPid = u"";
       }},
      {"VL-1003", "the engine module VlxEng.dll is 812 bytes (damaged)",
       [](ReportDescription& d) { EngineFile(d, u"VlxEng.dll").strSize = u"812"; }},
      {"VL-1004", "the firewall driver's service vlnet is stopped",
       [](ReportDescription& d) { ServiceNamed(d, u"vlnet").strStatus = u"Stopped"; }},
      {"VL-1006", "a running service whose program is not signed",
       [](ReportDescription& d) {
         // Added as a further service, so those of Vaultline stay signed and running.
         d.arrServices.push_back(
             {u"msupdt64", u"Started", u"8816", u"\\??\\C:\\WINDOWS\\system32\\drivers\\msupdt64.sys", u"Not signed"});
       }},
      {"VL-1007", "the System log records the filter driver's start failure (7000) within five days",
       [](ReportDescription& d) {
         // The event files list the newest record first.
         d.arrEvents.insert(d.arrEvents.begin(),
                            {u"20240305 142811", u"Sys", u"Service Control Manager", u"Error", 7000,
                             u"The vlxflt service failed to start due to the following error:",
                             {u"The system cannot find the file specified."}});
       }},
      {"VL-1008", "the service's trace log records an engine start failure over two lines within five days",
       [](ReportDescription& d) {
         // The sentence is broken after "start" and goes on with "failed" in a line without a time
         // stamp, so a check that reads single lines would miss it. Its time, 13:02 on the
         // report's day, is about an hour and a half before the report.
         CopiedFile(d, u"Vaultline\\Logs\\VlxSvc.log").bytes =
             ServiceLog(kQuietServiceLog + u"[2024:3:5:13:2:10] Real-time scan engine start\r\n"
                                           u"failed: the pattern file is locked (0x80070020)\r\n");
       }},
      {"VL-3201", "the engine module is version 3.1.4.220",
       [](ReportDescription& d) { EngineFile(d, u"VlxEng.dll").strVersion = u"3.1.4.220"; }},
      {"VL-3202", "the pattern file VlxPat.dat is read-only",
       [](ReportDescription& d) { EngineFile(d, u"VlxPat.dat").strAttr = u"ar"; }},
      {"VL-3207", "the service log is 187,695,104 bytes",
       [](ReportDescription& d) {
         // Changes the size in the folder list alone. The copied log keeps its two lines, so no
         // file of 187 MB has to be made.
         FileIn(d, WString(kInstall) + u"\\Logs", u"VlxSvc.log").strSize = u"187,695,104";
       }},
      {"VL-6006", "the installed Vaultline is build 318",
       [](ReportDescription& d) { d.arrProducts = {{u"Vaultline", u"5.2.0.318 (Build 318)"}}; }},
      {"VL-6003", "nProtect Netizen's Winsock provider is installed",
       [](ReportDescription& d) {
         d.arrWinsockLsp.push_back({u"nProtect Netizen LSP", u"C:\\Program Files (x86)\\NPKI\\npnlsp.dll"});
       }},
      {"VL-5002", "the Internet Explorer components are 11.0.19041.3636",
       [](ReportDescription& d) { d.strIeVersion = u"Internet Explorer 11 (11.0.19041.3636)"; }},
      {"VL-5003", "only 7412 free system page-table entries",
       [](ReportDescription& d) { d.arrEtc[0].strContent = u"7412"; }},
      {"VL-5004", "the WMI status reads \"WMI repository is inconsistent\"",
       [](ReportDescription& d) { d.arrEtc[1].strContent = u"WMI repository is inconsistent"; }},
      {"VL-3301", "VlxSvc.exe is not among the running programs",
       [vlxSvc](ReportDescription& d) { DropProcess(d, vlxSvc); }},
      {"VL-3302", "Explorer has ShellGuard.dll loaded",
       [](ReportDescription& d) {
         // Here the path in Explorer's module list is the whole change, with no row among the
         // module details.
         d.arrProcessTree[0].arrModules.emplace_back(u"C:\\WINDOWS\\system32\\ShellGuard.dll");
       }},
      {"VL-3304", "a keyboard hook (system32\\kbdhook32.dll) is loaded in Explorer",
       [](ReportDescription& d) {
         d.arrProcessTree[0].arrModules.emplace_back(u"C:\\WINDOWS\\system32\\kbdhook32.dll");
         // The row has an empty company and product, where the healthy modules name theirs.
         d.arrModules.push_back({u"kbdhook32.dll", u"C:\\WINDOWS\\system32\\kbdhook32.dll", u"1.0.3.7", u"", u""});
       }},
      {"VL-3101", "the policy value DisableRealtimeScan is 1",
       [](ReportDescription& d) {
         // The value is already there as 0, so the case turns on what it says and not on its being
         // present.
         RegValueOf(d, u"HKLM\\SOFTWARE\\Policies\\Quorin\\Vaultline", u"DisableRealtimeScan").strData = u"1";
       }},
      {"VL-3105", "the collector was denied the Vaultline key (its status 5)",
       [](ReportDescription& d) { d.arrRegKeys[0].nAccessError = 5; }},
      {"VL-6004", "the maker's certificate is among the untrusted publishers",
       [](ReportDescription& d) {
         d.arrCertificates.push_back(
             {u"Disallowed", u"Quorin Inc.", u"Quorin Inc.", u"Quorin Code Signing CA", u"2026-09-30"});
       }},
      {"VL-2002", "the update interval is 2880 minutes",
       [](ReportDescription& d) {
         // Up from the healthy 240, that is from four hours to two days.
         RegValueOf(d, u"HKLM\\SOFTWARE\\Quorin\\Vaultline\\Update", u"Interval").strData = u"2880";
       }},
      {"VL-2003", "the hosts file sends the update server to 127.0.0.1",
       [](ReportDescription& d) { d.arrDocuments[0].arrLines.emplace_back(u"127.0.0.1       update.quorin.example"); }},
      {"VL-2004", "the update agent's log records a download error within five days",
       [](ReportDescription& d) {
         // Works on a copy: the shared constant must stay without faults for the other cases.
         std::vector<std::string> lines = kQuietUpdateLog;
         lines.push_back("[ERROR] 03/05/24 13:00:35 Download error: vlpattern_240305b.pak (timeout after 30 s)");
         CopiedFile(d, u"Vaultline\\Logs\\Freshlane.log").bytes = UpdateLog(lines);
       }},
  };
}

// --- scanning --------------------------------------------------------------------------

struct Scan {
  // What one run said, by trouble id: listed, not judged or explained. As sets and maps they can
  // be compared whole, whatever order the program printed.
  std::set<std::string> rows;                      // "00" left out
  bool placeholder = false;                        // the "00" row
  std::map<std::string, std::string> unjudged;     // id -> keyword that could not run
  std::map<std::string, std::string> reasons;      // id -> --explain's reason
  std::string output;

  std::string Reason(const std::string& id) const {
    const auto it = reasons.find(id);
    // A text that none of the expected beginnings fits, so an id without an explanation fails
    // those checks with a readable message.
    return it == reasons.end() ? "<not explained>" : it->second;
  }
};

class BundledTroubles : public ::testing::Test {
 protected:
  void SetUp() override { m_tempOverride.emplace(ToUtf8(m_temp.W())); }
  void TearDown() override {
    m_tempOverride.reset();
    // Every run removed its work folder.
    EXPECT_TRUE(std::filesystem::is_empty(m_temp.path()));
  }

  // The report written to a folder of its own, scanned with the bundled rules.
  Scan ScanReport(const ReportDescription& description) {
    // Local to this call, so the report is removed on return. It lies outside m_temp, which must
    // hold nothing but what the program makes.
    const TempDir folder;
    EXPECT_EQ(report_testing::WriteReport(description, ReportLabels::English(), folder.W(), u"pc.qrp"), kErrorSuccess);
    const ProgramResult r =
        testing::RunProgram("solvix-cli", {"scan", "--report", ToUtf8(folder.W("pc.qrp")), "--data",
                                           testing::BinFolder() + "/Data", "--json", "--explain", "--quiet",
                                           "--lang", "en_us"});
    Scan scan;
    // Filled before the first check, so that each failure below can show it. Standard output is
    // cut to 2000 characters, as the JSON can be long, but the errors are kept whole.
    scan.output = r.out.substr(0, 2000) + r.err;
    // Both 0 and 1 are verdicts, nothing listed or something listed. A higher code means that the
    // scan gave none.
    EXPECT_LE(r.exitCode, 1) << scan.output;
    const nlohmann::json result = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_TRUE(result.is_object()) << scan.output;
    // The EXPECT above does not stop the function, and indexing a value that is no object would
    // throw. The empty result goes back instead.
    if (!result.is_object()) return scan;
    // Together with the check of "truncated" this shows that the written report was understood in
    // full, so a trouble not listed was judged and not lost with a section.
    EXPECT_EQ(result["productMissing"], false);
    EXPECT_TRUE(result["truncated"].is_null());
    for (const auto& row : result["rows"]) {
      const std::string id = row["id"];
      if (id == "00") {
        // Kept apart from the rows, so a test can ask for an empty set of troubles and for the
        // placeholder separately.
        scan.placeholder = true;
      } else {
        scan.rows.insert(id);
      }
    }
    for (const auto& t : result["notJudged"]) scan.unjudged[t["id"]] = t["keyword"];
    for (const auto& t : result["explain"]) scan.reasons[t["id"]] = t["reason"];
    return scan;
  }

  TempDir m_temp;
  // Destroyed before m_temp, in reverse order of declaration.
  std::optional<CTempFolderOverride> m_tempOverride;
};

// Every bundled trouble has one case, a report case or a live row, and
// every case names a bundled trouble.
TEST_F(BundledTroubles, EveryBundledTroubleHasACase) {
  const std::vector<std::string> bundled = BundledTroubleIds();
  // A lower bound, not the exact count: if the folder or the pattern gave no ids, the loop below
  // would have nothing to check and pass.
  ASSERT_GE(bundled.size(), 40u);
  // Counts the cases by id over both tables, so an id in both of them, or twice in one, comes to 2
  // and fails as surely as one that is missing.
  std::map<std::string, int> cases;
  for (const ReportCase& c : ReportCases()) ++cases[c.id];
  for (const auto& row : testing::LiveTroubleRows()) ++cases[row.id];
  for (const std::string& id : bundled) {
    // Indexing adds an entry of 0 for an id without a case. That does no harm to the last loop, as
    // the id is a bundled one.
    EXPECT_EQ(cases[id], 1) << id << ": a bundled trouble needs exactly one case (a report case or a live row)";
  }
  const std::set<std::string> known(bundled.begin(), bundled.end());
  EXPECT_EQ(known.size(), bundled.size()) << "two troubles share an id";
  // The other direction: a case left behind after its trouble was removed or renamed.
  for (const auto& [id, count] : cases) EXPECT_TRUE(known.count(id)) << id << " is no bundled trouble";
}

// A live row names a Wine test that is there, or says why no test can make
// its state; the Wine test's own table is held to the rows that name it.
TEST_F(BundledTroubles, EveryLiveRowNamesAWineTestThatIsThere) {
  for (const auto& row : testing::LiveTroubleRows()) {
    SCOPED_TRACE(row.id);
    EXPECT_STRNE(row.trueState, "");
    EXPECT_STRNE(row.falseState, "");
    // A row has either a Wine test or a reason for having none. The branch requires the reason,
    // and the check after it requires that a row with a test gives none.
    if (!row.wineCase) {
      ASSERT_NE(row.whyNoWineCase, nullptr);
      EXPECT_STRNE(row.whyNoWineCase, "");
      continue;
    }
    EXPECT_EQ(row.whyNoWineCase, nullptr);
    const std::string name = row.wineCase;
    const std::size_t dot = name.find('.');
    ASSERT_NE(dot, std::string::npos) << name;
    // Turns the name into the text of its definition: "Suite.Name" becomes "TEST(Suite, Name)".
    // The search is for that exact text, so the definition must stand on one line with one space
    // after the comma.
    const std::string test = "TEST(" + name.substr(0, dot) + ", " + name.substr(dot + 1) + ")";
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(SX_SOURCE_DIR "/tests/checks")) {
      // Looks only at the sources ending in _win_test.cpp, so a test of the same name in another
      // file does not count.
      if (entry.path().string().ends_with("_win_test.cpp") && ReadText(entry.path()).find(test) != std::string::npos) {
        found = true;
      }
    }
    EXPECT_TRUE(found) << test << " is in no Wine test";
  }
}

// The healthy machine's report lists only the placeholder row. The troubles
// it does not judge are those whose checks have no report form (each for the
// keyword its live row names) and none else.
TEST_F(BundledTroubles, TheHealthyReportListsOnlyThePlaceholder) {
  const Scan scan = ScanReport(HealthyReport());
  EXPECT_TRUE(scan.placeholder) << scan.output;
  EXPECT_TRUE(scan.rows.empty()) << ::testing::PrintToString(scan.rows);
  // Built from the live rows that name a keyword a report cannot run. Comparing whole maps below
  // fails on a trouble left unjudged without need, on one judged unexpectedly and on a wrong
  // keyword.
  std::map<std::string, std::string> expected;
  for (const auto& row : testing::LiveTroubleRows()) {
    if (row.reportKeyword) expected[row.id] = row.reportKeyword;
  }
  EXPECT_EQ(scan.unjudged, expected);
  // The others were judged false there.
  for (const ReportCase& c : ReportCases()) {
    // rfind with position 0 can match only at the start, so this asks whether the reason begins
    // with "not found: ". It proves that the trouble was judged false, where the empty row set
    // alone would not tell that from not judged.
    EXPECT_EQ(scan.Reason(c.id).rfind("not found: ", 0), 0u) << c.id << ": " << scan.Reason(c.id);
  }
  for (const auto& row : testing::LiveTroubleRows()) {
    if (row.reportKeyword) {
      EXPECT_EQ(scan.Reason(row.id).rfind(std::string("not judged: ") + row.reportKeyword + " at line", 0), 0u)
          << row.id << ": " << scan.Reason(row.id);
    } else {
      // A live row without a keyword has checks that a report can run, so it must be judged here
      // and come out false.
      EXPECT_EQ(scan.Reason(row.id).rfind("not found: ", 0), 0u) << row.id << ": " << scan.Reason(row.id);
    }
  }
}

// Each report case lists its trouble, and that trouble alone: the change is
// the state the trouble describes and nothing more.
TEST_F(BundledTroubles, EachReportTroubleIsListedInItsStateAlone) {
  // Scanned once before the loop, as the measure of what a report leaves unjudged without any
  // change.
  const Scan healthy = ScanReport(HealthyReport());
  for (const ReportCase& c : ReportCases()) {
    SCOPED_TRACE(std::string(c.id) + ": " + c.trueState);
    // Built again for each case, or the changes would add up and later cases would list the
    // earlier troubles too.
    ReportDescription changed = HealthyReport();
    c.change(changed);
    const Scan scan = ScanReport(changed);
    // Equality of sets asks for both things: the trouble is listed, and the change sets off no
    // other.
    EXPECT_EQ(scan.rows, std::set<std::string>{c.id}) << scan.Reason(c.id);
    EXPECT_EQ(scan.Reason(c.id).rfind("found: ", 0), 0u) << scan.Reason(c.id);
    // Nothing judged on the healthy report goes unjudged (a change may let
    // an earlier line of a trouble decide it, as VL-3305's running service).
    for (const auto& [id, keyword] : scan.unjudged) {
      // Checks the ids one way only: the changed report may leave fewer troubles unjudged than the
      // healthy one, but none that the healthy one could judge.
      EXPECT_TRUE(healthy.unjudged.count(id)) << id << " is not judged: " << scan.Reason(id);
    }
  }
}

}  // namespace
}  // namespace solvix
