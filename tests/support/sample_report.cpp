// The shipped sample: a Korean Windows 10 PC with Vaultline installed, as the
// collector reports it. data/sample/ holds this report written to disk; the
// tests check that the two agree.
#include "tests/support/report_writer.h"
#include "streams/fl_log_stream.h"

namespace solvix::report_testing {
namespace {

constexpr const char16_t* kMs = u"Microsoft Corporation";
constexpr const char16_t* kMsOs = u"Microsoft® Windows® Operating System";
constexpr const char16_t* kQuorin = u"Quorin Inc.";
constexpr const char16_t* kVaultline = u"Vaultline";
// The signature texts are compared and shown as whole strings in several lists below, so the rows
// share these constants rather than spelling them out.
constexpr const char16_t* kSigned = u"Signed (Microsoft Windows)";
constexpr const char16_t* kSignedQuorin = u"Signed (Quorin Inc.)";

// A row of a system file: only name, version, size and attributes differ. It also serves files
// without a version, such as win.ini and hosts, which therefore carry the same maker, product and
// signature text as the programs.
FileRow Os(const char16_t* name, const char16_t* version, const char16_t* size, const char16_t* attr = u"a") {
  return {name, version, size, attr, kMs, kMsOs, kSigned};
}
// Fixes the version that the product list, the registry, the process list and einfo.cfg repeat; a
// new version has to be changed in all of them. Files of another version or product name are
// written out in full instead.
FileRow Vl(const char16_t* name, const char16_t* size) {
  return {name, u"5.2.0.318", size, u"a", kQuorin, kVaultline, kSignedQuorin};
}

// The last lines of the real-time scan service's trace log, which the
// collector copies: the engine failed to start yesterday morning, and the
// service wrapped the reason onto a line without a stamp.
std::string ServiceTraceLog() {
  // The stamps are not padded with zeros (9:12:40, 14:2:10), unlike those of the update agent's
  // log. The last line is from the day of the report, some 28 minutes before it was made, and
  // shows the engine running after all. The pattern version is the one that the registry and
  // einfo.cfg give.
  const WString text =
      u"[2024:3:4:9:12:40] VlxSvc 5.2.0.318 starting\r\n"
      u"[2024:3:4:9:12:41] Loading pattern 2024.03.05.02\r\n"
      u"[2024:3:4:9:12:43] Real-time scan engine start\r\n"
      u"failed: the pattern file is locked by another process (0x80070020)\r\n"
      u"[2024:3:4:9:12:43] Retrying in 60 seconds\r\n"
      u"[2024:3:5:14:2:10] Real-time scan engine started\r\n";
  return ReportEncoding::Utf16().Start() + ReportEncoding::Utf16().Encode(text);
}

// The update agent's log, enciphered as the agent writes it: last night's
// pattern download timed out.
std::string UpdateAgentLog() {
  // Month, day and two-digit year, unlike the order in the service's trace log. The times bear out
  // the message: from 23:00:05 to 23:00:35 are the 30 seconds of the timeout.
  const std::vector<std::string> lines = {
      "[INFO] 03/04/24 23:00:02 Update check started",
      "[INFO] 03/04/24 23:00:05 Server: https://update.quorin.example/vaultline",
      "[ERROR] 03/04/24 23:00:35 Download error: vlpattern_240305.pak (timeout after 30 s)",
      "[INFO] 03/04/24 23:00:35 Update check ended (code 12002)",
  };
  return BuildUpdateAgentLog(lines, true);
}

}  // namespace

// Builds the whole description anew on each call and returns it by value, so a test may change its
// copy. The lists describe one computer and refer to each other by path, version, process id and
// service name; a change in one usually needs its counterpart in the others, and in data/sample.
ReportDescription SampleReport() {
  ReportDescription d;
  d.encoding = ReportEncoding::Utf16();
  // The pattern, the two half-day words and the report time belong together: tt stands for strAm
  // or strPm, so the time below reads as 14:30:15. The events further down use 24-hour stamps, the
  // newest 14:28:11, about two minutes earlier.
  d.strDatePattern = u"yyyy-MM-dd tt h:mm:ss";
  d.strAm = u"오전";
  d.strPm = u"오후";
  d.strReportTime = u"2024-03-05 오후 2:30:15";
  // The build 19045.4046 comes back in the registry as CurrentBuild 19045 and UBR 4046.
  d.strOs = u"Windows 10 Pro 22H2 (10.0.19045.4046) x64";
  d.strIeVersion = u"Internet Explorer 11 (11.0.19041.3636)";

  // The first version matches the product's files and the Build value 318 in the registry; the
  // third is that of the driver vlnet.sys.
  d.arrProducts = {
      {u"Vaultline", u"5.2.0.318 (Build 318)"},
      {u"Vaultline Update Agent", u"2.4.1.77 (Build 77)"},
      {u"Vaultline Firewall", u"5.2.0.12"},
  };

  // Later rows keep %ProgramFiles%, %windir% and %SystemRoot% unexpanded, and their values stand
  // here. EnginePath, for one, expands to the Engine folder under C:\Program Files that the folder
  // list describes.
  d.arrEnvironment = {
      {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
      {u"APPDATA", u"C:\\Users\\김민수\\AppData\\Roaming"},
      {u"CommonProgramFiles", u"C:\\Program Files\\Common Files"},
      {u"COMPUTERNAME", u"DESKTOP-7KQ2M4L"},
      {u"ProgramFiles", u"C:\\Program Files"},
      {u"SystemRoot", u"C:\\WINDOWS"},
      {u"TEMP", u"C:\\Users\\김민수\\AppData\\Local\\Temp"},
      {u"windir", u"C:\\WINDOWS"},
  };

  // Sizes are texts with thousands separators, and two of them test the width of the number they
  // are read into: 2,415,919,104 is more than a signed 32-bit integer holds (2,147,483,647), and
  // 4,294,967,296 is one more than an unsigned one holds. kbdhook32.dll is written out because it
  // has no maker or product and is not signed; Explorer loads it in the process tree. The one
  // folder with a text in third place, "5", has no file rows.
  d.arrFolders = {
      {u"C:\\WINDOWS",
       {Os(u"explorer.exe", u"10.0.19041.4046 (WinBuild.160101.0800)", u"5,116,008"),
        Os(u"notepad.exe", u"10.0.19041.3996 (WinBuild.160101.0800)", u"201,216"),
        Os(u"regedit.exe", u"10.0.19041.3636 (WinBuild.160101.0800)", u"370,176"),
        Os(u"win.ini", u"", u"92", u"a"),
        Os(u"system.ini", u"", u"219", u"a")},
       {}},
      {u"C:\\WINDOWS\\system32",
       {Os(u"kernel32.dll", u"10.0.19041.3996 (WinBuild.160101.0800)", u"773,184"),
        Os(u"ntdll.dll", u"10.0.19041.3996 (WinBuild.160101.0800)", u"2,000,648"),
        Os(u"winmgmt.exe", u"10.0.19041.1 (WinBuild.160101.0800)", u"71,680"),
        Os(u"svchost.exe", u"10.0.19041.3996 (WinBuild.160101.0800)", u"55,320"),
        Os(u"mswsock.dll", u"10.0.19041.3996 (WinBuild.160101.0800)", u"415,744"),
        {u"kbdhook32.dll", u"1.0.3.7", u"61,440", u"a", u"", u"", u"Not signed"},
        Os(u"pagefile.sys", u"", u"4,294,967,296", u"ahs")},
       {}},
      {u"C:\\WINDOWS\\system32\\drivers",
       {Os(u"tcpip.sys", u"10.0.19041.3996 (WinBuild.160101.0800)", u"3,268,408"),
        {u"vlxflt.sys", u"5.2.0.318", u"141,096", u"a", kQuorin, kVaultline, kSignedQuorin},
        {u"vlnet.sys", u"5.2.0.12", u"98,632", u"a", kQuorin, u"Vaultline Firewall", kSignedQuorin}},
       {}},
      {u"C:\\WINDOWS\\system32\\drivers\\etc", {Os(u"hosts", u"", u"824", u"a")}, {}},
      {u"C:\\Program Files\\Quorin\\Vaultline",
       {Vl(u"vlmain.exe", u"3,412,560"), Vl(u"VlxSvc.exe", u"1,204,312"), Vl(u"vlcore.dll", u"2,871,624"),
        Vl(u"vlui.exe", u"5,990,216"), {u"einfo.cfg", u"", u"1,312", u"a", u"", u"", u""},
        {u"vlscan.db", u"", u"2,415,919,104", u"a", u"", u"", u""}},
       {}},
      // An engine left behind by a failed update, and a service log that
      // has grown past its limit.
      {u"C:\\Program Files\\Quorin\\Vaultline\\Engine",
       {{u"VlxEng.dll", u"3.1.4.220", u"1,873,920", u"a", kQuorin, u"Vaultline Engine", kSignedQuorin},
        {u"VlxPat.dat", u"", u"48,211,968", u"a", u"", u"", u""}},
       {}},
      {u"C:\\Program Files\\Quorin\\Vaultline\\Logs",
       {{u"VlxSvc.log", u"", u"187,695,104", u"a", u"", u"", u""}},
       {}},
      {u"C:\\Program Files\\Quorin\\Update Agent",
       {{u"qupdate.exe", u"2.4.1.77", u"812,360", u"a", kQuorin, u"Vaultline Update Agent", kSignedQuorin},
        {u"qupdate.log", u"", u"48,212", u"a", u"", u"", u""}},
       {}},
      {u"C:\\Users\\김민수\\AppData\\Roaming\\Quorin", {}, u"5"},
      {u"C:\\Program Files (x86)\\NPKI",
       {{u"npkcrypt.dll", u"2019, 3, 12, 1", u"356,352", u"a", u"INCA Internet", u"nProtect KeyCrypt",
         u"Signed (INCA Internet Co., Ltd.)"}},
       {}},
  };
  // This driver is missing from the rows of the drivers folder above. The same file is named by
  // the hidden registry entry and by the service msupdt64 below, so the three have to keep the
  // same path and name.
  d.arrStealthFiles = {
      {u"C:\\WINDOWS\\system32\\drivers\\msupdt64.sys", u"", u"45,056", u"ahs", u"", u"", u"Not signed"},
  };

  // Data are texts whatever the type: a REG_DWORD in decimal, a REG_BINARY as pairs of hex digits,
  // and the quotes around a path are part of the value. RealtimeScan is 1 in the product's own key
  // while DisableRealtimeScan is 1 under Policies, so the two contradict each other. The
  // Quarantine key has no values and a 5 in third place, a number here where the folder list has a
  // text.
  d.arrRegKeys = {
      {u"HKLM\\SOFTWARE\\Quorin\\Vaultline",
       {{u"(Default)", u"REG_SZ", u""},
        {u"InstallPath", u"REG_SZ", u"\"C:\\Program Files\\Quorin\\Vaultline\""},
        {u"Version", u"REG_SZ", u"5.2.0.318"},
        {u"Build", u"REG_DWORD", u"318"},
        {u"Language", u"REG_SZ", u"ko_KR"},
        {u"RealtimeScan", u"REG_DWORD", u"1"},
        {u"LastUpdate", u"REG_BINARY", u"a0 32 5f 65 00 00 00 00"}},
       {}},
      {u"HKLM\\SOFTWARE\\Quorin\\Vaultline\\Engine (part)",
       {{u"EnginePath", u"REG_EXPAND_SZ", u"%ProgramFiles%\\Quorin\\Vaultline\\Engine"},
        {u"PatternVersion", u"REG_SZ", u"2024.03.05.02"},
        {u"HeuristicLevel", u"REG_DWORD", u"2"}},
       {}},
      {u"HKLM\\SOFTWARE\\Quorin\\Vaultline\\Update",
       {{u"Server", u"REG_SZ", u"update.quorin.example"}, {u"Interval", u"REG_DWORD", u"240"}},
       {}},
      {u"HKLM\\SOFTWARE\\Policies\\Quorin\\Vaultline", {{u"DisableRealtimeScan", u"REG_DWORD", u"1"}}, {}},
      {u"HKLM\\SOFTWARE\\Quorin\\Update Agent",
       {{u"Server", u"REG_SZ", u"https://update.quorin.example/vaultline"},
        {u"Interval", u"REG_DWORD", u"240"},
        {u"ProxyEnable", u"REG_DWORD", u"0"}},
       {}},
      {u"HKLM\\SOFTWARE\\Quorin\\Vaultline\\Quarantine", {}, 5},
      {u"HKLM\\SYSTEM\\CurrentControlSet\\Services\\VlxSvc",
       {{u"ImagePath", u"REG_EXPAND_SZ", u"\"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe\""},
        {u"Start", u"REG_DWORD", u"2"},
        {u"Type", u"REG_DWORD", u"16"}},
       {}},
      {u"HKLM\\SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters",
       {{u"Current_Protocol_Catalog", u"REG_SZ", u"Protocol_Catalog9"},
        {u"Ws2_32NumHandleBuckets", u"REG_DWORD", u"16"}},
       {}},
      {u"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
       {{u"ProductName", u"REG_SZ", u"Windows 10 Pro"},
        {u"CurrentBuild", u"REG_SZ", u"19045"},
        {u"UBR", u"REG_DWORD", u"4046"},
        {u"RegisteredOwner", u"REG_SZ", u"김민수"}},
       {}},
      {u"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
       {{u"Vaultline", u"REG_SZ", u"\"C:\\Program Files\\Quorin\\Vaultline\\vlui.exe\" /tray"},
        {u"SecurityHealth", u"REG_EXPAND_SZ", u"%windir%\\system32\\SecurityHealthSystray.exe"}},
       {}},
      {u"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
       {{u"ProxyEnable", u"REG_DWORD", u"0"}, {u"ProxyServer", u"REG_SZ", u""}},
       {}},
  };
  // Each entry holds a single value, not a list, so a key comes again for its next value. The
  // Windows key stands here twice, once with " (part)" after its name and once without.
  d.arrRegEtc = {
      {u"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows (part)",
       {u"AppInit_DLLs", u"REG_SZ", u""}},
      {u"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows", {u"LoadAppInit_DLLs", u"REG_DWORD", u"0"}},
      {u"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management",
       {u"PagedPoolSize", u"REG_DWORD", u"0"}},
  };
  // The path is relative to the Windows folder; the file is the one in the list of hidden files,
  // which gives it in full.
  d.arrRegStealth = {
      {u"HKLM\\SYSTEM\\CurrentControlSet\\Services\\msupdt64", {u"ImagePath", u"REG_EXPAND_SZ",
                                                                 u"system32\\drivers\\msupdt64.sys"}},
  };

  // One string for each line of the file. In hosts the localhost line is commented out, and only
  // the last line takes effect: it sends the update server's name to the computer itself.
  // CopySampleWithHostsFixed looks for that line in the written report with its exact run of
  // spaces, so a change of spacing here makes it fail.
  d.arrDocuments = {
      {u"C:\\WINDOWS\\system32\\drivers\\etc\\hosts",
       {u"# Copyright (c) 1993-2009 Microsoft Corp.", u"#", u"# localhost name resolution is handled within DNS itself.",
        u"#\t127.0.0.1       localhost", u"", u"127.0.0.1       update.quorin.example"}},
      {u"C:\\WINDOWS\\win.ini",
       {u"; for 16-bit app support", u"[fonts]", u"[extensions]", u"[mci extensions]", u"[files]", u"[Mail]",
        u"MAPI=1"}},
      {u"C:\\WINDOWS\\system.ini",
       {u"; for 16-bit app support", u"[386Enh]", u"woafont=dosapp.fon", u"EGA80WOA.FON=EGA80WOA.FON",
        u"[drivers]", u"wave=mmdrv.dll", u"timer=timer.drv"}},
      {u"C:\\Program Files\\Quorin\\Vaultline\\einfo.cfg",
       {u"[Engine]", u"Version=5.2.0.318", u"Pattern=2024.03.05.02", u"[License]", u"Type=Home"}},
  };

  // The modules that every process of the tree starts with, in this order.
  const WStringArray common = {u"C:\\WINDOWS\\SYSTEM32\\ntdll.dll", u"C:\\WINDOWS\\System32\\KERNEL32.DLL",
                               u"C:\\WINDOWS\\System32\\KERNELBASE.dll"};
  // Copies the common list for each process, so the additions of one do not reach the next;
  // with({}) gives just the three.
  auto with = [&common](std::initializer_list<const char16_t*> more) {
    WStringArray modules = common;
    for (const char16_t* m : more) modules.emplace_back(m);
    return modules;
  };
  // Letter case differs between lists, as it does on a real system: Explorer.EXE here,
  // explorer.exe among the files, and both System32 and system32. Matching them has to ignore
  // case. " (stealth)" is part of the module's text for npkcrypt.dll, and only the last process,
  // which runs from the Temp folder, has its flag set.
  d.arrProcessTree = {
      {u"C:\\WINDOWS\\Explorer.EXE",
       with({u"C:\\WINDOWS\\System32\\SHELL32.dll", u"C:\\WINDOWS\\system32\\mswsock.dll",
             u"C:\\WINDOWS\\system32\\kbdhook32.dll"}),
       false},
      {u"C:\\WINDOWS\\system32\\svchost.exe", with({u"C:\\WINDOWS\\system32\\mswsock.dll"}), false},
      {u"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe",
       with({u"C:\\Program Files\\Quorin\\Vaultline\\vlcore.dll", u"C:\\WINDOWS\\system32\\mswsock.dll"}), false},
      {u"C:\\Program Files\\Quorin\\Vaultline\\vlui.exe",
       with({u"C:\\Program Files\\Quorin\\Vaultline\\vlcore.dll",
             u"C:\\Program Files (x86)\\NPKI\\npkcrypt.dll (stealth)"}),
       false},
      {u"C:\\Users\\김민수\\AppData\\Local\\Temp\\svhost32.exe", with({}), true},
  };
  // The same five programs as in the tree, in the same order. Process ids link them to the
  // services: 3120 is VlxSvc and 1044 is Winmgmt, while 8816, the program in the Temp folder, is
  // also the id given for the service msupdt64. That program has no version, maker or product.
  d.arrProcesses = {
      {u"C:\\WINDOWS\\Explorer.EXE", u"6312", u"C:\\WINDOWS\\Explorer.EXE", u"10.0.19041.4046", kMs, kMsOs},
      {u"C:\\WINDOWS\\system32\\svchost.exe", u"1044", u"C:\\WINDOWS\\system32\\svchost.exe -k netsvcs -p",
       u"10.0.19041.3996", kMs, kMsOs},
      {u"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe", u"3120",
       u"\"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe\"", u"5.2.0.318", kQuorin, kVaultline},
      {u"C:\\Program Files\\Quorin\\Vaultline\\vlui.exe", u"7408",
       u"\"C:\\Program Files\\Quorin\\Vaultline\\vlui.exe\" /tray", u"5.2.0.318", kQuorin, kVaultline},
      {u"C:\\Users\\김민수\\AppData\\Local\\Temp\\svhost32.exe", u"8816",
       u"C:\\Users\\김민수\\AppData\\Local\\Temp\\svhost32.exe", u"", u"", u""},
  };
  // Each DLL stands here once, however many processes load it: ntdll.dll is in all five,
  // mswsock.dll in three. A module added to the tree needs a row here to have a version and maker.
  // The path of npkcrypt.dll comes without the " (stealth)" it has in the tree.
  d.arrModules = {
      {u"ntdll.dll", u"C:\\WINDOWS\\SYSTEM32\\ntdll.dll", u"10.0.19041.3996", kMs, kMsOs},
      {u"KERNEL32.DLL", u"C:\\WINDOWS\\System32\\KERNEL32.DLL", u"10.0.19041.3996", kMs, kMsOs},
      {u"KERNELBASE.dll", u"C:\\WINDOWS\\System32\\KERNELBASE.dll", u"10.0.19041.3996", kMs, kMsOs},
      {u"SHELL32.dll", u"C:\\WINDOWS\\System32\\SHELL32.dll", u"10.0.19041.3996", kMs, kMsOs},
      {u"mswsock.dll", u"C:\\WINDOWS\\system32\\mswsock.dll", u"10.0.19041.3996", kMs, kMsOs},
      {u"vlcore.dll", u"C:\\Program Files\\Quorin\\Vaultline\\vlcore.dll", u"5.2.0.318", kQuorin, kVaultline},
      {u"kbdhook32.dll", u"C:\\WINDOWS\\system32\\kbdhook32.dll", u"1.0.3.7", u"", u""},
      {u"npkcrypt.dll", u"C:\\Program Files (x86)\\NPKI\\npkcrypt.dll", u"2019, 3, 12, 1", u"INCA Internet",
       u"nProtect KeyCrypt"},
  };

  // The store comes first, the issuer fourth and the expiry date last. The issuers form a chain:
  // the maker's certificate in the last row was issued by the code-signing authority in the
  // second, which names a root of its own. The last row bears the name that the signature text of
  // the product's files gives.
  d.arrCertificates = {
      {u"Root", u"Microsoft Root Certificate Authority 2011", u"Microsoft Root Certificate Authority 2011",
       u"Microsoft Root Certificate Authority 2011", u"2036-03-23"},
      {u"Root", u"Quorin Code Signing CA", u"Quorin Code Signing CA", u"Quorin Root CA", u"2031-06-30"},
      {u"Disallowed", u"Superfish, Inc.", u"Superfish, Inc.", u"Superfish, Inc.", u"2025-05-12"},
      {u"Disallowed", u"DigiNotar Root CA", u"DigiNotar Root CA", u"DigiNotar Root CA", u"2025-03-31"},
      // A cleaning tool put the maker's code-signing certificate among the
      // untrusted ones.
      {u"Disallowed", u"Quorin Inc.", u"Quorin Inc.", u"Quorin Code Signing CA", u"2026-09-30"},
  };
  // The two LSP lists overlap in the web filter alone: the system's own providers are only in this
  // one, and npnlsp.dll only in the next. The path of the first two rows needs SystemRoot from the
  // environment list.
  d.arrNetworkLsp = {
      {u"MSAFD Tcpip [TCP/IP]", u"%SystemRoot%\\system32\\mswsock.dll"},
      {u"MSAFD Tcpip [UDP/IP]", u"%SystemRoot%\\system32\\mswsock.dll"},
      {u"Vaultline Web Filter", u"C:\\Program Files\\Quorin\\Vaultline\\vlwsp.dll"},
  };
  d.arrWinsockLsp = {
      {u"Vaultline Web Filter", u"C:\\Program Files\\Quorin\\Vaultline\\vlwsp.dll"},
      {u"nProtect Netizen LSP", u"C:\\Program Files (x86)\\NPKI\\npnlsp.dll"},
  };
  d.arrServices = {
      {u"VlxSvc", u"Started", u"3120", u"\"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe\"", kSignedQuorin},
      {u"vlxflt", u"Started", u"", u"\\SystemRoot\\system32\\drivers\\vlxflt.sys", kSignedQuorin},
      {u"vlnet", u"Stopped", u"", u"system32\\drivers\\vlnet.sys", kSignedQuorin},
      {u"qupdate", u"Started", u"4172", u"\"C:\\Program Files\\Quorin\\Update Agent\\qupdate.exe\" -service",
       u"Signed (Quorin Inc.)"},
      {u"Winmgmt", u"Started", u"1044", u"C:\\WINDOWS\\system32\\svchost.exe -k netsvcs -p", kSigned},
      {u"Tcpip", u"Started", u"", u"\\SystemRoot\\System32\\drivers\\tcpip.sys", kSigned},
      {u"msupdt64", u"Started", u"8816", u"\\??\\C:\\WINDOWS\\system32\\drivers\\msupdt64.sys", u"Not signed"},
      {u"npkcrypt", u"Started", u"2276", u"C:\\Program Files (x86)\\NPKI\\npkcrypt.dll", u""},
  };
  // The version 2019.3.12.1 is written with dots here, but as "2019, 3, 12, 1" in the file and
  // module rows, so comparing the two as plain texts finds a difference.
  d.arrInstalled = {
      {u"Vaultline", u"5.2.0.318", kQuorin},
      {u"Vaultline Update Agent", u"2.4.1.77", kQuorin},
      {u"nProtect KeyCrypt", u"2019.3.12.1", u"INCA Internet"},
      {u"Microsoft Edge", u"122.0.2365.66", kMs},
      {u"카카오톡", u"10.4.5", u"Kakao Corp."},
  };
  // A row is named either by a resource id, with an empty label, or by its own label together with
  // QRNRPT_NONE.
  d.arrEtc = {
      {IDS_ETC_FREESYSPTES, u"", u"7412"},
      {IDS_ETC_WMI, u"", u"WMI repository is inconsistent"},
      {QRNRPT_NONE, u"Uptime", u"2 days, 4:12:07"},
  };

  // One list holds the events of the system, application and security logs, told apart by the
  // second field.
  d.bCombinedEvents = true;
  // Newest first. A stamp is the day and a 24-hour time, and the third row adds a group of three
  // digits, so a reader must take both forms. The list at the end of a row holds the message's
  // further lines: the first event ends in a colon and gives its reason there. Its number and
  // source come again in the last row for another service, so those two alone do not tell events
  // apart.
  d.arrEvents = {
      {u"20240305 142811", u"Sys", u"Service Control Manager", u"Error", 7000,
       u"The vlxflt service failed to start due to the following error:",
       {u"The system cannot find the file specified."}},
      {u"20240305 141502", u"App", u"Vaultline", u"Warning", 2103, u"Pattern update failed: timeout", {}},
      {u"20240305 092311 250", u"Sys", u"Service Control Manager", u"Information", 7036,
       u"The Windows Management Instrumentation service entered the running state.", {}},
      {u"20240304 174005", u"Sec", u"Microsoft-Windows-Security-Auditing", u"Failure Audit", 4625,
       u"An account failed to log on.", {}},
      {u"20240303 081500", u"App", u"Application Error", u"Error", 1000,
       u"Faulting application name: vlui.exe, version: 5.2.0.318", {u"Faulting module name: vlcore.dll"}},
      {u"20240228 101010", u"Sys", u"Service Control Manager", u"Error", 7000,
       u"The vlnet service failed to start.", {}},
  };
  // File contents as raw bytes, each under a path relative to the collected files. The service log
  // holds just a few lines, while its row in the folder list gives the size of the full log,
  // 187,695,104 bytes or 179 MiB.
  d.arrFiles = {
      {u"Vaultline\\Logs\\VlxSvc.log", ServiceTraceLog()},
      {u"Vaultline\\Logs\\Freshlane.log", UpdateAgentLog()},
  };
  return d;
}

}  // namespace solvix::report_testing
