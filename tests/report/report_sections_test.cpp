// The section readers, each on small reports that pin one rule.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/system_helpers.h"
#include "report/qrn_rpt_info.h"
#include "tests/report/report_test_util.h"
#include "tests/support/links.h"

namespace solvix {
namespace {

using report_test::Lines;
using report_test::MinimalHeader;
using report_test::ReportFolder;
using report_test::Section;

constexpr WStringView kFileColumns = u"^:c:1 Name\t2 Version\t3 Size\t4 Attributes";

TEST(ReportSections, LabelsMatchInAnyCaseAndSpacing) {
  ReportFolder folder(u"[QrnReport]\r\nIDS_INFO_FILE=Files;Dateien\r\nIDS_COL_NAME=Name\r\n");
  for (const WStringView label : {u"Files", u"FILES", u"  dateien \t", u"\tFiLeS"}) {
    auto info = folder.Open(MinimalHeader() + Section(label, {u"^:c:1 Name", u"", u"C:\\Windows", u"Notepad.exe"}));
    EXPECT_TRUE(info->ExistsFile(u"c:\\windows\\notepad.exe")) << ToUtf8(label);
  }
}

TEST(ReportSections, UnknownSectionsAreSkippedToTheNextEqualsLine) {
  ReportFolder folder;
  // The skipped section's framing line is consumed whatever it holds, and its
  // content up to the next "=" line, even lines that look like labels.
  auto info = folder.Open(MinimalHeader() +
                          Section(u"Scheduled Tasks", {u"File Information", u"=====", u"x"}) +
                          Section(u"Unknown Things", {u"^:c:1 Name", u"", u"C:\\X", u"skip.exe"}) +
                          Section(u"File Information", {u"^:c:1 Name", u"", u"C:\\Y", u"keep.exe"}));
  EXPECT_FALSE(info->ExistsFile(u"c:\\x\\skip.exe"));
  EXPECT_TRUE(info->ExistsFile(u"c:\\y\\keep.exe"));
}

TEST(ReportSections, FileSectionKeysRowsByFolderAndName) {
  ReportFolder folder;
  const WString report(MinimalHeader() +
                       Section(u"File Information",
                               {kFileColumns, u"before.exe\t1.0\t1\ta", u"", u"C:\\Windows", u"-----",
                                u"Notepad.exe\t6.1\t193,536\tarh", u"Err=5 Access is denied", u"", u"C:\\Other",
                                u"notepad.exe\t9.9\t1\ta", u"", u"C:\\Windows", u"NOTEPAD.EXE\t7.7\t2\ta",
                                u"\tno name\t3\ta", u"", u"C:\\Windows\\System32", u"Err=2", u"ERR=3 not a row"}));
  for (const auto& [form, info] : folder.OpenEach(report)) {
    SCOPED_TRACE(form);
    WString version;
    EXPECT_TRUE(info->GetFileField(u"C:\\WINDOWS\\NOTEPAD.EXE", IDS_COL_VERSION, &version));
    EXPECT_EQ(version, u"6.1");  // the first row of a key stays
    // The name index keeps the first row that claimed the name.
    EXPECT_TRUE(info->GetFileField(u"d:\\elsewhere\\notepad.exe", IDS_COL_VERSION, &version));
    EXPECT_EQ(version, u"6.1");
    EXPECT_TRUE(info->GetFileField(u"c:\\other\\notepad.exe", IDS_COL_VERSION, &version));
    EXPECT_EQ(version, u"9.9");
    // Rows before the first empty line have no folder.
    EXPECT_FALSE(info->ExistsFile(u"before.exe"));
    // A row without a name is filed under the folder and a backslash.
    EXPECT_TRUE(info->GetFileField(u"c:\\windows\\", IDS_COL_VERSION, &version));
    EXPECT_EQ(version, u"no name");
    // "Err=" lines are no rows, in any case.
    EXPECT_FALSE(info->ExistsFile(u"c:\\windows\\system32\\err=2"));
    EXPECT_FALSE(info->ExistsFile(u"err=3 not a row"));
  }
}

TEST(ReportSections, StealthFileBlockRowsCarryFullPaths) {
  ReportFolder folder;
  const WString report(
      MinimalHeader() + Section(u"File Information", {kFileColumns, u"", u"stealth", u"(ignored first line)",
                                                      u"C:\\WINDOWS\\system32\\drivers\\rk.sys\t\t45,056\tahs",
                                                      u"-----", u"=====", u"^:c:1 Size", u"C:\\Temp\\b.dll\t2.0", u"",
                                                      u"C:\\Program Files", u"app.exe\t3.0"}));
  for (const auto& [form, info] : folder.OpenEach(report)) {
    SCOPED_TRACE(form);
    EXPECT_TRUE(info->ExistsFile(u"c:\\windows\\system32\\drivers\\rk.sys"));
    EXPECT_TRUE(info->ExistsFile(u"x:\\rk.sys"));  // by name
    std::uint32_t attributes = 0;
    EXPECT_TRUE(info->GetFileAttr(u"C:\\Windows\\System32\\Drivers\\RK.SYS", &attributes));
    EXPECT_EQ(attributes, 0x20u | 0x2u | 0x4u);
    // "=", "-" and "^:" lines do not end the block; the empty line does, and
    // the line after it names a folder again.
    EXPECT_TRUE(info->ExistsFile(u"c:\\temp\\b.dll"));
    EXPECT_TRUE(info->ExistsFile(u"c:\\program files\\app.exe"));
  }
}

TEST(ReportSections, RegistryKeysValuesAndStatuses) {
  ReportFolder folder;
  const WString report(
      MinimalHeader() +
      Section(u"Registry Information",
              {u"^:c:1 Name\t2 Type\t3 Value", u"", u"HKLM\\Software\\X (part)", u"(LastWriteTime)\t2009-01-01",
               u"(Security-Allow)\tAdministrators (Err=5)", u"(Default)\tREG_DWORD\t7", u"Path\treg_sz\t\"C:\\A b\"",
               u"Expand\tREG_EXPAND_SZ\t\"\"%windir%\"\"", u"Bin\tREG_BINARY\t00 01", u"Bad\tREG_DWORD\tx12",
               u"Neg\tREG_DWORD\t-1", u"Big\tREG_DWORD\t4294967295", u"High\tREG_DWORD\t2147483648",
               u"Err=2\tREG_SZ\tnot a value", u"\"", u"", u"HKCU\\Software\\Y", u"(Security-Allow)\tUsers Err=3",
               u"Name\tREG_SZ\tone", u"Name\tREG_SZ\ttwo", u"", u"HKCU\\Software\\Z",
               u"(Security-Allow)\tUsers Err=4294967295"}));
  for (const auto& [form, info] : folder.OpenEach(report)) {
    SCOPED_TRACE(form);
    std::uint32_t status = 99;
    EXPECT_TRUE(info->GetRegKey(u"HKLM\\SOFTWARE\\X", &status));
    EXPECT_EQ(status, 5u);
    EXPECT_FALSE(info->GetRegKey(u"hklm\\software\\x (part)", &status));
    EXPECT_TRUE(info->GetRegKey(u"hkcu\\software\\y", &status));
    EXPECT_EQ(status, 3u);
    // Numbers keep their low 32 bits, as "%d" gives them on Windows.
    EXPECT_TRUE(info->GetRegKey(u"hkcu\\software\\z", &status));
    EXPECT_EQ(status, 0xFFFFFFFFu);

    std::uint32_t number = 99;
    EXPECT_TRUE(info->GetRegDword(u"hklm\\software\\x\\", &number));
    EXPECT_EQ(number, 7u);
    EXPECT_TRUE(info->GetRegDword(u"hklm\\software\\x\\neg", &number));
    EXPECT_EQ(number, 0xFFFFFFFFu);
    const struct {
      WStringView path;
      std::uint32_t value;
    } unsignedRows[] = {{u"hklm\\software\\x\\big", 0xFFFFFFFFu}, {u"hklm\\software\\x\\high", 0x80000000u}};
    for (const auto& row : unsignedRows) {
      EXPECT_TRUE(info->GetRegDword(row.path, &number)) << ToUtf8(row.path);
      EXPECT_EQ(number, row.value) << ToUtf8(row.path);
    }
    EXPECT_FALSE(info->GetRegDword(u"hklm\\software\\x\\bad", &number));
    EXPECT_EQ(number, 0u);

    WString text = u"old";
    EXPECT_TRUE(info->GetRegString(u"HKLM\\Software\\X\\Path", &text));
    EXPECT_EQ(text, u"C:\\A b");
    EXPECT_TRUE(info->GetRegString(u"hklm\\software\\x\\expand", &text));
    EXPECT_EQ(text, u"%windir%");
    EXPECT_FALSE(info->GetRegString(u"hklm\\software\\x\\bin", &text));
    EXPECT_EQ(text, u"");
    EXPECT_FALSE(info->GetRegString(u"hklm\\software\\x\\err=2", &text));
    // A later value of the same path replaces the earlier one.
    EXPECT_TRUE(info->GetRegString(u"hkcu\\software\\y\\name", &text));
    EXPECT_EQ(text, u"two");
  }
}

TEST(ReportSections, RegistryValueRowsBeforeTheFirstKeyAreNotKept) {
  ReportFolder folder;
  const WString report(MinimalHeader() + Section(u"Registry Information",
                                                 {u"^:c:1 Name\t2 Type\t3 Value", u"Orphan\tREG_SZ\tx",
                                                  u"Count\tREG_DWORD\t1", u"", u"HKLM\\K", u"V\tREG_SZ\tv"}));
  for (const auto& [form, info] : folder.OpenEach(report)) {
    SCOPED_TRACE(form);
    WString text;
    std::uint32_t number = 0;
    EXPECT_FALSE(info->GetRegString(u"orphan", &text));
    EXPECT_FALSE(info->GetRegString(u"\\orphan", &text));
    EXPECT_FALSE(info->GetRegDword(u"count", &number));
    EXPECT_TRUE(info->GetRegString(u"hklm\\k\\v", &text));
    EXPECT_EQ(text, u"v");
  }
}

TEST(ReportSections, SecurityLineAfterAnEmptyLineSetsNoStatus) {
  ReportFolder folder;
  auto info = folder.Open(MinimalHeader() + Section(u"Registry Information",
                                                    {u"", u"HKLM\\A", u"", u"(Security-Allow)\tx Err=5", u"HKLM\\B"}));
  std::uint32_t status = 99;
  EXPECT_TRUE(info->GetRegKey(u"hklm\\a", &status));
  EXPECT_EQ(status, 0u);
  EXPECT_TRUE(info->GetRegKey(u"hklm\\b", &status));
  EXPECT_EQ(status, 0u);
}

TEST(ReportSections, RegistryEtcAndStealthBlocksCarryTheirOwnKeys) {
  ReportFolder folder;
  const WString report(
      MinimalHeader() +
      Section(u"Registry Information",
              {u"^:c:1 Name\t2 Type\t3 Value", u"", u"ETC.", u"(ignored)", u"^:c:1 Key\t2 Name\t3 Type\t4 Value",
               u"HKLM\\Soft\\W (part)\tAppInit_DLLs\tREG_SZ\tx.dll", u"=====", u"\"",
               u"HKLM\\Soft\\W\tLoad\tREG_DWORD\t1", u"", u"Stealth", u"(ignored)", u"^:c:1 Name\t2 Type\t3 Value\t4 Key",
               u"HKLM\\Hidden\tImagePath\tREG_EXPAND_SZ\tsystem32\\drivers\\h.sys", u"", u"HKLM\\After",
               u"V\tREG_SZ\tv"}));
  for (const auto& [form, info] : folder.OpenEach(report)) {
    SCOPED_TRACE(form);
    WString text;
    EXPECT_TRUE(info->GetRegString(u"hklm\\soft\\w\\appinit_dlls", &text));
    EXPECT_EQ(text, u"x.dll");
    std::uint32_t number = 0;
    EXPECT_TRUE(info->GetRegDword(u"hklm\\soft\\w\\load", &number));
    EXPECT_EQ(number, 1u);
    std::uint32_t status = 99;
    EXPECT_TRUE(info->GetRegKey(u"hklm\\soft\\w", &status));
    EXPECT_EQ(status, 0u);
    // The Stealth block ignores column headers and keeps using the etc. columns.
    EXPECT_TRUE(info->GetRegString(u"hklm\\hidden\\imagepath", &text));
    EXPECT_EQ(text, u"system32\\drivers\\h.sys");
    EXPECT_TRUE(info->GetRegString(u"hklm\\after\\v", &text));
    EXPECT_EQ(text, u"v");
  }
}

TEST(ReportSections, DocumentsAreWrittenBackToTheWorkFolder) {
  ReportFolder folder;
  auto info = folder.Open(
      MinimalHeader() +
      Section(u"Documents", {u"text before the first rule\tignored", u"C:\\WINDOWS\\system32\\drivers\\etc\\hosts",
                             u"-", u"1\t127.0.0.1 localhost", u"2\t", u"no tab adds nothing", u"^ignored\tx", u"",
                             u"C:\\Temp\\other.txt", u"-----", u"1\tsecret", u"C:\\WINDOWS\\WIN.INI", u"-----",
                             u"1\t[fonts]", u"2\tx\ty"}));
  const WString files = folder.WorkFolder() + u"\\Qrp\\File\\";
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(files + u"hosts", &bytes), kErrorSuccess);
  // The line above the next document's "-" line ("C:\Temp\other.txt") is a
  // content line without a tab: it adds nothing.
  EXPECT_EQ(bytes, testing::Utf16LeBytes(u"127.0.0.1 localhost\r\n\r\n"));
  ASSERT_EQ(ReadWholeFile(files + u"win.ini", &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, testing::Utf16LeBytes(u"[fonts]\r\nx\ty\r\n"));
  EXPECT_NE(ReadWholeFile(files + u"other.txt", &bytes), kErrorSuccess);

  // The next report removes what the previous one extracted.
  info->OpenReport(folder.WriteUtf16(MinimalHeader()));
  EXPECT_NE(ReadWholeFile(files + u"hosts", &bytes), kErrorSuccess);
}

// The work folder is below the user's temporary folder. A link planted in
// place of a folder of the documents before the reader clears them and
// writes them anew is never followed: what it points at stays as it was.
// The same for a link in place of the work folder itself (the user's
// programs may rename the program's folder away), which the reader leaves
// where it is: the documents are not written.
TEST(ReportSections, ALinkInPlaceOfADocumentFolderIsNeverFollowed) {
  for (const WStringView planted : {u"", u"Qrp", u"Qrp\\File"}) {
    ReportFolder folder;
    const WString outside = folder.Dir().W("outside");
    // Behind a link in the work folder's place, what the reader would clear
    // and write if it went through: a folder "Qrp" of someone else's.
    const WString kept = planted.empty() ? outside + u"\\Qrp" : outside;
    WStringArray made;
    ASSERT_TRUE(CreateFolderTree(kept, &made));
    ASSERT_EQ(WriteWholeFile(kept + u"\\keep.txt", "keep"), kErrorSuccess);
    const WString link = planted.empty() ? folder.WorkFolder() : folder.WorkFolder() + u"\\" + WString(planted);
    if (planted.empty()) {
      ASSERT_EQ(RemoveFolder(link), kErrorSuccess);
    } else {
      ASSERT_TRUE(CreateFolderTree(link.substr(0, link.rfind(u'\\')), &made));
    }
    if (!testing::MakeFolderLink(link, outside)) GTEST_SKIP() << "no links on this system";

    auto info = folder.Open(MinimalHeader() + Section(u"Documents", {u"C:\\WINDOWS\\system32\\drivers\\etc\\hosts",
                                                                     u"-", u"1\t127.0.0.1 planted"}));
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(kept + u"\\keep.txt", &bytes), kErrorSuccess) << ToUtf8(planted);
    EXPECT_EQ(bytes, "keep");
    CFindFile find;
    FindData entry;
    ASSERT_EQ(find.First(kept + u"\\*", &entry), kErrorSuccess);
    WStringArray names;
    do {
      if (!entry.IsDotEntry()) names.push_back(entry.m_strName);
    } while (find.Next(&entry));
    find.Close();
    EXPECT_EQ(names, WStringArray{u"keep.txt"}) << ToUtf8(planted);
    if (!planted.empty() && testing::SystemRemovesLinks()) {
      // The link went as a link and the documents were written in its place.
      EXPECT_EQ(ReadWholeFile(folder.WorkFolder() + u"\\Qrp\\File\\hosts", &bytes), kErrorSuccess);
      EXPECT_EQ(bytes, testing::Utf16LeBytes(u"127.0.0.1 planted\r\n"));
    }
    info.reset();
    testing::RemoveFolderLink(link);
  }
}

// The documents' folders stay from one report to the next and only the
// documents go; a link put in place of a folder of them meanwhile goes as a
// link, and what it points at stays.
TEST(ReportSections, TheNextReportRemovesTheDocumentsNeverThroughALink) {
  const WString documents = MinimalHeader() + Section(u"Documents", {u"C:\\etc\\hosts", u"-", u"1\tx"});
  for (const WStringView planted : {u"", u"Qrp", u"Qrp\\File"}) {
    ReportFolder folder;
    auto info = folder.Open(documents);
    const WString files = folder.WorkFolder() + u"\\Qrp\\File\\";
    ASSERT_TRUE(PathExists(files + u"hosts"));
    const WString outside = folder.Dir().W("outside");
    WStringArray made;
    ASSERT_TRUE(CreateFolderTree(outside + u"\\File", &made));
    ASSERT_EQ(WriteWholeFile(outside + u"\\File\\hosts", "keep"), kErrorSuccess);
    ASSERT_EQ(WriteWholeFile(outside + u"\\hosts", "keep"), kErrorSuccess);
    if (!planted.empty()) {
      const WString link = folder.WorkFolder() + u"\\" + WString(planted);
      ASSERT_TRUE(DeleteFolderTree(link));
      if (!testing::MakeFolderLink(link, outside)) GTEST_SKIP() << "no links on this system";
    }
    // Where the system cannot remove a link (Wine), it stays, and nothing
    // goes or is written through it.
    const bool linkGoes = planted.empty() || testing::SystemRemovesLinks();
    EXPECT_EQ(info->OpenReport(folder.WriteUtf16(MinimalHeader())), kErrorSuccess);
    if (linkGoes) EXPECT_FALSE(PathExists(files + u"hosts")) << ToUtf8(planted);
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(outside + u"\\hosts", &bytes), kErrorSuccess) << ToUtf8(planted);
    // Without a link the folders stay for the next report's documents.
    if (planted.empty()) EXPECT_TRUE(IsRealFolderAt(files.substr(0, files.size() - 1)));
    EXPECT_EQ(info->OpenReport(folder.WriteUtf16(documents)), kErrorSuccess);
    if (linkGoes) EXPECT_TRUE(PathExists(files + u"hosts")) << ToUtf8(planted);
    info.reset();
    if (linkGoes && !planted.empty()) {
      EXPECT_TRUE(IsRealFolderAt(folder.WorkFolder() + u"\\" + WString(planted))) << ToUtf8(planted);
    }
    EXPECT_EQ(ReadWholeFile(outside + u"\\File\\hosts", &bytes), kErrorSuccess) << ToUtf8(planted);
    EXPECT_EQ(bytes, "keep") << ToUtf8(planted);
  }
}

// A link planted at a document's own name is not written through: what it
// points at stays as it was.
TEST(ReportSections, ALinkInPlaceOfADocumentIsNeverWrittenThrough) {
  ReportFolder folder;
  const WString files = folder.WorkFolder() + u"\\Qrp\\File\\";
  WStringArray made;
  ASSERT_TRUE(CreateFolderTree(files.substr(0, files.size() - 1), &made));
  const WString outside = folder.Dir().Write("outside-hosts", "keep");
  if (!testing::MakeFolderLink(files + u"hosts", outside)) GTEST_SKIP() << "no links on this system";
  auto info = folder.Open(MinimalHeader() + Section(u"Documents", {u"C:\\etc\\hosts", u"-", u"1\tplanted"}));
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(outside, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "keep");
  if (testing::SystemRemovesLinks()) {
    EXPECT_EQ(ReadWholeFile(files + u"hosts", &bytes), kErrorSuccess);
    EXPECT_EQ(bytes, testing::Utf16LeBytes(u"planted\r\n"));
  }
  info.reset();
  testing::RemoveFolderLink(files + u"hosts");
}

// Only what the reader wrote goes with the next report: a document it could
// not write (something else stands at its name) is not its to remove, and
// neither is anything else below "Qrp".
TEST(ReportSections, TheNextReportRemovesOnlyWhatTheReaderWrote) {
  ReportFolder folder;
  const WString files = folder.WorkFolder() + u"\\Qrp\\File\\";
  WStringArray made;
  ASSERT_TRUE(CreateFolderTree(files + u"hosts", &made));
  ASSERT_EQ(WriteWholeFile(files + u"hosts\\keep.txt", "keep"), kErrorSuccess);
  auto info = folder.Open(MinimalHeader() + Section(u"Documents", {u"C:\\etc\\hosts", u"-", u"1\tx",
                                                                   u"C:\\WINDOWS\\win.ini", u"-", u"1\ty"}));
  EXPECT_EQ(info->OpenReport(folder.WriteUtf16(MinimalHeader())), kErrorSuccess);
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(files + u"hosts\\keep.txt", &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "keep");
}

// A document someone else removed before the next report is gone as the
// reader would have it: nothing else below "Qrp" goes in its stead.
TEST(ReportSections, ADocumentAlreadyGoneLeavesTheRestBelowQrp) {
  ReportFolder folder;
  auto info = folder.Open(MinimalHeader() + Section(u"Documents", {u"C:\\etc\\hosts", u"-", u"1\tx"}));
  const WString files = folder.WorkFolder() + u"\\Qrp\\File\\";
  ASSERT_EQ(RemoveFile(files + u"hosts"), kErrorSuccess);
  ASSERT_EQ(WriteWholeFile(files + u"keep.txt", "keep"), kErrorSuccess);
  EXPECT_EQ(info->OpenReport(folder.WriteUtf16(MinimalHeader())), kErrorSuccess);
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(files + u"keep.txt", &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "keep");
}

TEST(ReportSections, DocumentThatCannotBeWrittenStopsTheSection) {
  ReportFolder folder;
  // A work folder that is a file: no document can be created below it. The
  // reader gives up on the section; the report still opens.
  const WString work = folder.Dir().Write("work-file", "x");
  CQrnRptInfo info({folder.IniPath(), work});
  const WString text = MinimalHeader() + Section(u"File Information", {u"^:c:1 Name", u"", u"C:\\A", u"a.exe"}) +
                       Section(u"Documents", {u"C:\\etc\\hosts", u"-", u"1\tx", u"C:\\WINDOWS\\win.ini", u"-",
                                              u"1\ty"});
  EXPECT_EQ(info.OpenReport(folder.WriteUtf16(text)), kErrorSuccess);
  EXPECT_TRUE(info.ExistsFile(u"c:\\a\\a.exe"));
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(work, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "x");
}

TEST(ReportSections, WithoutAWorkFolderNoDocumentIsWritten) {
  ReportFolder folder;
  CQrnRptInfo info({folder.IniPath(), u""});
  const WString text = MinimalHeader() + Section(u"Documents", {u"C:\\etc\\hosts", u"-", u"1\tx"}) +
                       Section(u"File Information", {u"^:c:1 Name", u"", u"C:\\A", u"a.exe"});
  EXPECT_EQ(info.OpenReport(folder.WriteUtf16(text)), kErrorSuccess);
  EXPECT_TRUE(info.ExistsFile(u"c:\\a\\a.exe"));
  std::string bytes;
  EXPECT_NE(ReadWholeFile(u"\\Qrp\\File\\hosts", &bytes), kErrorSuccess);
}

TEST(ReportSections, ProcessTreeProcessAndModuleRows) {
  ReportFolder folder;
  auto info = folder.Open(
      MinimalHeader() +
      Section(u"Processes and Modules",
              {u"+ C:\\A\\b.exe (stealth)", u"      C:\\A\\c.dll  ", u"\tC:\\Windows\\System32\\NTDLL.DLL (stealth)",
               u"^:c:ignored", u"+ D:\\x\\b.exe", u"      D:\\x\\d.dll", u"", u"Processes", u"---------",
               u"^:c:1 Name\t2 PID\t3 Command Line", u"C:\\A\\B.EXE\t100\tb.exe /s", u"C:\\A\\b.exe\t200\tduplicate",
               u"", u"Modules", u"-------", u"^:c:1 Name\t2 Path\t3 Version", u"KERNEL32.DLL\tC:\\WINDOWS\\system32\\kernel32.dll\t6.1",
               u"c.dll\tC:\\A\\c.dll\t1.0"}));
  EXPECT_TRUE(info->ExistsModuleInProcess(u"C:\\A\\b.exe", u"C:\\A\\c.dll"));
  EXPECT_TRUE(info->ExistsModuleInProcess(u"c:\\a\\b.exe", u"c:\\windows\\system32\\ntdll.dll"));
  // By path, the list of that path alone counts.
  EXPECT_FALSE(info->ExistsModuleInProcess(u"C:\\A\\b.exe", u"D:\\x\\d.dll"));
  // A process path that is not in the tree falls back to names; the first
  // tree entry of a name owns the name's list, and a later one adds to it.
  EXPECT_TRUE(info->ExistsModuleInProcess(u"E:\\b.exe", u"F:\\c.dll"));
  EXPECT_TRUE(info->ExistsModuleInProcess(u"E:\\b.exe", u"d.dll"));
  EXPECT_FALSE(info->ExistsModuleInProcess(u"E:\\zz.exe", u"c.dll"));
  // "*" looks only at the module rows.
  EXPECT_TRUE(info->ExistsModuleInProcess(u"*", u"C:\\A\\c.dll"));
  EXPECT_TRUE(info->ExistsModuleInProcess(u"*", u"X:\\kernel32.dll"));
  EXPECT_FALSE(info->ExistsModuleInProcess(u"*", u"d.dll"));

  EXPECT_TRUE(info->ExistsProcess(u"c:\\a\\b.exe"));
  EXPECT_TRUE(info->ExistsProcess(u"B.exe"));
  WString text;
  EXPECT_TRUE(info->GetFileField(u"c:\\a\\b.exe", IDS_COL_CMD, &text));
  EXPECT_EQ(text, u"b.exe /s");
  EXPECT_EQ(info->GetSystemFolder(), u"c:\\windows\\system32");
  EXPECT_EQ(info->GetWindowsFolder(), u"c:\\windows");
  EXPECT_EQ(info->GetProgramFilesFolder(), u"c:\\program files");
  EXPECT_EQ(info->GetCommonFilesFolder(), u"c:\\program files\\common files");
}

TEST(ReportSections, EnvironmentGivesTheFolders) {
  ReportFolder folder;
  auto info = folder.Open(MinimalHeader() +
                          Section(u"Environment Variables",
                                  {u"^:c:1 Name\t2 Value", u"windir\tD:\\WIN", u"SYSTEMROOT\tE:\\ignored",
                                   u"ProgramFiles\tD:\\Programs", u"CommonProgramFiles", u"APPDATA\tD:\\Users\\a\\AppData",
                                   u"Path\tC:\\x"}));
  EXPECT_EQ(info->GetWindowsFolder(), u"D:\\WIN");
  EXPECT_EQ(info->GetProgramFilesFolder(), u"D:\\Programs");
  // A row without a value sets the folder empty; without a system folder
  // there is nothing to fall back on.
  EXPECT_EQ(info->GetCommonFilesFolder(), u"");
  EXPECT_EQ(info->GetAppDataFolder(), u"D:\\Users\\a\\AppData");
}

TEST(ReportSections, ServiceImagePathsAreNormalised) {
  ReportFolder folder;
  auto info = folder.Open(
      MinimalHeader() + Section(u"Environment Variables", {u"^:c:1 Name\t2 Value", u"SystemRoot\tC:\\WINDOWS"}) +
      Section(u"Services",
              {u"^:c:1 Name\t2 Path\t3 Status", u"x\t\\SystemRoot\\system32\\drivers\\x.sys\tStarted",
               u"y\tSystem32\\drivers\\y.sys\tStopped", u"q\t\"C:\\Program Files\\Q\\q svc.exe\" -k\tStarted",
               u"open\t\"C:\\Program Files\\Open\\o.exe\tStarted", u"z\t\\??\\C:\\Z\\z.sys", u"s\tC:\\S\\s.exe -service",
               u"-dash\tC:\\D\\dash.exe", u"\tC:\\nameless.exe", u"X\tC:\\dup.exe"}));
  EXPECT_TRUE(info->ExistsFile(u"C:\\Windows\\System32\\Drivers\\X.sys"));
  EXPECT_TRUE(info->ExistsFile(u"c:\\windows\\system32\\drivers\\y.sys"));
  EXPECT_TRUE(info->ExistsFile(u"c:\\program files\\q\\q svc.exe"));
  EXPECT_TRUE(info->ExistsFile(u"c:\\z\\z.sys"));
  EXPECT_TRUE(info->ExistsFile(u"c:\\s\\s.exe"));
  // Found by image file name too.
  EXPECT_TRUE(info->ExistsFile(u"D:\\x.sys"));
  // An open quote leaves the service findable by name only.
  EXPECT_FALSE(info->ExistsFile(u"c:\\program files\\open\\o.exe"));
  EXPECT_FALSE(info->ExistsFile(u"o.exe"));
  EXPECT_TRUE(info->IsServiceRegistered(u"OPEN"));
  EXPECT_TRUE(info->IsServiceRegistered(u"-dash"));  // "-" lines are rows here
  EXPECT_FALSE(info->ExistsFile(u"c:\\nameless.exe"));
  EXPECT_FALSE(info->ExistsFile(u"c:\\dup.exe"));  // a second "x" is discarded
  EXPECT_TRUE(info->IsServiceRunning(u"x"));
  EXPECT_FALSE(info->IsServiceRunning(u"y"));
}

TEST(ReportSections, OverlongImagePathIsNotExpanded) {
  ReportFolder folder;
  // Every "system32\" would become the (long) Windows folder: a hostile report
  // could make one short line grow without bound.
  const WString windows = u"C:\\" + WString(4000, u'w');
  WString image;
  for (int i = 0; i < 10; ++i) image += u"system32\\";
  image += u"a.sys";
  auto info = folder.Open(MinimalHeader() +
                          Section(u"Environment Variables", {u"^:c:1 Name\t2 Value", u"windir\t" + windows}) +
                          Section(u"Services", {u"^:c:1 Name\t2 Path", u"long\t" + image, u"short\tsystem32\\b.sys"}));
  EXPECT_TRUE(info->IsServiceRegistered(u"long"));
  EXPECT_FALSE(info->ExistsFile(u"a.sys"));
  EXPECT_TRUE(info->ExistsFile(ToLower(windows) + u"\\system32\\b.sys"));
}

TEST(ReportSections, BrowserNetworkWinsockUninstallAndMiscellaneous) {
  ReportFolder folder;
  auto info = folder.Open(
      MinimalHeader() +
      Section(u"Internet Explorer",
              {u"^:c:1 Store\t2 Name", u"Disallowed\tIgnored Before Any Subsection", u"", u"Certificates",
               u"^:c:1 Store\t2 Name\t3 Issued By", u"DISALLOWED\tEvil Corp Root\tEvil", u"Root\tGood Corp\tGood", u"",
               u"Proxy", u"Disallowed\tNot a certificate"}) +
      Section(u"Network", {u"", u"WinSock\\LSP", u"^:c:1 Name\t2 Path", u"Evil LSP\tC:\\e.dll", u"", u"Other",
                           u"Not LSP\tx"}) +
      Section(u"Winsock Catalog", {u"", u"lsp", u"Second LSP\tC:\\s.dll", u"", u"WinSock\\LSP", u"Wrong Title\tx"}) +
      Section(u"Installed Programs", {u"^:c:1 Name\t2 Version", u"Vaultline\t5.0", u"카카오톡\t10"}) +
      Section(u"Miscellaneous",
              {u"^:c:1 Item\t2 Content", u"Free System PTEs\t 12345", u"WMI Status\tRepository OK", u"Other\t1"}));
  EXPECT_TRUE(info->IsUntrustedPublisher(u"evil corp"));
  EXPECT_FALSE(info->IsUntrustedPublisher(u"good corp"));
  EXPECT_FALSE(info->IsUntrustedPublisher(u"ignored"));
  EXPECT_FALSE(info->IsUntrustedPublisher(u"not a certificate"));
  EXPECT_TRUE(info->ExistsLsp(u"EVIL LSP"));
  EXPECT_TRUE(info->ExistsLsp(u"second lsp"));  // the Winsock section's column list is the shared one
  EXPECT_FALSE(info->ExistsLsp(u"not lsp"));
  EXPECT_FALSE(info->ExistsLsp(u"wrong title"));
  EXPECT_TRUE(info->ExistsInstall(u"VAULTLINE"));
  EXPECT_TRUE(info->ExistsInstall(u"카카오톡"));
  EXPECT_FALSE(info->ExistsInstall(u"vaultline "));
  EXPECT_EQ(info->GetFreeSystemPtes(), 12345);
  EXPECT_EQ(info->GetWmiStatus(), u"repository ok");
}

// A program or a provider listed again under its name in any case keeps the
// row it was first listed with.
TEST(ReportSections, AProgramOrProviderListedAgainKeepsItsFirstRow) {
  ReportFolder folder;
  auto info = folder.Open(
      MinimalHeader() +
      Section(u"Network", {u"", u"WinSock\\LSP", u"^:c:1 Name\t2 Path", u"Evil LSP\tC:\\first.dll"}) +
      Section(u"Winsock Catalog", {u"", u"lsp", u"EVIL lsp\tC:\\second.dll"}) +
      Section(u"Installed Programs", {u"^:c:1 Name\t2 Version", u"Vaultline\t5.0", u"VAULTLINE\t6.0"}));
  const std::vector<WString> tables = CQrnRptInfoTestAccess::Dump(*info);
  const auto has = [&](WStringView entry) { return std::find(tables.begin(), tables.end(), entry) != tables.end(); };
  EXPECT_TRUE(has(u"installed|vaultline|Vaultline\t5.0|2"));
  EXPECT_FALSE(has(u"installed|vaultline|VAULTLINE\t6.0|2"));
  EXPECT_TRUE(has(u"lsp|evil lsp|Evil LSP\tC:\\first.dll|2"));
  EXPECT_FALSE(has(u"lsp|evil lsp|EVIL lsp\tC:\\second.dll|2"));
}

TEST(ReportSections, ProductVersionsAndBuilds) {
  ReportFolder folder;
  auto info = folder.Open(MinimalHeader() +
                          Section(u"Product Information",
                                  {u"Name\tVaultline", u"Version\t2.0.0.4 (Build 123)", u"", u"Name\tOld",
                                   u"version\t1.0 (Build 9)", u"Version\t1.0.0.1", u"Name\tNoBuild",
                                   u"Version\t3.0.0.0", u"Name", u"Version\tx (Build 77)"}));
  std::int32_t build = 0;
  EXPECT_TRUE(info->GetProductBuild(u"VAULTLINE", &build));
  EXPECT_EQ(build, 123);
  EXPECT_FALSE(info->GetProductBuild(u"nobuild", &build));
  EXPECT_FALSE(info->GetProductBuild(u"missing", &build));
  // "version" is not "Version"; the later "Version" line belongs to "Old".
  EXPECT_FALSE(info->GetProductBuild(u"old", &build));
  // A "Name" line without a value keeps the current (empty) name.
  EXPECT_TRUE(info->GetProductBuild(u"", &build));
  EXPECT_EQ(build, 77);
}

TEST(ReportSections, AProductNamedAgainTakesItsLastVersion) {
  ReportFolder folder;
  auto info = folder.Open(MinimalHeader() + Section(u"Product Information",
                                                    {u"Name\tVaultline", u"Version\t1.0 (Build 1)", u"",
                                                     u"Name\tVAULTLINE", u"Version\t2.0 (Build 2)"}));
  std::int32_t build = 0;
  EXPECT_TRUE(info->GetProductBuild(u"vaultline", &build));
  EXPECT_EQ(build, 2);
}

// A column label given twice names the first of its columns, wherever a
// row's field is taken by its label.
TEST(ReportSections, AColumnLabelGivenTwiceNamesItsFirstColumn) {
  ReportFolder folder;
  auto info = folder.Open(MinimalHeader() + Section(u"Services", {u"^:c:1 Name\t2 Name\t3 Status",
                                                                  u"first\tsecond\tStarted"}));
  EXPECT_TRUE(info->IsServiceRegistered(u"first"));
  EXPECT_FALSE(info->IsServiceRegistered(u"second"));
  EXPECT_TRUE(info->IsServiceRunning(u"first"));
}

// Rows reach their tables in file order even where a block of other rows
// for the same table follows at once, and a section's last row is kept.
TEST(ReportSections, RowsReachTheirTablesInFileOrder) {
  ReportFolder folder;
  auto info = folder.Open(
      MinimalHeader() +
      Section(u"File Information",
              {kFileColumns, u"", u"C:\\W", u"a.exe\t1.0", u"A.EXE\t2.0", u"b.exe\t3.0", u"", u"Stealth", u"(ignored)",
               u"C:\\W\\b.exe\t4.0", u"C:\\W\\c.exe\t5.0", u"", u"C:\\Last", u"z.exe\t6.0"}) +
      Section(u"Registry Information",
              {u"^:c:1 Name\t2 Type\t3 Value", u"", u"HKLM\\K", u"V\tREG_SZ\tfirst", u"N\tREG_DWORD\t1", u"",
               u"etc.", u"(ignored)", u"^:c:1 Key\t2 Name\t3 Type\t4 Value", u"HKLM\\K\tV\tREG_SZ\tsecond",
               u"HKLM\\K\tN\tREG_DWORD\t2", u"", u"HKLM\\L", u"W\tREG_SZ\tlast"}) +
      Section(u"Processes and Modules",
              {u"Modules", u"-------", u"^:c:1 Name\t2 Path\t3 Version", u"m.dll\tC:\\M\\m.dll\t1.0",
               u"M.DLL\tC:\\M\\M.DLL\t2.0", u"n.dll\tC:\\M\\n.dll\t3.0"}));
  const struct {
    WStringView path;
    WStringView version;
  } files[] = {
      {u"c:\\w\\a.exe", u"1.0"},     // the first of two rows in a row
      {u"c:\\w\\b.exe", u"3.0"},     // the row just above a Stealth block that has it again
      {u"x:\\b.exe", u"3.0"},         // by name, likewise
      {u"c:\\w\\c.exe", u"5.0"},     // the Stealth block's last row
      {u"c:\\last\\z.exe", u"6.0"},  // the section's last row
      {u"c:\\m\\m.dll", u"1.0"},     // module rows
      {u"x:\\n.dll", u"3.0"},
  };
  for (const auto& file : files) {
    WString version;
    EXPECT_TRUE(info->GetFileField(file.path, IDS_COL_VERSION, &version)) << ToUtf8(file.path);
    EXPECT_EQ(version, file.version) << ToUtf8(file.path);
  }
  // A value of the etc. block replaces the same value read above it.
  for (const auto& [path, expected] : {std::pair<WStringView, WStringView>{u"hklm\\k\\v", u"second"},
                                       {u"hklm\\l\\w", u"last"}}) {
    WString text;
    EXPECT_TRUE(info->GetRegString(path, &text)) << ToUtf8(path);
    EXPECT_EQ(text, expected) << ToUtf8(path);
  }
  std::uint32_t number = 0;
  EXPECT_TRUE(info->GetRegDword(u"hklm\\k\\n", &number));
  EXPECT_EQ(number, 2u);
}

TEST(ReportSections, ModuleNamesFollowTheColumnsTheirRowsWereReadWith) {
  // The module rows' columns change between rows: each row's name is the
  // one its own columns gave. A row whose path came before gives no name.
  ReportFolder folder;
  auto info = folder.Open(
      MinimalHeader() +
      Section(u"Processes and Modules",
              {u"Modules", u"-------", u"^:c:1 Name\t2 Path\t3 Version", u"first.dll\tC:\\M\\one.dll\t1.0",
               u"^:c:1 Path\t2 Version\t3 Name", u"C:\\M\\two.dll\t2.0\tsecond.dll",
               u"C:\\M\\ONE.DLL\t9.0\trepeat.dll", u"C:\\M\\three.dll\t3.0"}));
  const struct {
    WStringView name;
    bool found;
  } names[] = {
      {u"first.dll", true},
      {u"SECOND.DLL", true},
      {u"repeat.dll", false},  // its path was listed already
      {u"one.dll", false},     // a path's file name is not the row's name
      {u"", true},             // a row without the name field has an empty name
  };
  for (const auto& n : names) {
    EXPECT_EQ(info->ExistsModuleInProcess(u"*", WString(u"x:\\") + WString(n.name)), n.found) << ToUtf8(n.name);
  }
  // Fields are read by the columns the section ended with.
  for (const auto& [path, expected] : {std::pair<WStringView, WStringView>{u"x:\\second.dll", u"2.0"},
                                       {u"x:\\", u"3.0"}}) {
    WString version;
    EXPECT_TRUE(info->GetFileField(path, IDS_COL_VERSION, &version)) << ToUtf8(path);
    EXPECT_EQ(version, expected) << ToUtf8(path);
  }
  EXPECT_TRUE(info->ExistsFile(u"C:\\M\\One.dll"));
}

TEST(ReportSections, ARegistryKeyListedAgainTakesItsLastStatusAndValues) {
  ReportFolder folder;
  const WString report(
      MinimalHeader() +
      Section(u"Registry Information",
              {u"^:c:1 Name\t2 Type\t3 Value", u"", u"HKLM\\Soft\\K", u"(Security-Allow)\tx Err=5",
               u"(Default)\tREG_SZ\t\"first\"", u"", u"HKLM\\Soft\\L", u"(Security-Allow)\tx Err=2", u"",
               u"hklm\\SOFT\\k", u"(Default)\tREG_SZ\t\"\"", u"Other\tREG_SZ\tv", u"", u"HKLM\\Soft\\L (PART)",
               u"(Security-Allow)\tx Err=3"}));
  for (const auto& [form, info] : folder.OpenEach(report)) {
    SCOPED_TRACE(form);
    std::uint32_t status = 99;
    // Listed again without an error: the key's status is 0 again.
    EXPECT_TRUE(info->GetRegKey(u"HKLM\\Soft\\K", &status));
    EXPECT_EQ(status, 0u);
    // Listed again in parts (the mark in any case), with another error: the
    // last one.
    EXPECT_TRUE(info->GetRegKey(u"hklm\\soft\\l", &status));
    EXPECT_EQ(status, 3u);
    // The default value's path ends at the key's backslash; an empty value
    // listed last is found, and empty. No path runs the key and a name
    // together.
    const struct {
      WStringView path;
      bool found;
      WStringView text;
    } values[] = {
        {u"hklm\\soft\\k\\", true, u""},
        {u"HKLM\\SOFT\\K\\OTHER", true, u"v"},
        {u"hklm\\soft\\k", false, u""},
        {u"hklm\\soft\\kother", false, u""},
    };
    for (const auto& v : values) {
      WString text = u"unset";
      EXPECT_EQ(info->GetRegString(v.path, &text), v.found) << ToUtf8(v.path);
      EXPECT_EQ(text, v.text) << ToUtf8(v.path);
    }
  }
}

}  // namespace
}  // namespace solvix
