// Windows-only: a DLL put beside a copy of solvix-cli.exe under the name of a
// system DLL the program uses is never loaded, neither at start-up nor when
// the program first calls into that DLL. (Under Wine the test runs with these
// names set to "native first", so that Wine looks for them the way Windows
// does instead of taking its built-in copies.)
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/win_handle.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::BinFolderW;

// The system DLLs the programs bind on first use (see SolvixDelayLoad.cmake),
// and one they load by name. version.dll is left out: Wine's own shell32
// imports it, so under Wine it is loaded before the program's first line.
constexpr const char* kPlantedNames[] = {"bcrypt", "wininet", "wintrust", "urlmon", "comctl32", "psapi"};

std::filesystem::path PathOf(const WString& path) { return std::filesystem::path(std::wstring(path.begin(), path.end())); }

TEST(DllPlantingWin, DllsBesideACopyOfTheProgramAreNeverLoaded) {
  testing::TempDir dir;
  const WString folder = dir.W("Downloads");
  std::filesystem::create_directories(PathOf(folder));
  std::filesystem::copy_file(PathOf(BinFolderW() + u"\\solvix-cli.exe"), PathOf(folder + u"\\solvix-cli.exe"));
  for (const char* name : kPlantedNames) {
    std::filesystem::copy_file(PathOf(BinFolderW() + u"\\planted\\sx_planted_dll.dll"),
                               PathOf(folder + u"\\" + FromAscii(name) + u".dll"));
  }
  const std::string program = ToUtf8(folder + u"\\solvix-cli.exe");
  ASSERT_EQ(WriteWholeFile(folder + u"\\plain.txt", "id=T-1\nproduct=common\n"), kErrorSuccess);

  // The rule tools use the system's AES (bcrypt), bound on first use.
  const std::string key = "0123456789abcdef0123456789ABCDEF";
  const testing::ProgramResult encrypt = testing::RunProgramFile(
      program, {"rules", "encrypt", ToUtf8(folder + u"\\plain.txt"), ToUtf8(folder + u"\\rules.db"), "--key", key});
  EXPECT_EQ(encrypt.exitCode, 0) << encrypt.out << encrypt.err;
  const testing::ProgramResult decrypt =
      testing::RunProgramFile(program, {"rules", "decrypt", ToUtf8(folder + u"\\rules.db"), "--key", key});
  EXPECT_EQ(decrypt.exitCode, 0) << decrypt.err;
  EXPECT_NE(decrypt.out.find("id=T-1"), std::string::npos) << decrypt.out;

  for (const char* name : kPlantedNames) {
    EXPECT_FALSE(PathExists(folder + u"\\" + FromAscii(name) + u".dll.loaded")) << name << ".dll was loaded";
  }
}

// The fixture itself leaves its marker when something does load it, so the
// test above can see a load.
TEST(DllPlantingWin, ThePlantedDllLeavesItsMarkerWhenLoaded) {
  testing::TempDir dir;
  const WString copy = dir.W("planted.dll");
  std::filesystem::copy_file(PathOf(BinFolderW() + u"\\planted\\sx_planted_dll.dll"), PathOf(copy));
  {
    const win::CScopedModule module(LoadLibraryExW(win::W(copy), nullptr, 0));
    ASSERT_TRUE(module) << GetLastError();
  }
  EXPECT_TRUE(PathExists(copy + u".loaded"));
}

}  // namespace
}  // namespace solvix
