// The version reader: which translation it reads, and what it keeps when
// parts of the resource are missing.
#include <gtest/gtest.h>

#include "checks/files/file_version_info.h"
#include "tests/checks/check_test_support.h"

namespace solvix {
namespace {

// Drives the version reader over a fake source in two steps: first the bare choice of an index
// from a list of language ids, then whole reads whose strings depend on that choice. The second
// test reuses one reader for each Create, so a read has to replace what the one before it left.
// The user's language belongs to the source and is changed between reads.
TEST(FileVersionInfo, ChoosesTheTranslationThatSuitsTheUser) {
  struct Case {
    const char* label;
    std::vector<std::uint16_t> languages;
    std::uint16_t user;
    std::size_t chosen;
  };
  // The low ten bits of a language id are its primary language: 0x0812 and 0x0412 both give 0x12,
  // so the second row picks index 1 although the ids differ.
  const Case cases[] = {
      {"the user's language", {0x0409, 0x0412}, 0x0412, 1},
      {"its primary language", {0x0409, 0x0812}, 0x0412, 1},
      {"a neutral one", {0x0411, 0x0000, 0x0409}, 0x0412, 1},
      {"English", {0x0411, 0x0809}, 0x0412, 1},
      {"else the first", {0x0411, 0x0407}, 0x0412, 0},
      {"exact before primary", {0x0812, 0x0412}, 0x0412, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFileVersionInfo::ChooseTranslation(c.languages.data(), c.languages.size(), c.user), c.chosen)
        << c.label;
  }
}

TEST(FileVersionInfo, ReadsTheChosenStringsAndTheFixedVersion) {
  testing::CFakeVersionSource source;
  source.AddFile(u"C:\\x.dll", 6, 0, 2900, 5512, u"English text", 0x0409, 0x04B0);
  auto& file = source.files[u"c:\\x.dll"];
  // Little-endian words, language first: 0x0412, then 0x03B5, which is 949. The string keys below
  // spell the same pair as 041203B5.
  file.translations += std::string("\x12\x04\xB5\x03", 4);  // Korean, code page 949
  file.strings[u"\\StringFileInfo\\041203B5\\FileDescription"] = u"Korean text";
  file.strings[u"\\StringFileInfo\\041203B5\\OriginalFileName"] = u"x.dll";

  source.userLanguage = 0x0412;
  CFileVersionInfo info(source);
  ASSERT_EQ(info.Create(u"C:\\X.DLL"), kErrorSuccess);
  EXPECT_EQ(info.FileDescription(), u"Korean text");
  EXPECT_EQ(info.Get(CFileVersionInfo::kOriginalFileName), u"x.dll");
  EXPECT_EQ(info.Get(CFileVersionInfo::kCompanyName), u"");
  EXPECT_EQ(info.FileMajor(), 6);
  EXPECT_EQ(info.FileMinor(), 0);
  EXPECT_EQ(info.FileBuild(), 2900);
  EXPECT_EQ(info.FileRevision(), 5512);

  // Neither translation shares this primary language, so English wins, and the file name given
  // only in Korean must read as empty.
  source.userLanguage = 0x0407;
  ASSERT_EQ(info.Create(u"C:\\x.dll"), kErrorSuccess);
  EXPECT_EQ(info.FileDescription(), u"English text");
  EXPECT_EQ(info.Get(CFileVersionInfo::kOriginalFileName), u"");

  // A root block of another size is not taken; a read error clears all.
  file.fixedInfo.resize(48);
  ASSERT_EQ(info.Create(u"C:\\x.dll"), kErrorSuccess);
  EXPECT_EQ(info.FileMajor(), 0);
  EXPECT_EQ(info.FileDescription(), u"English text");
  EXPECT_EQ(info.Create(u"C:\\missing.dll"), kErrorFileNotFound);
  EXPECT_EQ(info.FileDescription(), u"");
}

}  // namespace
}  // namespace solvix
