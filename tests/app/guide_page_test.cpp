/*
 * Checks how a trouble's guide gets from the data folder to the user: the paths and caption, the
 * check against a signed bundle, the text shown when no view can be had, the detail's data file
 * and the private copy. The path functions tie the parts together, since the same layout holds in
 * the data folder and in the copy. ReadGuidePage fills a list of checked files, CGuideCopy writes
 * that list below a work folder, and CGuideDataFile then puts the detail inside the copy. For the
 * signed tests the order matters: write the files, sign, open the bundle, and only then change
 * something on disk.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/core/guide_page.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/signature.h"
#include "platform/system_helpers.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::TempDir;
using testing::Utf16LeBytes;

TEST(GuidePaths, FollowTheGuideFolderLayout) {
  EXPECT_EQ(GuidePagePath(u"C:\\Solvix\\Data", u"1234", u"ko_kr"),
            u"C:\\Solvix\\Data\\Guide\\BRVDG-1234\\ko_kr\\BRVDG-1234.html");
  // The data file's folder carries the bare id, the page's folder the id with its prefix:
  // Guide\1234 against Guide\BRVDG-1234. So writing data.xml never touches the folder whose files
  // are checked.
  EXPECT_EQ(GuideDataPath(u"C:\\Solvix\\Data", u"1234", u"en_US"), u"C:\\Solvix\\Data\\Guide\\1234\\en_US\\data.xml");
  EXPECT_EQ(GuidePageAddress(u"C:\\Solvix\\Data\\Guide\\BRVDG-1\\ko_kr\\BRVDG-1.html"),
            u"file://C:\\Solvix\\Data\\Guide\\BRVDG-1\\ko_kr\\BRVDG-1.html");
  EXPECT_EQ(GuideCaption(u"Guide", u"1234"), u"Guide [1234]");
  // An empty id still gets its brackets.
  EXPECT_EQ(GuideCaption(u"가이드", u""), u"가이드 []");
}

// Without an HTML view the window shows the notice, the address and the
// detail as lines: the unsigned services one a line.
// A guide page is checked through the bundle when it is shown: the page and
// the files of the trouble's guide folder (its images, its other languages,
// the scripts they share), as they are then; the other troubles' pages and
// the data files the window writes do not count.
TEST(GuidePageCheck, ThePageAndItsFilesMustMatchTheBundleWhenShown) {
  // Cuts the ko_kr page's path after its last backslash and appends the name. With "..\shared.js"
  // that leads one level up, to Guide\BRVDG-77\shared.js, which lies beside both language folders.
  const auto image = [](const WString& data, WStringView name) {
    const WString page = GuidePagePath(data, u"77", u"ko_kr");
    return page.substr(0, page.rfind(u'\\') + 1) + WString(name);
  };
  P256PrivateKey key;
  ASSERT_EQ(GenerateP256Key(&key), kErrorSuccess);
  // An ASSERT in here returns from the lambda only: a failed write marks the test as failed, but
  // the caller runs on.
  const auto write = [](const WString& path, std::string_view bytes) {
    WStringArray made;
    ASSERT_TRUE(CreateFolderTree(path.substr(0, path.rfind(u'\\')), &made));
    ASSERT_EQ(WriteWholeFile(path, bytes), kErrorSuccess);
  };
  // Each change is made after signing, and the problem is what a check of the ko_kr page of 77
  // must then report. A listed file with other bytes gives kDigestDiffers, a file the signature
  // never saw kNotListed, a listed page that is gone kMissingFile. The data file goes to Guide\77,
  // outside Guide\BRVDG-77, and so changes nothing.
  const struct {
    const char* what;
    std::function<void(const WString& data)> change;
    BundleProblem problem;
  } cases[] = {
      {"as signed", [](const WString&) {}, BundleProblem::kNone},
      {"the page changed",
       [&](const WString& data) { write(GuidePagePath(data, u"77", u"ko_kr"), "<html>planted</html>"); },
       BundleProblem::kDigestDiffers},
      {"an image changed",
       [&](const WString& data) {
         write(image(data, u"img\\a.png"), "planted");
       },
       BundleProblem::kDigestDiffers},
      {"an image added",
       [&](const WString& data) { write(image(data, u"b.png"), "new"); },
       BundleProblem::kNotListed},
      {"the page removed", [&](const WString& data) { RemoveFile(GuidePagePath(data, u"77", u"ko_kr")); },
       BundleProblem::kMissingFile},
      {"another trouble's page changed",
       [&](const WString& data) { write(GuidePagePath(data, u"88", u"ko_kr"), "<html>planted</html>"); },
       BundleProblem::kNone},
      {"the page in another language changed",
       [&](const WString& data) { write(GuidePagePath(data, u"77", u"en_us"), "<html>planted</html>"); },
       BundleProblem::kDigestDiffers},
      {"the script the pages share changed",
       [&](const WString& data) { write(image(data, u"..\\shared.js"), "planted();"); }, BundleProblem::kDigestDiffers},
      {"the data file written",
       [&](const WString& data) { write(GuideDataPath(data, u"77", u"ko_kr"), "detail"); }, BundleProblem::kNone},
  };
  // A new folder for each case, so that one case's change cannot show up in the next.
  for (const auto& c : cases) {
    TempDir dir;
    const WString data = dir.W();
    write(GuidePagePath(data, u"77", u"ko_kr"), "<html><img src=\"img/a.png\"></html>");
    write(image(data, u"img\\a.png"), "png");
    write(GuidePagePath(data, u"77", u"en_us"), "<html>en</html>");
    write(image(data, u"..\\shared.js"), "shared();");
    write(GuidePagePath(data, u"88", u"ko_kr"), "<html>88</html>");
    // Signed only once the five files are there, so that all of them are listed; b.png, written
    // later, is not.
    ASSERT_TRUE(SignBundle(data, key).Ok());
    CRuleBundle bundle;
    // Opened before the change is made. The differences found below therefore come from reading
    // the files at the time of the check, not at the time of opening.
    ASSERT_TRUE(CRuleBundle::OpenSigned(data, key.publicKey, &bundle).Ok());
    c.change(data);
    EXPECT_EQ(CheckGuidePage(bundle, u"77", u"ko_kr").eProblem, c.problem) << c.what;
    // Taken as it stands, every page is shown.
    if (c.problem != BundleProblem::kMissingFile) {
      // An unsigned bundle has no digests to hold the files against, so changed and added files
      // pass too. The case with the page removed is left out because there is no page to show.
      EXPECT_TRUE(CheckGuidePage(CRuleBundle::Unsigned(data), u"77", u"ko_kr").Ok()) << c.what;
    }
  }
  // A bundle left as made shows no page.
  EXPECT_FALSE(CheckGuidePage(CRuleBundle(), u"77", u"ko_kr").Ok());
}

TEST(GuideStandIn, NamesThePageAndListsTheDetail) {
  // The first service has an empty company and product: its line ends after the path, without
  // stray commas. The second has both, and they follow the path, separated by commas.
  const WString services =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<UnsignedServices>\r\n"
      u"<Service>\r\n<NAME>msupdt64</NAME>\r\n<PATH>\\??\\C:\\WINDOWS\\msupdt64.sys</PATH>\r\n<COMPANY></COMPANY>\r\n"
      u"<PRODUCT></PRODUCT>\r\n</Service>\r\n<Service>\r\n<NAME>npkcrypt</NAME>\r\n<PATH>C:\\NPKI\\npkcrypt.dll</PATH>\r\n"
      u"<COMPANY>INCA Internet</COMPANY>\r\n<PRODUCT>nProtect KeyCrypt</PRODUCT>\r\n</Service>\r\n</UnsignedServices>\r\n";
  // Text that is not a service list is shown line by line. The blank line is dropped, a bare \n
  // ends a line as \r\n does, and the line end at the close adds nothing.
  const WString lines = u"first line\r\n\r\nsecond line\n";
  // An empty detail must look like none at all: the text ends with the address, without the blank
  // line that otherwise precedes the detail.
  const WString empty;
  const struct {
    const WString* detail;
    WString shown;
  } cases[] = {
      {nullptr, u"No view:\r\nfile://C:\\g.html"},
      {&empty, u"No view:\r\nfile://C:\\g.html"},
      {&services,
       u"No view:\r\nfile://C:\\g.html\r\n\r\nmsupdt64: \\??\\C:\\WINDOWS\\msupdt64.sys\r\n"
       u"npkcrypt: C:\\NPKI\\npkcrypt.dll, INCA Internet, nProtect KeyCrypt"},
      {&lines, u"No view:\r\nfile://C:\\g.html\r\n\r\nfirst line\r\nsecond line"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GuideStandInText(u"No view:", u"file://C:\\g.html", c.detail), c.shown);
  }
}

// Makes the folder Guide\77\ko_kr beforehand but no data.xml in it, so that a test starts with a
// place to write to and decides itself whether an older file is there.
class GuideDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WStringArray made;
    ASSERT_TRUE(CreateFolderTree(m_dir.W() + u"\\Guide\\77\\ko_kr", &made));
    m_strPath = GuideDataPath(m_dir.W(), u"77", u"ko_kr");
  }
  // Uses EXPECT because an ASSERT needs a function that returns void; after a failed read the test
  // goes on with whatever bytes there are.
  std::string Read() {
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(m_strPath, &bytes), kErrorSuccess);
    return bytes;
  }
  TempDir m_dir;
  WString m_strPath;
};

TEST_F(GuideDataTest, WritesTheDetailAsUtf16WithAByteOrderMarkAndRemovesIt) {
  const WString detail = u"<services><svc name=\"서비스\"/></services>";
  {
    CGuideDataFile data;
    ASSERT_EQ(data.Write(m_strPath, &detail), kErrorSuccess);
    EXPECT_EQ(data.Path(), m_strPath);
    const std::string bytes = Read();
    // Two bytes for the byte order mark and two for each UTF-16 unit. The Korean letters take one
    // unit each, so the 38 units here make 78 bytes.
    EXPECT_EQ(bytes.size(), 2 + 2 * detail.size());
    EXPECT_EQ(bytes, Utf16LeBytes(detail, true));
    data.Remove();
    EXPECT_FALSE(PathExists(m_strPath));
    // Remove also forgets the path, so an empty Path means that the object holds no file.
    EXPECT_TRUE(data.Path().empty());
  }
  // The destructor removes a file that is still there.
  {
    CGuideDataFile data;
    ASSERT_EQ(data.Write(m_strPath, &detail), kErrorSuccess);
    EXPECT_TRUE(PathExists(m_strPath));
  }
  EXPECT_FALSE(PathExists(m_strPath));
}

TEST_F(GuideDataTest, ReplacesAnOlderFile) {
  // Far longer than the four bytes written next, so that a tail left from the old file would show.
  ASSERT_EQ(WriteWholeFile(m_strPath, std::string(500, 'x')), kErrorSuccess);
  const WString detail = u"a";
  CGuideDataFile data;
  ASSERT_EQ(data.Write(m_strPath, &detail), kErrorSuccess);
  // The length is given because the text ends in a zero byte, which would otherwise cut it short.
  // The literal is in two parts because the a is a hex digit and would be read as part of \xFE.
  EXPECT_EQ(Read(), std::string("\xFF\xFE" "a\0", 4));
}

TEST_F(GuideDataTest, NoDetailWritesAndRemovesNothing) {
  ASSERT_EQ(WriteWholeFile(m_strPath, "someone else's"), kErrorSuccess);
  const WString empty;
  // The cast gives both list entries the same type; with a plain nullptr the loop's list type
  // could not be deduced.
  for (const WString* detail : {static_cast<const WString*>(nullptr), &empty}) {
    CGuideDataFile data;
    EXPECT_EQ(data.Write(m_strPath, detail), kErrorSuccess);
    EXPECT_TRUE(data.Path().empty());
    // Nothing was written, so neither this call nor the destructor may delete the file found at
    // that path.
    data.Remove();
  }
  EXPECT_EQ(Read(), "someone else's");
}

// No guide's data folder ships: it is made for the file and goes with it,
// the folders that were there before staying.
TEST_F(GuideDataTest, AMissingFolderIsMadeAndRemovedWithTheFile) {
  const WString detail = u"x";
  // Both VL-1006 and en_us are missing here, while Guide itself exists from SetUp.
  const WString path = GuideDataPath(m_dir.W(), u"VL-1006", u"en_us");
  CGuideDataFile data;
  ASSERT_EQ(data.Write(path, &detail), kErrorSuccess);
  EXPECT_EQ(data.Path(), path);
  EXPECT_TRUE(PathExists(path));
  data.Remove();
  // Both new levels are gone, not just the inner one.
  EXPECT_FALSE(PathExists(m_dir.W() + u"\\Guide\\VL-1006"));
  EXPECT_TRUE(PathExists(m_dir.W() + u"\\Guide\\77\\ko_kr"));
}

TEST_F(GuideDataTest, AFolderThatCannotBeMadeIsAnErrorAndLeavesNothing) {
  // A file stands where the trouble's folder would go.
  ASSERT_EQ(WriteWholeFile(m_dir.W() + u"\\Guide\\VL-1006", "not a folder"), kErrorSuccess);
  const WString detail = u"x";
  CGuideDataFile data;
  EXPECT_NE(data.Write(GuideDataPath(m_dir.W(), u"VL-1006", u"en_us"), &detail), kErrorSuccess);
  EXPECT_TRUE(data.Path().empty());
  // Below a folder that could be made, the file itself cannot.
  WStringArray made;
  // Makes a folder named data.xml: the parent folder is fine, but the name of the file is taken.
  ASSERT_TRUE(CreateFolderTree(m_dir.W() + u"\\Guide\\88\\en_us\\data.xml", &made));
  EXPECT_NE(data.Write(GuideDataPath(m_dir.W(), u"88", u"en_us"), &detail), kErrorSuccess);
  EXPECT_TRUE(data.Path().empty());
}

// The guide shown is a copy of the bytes the bundle checked, laid out as a
// data folder of its own in a new private folder below the work folder.
class GuideCopyTest : public ::testing::Test {
 protected:
  // Page 77 in two languages, its image and the shared script, plus page 88 as the guide that must
  // stay out. Signing comes after the last write, as a later file would not be listed. Tests then
  // change the disk under the opened bundle.
  void SetUp() override {
    m_strData = m_data.W();
    m_strWork = m_work.W();
    Write(GuidePagePath(m_strData, u"77", u"ko_kr"), "<html><img src=\"img/a.png\"></html>");
    Write(Beside(u"img\\a.png"), "png");
    Write(GuidePagePath(m_strData, u"77", u"en_us"), "<html>en</html>");
    Write(Beside(u"..\\shared.js"), "shared();");
    Write(GuidePagePath(m_strData, u"88", u"ko_kr"), "<html>88</html>");
    ASSERT_EQ(GenerateP256Key(&m_key), kErrorSuccess);
    ASSERT_TRUE(SignBundle(m_strData, m_key).Ok());
    ASSERT_TRUE(CRuleBundle::OpenSigned(m_strData, m_key.publicKey, &m_bundle).Ok());
  }
  static void Write(const WString& path, std::string_view bytes) {
    WStringArray made;
    ASSERT_TRUE(CreateFolderTree(path.substr(0, path.rfind(u'\\')), &made));
    ASSERT_EQ(WriteWholeFile(path, bytes), kErrorSuccess);
  }
  // A file beside the ko_kr page of trouble 77, in the data folder or in `root`.
  WString Beside(WStringView name, WStringView root = {}) const {
    // Without a root the data folder is meant. Given a copy's folder, the same name leads to the
    // counterpart in the copy, as both have the same layout.
    const WString page = GuidePagePath(root.empty() ? WStringView(m_strData) : root, u"77", u"ko_kr");
    return page.substr(0, page.rfind(u'\\') + 1) + WString(name);
  }
  static std::string Read(const WString& path) {
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(path, &bytes), kErrorSuccess) << ToUtf8(path);
    return bytes;
  }
  // Counts the files and folders directly inside, without the dot entries. A folder that cannot be
  // listed gives 0, just as an empty one does.
  static std::size_t Entries(const WString& folder) {
    std::size_t n = 0;
    CFindFile find;
    FindData entry;
    if (find.First(folder + u"\\*", &entry) != kErrorSuccess) return 0;
    // First has already delivered an entry, so it is counted before Next is asked.
    do {
      if (!entry.IsDotEntry()) ++n;
    } while (find.Next(&entry));
    return n;
  }

  TempDir m_data;
  // Kept apart from the data folder, so that counting its entries shows only what a copy made or
  // left behind.
  TempDir m_work;
  WString m_strData;
  WString m_strWork;
  P256PrivateKey m_key;
  CRuleBundle m_bundle;
};

TEST_F(GuideCopyTest, ReadsThePageFirstAndEachFileOfItsGuideFolderOnce) {
  GuideFiles files;
  ASSERT_TRUE(ReadGuidePage(m_bundle, u"77", u"ko_kr", &files).Ok());
  // Two pages, the image and the shared script; page 88 belongs to another trouble.
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files.front().m_strPath, u"Guide\\BRVDG-77\\ko_kr\\BRVDG-77.html");
  EXPECT_EQ(files.front().m_bytes, "<html><img src=\"img/a.png\"></html>");
  for (const GuideFile& file : files) {
    EXPECT_TRUE(StartsWithNoCase(file.m_strPath, u"Guide\\BRVDG-77\\")) << ToUtf8(file.m_strPath);
    // The listed paths are relative to the data folder, hence the join.
    EXPECT_EQ(file.m_bytes, Read(m_strData + u"\\" + file.m_strPath)) << ToUtf8(file.m_strPath);
  }
  // A file that does not match leaves nothing read.
  Write(Beside(u"img\\a.png"), "planted");
  EXPECT_EQ(ReadGuidePage(m_bundle, u"77", u"ko_kr", &files).eProblem, BundleProblem::kDigestDiffers);
  // The list still held four files from the first read; a failed read must empty it, so that no
  // earlier bytes are taken for checked ones.
  EXPECT_TRUE(files.empty());
}

TEST_F(GuideCopyTest, TheCopyHoldsTheCheckedBytesWhateverTheDataFolderHoldsSince) {
  GuideFiles files;
  ASSERT_TRUE(ReadGuidePage(m_bundle, u"77", u"ko_kr", &files).Ok());
  // Swapped after the check, before the copy is made.
  Write(GuidePagePath(m_strData, u"77", u"ko_kr"), "<html><script>planted()</script></html>");
  Write(Beside(u"..\\shared.js"), "planted();");
  CGuideCopy copy;
  ASSERT_EQ(copy.Make(m_strWork, files), kErrorSuccess);
  // This folder plays the part of a data folder, so the page lies one Guide deeper, at
  // Guide\Guide\BRVDG-77\ko_kr below the work folder.
  EXPECT_EQ(copy.Folder(), m_strWork + u"\\Guide");
  EXPECT_TRUE(IsRealFolderAt(copy.Folder()));
  EXPECT_EQ(Read(GuidePagePath(copy.Folder(), u"77", u"ko_kr")), "<html><img src=\"img/a.png\"></html>");
  EXPECT_EQ(Read(Beside(u"img\\a.png", copy.Folder())), "png");
  EXPECT_EQ(Read(Beside(u"..\\shared.js", copy.Folder())), "shared();");
  EXPECT_EQ(Read(GuidePagePath(copy.Folder(), u"77", u"en_us")), "<html>en</html>");
  // Only the trouble's own guide.
  EXPECT_FALSE(PathExists(GuidePagePath(copy.Folder(), u"88", u"ko_kr")));
  // Counted before the data file is written, which adds a folder 77 beside BRVDG-77.
  EXPECT_EQ(Entries(copy.Folder() + u"\\Guide"), 1u);

  // The detail's data file goes where the page looks for it, in the copy.
  const WString detail = u"detail";
  CGuideDataFile data;
  ASSERT_EQ(data.Write(GuideDataPath(copy.Folder(), u"77", u"ko_kr"), &detail), kErrorSuccess);
  data.Remove();
  // Remove clears Folder, so the name is kept for the check that follows.
  const WString folder = copy.Folder();
  copy.Remove();
  EXPECT_TRUE(copy.Folder().empty());
  EXPECT_FALSE(PathExists(folder));
  EXPECT_EQ(Entries(m_strWork), 0u);
}

TEST_F(GuideCopyTest, ATakenNameGetsAnotherAndIsLeftAlone) {
  // Takes the name a copy would get first; Make must then turn to one that begins with Guide-
  // instead of writing into this folder.
  ASSERT_EQ(CreateFolder(m_strWork + u"\\Guide"), kErrorSuccess);
  GuideFiles files;
  ASSERT_TRUE(ReadGuidePage(m_bundle, u"77", u"ko_kr", &files).Ok());
  {
    CGuideCopy copy;
    ASSERT_EQ(copy.Make(m_strWork, files), kErrorSuccess);
    EXPECT_TRUE(StartsWithNoCase(copy.Folder(), m_strWork + u"\\Guide-")) << ToUtf8(copy.Folder());
    EXPECT_TRUE(PathExists(GuidePagePath(copy.Folder(), u"77", u"ko_kr")));
  }
  // The destructor removed the copy; the folder found there stays.
  EXPECT_EQ(Entries(m_strWork), 1u);
  EXPECT_TRUE(PathExists(m_strWork + u"\\Guide"));
}

TEST_F(GuideCopyTest, ACopyThatCannotBeMadeLeavesNothing) {
  GuideFiles files;
  ASSERT_TRUE(ReadGuidePage(m_bundle, u"77", u"ko_kr", &files).Ok());
  CGuideCopy copy;
  // No work folder.
  EXPECT_NE(copy.Make(m_strWork + u"\\missing", files), kErrorSuccess);
  EXPECT_TRUE(copy.Folder().empty());
  // A file that cannot be made halfway through: the same path twice.
  files.push_back(files.front());
  // The first four files can be written, and the fifth meets a path that already exists. Make must
  // take back what it has written so far, its folder included, which the entry count of 0 shows.
  EXPECT_NE(copy.Make(m_strWork, files), kErrorSuccess);
  EXPECT_TRUE(copy.Folder().empty());
  EXPECT_EQ(Entries(m_strWork), 0u);
}

}  // namespace
}  // namespace solvix
