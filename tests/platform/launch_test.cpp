// Launches: the program by its full path, as the application name and quoted
// at the head of its command line; anything the system would search for is
// refused.
#include <gtest/gtest.h>

#include "platform/launch.h"

namespace solvix {
namespace {

TEST(ProgramLaunch, AFullPathIsTheProgramQuotedAtTheHeadOfTheLine) {
  const struct {
    const char16_t* path;
    const char16_t* arguments;
    const char16_t* commandLine;
    const char16_t* folder;
  } cases[] = {
      {u"C:\\Program Files\\Q\\QrnRptV.exe", u"/x \"D:\\a b.arc\"",
       u"\"C:\\Program Files\\Q\\QrnRptV.exe\" /x \"D:\\a b.arc\"", u"C:\\Program Files\\Q"},
      {u"C:\\Windows\\system32\\winmgmt.exe", u"/verifyrepository",
       u"\"C:\\Windows\\system32\\winmgmt.exe\" /verifyrepository", u"C:\\Windows\\system32"},
      {u"D:\\Svchk.qrn", u"", u"\"D:\\Svchk.qrn\"", u"D:\\"},  // a root keeps its separator
      {u"c:/tools/z5exec.exe", u"/RAW", u"\"c:/tools/z5exec.exe\" /RAW", u"c:/tools"},
      {u"\\\\server\\share\\QrnRptV.exe", u"", u"\"\\\\server\\share\\QrnRptV.exe\"", u"\\\\server\\share"},
  };
  for (const auto& c : cases) {
    ProgramLaunch launch;
    ASSERT_EQ(MakeProgramLaunch(c.path, c.arguments, &launch), kErrorSuccess) << ToUtf8(c.path);
    EXPECT_EQ(launch.Program(), c.path);
    EXPECT_EQ(launch.CommandLine(), c.commandLine);
    EXPECT_EQ(launch.Folder(), c.folder) << ToUtf8(c.path);
  }
}

TEST(ProgramLaunch, ANameTheSystemWouldSearchForIsRefused) {
  const char16_t* refused[] = {
      u"winmgmt",             // a bare name: the program's own folder first
      u"winmgmt.exe",
      u"Rundll32.Exe WBemupgd,CheckWMISetup",
      u"system32\\winmgmt.exe",  // relative
      u"\\Windows\\winmgmt.exe",  // the current drive's root
      u"C:winmgmt.exe",         // the drive's current folder
      u"1:\\x.exe",
      u"C:\\Tools\\",           // a folder, no file
      u"C:\\a\" b\"\\x.exe",    // a quote would end the name early
      u"\\\\server",            // no share, no file
      u"\\\\\\x.exe",
      u"",
  };
  for (const char16_t* path : refused) {
    ProgramLaunch launch;
    ASSERT_EQ(MakeProgramLaunch(u"C:\\left\\over.exe", u"", &launch), kErrorSuccess);
    EXPECT_EQ(MakeProgramLaunch(path, u"/x", &launch), kErrorBadPathName) << ToUtf8(path);
    EXPECT_TRUE(launch.Program().empty());
    EXPECT_TRUE(launch.CommandLine().empty());
  }
}

TEST(ProgramLaunch, ASystemToolLiesInTheSystemFolder) {
  ProgramLaunch launch;
  ASSERT_EQ(MakeSystemToolLaunch(u"C:\\Windows\\system32\\", u"winmgmt.exe", u"/verifyrepository", &launch),
            kErrorSuccess);
  EXPECT_EQ(launch.Program(), u"C:\\Windows\\system32\\winmgmt.exe");
  EXPECT_EQ(launch.CommandLine(), u"\"C:\\Windows\\system32\\winmgmt.exe\" /verifyrepository");
  EXPECT_EQ(launch.Folder(), u"C:\\Windows\\system32");
  // No system folder, or a name that leaves it: no launch.
  const struct {
    const char16_t* folder;
    const char16_t* name;
  } refused[] = {
      {u"", u"winmgmt.exe"},
      {u"C:\\Windows\\system32", u""},
      {u"C:\\Windows\\system32", u"..\\..\\Users\\x\\Downloads\\winmgmt.exe"},
      {u"C:\\Windows\\system32", u"D:\\winmgmt.exe"},
      {u"C:\\Windows\\system32", u"wbem/winmgmt.exe"},
      {u"system32", u"winmgmt.exe"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(MakeSystemToolLaunch(c.folder, c.name, u"", &launch), kErrorBadPathName) << ToUtf8(c.name);
    EXPECT_TRUE(launch.Program().empty());
  }
}

}  // namespace
}  // namespace solvix
