#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/core/command_line.h"
#include "app/core/dropped_report.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/system_helpers.h"
#include "tests/support/links.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "platform/win_handle.h"
#endif

namespace solvix {
namespace {

using testing::TempDir;

// The two checks read a name differently. A report's extension starts at the first dot, so
// x.v2.qrp has .v2.qrp and fails, while a bare .qrp passes. For archives the ending counts, but
// .arc with nothing before it is refused.
TEST(DroppedReport, ArchivesAndReportsAreKnownByTheirNames) {
  const struct {
    WString path;
    bool archive;
  } archives[] = {
      {u"C:\\in\\report.arc", true}, {u"C:\\in\\REPORT.ARC", true}, {u"x.Arc", true},
      {u".arc", false},              {u"C:\\in\\report.qrp", false}, {u"C:\\in\\report.arc.txt", false},
      {u"arc", false},
  };
  for (const auto& c : archives) EXPECT_EQ(IsArchivePath(c.path), c.archive) << ToUtf8(c.path);

  const struct {
    WString name;
    bool report;
  } reports[] = {
      {u"report.qrp", true}, {u"report.QRP", true}, {u".qrp", true},      {u"x.v2.qrp", false},
      {u"qrp", false},       {u"a.qrpx", false},    {u"a.b.arc", false},
  };
  for (const auto& c : reports) EXPECT_EQ(HasReportExtension(c.name), c.report) << ToUtf8(c.name);
}

TEST(DroppedReport, ViewerLaunchNamesTheViewerByItsPathAndQuotesEveryPath) {
  EXPECT_EQ(ReportViewerPath(u"C:\\Tools"), u"C:\\Tools\\QrnRptV.exe");
  ProgramLaunch launch;
  ASSERT_EQ(ReportViewerLaunch(u"C:\\Program Files\\Q\\QrnRptV.exe", u"D:\\in box\\r.arc",
                               u"C:\\Temp\\Solvix12\\Arc", &launch),
            kErrorSuccess);
  EXPECT_EQ(launch.Program(), u"C:\\Program Files\\Q\\QrnRptV.exe");
  EXPECT_EQ(launch.CommandLine(),
            u"\"C:\\Program Files\\Q\\QrnRptV.exe\" /x \"D:\\in box\\r.arc\" /target=\"C:\\Temp\\Solvix12\\Arc\" /ui");
  EXPECT_EQ(launch.Folder(), u"C:\\Program Files\\Q");
  // A viewer folder given as a relative path (-exepath Tools) would be
  // searched for: no launch.
  EXPECT_EQ(ReportViewerLaunch(u"Tools\\QrnRptV.exe", u"D:\\r.arc", u"C:\\Temp\\Arc", &launch), kErrorBadPathName);
  EXPECT_TRUE(launch.Program().empty());
}

// Stands in for the report viewer: remembers the command lines and makes the
// files an unpacked archive would hold.
class CFakeViewer : public ICommandRunner {
 public:
  explicit CFakeViewer(std::vector<std::pair<WString, std::string>> files) : m_arrFiles(std::move(files)) {}
  bool Run(const ProgramLaunch& launch, bool wait) override {
    m_arrCommands.emplace_back(launch.CommandLine());
    m_arrPrograms.emplace_back(launch.Program());
    m_bWaited = wait;
    for (const auto& [path, bytes] : m_arrFiles) {
      WStringArray made;
      const std::size_t cut = path.rfind(u'\\');
      CreateFolderTree(path.substr(0, cut), &made);
      WriteWholeFile(path, bytes);
    }
    return true;
  }
  std::vector<std::pair<WString, std::string>> m_arrFiles;
  WStringArray m_arrCommands;
  WStringArray m_arrPrograms;
  bool m_bWaited = false;
};

class DroppedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_strWork = m_dir.W("work");
    m_strViewerFolder = m_dir.W("viewer");
    WStringArray made;
    ASSERT_TRUE(CreateFolderTree(m_strWork, &made));
    ASSERT_TRUE(CreateFolderTree(m_strViewerFolder, &made));
    // The folder archives are unpacked into. SetUp leaves it uncreated, so
    // AMissingViewerStopsBeforeAnythingRuns can show that the resolver makes it.
    m_strArc = m_strWork + u"\\Arc";
  }
  // The file only has to exist at the expected path, since the fake runner does not start it; two
  // bytes are enough.
  void InstallViewer() { ASSERT_EQ(WriteWholeFile(ReportViewerPath(m_strViewerFolder), "MZ"), kErrorSuccess); }

  TempDir m_dir;
  WString m_strWork;
  WString m_strViewerFolder;
  WString m_strArc;
};

// No viewer is installed here: a dropped file that is not an archive has to resolve without one,
// whatever its extension.
TEST_F(DroppedFileTest, AnyFileThatIsNotAnArchiveIsTheReportItself) {
  CFakeViewer viewer({});
  for (const WString& dropped : {m_dir.Write("report.QRP", "r"), m_dir.Write("notes.txt", "n")}) {
    WString extract;
    WString report;
    EXPECT_EQ(ResolveDroppedFile(dropped, m_strWork, m_strViewerFolder, viewer, &extract, &report),
              DropResult::kReport);
    EXPECT_EQ(report, dropped);
    EXPECT_TRUE(extract.empty());
  }
  EXPECT_TRUE(viewer.m_arrCommands.empty());
}

TEST_F(DroppedFileTest, AnArchiveIsUnpackedByTheViewerAndItsReportFound) {
  InstallViewer();
  CFakeViewer viewer({{m_strArc + u"\\readme.txt", "x"},
                      {m_strArc + u"\\sub\\deeper\\PC1.qrp", "report"},
                      {m_strArc + u"\\sub\\Evt_System.txt", "events"}});
  WString extract;
  WString report;
  const WString archive = m_dir.Write("a b.arc", "archive");
  ASSERT_EQ(ResolveDroppedFile(archive, m_strWork, m_strViewerFolder, viewer, &extract, &report),
            DropResult::kReport);
  ASSERT_EQ(viewer.m_arrCommands.size(), 1u);
  ProgramLaunch expected;
  ASSERT_EQ(ReportViewerLaunch(ReportViewerPath(m_strViewerFolder), archive, m_strArc, &expected), kErrorSuccess);
  EXPECT_EQ(viewer.m_arrCommands[0], expected.CommandLine());
  EXPECT_EQ(viewer.m_arrPrograms, WStringArray{ReportViewerPath(m_strViewerFolder)});
  EXPECT_TRUE(viewer.m_bWaited);
  EXPECT_EQ(extract, m_strArc);
  EXPECT_EQ(report, m_strArc + u"\\sub\\deeper\\PC1.qrp");
}

TEST_F(DroppedFileTest, FilesOfAFolderComeBeforeItsSubfolders) {
  InstallViewer();
  // By name the folder a sorts before top.qrp, so a plain walk in name order would answer
  // first.qrp.
  CFakeViewer viewer({{m_strArc + u"\\a\\first.qrp", "1"}, {m_strArc + u"\\top.qrp", "2"}});
  WString extract;
  WString report;
  ASSERT_EQ(ResolveDroppedFile(m_dir.Write("x.arc", "a"), m_strWork, m_strViewerFolder, viewer, &extract, &report),
            DropResult::kReport);
  EXPECT_EQ(report, m_strArc + u"\\top.qrp");
}

TEST_F(DroppedFileTest, AnArchiveWithoutAReportLeavesItsFilesUntilTheNextDrop) {
  InstallViewer();
  // The extension is taken from the first dot, so x.v2.qrp is not a report.
  CFakeViewer viewer({{m_strArc + u"\\x.v2.qrp", "r"}});
  WString extract;
  WString report;
  EXPECT_EQ(ResolveDroppedFile(m_dir.Write("a.b.arc", "a"), m_strWork, m_strViewerFolder, viewer, &extract, &report),
            DropResult::kReportMissing);
  EXPECT_EQ(extract, m_strArc);
  EXPECT_TRUE(PathExists(m_strArc + u"\\x.v2.qrp"));

  // The next drop removes the previous archive's folder first.
  CFakeViewer none({});
  // extract still holds the folder of the first drop when this call starts. The call deletes that
  // folder and clears the string, although the new file is a plain report.
  EXPECT_EQ(ResolveDroppedFile(m_dir.Write("r.qrp", "r"), m_strWork, m_strViewerFolder, none, &extract, &report),
            DropResult::kReport);
  EXPECT_TRUE(extract.empty());
  EXPECT_FALSE(PathExists(m_strArc));
}

TEST_F(DroppedFileTest, AMissingViewerStopsBeforeAnythingRuns) {
  CFakeViewer viewer({{m_strArc + u"\\r.qrp", "r"}});
  WString extract;
  WString report = u"unchanged";
  EXPECT_EQ(ResolveDroppedFile(m_dir.Write("r.arc", "a"), m_strWork, m_strViewerFolder, viewer, &extract, &report),
            DropResult::kViewerMissing);
  EXPECT_TRUE(viewer.m_arrCommands.empty());
  EXPECT_TRUE(extract.empty());
  EXPECT_EQ(report, u"unchanged");
  // The target folder is made before the viewer is looked for.
  EXPECT_TRUE(PathExists(m_strArc));
}

// Whatever is at "<work>\\Arc" before a drop (here a link to a folder
// elsewhere) is never unpacked into or through: the viewer gets a new folder
// of the program's own beside it.
TEST_F(DroppedFileTest, ALinkPlantedAsTheArchiveFolderIsNeverUnpackedThrough) {
  InstallViewer();
  WStringArray made;
  const WString outside = m_dir.W("outside");
  ASSERT_TRUE(CreateFolderTree(outside, &made));
  if (!testing::MakeFolderLink(m_strArc, outside)) GTEST_SKIP() << "no links on this system";
  CFakeViewer viewer({});
  WString extract;
  WString report;
  const WString archive = m_dir.Write("r.arc", "a");
  EXPECT_EQ(ResolveDroppedFile(archive, m_strWork, m_strViewerFolder, viewer, &extract, &report),
            DropResult::kReportMissing);
  ASSERT_EQ(viewer.m_arrCommands.size(), 1u);
  EXPECT_TRUE(StartsWith(extract, m_strArc + u"-")) << ToUtf8(extract);
  ProgramLaunch expected;
  ASSERT_EQ(ReportViewerLaunch(ReportViewerPath(m_strViewerFolder), archive, extract, &expected), kErrorSuccess);
  EXPECT_EQ(viewer.m_arrCommands[0], expected.CommandLine());
  FindData entry;
  CFindFile find;
  ASSERT_EQ(find.First(m_strArc, &entry), kErrorSuccess);
  EXPECT_NE(entry.m_dwAttributes & kFileAttributeReparsePoint, 0u) << "the link stays as it was";
  find.Close();
  testing::RemoveFolderLink(m_strArc);
}

// A link put in place of the work folder itself (the user's programs may
// rename the program's folder away) is not unpacked through either: nothing
// is made behind it and the viewer is not started.
TEST_F(DroppedFileTest, ALinkInPlaceOfTheWorkFolderIsNeverUnpackedThrough) {
  InstallViewer();
  WStringArray made;
  const WString outside = m_dir.W("outside");
  ASSERT_TRUE(CreateFolderTree(outside, &made));
  ASSERT_EQ(RemoveFolder(m_strWork), kErrorSuccess);
  if (!testing::MakeFolderLink(m_strWork, outside)) GTEST_SKIP() << "no links on this system";
  CFakeViewer viewer({});
  WString extract;
  WString report;
  EXPECT_EQ(ResolveDroppedFile(m_dir.Write("r.arc", "a"), m_strWork, m_strViewerFolder, viewer, &extract, &report),
            DropResult::kNoExtractFolder);
  EXPECT_TRUE(viewer.m_arrCommands.empty());
  EXPECT_TRUE(extract.empty());
  CFindFile find;
  FindData entry;
  EXPECT_EQ(find.First(outside + u"\\*", &entry), kErrorSuccess);
  bool empty = true;
  do empty = empty && entry.IsDotEntry();
  while (find.Next(&entry));
  EXPECT_TRUE(empty) << "something was made behind the link";
  find.Close();
  testing::RemoveFolderLink(m_strWork);
}

// A folder left at the name (an archive of an earlier drop that could not
// all be removed) is not unpacked into either, and keeps what it holds.
TEST_F(DroppedFileTest, AFolderLeftAsTheArchiveFolderIsLeftAlone) {
  InstallViewer();
  WStringArray made;
  ASSERT_TRUE(CreateFolderTree(m_strArc, &made));
  ASSERT_EQ(WriteWholeFile(m_strArc + u"\\old.qrp", "old"), kErrorSuccess);
  CFakeViewer viewer({});
  WString extract;
  WString report;
  EXPECT_EQ(ResolveDroppedFile(m_dir.Write("r.arc", "a"), m_strWork, m_strViewerFolder, viewer, &extract, &report),
            DropResult::kReportMissing);
  EXPECT_NE(extract, m_strArc);
  EXPECT_TRUE(report.empty()) << "the report left in the old folder is not taken";
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(m_strArc + u"\\old.qrp", &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "old");
  // The program's own folder goes at the next drop.
  CFakeViewer none({});
  EXPECT_EQ(ResolveDroppedFile(m_dir.Write("r.qrp", "r"), m_strWork, m_strViewerFolder, none, &extract, &report),
            DropResult::kReport);
  EXPECT_TRUE(PathExists(m_strArc + u"\\old.qrp"));
}

// Drops come from processes without this program's rights. A forged name
// starts nothing and changes nothing: not the viewer, not a scan, not the
// folder of the archive before.
TEST_F(DroppedFileTest, ForgedNamesStartNothing) {
  // The viewer is installed and the fake would unpack a report, so a refusal below has to come
  // from the check of the name.
  InstallViewer();
  const WString good = m_dir.Write("good.arc", "a");
  m_dir.Write("quo\"ted.arc", "a");  // where the file system allows the name
  WStringArray made;
  ASSERT_TRUE(CreateFolderTree(m_dir.W("folder.arc"), &made));
#ifdef _WIN32
  const WString root = u"C:\\";
#else
  const WString root = u"/";
#endif
  const WString forged[] = {
      good + u"\" /target=\"" + m_dir.W() + u"\" \"b.arc",  // ends in .arc, adds an argument
      m_dir.W("quo\"ted.arc"),
      u"\\\\attacker\\share\\report.arc",  // UNC
      u"\\\\attacker@SSL\\DavWWWRoot\\report.arc",  // WebDAV
      u"\\\\?\\UNC\\attacker\\share\\report.arc",
      u"\\\\.\\C:\\report.arc",
      m_dir.W("folder.arc"),   // a folder
      m_dir.W("missing.arc"),  // no such file
      m_dir.W("missing.qrp"),
      u"good.arc",  // relative
      root,
      u"",
  };
  // Set as if an earlier archive had been unpacked. An accepted drop would delete that folder and
  // clear the string; a refused one keeps both.
  WString extract = m_strArc;
  made.clear();
  ASSERT_TRUE(CreateFolderTree(m_strArc, &made));
  for (const WString& name : forged) {
    CFakeViewer viewer({{m_strArc + u"\\r.qrp", "r"}});
    WString report = u"unchanged";
    EXPECT_FALSE(IsAcceptedDropName(name)) << ToUtf8(name);
    EXPECT_EQ(ResolveDroppedFile(name, m_strWork, m_strViewerFolder, viewer, &extract, &report), DropResult::kRefused)
        << ToUtf8(name);
    EXPECT_TRUE(viewer.m_arrCommands.empty()) << ToUtf8(name);
    EXPECT_EQ(report, u"unchanged");
    EXPECT_EQ(extract, m_strArc) << "the previous archive's folder stays";
  }
  EXPECT_TRUE(PathExists(m_strArc));
  EXPECT_TRUE(IsAcceptedDropName(good));
}

// Each path comes back out of the viewer's command line exactly, by the
// splitting rules of the C runtime.
TEST(DroppedReport, ArgumentsAreQuotedForTheRuntimesSplitting) {
  const struct {
    WString arg;
    WString quoted;
  } cases[] = {
      {u"C:\\in box\\r.arc", u"\"C:\\in box\\r.arc\""},
      {u"C:\\Temp\\", u"\"C:\\Temp\\\\\""},               // a closing backslash is doubled
      {u"a\"b", u"\"a\\\"b\""},                            // a quote is escaped
      {u"a\\\"b", u"\"a\\\\\\\"b\""},                     // backslashes before a quote are doubled
      {u"a\\\\b", u"\"a\\\\b\""},                           // other backslashes stay as they are
      {u"", u"\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteCommandLineArgument(c.arg), c.quoted) << ToUtf8(c.arg);
}

#ifdef _WIN32
TEST(DroppedReport, TheViewerSplitsItsCommandLineBackIntoTheSamePaths) {
  const WString viewer = u"C:\\Program Files\\Q\\QrnRptV.exe";
  const struct {
    WString archive;
    WString target;
  } cases[] = {
      {u"C:\\in box\\r.arc", u"C:\\Temp\\Solvix12\\Arc"},
      {u"C:\\a\\\\b.arc", u"C:\\Temp dir\\"},
      {u"D:\\x y\\\\", u"C:\\t"},
  };
  for (const auto& c : cases) {
    ProgramLaunch launch;
    ASSERT_EQ(ReportViewerLaunch(viewer, c.archive, c.target, &launch), kErrorSuccess);
    const WString& line = launch.CommandLine();
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(win::W(line), &count);
    ASSERT_NE(argv, nullptr);
    const win::CScopedLocal owner(argv);
    WStringArray args;
    for (int i = 0; i < count; ++i) args.push_back(win::FromW(argv[i]));
    EXPECT_EQ(args, (WStringArray{viewer, u"/x", c.archive, u"/target=" + c.target, u"/ui"})) << ToUtf8(line);
  }
}
#endif

// Both folders give the same empty string, so a caller cannot tell a missing folder from one
// without a report.
TEST(FindReportFile, AnswersEmptyForAMissingOrEmptyFolder) {
  TempDir dir;
  EXPECT_EQ(FindReportFile(dir.W("missing")), u"");
  EXPECT_EQ(FindReportFile(dir.W()), u"");
}

}  // namespace
}  // namespace solvix
