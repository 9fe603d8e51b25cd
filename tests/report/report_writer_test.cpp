// The product's report writer: labels chosen from the settings, and a report
// written with them read back by the reader, view by view.
#include "report/report_writer.h"

#include <gtest/gtest.h>

#include "report/qrn_rpt_info.h"
#include "tests/report/report_test_util.h"

namespace solvix {
namespace {

using report_test::ReportFolder;

// The folder comes from the build as SX_SOURCE_DIR and is joined by literal concatenation, so the
// macro must expand to a narrow string literal.
const WString kDataFolder = FromUtf8(SX_SOURCE_DIR "/data");

// Builds a labels section that is English except for the given identifiers, so a case can fail
// only through the label it changes. Each identifier is used directly as an index into the texts
// and must be a valid label number.
WString Settings(std::initializer_list<std::pair<std::int32_t, WStringView>> changed) {
  report_testing::ReportLabels labels = report_testing::ReportLabels::English();
  for (const auto& [id, text] : changed) labels.texts[static_cast<std::size_t>(id)] = WString(text);
  return report_testing::LabelSettingsSection({&labels});
}

// Compares the labels chosen from the data folder with the English set, identifier by identifier.
// The round trip below reads its labels from the same folder, so a changed text there shows up
// here first.
TEST(ReportWriterLabels, TheShippedSettingsGiveEachIdentifierItsFirstText) {
  CReportLabels labels;
  ASSERT_EQ(ReadReportLabels(CRuleBundle::Unsigned(kDataFolder), &labels), kErrorSuccess);
  const report_testing::ReportLabels english = report_testing::ReportLabels::English();
  for (std::int32_t id = 0; id < kQrnReportLabelCount; ++id) EXPECT_EQ(labels[id], english[id]) << id;
}

// A label's value is a list of texts separated by semicolons, and the first one that fits is
// chosen. For "=Files;-Files;^Files;Dateien" the first three begin with a frame character, so the
// fourth is taken. When no piece is left the choice fails as a whole and hands back the key of
// that label.
TEST(ReportWriterLabels, ATextTheReaderWouldNotMapBackIsPassedOver) {
  struct Case {
    const char* what;
    std::int32_t id;
    WStringView value;
    WStringView chosen;  // empty: no label, kErrorNotFound
  } cases[] = {
      {"tab", IDS_INFO_SERVICE, u"Ser\tvices;Dienste", u"Dienste"},
      {"blank at the end", IDS_INFO_SERVICE, u"Services ;Dienste", u"Dienste"},
      {"frame character first", IDS_INFO_FILE, u"=Files;-Files;^Files;Dateien", u"Dateien"},
      {"empty pieces", IDS_COL_PID, u";;PID", u"PID"},
      // "Name" maps to the later identifier (the path column) in the reader.
      {"taken by a later identifier", IDS_COL_NAME, u"Path;Nom", u"Nom"},
      {"nothing fits", IDS_INFO_WINSOCK, u"=x;-y", u""},
      {"no text", IDS_ETC_WMI, u"", u""},
  };
  for (const Case& c : cases) {
    CReportLabels labels;
    WString missing;
    const ErrorCode error = ChooseReportLabels(Settings({{c.id, c.value}}), &labels, &missing);
    if (c.chosen.empty()) {
      EXPECT_EQ(error, kErrorNotFound) << c.what;
      EXPECT_EQ(missing, kQrnReportLabelKeys[static_cast<std::size_t>(c.id)]) << c.what;
    } else {
      ASSERT_EQ(error, kErrorSuccess) << c.what;
      EXPECT_EQ(labels[c.id], c.chosen) << c.what;
    }
  }
  // A folder that does not exist gives a different error from a label without a usable text: file
  // not found here, not found above.
  CReportLabels labels;
  EXPECT_EQ(ReadReportLabels(CRuleBundle::Unsigned(FromUtf8(SX_SOURCE_DIR "/no-such-folder")), &labels),
            kErrorFileNotFound);
}

// Row joins its fields with tabs, so a tab is harmless only in the last field, where nothing after
// it can shift. {"a", "b\tc"} is written, while {"a\tx", "b"} would read back with "x" as the
// second field. Line breaks are refused in any field, and so are rows that begin like a frame or
// control line or have no text at all.
TEST(ReportWriterRows, ARowThatWouldNotReadBackIsRefused) {
  struct Case {
    const char* what;
    std::initializer_list<WStringView> fields;
    bool written;
  } cases[] = {
      {"plain", {u"a", u"b"}, true},
      {"tab in the last field", {u"a", u"b\tc"}, true},
      {"quotes and blanks", {u" \"a\" ", u"\"b\""}, true},
      {"empty first field", {u"", u"b"}, true},
      {"tab in a middle field", {u"a\tx", u"b"}, false},
      {"line feed", {u"a", u"b\nc"}, false},
      {"carriage return", {u"a\r", u"b"}, false},
      {"frame line", {u"=C:", u"C:\\"}, false},
      {"control line", {u"^:c:1 Name", u"b"}, false},
      {"empty line", {u"", u""}, false},
      {"no field", {}, false},
  };
  for (const Case& c : cases) {
    std::string bytes;
    CReportLabels labels;
    {
      // The writer lives only in this block. No Flush is called, so whatever it still holds has to
      // reach the string by the end of its life, before the size is checked below.
      CReportWriter writer(labels, ReportEncoding::Utf16(), [&bytes](const std::string& b) { bytes += b; });
      EXPECT_EQ(writer.Row(c.fields), c.written) << c.what;
      EXPECT_EQ(writer.RefusedRows(), c.written ? 0u : 1u) << c.what;
    }
    // The byte order mark alone when refused.
    EXPECT_EQ(bytes.size() == 2, !c.written) << c.what;
  }
}

// A report in the collector's shape, every section, with hostile values
// among the rows; each view must answer as the rows say.
class ReportWriterRoundTrip : public ::testing::Test {
 protected:
  // Runs before each test of the fixture: reads the labels, writes the whole report into memory,
  // saves it to a file and opens that with the reader. The order matters, since the section and
  // column titles come from the labels. A failed ASSERT here keeps the test body from running, so
  // the tests can use m_info without checking it.
  void SetUp() override {
    ASSERT_EQ(ReadReportLabels(CRuleBundle::Unsigned(kDataFolder), &m_labels), kErrorSuccess);
    CReportWriter w(m_labels, ReportEncoding::Utf16(), [this](const std::string& b) { m_bytes += b; });
    // The time format, the AM and PM texts and the time itself go in together; the reader needs
    // the first three to turn "PM 3:04:05" into hour 15.
    WriteReportHeader(w, {u"yyyy-MM-dd tt h:mm:ss", u"AM", u"PM", u"2026-11-05 PM 3:04:05", u"Windows 10",
                          u"Internet Explorer 11 (11.0.19041.1)"});
    w.BeginSection(IDS_INFO_PRODUCT);
    w.Row({u"Name", u"Vaultline"});
    w.Row({u"Version", u"4.2 (Build 1234)"});
    w.Blank();
    w.EndSection();

    w.BeginSection(IDS_INFO_FILE);
    w.Columns({IDS_COL_NAME, IDS_COL_VERSION, IDS_COL_SIZE, IDS_COL_ATTR, IDS_COL_COMPANY, IDS_COL_PRODUCT,
               IDS_COL_SIGN_VERIFY});
    w.Blank();
    // Rows after this line hold bare names. The reader puts the folder in front of them, so
    // "vl.exe" is looked up below by its full path.
    w.Line(u"C:\\Program Files\\Vaultline");
    w.Line(kReportRule);
    w.Row({u"vl.exe", u"4.2.0.7", u"1,234", u"A", u"Quorin", u"Vaultline", u"Signed"});
    // Taken just before the first hostile row, to show that everything up to here was accepted.
    m_refusedBefore = w.RefusedRows();
    w.Row({u"bad\tname.exe", u"1.0", u"1", u"A", u"", u"", u""});
    // Written as it stands, this name would break in two and leave "break.exe" at the start of a
    // line of its own. A later test asks for exactly that path.
    w.Row({u"line\r\nbreak.exe", u"1.0", u"1", u"A", u"", u"", u""});
    // An ordinary row after two refused ones: its version and attributes read back only if the
    // refusals left nothing behind in the section. The tab is allowed because it is in the last
    // field.
    w.Row({u"after.dll", u"1.2.3.4", u"10", u"RH", u"", u"", u"Signed\tby tab"});
    w.Blank();
    w.EndSection();

    w.BeginSection(IDS_INFO_REGISTRY);
    w.Columns({IDS_COL_NAME, IDS_COL_TYPE, IDS_COL_VALUE});
    w.Blank();
    w.Line(u"HKLM\\SOFTWARE\\Quorin\\Vaultline");
    w.Row({u"(Default)", u"REG_DWORD", u"7"});
    w.Row({u"Path", u"REG_SZ", u"C:\\Program Files\\Vaultline"});
    w.Row({u"Quoted", u"REG_SZ", u"\"C:\\a b\\c.exe\" /x"});
    w.Row({u"Inner", u"REG_SZ", u"say \"hi\" now"});
    w.Row({u"Tabbed", u"REG_EXPAND_SZ", u"a\tb"});
    // Refused even though the break is in the last field; unlike the tab in the row above, a line
    // feed would end the row early.
    w.Row({u"Broken", u"REG_SZ", u"a\nb"});
    w.Blank();
    w.Line(u"HKLM\\SOFTWARE\\Locked");
    // A key that could not be read has a status line in place of values. The reader takes the
    // number after "Err=" as the status of the key, here 5.
    w.Line(u"(Security-Allow)\tAdministrators (Err=5)");
    w.Blank();
    w.EndSection();

    w.BeginSection(IDS_INFO_DOCUMENT);
    w.Blank();
    w.Line(u"C:\\Windows\\System32\\drivers\\etc\\hosts");
    w.Line(kReportRule);
    // The first field is the line number and the rest is the text of the document. The tab inside
    // the text survives because it is in the last field; the reader drops the number when it
    // restores the file.
    w.Row({u"1", u"127.0.0.1\tlocalhost"});
    w.EndSection();

    w.BeginSection(IDS_INFO_PROCESS_AND_MODULE);
    // A process stands after a plus sign and its modules follow it, indented by four blanks. This
    // list, not the module table further down, ties kernel32.dll to vl.exe.
    w.Line(u"+ C:\\Program Files\\Vaultline\\vl.exe");
    w.Line(u"    C:\\Windows\\System32\\kernel32.dll");
    w.Blank();
    w.Underlined(m_labels[IDS_INFO_PROCESS]);
    // The command line last: a tab in it then reads back as written.
    w.Columns({IDS_COL_NAME, IDS_COL_PID, IDS_COL_VERSION, IDS_COL_COMPANY, IDS_COL_PRODUCT, IDS_COL_CMD});
    w.Row({u"C:\\Program Files\\Vaultline\\vl.exe", u"42", u"", u"", u"", u"\"vl.exe\" -s\t-t"});
    // The path is the first field, so its tab gets the row refused; compare the command line
    // above, which carries a tab in the last field.
    w.Row({u"C:\\Tab\tbed.exe", u"43", u"", u"", u"", u""});
    w.Blank();
    w.Underlined(m_labels[IDS_INFO_MODULE]);
    w.Columns({IDS_COL_NAME, IDS_COL_PATH, IDS_COL_VERSION, IDS_COL_COMPANY, IDS_COL_PRODUCT});
    w.Row({u"kernel32.dll", u"C:\\Windows\\System32\\kernel32.dll", u"10.0.1.2", u"", u""});
    w.EndSection();

    w.BeginSection(IDS_INFO_ENVIRONMENT);
    w.Columns({IDS_COL_NAME, IDS_COL_VALUE});
    // The per-drive folders of cmd begin with "=": they cannot be written.
    w.Row({u"=C:", u"C:\\"});
    w.Row({u"ProgramFiles", u"D:\\Programs"});
    w.EndSection();

    w.BeginSection(IDS_INFO_INTERNET_EXPLORER);
    w.Blank();
    w.Line(m_labels[IDS_INFO_INTERNET_EXPLORER_CERTIFICATES]);
    w.Columns({IDS_COL_STORE, IDS_COL_NAME, IDS_COL_ISSUED_TO, IDS_COL_ISSUED_BY, IDS_COL_EXPIRES});
    // The store name is what makes this publisher an untrusted one for the reader.
    w.Row({u"Disallowed", u"Bad Co", u"Bad Co", u"Bad Co", u"2030-01-01"});
    w.EndSection();

    // Writes a section holding one provider under a title line. It is used for two sections with
    // different titles, and the reader must find the providers of both.
    const auto lsp = [&w](std::int32_t section, WStringView title, WStringView name, WStringView path) {
      w.BeginSection(section);
      w.Blank();
      w.Line(title);
      w.Columns({IDS_COL_NAME, IDS_COL_PATH});
      w.Row({name, path});
      w.EndSection();
    };
    lsp(IDS_INFO_NETWORK, u"WinSock\\LSP", u"Quorin LSP", u"C:\\q\\lsp.dll");

    w.BeginSection(IDS_INFO_SERVICE);
    w.Columns({IDS_COL_NAME, IDS_COL_STATUS, IDS_COL_PID, IDS_COL_PATH, IDS_COL_SIGN_VERIFY});
    w.Row({u"VlSvc", u"Started", u"42", u"\"C:\\Program Files\\Vaultline\\vl.exe\" -svc", u"Signed (Quorin)"});
    w.Row({u"Stopped", u"Stopped", u"", u"\\SystemRoot\\system32\\drivers\\s.sys", u"Not signed"});
    w.EndSection();

    w.BeginSection(IDS_INFO_UNINSTALL_INFO);
    w.Columns({IDS_COL_NAME, IDS_COL_VERSION, IDS_COL_COMPANY});
    w.Row({u"Vaultline Endpoint", u"4.2", u"Quorin"});
    w.EndSection();

    lsp(IDS_INFO_WINSOCK, u"Lsp", u"Winsock Two", u"C:\\w\\two.dll");

    w.BeginSection(IDS_INFO_ETC);
    w.Columns({IDS_COL_ITEM, IDS_COL_CONTENT});
    // The item names come from the chosen labels, because the reader recognises these rows by the
    // same texts.
    w.Row({m_labels[IDS_ETC_FREESYSPTES], u"12345"});
    w.Row({m_labels[IDS_ETC_WMI], u"Consistent"});
    w.EndSection();
    m_nRefused = w.RefusedRows();
    // The writer lives until the end of SetUp, so without this call the bytes saved below could
    // lack the end of the report.
    w.Flush();

    m_info = std::make_unique<CQrnRptInfo>(QrnReportSetup(FromUtf8(SX_SOURCE_DIR "/data/Solvara.ini"),
                                                          m_folder.WorkFolder()));
    ASSERT_EQ(m_info->OpenReport(m_folder.WriteBytes(m_bytes)), kErrorSuccess);
  }

  // Declared before m_info and so destroyed after it: the reader is given a work folder inside
  // this one and must be gone before the folder is.
  ReportFolder m_folder;
  CReportLabels m_labels;
  std::string m_bytes;
  std::size_t m_refusedBefore = 0;
  std::size_t m_nRefused = 0;
  std::unique_ptr<CQrnRptInfo> m_info;
};

TEST_F(ReportWriterRoundTrip, TheFileIsUtf16WithItsMarkAndCrLf) {
  ASSERT_GE(m_bytes.size(), 4u);
  EXPECT_EQ(m_bytes.substr(0, 2), std::string("\xFF\xFE", 2));
  // The length is given because the expected bytes contain zeros, at which a plain literal would
  // be cut.
  EXPECT_EQ(m_bytes.substr(m_bytes.size() - 4), std::string("\r\0\n\0", 4));
  // The hostile file and registry rows, the process and the "=C:" variable.
  EXPECT_EQ(m_refusedBefore, 0u);
  EXPECT_EQ(m_nRefused, 5u);
  for (std::size_t i = 0; i < kReportSectionCount; ++i) {
    EXPECT_TRUE(m_info->GetContents().arrSections[i].bPresent) << ToUtf8(kReportSectionNames[i]);
    EXPECT_TRUE(m_info->GetContents().arrSections[i].bWhole) << ToUtf8(kReportSectionNames[i]);
  }
}

// Each value is taken out of a longer text: the build from "4.2 (Build 1234)", the browser version
// from between the parentheses. The WMI status comes back in lower case, although the row says
// "Consistent".
TEST_F(ReportWriterRoundTrip, HeaderAndMiscellaneous) {
  EXPECT_EQ(m_info->GetReportTime().wYear, 2026);
  EXPECT_EQ(m_info->GetReportTime().wHour, 15);
  EXPECT_EQ(m_info->GetReportTime().wSecond, 5);
  EXPECT_EQ(m_info->GetIeVersion(), u"11.0.19041.1");
  EXPECT_EQ(m_info->GetFreeSystemPtes(), 12345);
  EXPECT_EQ(m_info->GetWmiStatus(), u"consistent");
  std::int32_t build = 0;
  EXPECT_TRUE(m_info->GetProductBuild(u"Vaultline", &build));
  EXPECT_EQ(build, 1234);
}

// The refused names are asked for whole and also as the pieces a split at the tab or the line
// break would have left.
TEST_F(ReportWriterRoundTrip, FilesWithTheRefusedRowsLeftOut) {
  EXPECT_TRUE(m_info->ExistsFile(u"c:\\program files\\vaultline\\vl.exe"));
  std::uint64_t size = 0;
  EXPECT_TRUE(m_info->GetFileSize(u"C:\\Program Files\\Vaultline\\vl.exe", &size));
  EXPECT_EQ(size, 1234u);
  std::uint32_t a = 0, b = 0, c = 0, d = 0;
  EXPECT_TRUE(m_info->GetFileVersion(u"C:\\Program Files\\Vaultline\\after.dll", &a, &b, &c, &d));
  EXPECT_EQ((std::array<std::uint32_t, 4>{a, b, c, d}), (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
  std::uint32_t attributes = 0;
  EXPECT_TRUE(m_info->GetFileAttr(u"C:\\Program Files\\Vaultline\\after.dll", &attributes));
  EXPECT_EQ(attributes, 0x3u);  // read-only, hidden
  for (const WStringView refused : {u"C:\\Program Files\\Vaultline\\bad\tname.exe",
                                    u"C:\\Program Files\\Vaultline\\bad", u"C:\\Program Files\\Vaultline\\break.exe"}) {
    EXPECT_FALSE(m_info->ExistsFile(refused)) << ToUtf8(refused);
  }
}

TEST_F(ReportWriterRoundTrip, RegistryValuesAndStatuses) {
  std::uint32_t number = 0;
  // The path ends in a backslash with no value name after it, which asks for the "(Default)" value
  // of the key.
  EXPECT_TRUE(m_info->GetRegDword(u"HKLM\\SOFTWARE\\Quorin\\Vaultline\\", &number));
  EXPECT_EQ(number, 7u);
  struct Case {
    WStringView path;
    bool found;
    WStringView value;
  } cases[] = {
      {u"hklm\\software\\quorin\\vaultline\\path", true, u"C:\\Program Files\\Vaultline"},
      // The reader strips quotes at both ends of a string: the first is
      // lost, not the inner ones.
      {u"hklm\\software\\quorin\\vaultline\\quoted", true, u"C:\\a b\\c.exe\" /x"},
      {u"hklm\\software\\quorin\\vaultline\\inner", true, u"say \"hi\" now"},
      {u"hklm\\software\\quorin\\vaultline\\tabbed", true, u"a\tb"},
      {u"hklm\\software\\quorin\\vaultline\\broken", false, u""},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a value that is not found must leave it empty.
    WString value;
    EXPECT_EQ(m_info->GetRegString(c.path, &value), c.found) << ToUtf8(c.path);
    EXPECT_EQ(value, c.value) << ToUtf8(c.path);
  }
  // Starts at a number that neither key has, so a status that was not filled in shows up. The
  // second query must then replace the 5 with 0.
  std::uint32_t status = 99;
  EXPECT_TRUE(m_info->GetRegKey(u"HKLM\\SOFTWARE\\Locked", &status));
  EXPECT_EQ(status, 5u);
  EXPECT_TRUE(m_info->GetRegKey(u"HKLM\\SOFTWARE\\Quorin\\Vaultline", &status));
  EXPECT_EQ(status, 0u);
}

TEST_F(ReportWriterRoundTrip, ProcessesServicesAndTheRest) {
  EXPECT_TRUE(m_info->ExistsProcess(u"C:\\Program Files\\Vaultline\\vl.exe"));
  EXPECT_TRUE(m_info->ExistsModuleInProcess(u"vl.exe", u"kernel32.dll"));
  EXPECT_FALSE(m_info->ExistsProcess(u"C:\\Tab\tbed.exe"));
  // The part before the tab, which a row split there would have given as the process path.
  EXPECT_FALSE(m_info->ExistsProcess(u"C:\\Tab"));
  EXPECT_TRUE(m_info->IsServiceRunning(u"VlSvc"));
  EXPECT_TRUE(m_info->IsServiceSigned(u"VlSvc"));
  EXPECT_TRUE(m_info->IsServiceRegistered(u"Stopped"));
  EXPECT_FALSE(m_info->IsServiceRunning(u"Stopped"));
  EXPECT_TRUE(m_info->ExistsFile(u"c:\\program files\\vaultline\\vl.exe"));
  EXPECT_TRUE(m_info->ExistsInstall(u"Vaultline Endpoint"));
  EXPECT_TRUE(m_info->ExistsLsp(u"Quorin LSP"));
  EXPECT_TRUE(m_info->ExistsLsp(u"Winsock Two"));
  EXPECT_TRUE(m_info->IsUntrustedPublisher(u"Bad Co"));
  EXPECT_EQ(m_info->GetProgramFilesFolder(), u"D:\\Programs");
  EXPECT_EQ(m_info->GetSystemFolder(), u"c:\\windows\\system32");
  std::string hosts;
  ASSERT_EQ(ReadWholeFile(m_info->GetDocumentFolder() + u"\\hosts", &hosts), kErrorSuccess);
  EXPECT_EQ(hosts, testing::Utf16LeBytes(u"127.0.0.1\tlocalhost\r\n"));
}

}  // namespace
}  // namespace solvix
