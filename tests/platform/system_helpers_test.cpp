#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/system_helpers.h"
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

#ifndef _WIN32
TEST(FolderTree, RemovesLinksWithoutFollowingThem) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "outside");
  dir.Write("outside/keep.txt", "keep");
  std::filesystem::create_directories(dir.path() / "tree");
  std::filesystem::create_directory_symlink(dir.path() / "outside", dir.path() / "tree" / "link");
  EXPECT_TRUE(DeleteFolderTree(Join(dir, u"tree")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tree"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "outside" / "keep.txt"));
}
#endif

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
  EXPECT_FALSE(RunCommand(u"\"" + Join(dir, u"no such program.exe") + u"\"", true));
  EXPECT_EQ(EnablePrivilege(u"SeNoSuchPrivilege", 2), 0u);
#ifdef _WIN32
  // With the wait flag the call returns only after the child has ended, so
  // what it wrote is there at once.
  const WString out = Join(dir, u"out.txt");
  EXPECT_TRUE(RunCommand(u"cmd.exe /c echo done> \"" + out + u"\"", true));
  EXPECT_TRUE(PathExists(out));
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(out, &bytes), 0u);
  EXPECT_EQ(bytes.substr(0, 4), "done");
#else
  EXPECT_FALSE(RunCommand(u"/bin/true", true));
#endif
}

}  // namespace
}  // namespace solvix
