// A look inside a report: the lines each section reader keeps nothing of,
// the labels no reader takes, and each section's rows as its tables hold
// them, which must be what the reader's own lookups find.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "tests/report/report_test_util.h"

namespace solvix {
namespace {

using report_test::Lines;
using report_test::MinimalHeader;
using report_test::ReportFolder;
using report_test::Section;

// These tests open reports and check what the reader tells about its own work: the lines it
// skipped, the labels it did not take, and the rows it passes to a callback for each section. Most
// reports are put together line by line, so the expected line numbers can be counted from the
// text; one is produced by the report writer and one is the sample on disk. RowsOf gathers a
// section's rows by table name and FieldOf picks one column of a row. Section numbers serve as
// array indexes throughout, which is why the enumerators are converted here.
std::size_t Index(ReportSection section) { return static_cast<std::size_t>(section); }

// The rows of one section by table.
std::map<std::u16string_view, std::vector<ShownRow>> RowsOf(const CQrnRptInfo& info, std::size_t section) {
  // The map keys are views, so the table names have to outlive the callback. The rows are copied
  // and keep the order in which they are shown, which the documents test relies on when it indexes
  // them.
  std::map<std::u16string_view, std::vector<ShownRow>> rows;
  info.EachShownRow(section, [&rows](const ShownRow& row) { rows[row.table].push_back(row); });
  return rows;
}

// The first field of that name wins. A missing one is recorded as a failure without ending the
// test, so an empty result that was expected can still be told from a column that is not there.
WString FieldOf(const ShownRow& row, WStringView name) {
  for (const ShownField& field : row.fields) {
    if (field.strName == name) return field.strValue;
  }
  ADD_FAILURE() << "no field " << ToUtf8(name) << " in " << ToUtf8(row.strKey);
  return {};
}

// The header is three lines and a section's label and framing line two more,
// so a section's first content line is line 6.
TEST(ReportLook, EachSectionCountsTheLinesItKeepsNothingOf) {
  const struct {
    const char* what;
    const char16_t* label;
    std::initializer_list<WStringView> content;
    ReportSection section;
    std::size_t skipped;
    std::uint64_t firstLine;
    const char16_t* firstText;
    const char16_t* table;
    std::size_t rows;
  } cases[] = {
      {"a row before the first folder, a collector's error", u"File Information",
       {u"^:c:1 Name\t2 Size", u"before.txt\t1", u"", u"C:\\Windows", u"Err=5", u"a.exe\t2"}, ReportSection::kFiles, 2,
       7, u"before.txt\t1", u"files", 1},
      {"a row before the first key, a type not kept", u"Registry Information",
       {u"^:c:1 Name\t2 Type\t3 Value", u"x\tREG_SZ\ty", u"", u"HKLM\\Software\\X", u"Blob\tREG_BINARY\t00",
        u"Num\tREG_DWORD\t7", u"Bad\tREG_DWORD\tseven"},
       ReportSection::kRegistry, 3, 7, u"x\tREG_SZ\ty", u"values", 1},
      {"a service without a name, a name listed again", u"Services",
       {u"^:c:1 Name\t2 Status", u"\tStarted", u"a\tStarted", u"A\tStopped"}, ReportSection::kServices, 2, 7,
       u"\tStarted", u"services", 1},
      {"a program listed again", u"Installed Programs", {u"^:c:1 Name", u"App", u"app"}, ReportSection::kInstalled, 1,
       8, u"app", u"programs", 1},
      {"a variable that names no folder", u"Environment Variables",
       {u"^:c:1 Name\t2 Value", u"TEMP\tC:\\T", u"windir\tC:\\W"}, ReportSection::kEnvironment, 1, 7, u"TEMP\tC:\\T",
       u"folders", 1},
      {"a line that is neither name nor version", u"Product Information",
       {u"Name\tVaultline", u"Version\t1.0 (Build 5)", u"stray"}, ReportSection::kProducts, 1, 8, u"stray",
       u"products", 1},
      {"a line between the parts that labels none", u"Processes and Modules",
       {u"+ C:\\a.exe", u"  C:\\b.dll", u"", u"noise", u"Processes", u"-", u"^:c:1 Name", u"C:\\a.exe"},
       ReportSection::kProcesses, 1, 9, u"noise", u"processes", 1},
      {"an item the reader keeps nothing of", u"Miscellaneous",
       {u"^:c:1 Item\t2 Content", u"Uptime\t2 days", u"WMI Status\tOK"}, ReportSection::kMiscellaneous, 1, 7,
       u"Uptime\t2 days", u"items", 1},
      {"a line of another subsection", u"Internet Explorer",
       {u"", u"Settings", u"ProxyEnable\t0", u"", u"Certificates", u"^:c:1 Store\t2 Name", u"Root\tCA"},
       ReportSection::kBrowser, 1, 8, u"ProxyEnable\t0", u"certificates", 1},
      {"a line outside the providers", u"Winsock Catalog",
       {u"", u"Adapters", u"Ethernet\t10.0.0.1", u"", u"Lsp", u"^:c:1 Name\t2 Path", u"Filter\tC:\\f.dll",
        u"filter\tC:\\g.dll"},
       ReportSection::kWinsock, 2, 8, u"Ethernet\t10.0.0.1", u"providers", 1},
  };
  ReportFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto info = folder.Open(MinimalHeader() + Section(c.label, c.content));
    const ReportSectionRecord& record = info->GetContents().Section(c.section);
    EXPECT_TRUE(record.bWhole);
    EXPECT_EQ(record.nSkipped, c.skipped);
    const std::vector<SkippedLine>& skipped = info->GetReadingNotes().arrSkipped[Index(c.section)];
    // The count and the list agree here because no case skips more than three lines, which is
    // below the bound on the list. The check is fatal since the first entry is read next.
    ASSERT_EQ(skipped.size(), c.skipped);
    EXPECT_EQ(skipped[0].nLine, c.firstLine);
    EXPECT_EQ(skipped[0].strText, c.firstText);
    const auto rows = RowsOf(*info, Index(c.section));
    // Fatal, because at() would throw for a table that showed no row.
    ASSERT_TRUE(rows.count(c.table));
    EXPECT_EQ(rows.at(c.table).size(), c.rows);
    // Every other section read nothing, and skipped nothing.
    for (std::size_t i = 0; i < kReportSectionCount; ++i) {
      if (i != Index(c.section)) EXPECT_EQ(info->GetContents().arrSections[i].nSkipped, 0u) << i;
    }
  }
}

TEST(ReportLook, SkippedLinesAreBoundedInCountAndLength) {
  ReportFolder folder;
  WString content = u"^:c:1 Name\t2 Value\r\n";
  // Each line is 55 units over the limit, 5 for "TEMP" with its tab and 50 more, and none names a
  // folder the reader keeps, so all 40 are skipped.
  for (int i = 0; i < 40; ++i) content += u"TEMP\t" + WString(kSkippedTextUnits + 50, u'x') + u"\r\n";
  // The section is framed by hand because its content is built in the loop and not given as a
  // list.
  const auto info = folder.Open(MinimalHeader() + Lines({u"Environment Variables", u"====="}) + content + u"=====\r\n");
  // The counter goes on after the list is full: 40 lines are counted while only kSkippedShown are
  // kept.
  EXPECT_EQ(info->GetContents().Section(ReportSection::kEnvironment).nSkipped, 40u);
  const auto& skipped = info->GetReadingNotes().arrSkipped[Index(ReportSection::kEnvironment)];
  ASSERT_EQ(skipped.size(), kSkippedShown);
  EXPECT_EQ(skipped[0].strText.size(), kSkippedTextUnits);
  EXPECT_EQ(skipped[4].nLine, 11u);
}

TEST(ReportLook, LabelsNoReaderTakesAreNotedWithTheLinesSkipped) {
  ReportFolder folder;
  const WString text = MinimalHeader() + Section(u"User Information", {u"a"}) +  // lines 4-7
                       Section(u"  Nonsense  ", {u"b", u"c"}) +                  // lines 8-12
                       Section(u"File Information", {}) +                        // lines 13-15
                       Lines({u"Trailer", u"x"});                                // lines 16-17, no "=" line
  const auto info = folder.Open(text);
  const ReportReadingNotes& notes = info->GetReadingNotes();
  ASSERT_EQ(notes.arrUnknown.size(), 3u);
  EXPECT_EQ(notes.nUnknown, 3u);
  // A label that is known but has no reader keeps its id, as "User Information" does; one that is
  // not known at all gets QRNRPT_NONE.
  const struct {
    std::uint64_t line;
    const char16_t* label;
    std::int32_t id;
    std::uint64_t lines;
  } expected[] = {{4, u"User Information", IDS_INFO_USER, 3}, {8, u"Nonsense", QRNRPT_NONE, 4},
                  {16, u"Trailer", QRNRPT_NONE, 1}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(notes.arrUnknown[i].nLine, expected[i].line);
    EXPECT_EQ(notes.arrUnknown[i].strLabel, expected[i].label);
    EXPECT_EQ(notes.arrUnknown[i].nLabel, expected[i].id);
    EXPECT_EQ(notes.arrUnknown[i].nLines, expected[i].lines);
  }
  // The sum over the labels, 3 + 4 + 1; the label lines themselves are not in it.
  EXPECT_EQ(notes.nUnknownLines, 8u);
  // An empty section between two labels that are not taken still counts as read whole.
  EXPECT_TRUE(info->GetContents().Section(ReportSection::kFiles).bWhole);
  // The next report starts with none.
  const auto clean = folder.Open(MinimalHeader() + Section(u"File Information", {}));
  EXPECT_EQ(clean->GetReadingNotes().nUnknown, 0u);
}

TEST(ReportLook, DocumentsAreListedWithTheFileTheyAreWrittenAs) {
  ReportFolder folder;
  // A document is its path, a "-" line and its numbered lines. The second path follows the last
  // line of the first document directly, so no blank line is needed between them.
  const auto info = folder.Open(
      MinimalHeader() + Section(u"Documents", {u"C:\\WINDOWS\\system32\\drivers\\etc\\hosts", u"-",
                                               u"1\t127.0.0.1 localhost", u"2\t::1 localhost", u"D:\\notes\\other.txt",
                                               u"-", u"1\tx"}));
  const auto rows = RowsOf(*info, Index(ReportSection::kDocuments));
  ASSERT_EQ(rows.at(u"documents").size(), 2u);
  const ShownRow& hosts = rows.at(u"documents")[0];
  EXPECT_EQ(hosts.strKey, u"C:\\WINDOWS\\system32\\drivers\\etc\\hosts");
  EXPECT_EQ(FieldOf(hosts, u"file"), u"hosts");
  EXPECT_EQ(FieldOf(hosts, u"lines"), u"2");
  const ShownRow& other = rows.at(u"documents")[1];
  EXPECT_EQ(other.strKey, u"D:\\notes\\other.txt");
  // Only the hosts document has a file name to be written as; for this one the field is present
  // but empty.
  EXPECT_EQ(FieldOf(other, u"file"), u"");
  EXPECT_EQ(FieldOf(other, u"lines"), u"1");
}

// A report the collector's way, one row of each kind: each shows under its
// section's table by the key its lookups take, its fields named by column.
TEST(ReportLook, RowsOfEverySectionAsTheWriterWroteThem) {
  using namespace report_testing;
  // The process tree repeats the paths of the process and module lists, so the tables can be
  // checked against each other by path. The two provider lists hold different names, so a row
  // shown under the wrong section would be noticed.
  ReportDescription d;
  d.strReportTime = u"2024-03-05 PM 2:30:15";
  d.arrProducts = {{u"Vaultline", u"5.2.0.318 (Build 318)"}};
  d.arrFolders = {{u"C:\\Windows", {{u"notepad.exe", u"10.0.1", u"1,024", u"a", u"Microsoft", u"Windows", u"Signed"}}, {}}};
  // The text value is given with its quotes and is expected without them below. The 5 is the key's
  // status, not a count of its values.
  d.arrRegKeys = {{u"HKLM\\Software\\X", {{u"Text", u"REG_SZ", u"\"quoted\""}, {u"Count", u"REG_DWORD", u"7"}}, 5}};
  d.arrDocuments = {{u"C:\\Windows\\system32\\drivers\\etc\\hosts", {u"127.0.0.1 localhost"}}};
  d.arrProcessTree = {{u"C:\\A\\b.exe", {u"C:\\A\\c.dll"}, false}};
  d.arrProcesses = {{u"C:\\A\\b.exe", u"44", u"b.exe -x", u"1.0", u"Q", u"B"}};
  d.arrModules = {{u"c.dll", u"C:\\A\\c.dll", u"2.0", u"Q", u"C"}};
  d.arrEnvironment = {{u"ProgramFiles", u"C:\\Program Files"}};
  d.arrCertificates = {{u"Disallowed", u"Bad CA", u"Bad CA", u"Bad CA", u"2030-01-01"}};
  d.arrNetworkLsp = {{u"Net LSP", u"C:\\n.dll"}};
  d.arrWinsockLsp = {{u"Ws LSP", u"C:\\w.dll"}};
  d.arrServices = {{u"VlxSvc", u"Started", u"12", u"C:\\v.exe", u"Signed"}};
  d.arrInstalled = {{u"Vaultline", u"5.2", u"Quorin"}};
  d.arrEtc = {{IDS_ETC_WMI, {}, u"OK"}};
  d.arrEvents = {{u"20240305 143000", u"Sys", u"Disk", u"Warning", 51, u"slow", {}}};
  ReportFolder folder;
  const ReportLabels english = ReportLabels::English();
  // The writer and the reader are tested together: the labels and columns written here must be
  // those the reader recognises.
  ASSERT_EQ(WriteReport(d, english, folder.Dir().W(), u"written.qrp"), kErrorSuccess);
  CQrnRptInfo info(folder.Setup());
  ASSERT_EQ(info.OpenReport(folder.Dir().W("written.qrp")), kErrorSuccess);
  // The spelling of the keys matters, as they are compared exactly. Products, processes,
  // providers, services and programs show lower-case keys, while files, registry entries and
  // documents keep the case they were written in. Some values change too: REG_DWORD shows as
  // "number", "OK" as "ok", and the tag "Sys" as the log name "System". Events have a section
  // number of their own, kShownEvents, so the column holds plain numbers instead of the
  // enumeration.
  const struct {
    std::size_t section;
    const char16_t* table;
    const char16_t* key;
    const char16_t* field;
    const char16_t* value;
  } cases[] = {
      {Index(ReportSection::kProducts), u"products", u"vaultline", u"version", u"5.2.0.318 (Build 318)"},
      {Index(ReportSection::kFiles), u"files", u"C:\\Windows\\notepad.exe", u"size", u"1,024"},
      {Index(ReportSection::kFiles), u"files", u"C:\\Windows\\notepad.exe", u"sign_verify", u"Signed"},
      {Index(ReportSection::kRegistry), u"keys", u"HKLM\\Software\\X", u"status", u"5"},
      {Index(ReportSection::kRegistry), u"values", u"HKLM\\Software\\X\\Text", u"value", u"quoted"},
      {Index(ReportSection::kRegistry), u"values", u"HKLM\\Software\\X\\Count", u"type", u"number"},
      {Index(ReportSection::kDocuments), u"documents", u"C:\\Windows\\system32\\drivers\\etc\\hosts", u"file",
       u"hosts"},
      {Index(ReportSection::kProcesses), u"processes", u"c:\\a\\b.exe", u"pid", u"44"},
      {Index(ReportSection::kProcesses), u"modules", u"C:\\A\\c.dll", u"version", u"2.0"},
      {Index(ReportSection::kProcesses), u"loaded", u"c:\\a\\b.exe", u"module", u"c:\\a\\c.dll"},
      {Index(ReportSection::kEnvironment), u"folders", u"ProgramFiles", u"value", u"C:\\Program Files"},
      {Index(ReportSection::kBrowser), u"certificates", u"Bad CA", u"store", u"Disallowed"},
      {Index(ReportSection::kNetwork), u"providers", u"net lsp", u"path", u"C:\\n.dll"},
      {Index(ReportSection::kWinsock), u"providers", u"ws lsp", u"path", u"C:\\w.dll"},
      {Index(ReportSection::kServices), u"services", u"vlxsvc", u"status", u"Started"},
      {Index(ReportSection::kServices), u"image paths", u"c:\\v.exe", u"service", u"VlxSvc"},
      {Index(ReportSection::kInstalled), u"programs", u"vaultline", u"company", u"Quorin"},
      {Index(ReportSection::kMiscellaneous), u"items", u"wmi", u"content", u"ok"},
      {kShownEvents, u"events", u"System", u"id", u"51"},
      {kShownEvents, u"events", u"System", u"type", u"warning"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.table) + " " + ToUtf8(c.key) + " " + ToUtf8(c.field));
    const auto rows = RowsOf(info, c.section);
    ASSERT_TRUE(rows.count(c.table));
    const auto& table = rows.at(c.table);
    // Takes the first row with the key. Tables such as the loaded modules or the events can hold
    // several rows under one key; here each has just one.
    const auto row = std::find_if(table.begin(), table.end(), [&c](const ShownRow& r) { return r.strKey == c.key; });
    // Fatal, since the row is dereferenced next.
    ASSERT_NE(row, table.end());
    EXPECT_EQ(FieldOf(*row, c.field), c.value);
  }
  // Only the providers of their own section.
  EXPECT_EQ(RowsOf(info, Index(ReportSection::kNetwork)).at(u"providers").size(), 1u);
}

// Every row shown is one the reader's lookups find, with the same value, and
// the look lists as many as the tables hold.
TEST(ReportLook, TheSampleRowsAreWhatTheLookupsFind) {
  testing::TempDir work;
  // The reader is given this folder to work in, so it has to exist before the report is opened.
  ASSERT_EQ(CreateNewPrivateFolder(work.W("work")), kErrorSuccess);
  CQrnRptInfo info({FromUtf8(SX_SOURCE_DIR "/data/Solvara.ini"), work.W("work")});
  ASSERT_EQ(info.OpenReport(FromUtf8(SX_SOURCE_DIR "/data/sample/sample.qrp")), kErrorSuccess);
  std::map<std::u16string_view, std::size_t> counts;
  // The range runs past the report's own sections to the events, which are counted below.
  for (std::size_t section = 0; section < kShownSectionCount; ++section) {
    info.EachShownRow(section, [&](const ShownRow& row) {
      SCOPED_TRACE(ToUtf8(row.table) + " " + ToUtf8(row.strKey));
      // Counted by table name across all sections, so the providers of the network and Winsock
      // sections add up to one number.
      ++counts[row.table];
      const WStringView table = row.table;
      // Each branch asks the reader for the row's key through its public lookups. Tables without a
      // branch, such as certificates and products, are compared by count alone.
      if (table == u"files") {
        std::uint64_t size = 0;
        EXPECT_TRUE(info.GetFileSize(row.strKey, &size));
        WString shown = FieldOf(row, u"size");
        // Sizes are shown as the report writes them, with thousands separators, while the lookup
        // gives a number: "1,024" has to lose its comma to equal 1024.
        shown.erase(std::remove(shown.begin(), shown.end(), u','), shown.end());
        EXPECT_EQ(FromAscii(std::to_string(size)), shown);
      } else if (table == u"keys") {
        std::uint32_t status = 0;
        EXPECT_TRUE(info.GetRegKey(row.strKey, &status));
        EXPECT_EQ(FromAscii(std::to_string(status)), FieldOf(row, u"status"));
      } else if (table == u"values") {
        std::uint32_t number = 0;
        WString text;
        // The shown type decides which lookup must find the value, as numbers and strings are held
        // apart.
        if (FieldOf(row, u"type") == u"number") {
          EXPECT_TRUE(info.GetRegDword(row.strKey, &number));
          EXPECT_EQ(FromAscii(std::to_string(number)), FieldOf(row, u"value"));
        } else {
          EXPECT_TRUE(info.GetRegString(row.strKey, &text));
          EXPECT_EQ(text, FieldOf(row, u"value"));
        }
      } else if (table == u"processes") {
        EXPECT_TRUE(info.ExistsProcess(row.strKey));
      } else if (table == u"modules") {
        // "*" stands for any process, because a row of this table does not say who loaded the
        // module.
        EXPECT_TRUE(info.ExistsModuleInProcess(u"*", row.strKey));
      } else if (table == u"loaded") {
        EXPECT_TRUE(info.ExistsModuleInProcess(row.strKey, FieldOf(row, u"module")));
      } else if (table == u"services") {
        EXPECT_TRUE(info.IsServiceRegistered(row.strKey));
        // Checked in both directions: a service whose status is anything but "Started" must not be
        // reported as running.
        EXPECT_EQ(info.IsServiceRunning(row.strKey), EqualsNoCase(FieldOf(row, u"status"), u"Started"));
      } else if (table == u"image paths") {
        // The path of a service's program has to be found as a file, even though this row comes
        // from the services section.
        EXPECT_TRUE(info.ExistsFile(row.strKey));
      } else if (table == u"programs") {
        EXPECT_TRUE(info.ExistsInstall(row.strKey));
      } else if (table == u"providers") {
        EXPECT_TRUE(info.ExistsLsp(row.strKey));
      }
    });
  }
  // As many as the tables hold, each key once.
  std::map<WString, std::size_t> held;
  // A dumped entry begins with the name of its table, followed by "|"; the text before the first
  // bar is what gets counted.
  for (const WString& entry : CQrnRptInfoTestAccess::Dump(info)) ++held[entry.substr(0, entry.find(u'|'))];
  EXPECT_EQ(counts[u"files"], held[u"files"]);
  EXPECT_EQ(counts[u"keys"], held[u"registry keys"]);
  // The reader holds strings and numbers in two tables, but the look shows them as one.
  EXPECT_EQ(counts[u"values"], held[u"registry strings"] + held[u"registry numbers"]);
  EXPECT_EQ(counts[u"processes"], held[u"processes"]);
  EXPECT_EQ(counts[u"modules"], held[u"modules"]);
  EXPECT_EQ(counts[u"services"], held[u"services"]);
  EXPECT_EQ(counts[u"image paths"], held[u"service image paths"]);
  EXPECT_EQ(counts[u"programs"], held[u"installed"]);
  EXPECT_EQ(counts[u"providers"], held[u"lsp"]);
  EXPECT_EQ(counts[u"certificates"], held[u"certificate"]);
  EXPECT_EQ(counts[u"products"], held[u"products"]);
  // The events are compared with the three lists directly instead of with the dump.
  EXPECT_EQ(counts[u"events"], info.GetAppEvents().size() + info.GetSysEvents().size() + info.GetSecEvents().size());
  // Equal counts could both be zero, so this makes sure that the sample really has events. The
  // loaded modules get the same check because they are not compared with a held count.
  EXPECT_GT(counts[u"events"], 0u);
  EXPECT_GT(counts[u"loaded"], 0u);
  // A fixed number taken from the sample report; it has to change when documents are added to the
  // sample or removed from it.
  EXPECT_EQ(counts[u"documents"], 4u);
}

}  // namespace
}  // namespace solvix
