// Windows-only: a DLL put beside a copy of solvix-cli.exe under the name of a
// system DLL the program uses is never loaded, neither at start-up nor when
// the program first calls into that DLL. (Under Wine the test runs with these
// names set to "native first", so that Wine looks for them the way Windows
// does instead of taking its built-in copies.)
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <span>
#include <limits>
#include <string>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/win_handle.h"
#include "tools/pe/pe_load_config.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::BinFolderW;

// The system DLLs the programs bind on first use (see SolvixDelayLoad.cmake),
// and one they load by name.
constexpr const char* kPlantedNames[] = {"bcrypt", "wininet", "wintrust", "urlmon", "comctl32", "psapi"};
// The DLLs that system DLLs pull in before the program's first line runs
// (shell32 imports version.dll, user32 and comctl32 load uxtheme.dll): the
// loader takes them from System32 for the program's load configuration
// (DependentLoadFlags), before the program could say so itself.
constexpr const char* kPulledInNames[] = {"version", "uxtheme"};

std::filesystem::path PathOf(const WString& path) { return std::filesystem::path(std::wstring(path.begin(), path.end())); }

// A folder like Downloads with a copy of solvix-cli.exe and the planted DLL
// under each name.
WString PlantBesideACopy(const testing::TempDir& dir, std::span<const char* const> names) {
  const WString folder = dir.W("Downloads");
  std::filesystem::create_directories(PathOf(folder));
  std::filesystem::copy_file(PathOf(BinFolderW() + u"\\solvix-cli.exe"), PathOf(folder + u"\\solvix-cli.exe"));
  for (const char* name : names) {
    std::filesystem::copy_file(PathOf(BinFolderW() + u"\\planted\\sx_planted_dll.dll"),
                               PathOf(folder + u"\\" + FromAscii(name) + u".dll"));
  }
  return folder;
}

bool RunsUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(DllPlantingWin, DllsBesideACopyOfTheProgramAreNeverLoaded) {
  testing::TempDir dir;
  const WString folder = PlantBesideACopy(dir, kPlantedNames);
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

// Both programs carry the load configuration that sends the loader to
// System32 for the DLLs their imports pull in, and the image's load-config
// directory names it (the build fills the directory after linking).
TEST(DllPlantingWin, TheProgramsLoadConfigurationTakesPulledInDllsFromSystem32) {
  for (const char16_t* name : {u"Solvix.exe", u"solvix-cli.exe"}) {
    // A program image with its debug information, not a data file: no
    // bound but the image's own size.
    std::string image;
    ASSERT_EQ(ReadWholeFile(BinFolderW() + u"\\" + name, &image, std::numeric_limits<std::uint64_t>::max()),
              kErrorSuccess)
        << ToUtf8(name);
    pe::LoadConfigFacts facts;
    std::string error;
    ASSERT_TRUE(pe::ReadLoadConfig(image, &facts, &error)) << ToUtf8(name) << ": " << error;
    EXPECT_TRUE(facts.bPe32Plus);
    EXPECT_NE(facts.nRva, 0u) << ToUtf8(name) << ": no load-config directory";
    EXPECT_EQ(facts.nDirectorySize, sizeof(IMAGE_LOAD_CONFIG_DIRECTORY64)) << ToUtf8(name);
    EXPECT_EQ(facts.nStructSize, sizeof(IMAGE_LOAD_CONFIG_DIRECTORY64)) << ToUtf8(name);
    EXPECT_EQ(facts.nDependentLoadFlags, LOAD_LIBRARY_SEARCH_SYSTEM32) << ToUtf8(name);
  }
}

// The DLLs system DLLs pull in before main, planted beside a copy of the
// program, are not loaded either. Wine 8's loader does not read
// DependentLoadFlags (seen: version.dll is taken from the program's folder
// with the load configuration in place), so there the test above stands
// for this one.
TEST(DllPlantingWin, DllsTheSystemDllsPullInAreNeverLoadedFromBesideTheProgram) {
  if (RunsUnderWine()) GTEST_SKIP() << "Wine's loader ignores DependentLoadFlags";
  testing::TempDir dir;
  const WString folder = PlantBesideACopy(dir, kPulledInNames);
  const testing::ProgramResult run = testing::RunProgramFile(ToUtf8(folder + u"\\solvix-cli.exe"), {"--version"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* name : kPulledInNames) {
    EXPECT_FALSE(PathExists(folder + u"\\" + FromAscii(name) + u".dll.loaded")) << name << ".dll was loaded";
  }
}

// The fixture itself leaves its marker when something does load it, so the
// tests above can see a load.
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
