#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <iterator>
#include <string>
#include <set>
#include <vector>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "platform/system_helpers.h"
#include "tests/support/links.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::TempDir;

// The temporary folder as the program writes paths: backslash-separated.
WString Join(const TempDir& dir, WStringView rest) { return dir.W() + u"\\" + WString(rest); }

TEST(FolderTree, CreatesOnlyTheMissingFoldersInOrder) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "a");
  WStringArray made{u"left over"};
  EXPECT_TRUE(CreateFolderTree(Join(dir, u"a\\b\\"), &made));
  EXPECT_EQ(made, (WStringArray{Join(dir, u"a\\b")}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b"));

  EXPECT_TRUE(CreateFolderTree(Join(dir, u"x\\y\\z\\\\"), &made));
  EXPECT_EQ(made, (WStringArray{Join(dir, u"x"), Join(dir, u"x\\y"), Join(dir, u"x\\y\\z")}));

  // Everything there already: nothing to make.
  EXPECT_TRUE(CreateFolderTree(Join(dir, u"a"), &made));
  EXPECT_TRUE(made.empty());
}

TEST(FolderTree, RefusesPathsWithoutADriveOrNetworkForm) {
  TempDir dir;
  for (const WString& path : {WString(u"C:\\"), WString(u"C:"), WString(u"relative\\path"), WString(u"\\single"),
                              WString(u"")}) {
    WStringArray made{u"left over"};
    EXPECT_FALSE(CreateFolderTree(path, &made)) << ToUtf8(path);
    EXPECT_TRUE(made.empty()) << ToUtf8(path);
  }
}

TEST(FolderTree, StopsAtTheFirstFolderThatCannotBeMade) {
  TempDir dir;
  dir.Write("file.txt", "not a folder");
  WStringArray made;
  EXPECT_FALSE(CreateFolderTree(Join(dir, u"file.txt\\sub\\deeper"), &made));
  EXPECT_TRUE(made.empty());
}

TEST(FolderTree, DeletesEverythingBelowAFolder) {
  TempDir dir;
  const auto root = dir.path() / "tree";
  std::filesystem::create_directories(root / "one" / "two");
  std::filesystem::create_directories(root / "empty");
  dir.Write("tree/top.txt", "x");
  dir.Write("tree/one/mid.log", "y");
  dir.Write("tree/one/two/readonly.txt", "z");
  ASSERT_EQ(SetFileAttributeBits(Join(dir, u"tree\\one\\two\\readonly.txt"), kFileAttributeReadOnly), 0u);

  EXPECT_TRUE(DeleteFolderTree(Join(dir, u"tree")));
  EXPECT_FALSE(std::filesystem::exists(root));
  EXPECT_FALSE(DeleteFolderTree(Join(dir, u"tree")));
  EXPECT_FALSE(DeleteFolderTree(Join(dir, u"never\\was")));
}

// A folder with a file that must survive whatever happens to links to it.
class LinkedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_dir.path() / "outside");
    m_dir.Write("outside/keep.txt", "keep");
  }
  // Links the program could not remove go before the folder does.
  void TearDown() override {
    for (const WString& link : m_arrPlanted) testing::RemoveFolderLink(link);
  }
  // Plants a link to "outside" at `relative`; false (and the test skips)
  // where this system makes none.
  bool Plant(WStringView relative) {
    m_arrPlanted.push_back(Join(m_dir, relative));
    return testing::MakeFolderLink(m_arrPlanted.back(), Join(m_dir, u"outside"));
  }
  bool OutsideIntact() const {
    std::string bytes;
    return ReadWholeFile(Join(m_dir, u"outside\\keep.txt"), &bytes) == kErrorSuccess && bytes == "keep" &&
           std::filesystem::directory_iterator(m_dir.path() / "outside") != std::filesystem::directory_iterator() &&
           std::next(std::filesystem::directory_iterator(m_dir.path() / "outside")) ==
               std::filesystem::directory_iterator();
  }
  bool IsRealFolder(WStringView relative) const {
    FindData entry;
    CFindFile find;
    if (find.First(Join(m_dir, relative), &entry) != kErrorSuccess) return false;
    return entry.IsDirectory() && !IsLink(relative);
  }
  bool IsLink(WStringView relative) const {
#ifdef _WIN32
    FindData entry;
    CFindFile find;
    return find.First(Join(m_dir, relative), &entry) == kErrorSuccess &&
           (entry.m_dwAttributes & kFileAttributeReparsePoint) != 0;
#else
    return std::filesystem::is_symlink(std::filesystem::symlink_status(PathOf(Join(m_dir, relative))));
#endif
  }
  static std::filesystem::path PathOf(const WString& path) {
#ifdef _WIN32
    return std::filesystem::path(std::wstring(path.begin(), path.end()));
#else
    return std::filesystem::path(ToUtf8(ReplaceAll(path, u"\\", u"/")));
#endif
  }

  TempDir m_dir;
  WStringArray m_arrPlanted;
};

// A link planted in place of a subfolder before the delete, or a folder that
// is itself a link, goes as a link: what it points at stays. (Where links
// cannot be removed as links, the delete fails and still leaves the target.)
TEST_F(LinkedFolderTest, DeletingATreeRemovesLinksWithoutFollowingThem) {
  std::filesystem::create_directories(m_dir.path() / "tree" / "sub");
  m_dir.Write("tree/sub/file.txt", "x");
  if (!Plant(u"tree\\link")) GTEST_SKIP() << "no links on this system";
  EXPECT_EQ(DeleteFolderTree(Join(m_dir, u"tree")), testing::SystemRemovesLinks());
  EXPECT_NE(PathExists(Join(m_dir, u"tree")), testing::SystemRemovesLinks());
  EXPECT_FALSE(PathExists(Join(m_dir, u"tree\\sub")));
  EXPECT_TRUE(OutsideIntact());

  ASSERT_TRUE(Plant(u"alias"));
  EXPECT_EQ(DeleteFolderTree(Join(m_dir, u"alias")), testing::SystemRemovesLinks());
  EXPECT_NE(IsLink(u"alias"), testing::SystemRemovesLinks());
  EXPECT_TRUE(OutsideIntact());
}

// A private folder is always a new one: whatever is at its name (a folder
// of someone else's with a file in it, a file, a link, a link that leads
// nowhere) is refused and stays as it was, and nothing is made through a
// link.
TEST_F(LinkedFolderTest, ANewPrivateFolderLeavesWhatIsAtItsNameAlone) {
  std::filesystem::create_directories(m_dir.path() / "planted");
  m_dir.Write("planted/product.log", "theirs");
  m_dir.Write("file", "a file");
  const bool links = Plant(u"link");
#ifndef _WIN32
  std::filesystem::create_symlink(m_dir.path() / "nowhere", m_dir.path() / "dangling");
#endif
  WStringArray names{u"planted", u"file"};
  if (links) names.push_back(u"link");
#ifndef _WIN32
  names.push_back(u"dangling");
#endif
  for (const WString& name : names) {
    EXPECT_EQ(CreateNewPrivateFolder(Join(m_dir, name)), kErrorAlreadyExists) << ToUtf8(name);
    WString made = u"left over";
    ASSERT_EQ(CreateOwnPrivateFolder(m_dir.W(), name, &made), kErrorSuccess) << ToUtf8(name);
    // Another name: the taken one, a dash and eight hex digits.
    ASSERT_EQ(made.size(), Join(m_dir, name).size() + 9) << ToUtf8(made);
    EXPECT_TRUE(StartsWith(made, Join(m_dir, name) + u"-")) << ToUtf8(made);
    EXPECT_EQ(WStringView(made).substr(made.size() - 8).find_first_not_of(u"0123456789ABCDEF"), WStringView::npos);
    EXPECT_TRUE(IsRealFolder(WStringView(made).substr(m_dir.W().size() + 1)));
    CFindFile find;
    FindData entry;
    std::size_t entries = 0;
    if (find.First(made + u"\\*", &entry) == kErrorSuccess) {
      do entries += entry.IsDotEntry() ? 0 : 1;
      while (find.Next(&entry));
    }
    EXPECT_EQ(entries, 0u) << "a new folder starts empty";
  }
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(Join(m_dir, u"planted\\product.log"), &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "theirs");
  EXPECT_EQ(ReadWholeFile(Join(m_dir, u"file"), &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "a file");
  if (links) EXPECT_TRUE(IsLink(u"link"));
  EXPECT_TRUE(OutsideIntact());
#ifndef _WIN32
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(m_dir.path() / "dangling")));
  EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "nowhere"));
#endif
}

// A free name is taken as it is; each later one is new.
TEST(PrivateFolder, AFreeNameIsTakenAsItIs) {
  TempDir dir;
  WString first;
  ASSERT_EQ(CreateOwnPrivateFolder(dir.W(), u"Solvix42", &first), kErrorSuccess);
  EXPECT_EQ(first, Join(dir, u"Solvix42"));
  WString second;
  ASSERT_EQ(CreateOwnPrivateFolder(dir.W(), u"Solvix42", &second), kErrorSuccess);
  EXPECT_NE(second, first);
  EXPECT_TRUE(PathExists(first));
  EXPECT_TRUE(PathExists(second));
  // A parent that is not there makes nothing.
  WString none = u"left over";
  EXPECT_NE(CreateOwnPrivateFolder(Join(dir, u"missing"), u"Solvix42", &none), kErrorSuccess);
  EXPECT_TRUE(none.empty());
}

#ifndef _WIN32
// Only the owner may use it, whatever the umask leaves of the mode.
TEST(PrivateFolder, OnlyTheOwnerMayUseItOnLinux) {
  TempDir dir;
  const mode_t before = ::umask(0277);
  const ErrorCode made = CreateNewPrivateFolder(Join(dir, u"work"));
  ::umask(before);
  ASSERT_EQ(made, kErrorSuccess);
  const auto permissions = std::filesystem::status(dir.path() / "work").permissions();
  EXPECT_EQ(permissions, std::filesystem::perms::owner_all);
  EXPECT_EQ(PrivateFolderSecurityOfThisProcess(nullptr), kErrorNotSupported);
}
#endif

// An elevated program's folder: the administrators own it, and only they and
// the system have access; the user's SID gets none, since the user's programs
// without elevation share it. Without the administrators' group the program
// runs with the user's rights, and the user keeps full control.
TEST(PrivateFolder, SecurityGrantsTheUserNothingWhenElevated) {
  const WString user = u"S-1-5-21-1-2-3-1001";
  EXPECT_EQ(PrivateFolderSecurity(true, user), u"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)");
  EXPECT_EQ(PrivateFolderSecurity(false, user), u"D:P(A;OICI;FA;;;S-1-5-21-1-2-3-1001)(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)");
}

// The folders below a work folder are made, never reached through a link put
// in place of one of them.
TEST_F(LinkedFolderTest, FoldersBelowAreNeverMadeThroughALink) {
  std::filesystem::create_directories(m_dir.path() / "work");
  if (!Plant(u"work\\Qrp")) GTEST_SKIP() << "no links on this system";
  const ErrorCode made = CreateFolderTreeBelow(Join(m_dir, u"work"), u"Qrp\\File");
  EXPECT_TRUE(OutsideIntact());
  if (!testing::SystemRemovesLinks()) {
    EXPECT_NE(made, kErrorSuccess) << "nothing is made through the link";
    return;
  }
  EXPECT_EQ(made, kErrorSuccess);
  EXPECT_TRUE(IsRealFolder(u"work\\Qrp"));
  EXPECT_TRUE(IsRealFolder(u"work\\Qrp\\File"));
  EXPECT_TRUE(OutsideIntact());
  // Folders already there are kept with what they hold.
  m_dir.Write("work/Qrp/File/doc.txt", "d");
  EXPECT_EQ(CreateFolderTreeBelow(Join(m_dir, u"work"), u"Qrp\\File"), kErrorSuccess);
  EXPECT_TRUE(PathExists(Join(m_dir, u"work\\Qrp\\File\\doc.txt")));
}

TEST(FindFile, ListsMatchingEntriesWithoutRegardToCase) {
  TempDir dir;
  dir.Write("a.db", "1");
  dir.Write("B.DB", "22");
  dir.Write("c.txt", "3");
  std::filesystem::create_directory(dir.path() / "sub.db");

  CFindFile finder;
  FindData entry;
  ASSERT_EQ(finder.First(Join(dir, u"*.db"), &entry), 0u);
  std::set<WString> names;
  do {
    names.insert(entry.m_strName);
    if (entry.m_strName == u"B.DB") {
      EXPECT_EQ(entry.m_nSize, 2u);
    }
    EXPECT_EQ(entry.IsDirectory(), entry.m_strName == u"sub.db");
  } while (finder.Next(&entry));
  EXPECT_EQ(names, (std::set<WString>{u"a.db", u"B.DB", u"sub.db"}));

  ASSERT_EQ(finder.First(Join(dir, u"*"), &entry), 0u);
  int dots = 0, others = 0;
  do {
    (entry.IsDotEntry() ? dots : others)++;
  } while (finder.Next(&entry));
  EXPECT_EQ(others, 4);
  EXPECT_LE(dots, 2);

  EXPECT_EQ(finder.First(Join(dir, u"*.none"), &entry), kErrorFileNotFound);
  EXPECT_EQ(finder.First(Join(dir, u"missing\\*"), &entry), kErrorPathNotFound);
}

// The order NTFS lists names in (by their upper-cased units), whatever order
// the file system keeps them in: rule files are walked in this order.
TEST(FindFile, ListsNamesInUpperCaseOrder) {
  TempDir dir;
  for (const char* name : {"_z.db", "b_x.db", "C.db", "Ba.db", "a.db"}) dir.Write(name, "x");
  CFindFile finder;
  FindData entry;
  ASSERT_EQ(finder.First(Join(dir, u"*.db"), &entry), 0u);
  std::vector<WString> names;
  do {
    names.push_back(entry.m_strName);
  } while (finder.Next(&entry));
  EXPECT_EQ(names, (std::vector<WString>{u"a.db", u"Ba.db", u"b_x.db", u"C.db", u"_z.db"}));
}

TEST(FindFile, WildcardMatching) {
  const struct {
    const char16_t* pattern;
    const char16_t* name;
    bool match;
  } cases[] = {
      {u"*", u"anything", true},   {u"*.db", u"x.DB", true},      {u"*.db", u"x.dbx", false},
      {u"*.db", u".db", true},      {u"a?c", u"abc", true},        {u"a?c", u"ac", false},
      {u"*a*b", u"xxaxxb", true},   {u"*a*b", u"xxaxxbc", false}, {u"", u"", true},
      {u"common.db", u"Common.db", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << ToUtf8(c.pattern);
}

TEST(FileStatus, TellsFilesFromFolders) {
  TempDir dir;
  dir.Write("f.txt", "abc");
  FileStatus status;
  ASSERT_EQ(GetFileStatus(Join(dir, u"f.txt"), &status), 0u);
  EXPECT_FALSE(status.IsDirectory());
  EXPECT_EQ(status.m_nSize, 3u);
  ASSERT_EQ(GetFileStatus(dir.W(), &status), 0u);
  EXPECT_TRUE(status.IsDirectory());
  EXPECT_NE(GetFileStatus(Join(dir, u"none"), &status), 0u);
  EXPECT_TRUE(PathExists(Join(dir, u"f.txt")));
  EXPECT_FALSE(PathExists(Join(dir, u"none")));
  EXPECT_EQ(CreateFolder(Join(dir, u"new")), 0u);
  EXPECT_EQ(CreateFolder(Join(dir, u"new")), kErrorAlreadyExists);
  EXPECT_EQ(RemoveFolder(Join(dir, u"new")), 0u);
  EXPECT_EQ(RemoveFile(Join(dir, u"f.txt")), 0u);
  EXPECT_FALSE(PathExists(Join(dir, u"f.txt")));
}

TEST(SystemHelpers, ProgramFolderHoldsThisTest) {
  const WString folder = GetModuleFolder();
  ASSERT_FALSE(folder.empty());
#ifdef _WIN32
  EXPECT_TRUE(PathExists(folder + u"\\system_helpers_tests.exe"));
#else
  EXPECT_TRUE(PathExists(folder + u"/system_helpers_tests"));
#endif
}

TEST(SystemHelpers, CommandLines) {
  TempDir dir;
  ProgramLaunch missing;
  ASSERT_EQ(MakeProgramLaunch(Join(dir, u"no such program.exe"), u"", &missing), kErrorSuccess);
  EXPECT_FALSE(RunCommand(missing, true));
  EXPECT_FALSE(RunCommand(ProgramLaunch(), true));  // no program: nothing is searched for
  EXPECT_EQ(EnablePrivilege(u"SeNoSuchPrivilege", 2), 0u);
#ifdef _WIN32
  // With the wait flag the call returns only after the child has ended, so
  // what it wrote is there at once.
  const WString out = Join(dir, u"out.txt");
  WString system;
  ASSERT_EQ(GetSystemFolder(&system), kErrorSuccess);
  ProgramLaunch echo;
  ASSERT_EQ(MakeSystemToolLaunch(system, u"cmd.exe", u"/c echo done> \"" + out + u"\"", &echo), kErrorSuccess);
  EXPECT_TRUE(RunCommand(echo, true));
  EXPECT_TRUE(PathExists(out));
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(out, &bytes), 0u);
  EXPECT_EQ(bytes.substr(0, 4), "done");
  // A line that would not fit the buffer is refused, not cut.
  ProgramLaunch longLine;
  ASSERT_EQ(MakeSystemToolLaunch(system, u"cmd.exe", u"/c rem " + WString(4096, u'x'), &longLine), kErrorSuccess);
  EXPECT_FALSE(RunCommand(longLine, true));
#else
  ProgramLaunch shell;
  ASSERT_EQ(MakeProgramLaunch(u"/bin/true", u"", &shell), kErrorSuccess);
  EXPECT_FALSE(RunCommand(shell, true));
#endif
}

}  // namespace
}  // namespace solvix
