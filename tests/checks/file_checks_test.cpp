// The file keywords over real files in a folder of the test (the file system
// of the machine that runs it) and scripted version resources, signatures
// and downloads.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/path_info.h"
#include "streams/line_reader.h"
#include "tests/checks/check_test_support.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::CCheckHarness;

// Runs single rule lines through a CCheckHarness and compares their answers with expected ones,
// where 1 means the condition holds and 0 that it does not. Outcome takes the bare keyword and
// gives that 1 or 0, while Run takes the keyword with its "_and" and also shows the error code,
// the block's flag and the lack text. Tests that need real files write them into a TempDir and
// pass the paths in quotes. Versions, downloads, signatures and variables are scripted on the
// harness, and this has to happen before the line that reads them is run.
WString Quoted(const WString& text) { return u"\"" + text + u"\""; }

// A PE image whose file header carries `stamp`.
std::string PeImage(std::uint32_t stamp) {
  // The zeros matter: bytes 61 to 63 are the upper part of the little-endian header offset at 60,
  // so setting byte 60 to 0x80 makes the whole offset 0x80.
  std::string bytes(0x100, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[60] = static_cast<char>(0x80);
  // The length is given because the literal holds NULs; without it the string would end after
  // "PE". Four bytes replace four, so the image keeps its size of 0x100.
  bytes.replace(0x80, 4, std::string("PE\0\0", 4));
  // The stamp follows the 4-byte signature and two 16-bit fields, hence 0x80 + 8 = 0x88. It is
  // stored lowest byte first: 0x4A5BC60D becomes 0D C6 5B 4A.
  for (int i = 0; i < 4; ++i) bytes[0x88 + i] = static_cast<char>((stamp >> (8 * i)) & 0xFF);
  return bytes;
}

TEST(FileChecks, ExistFileMatchesFilesFoldersAndWildcards) {
  CCheckHarness h;
  testing::TempDir dir;
  dir.Write("VlxSvc.exe", "MZ");
  std::filesystem::create_directory(dir.path() / "Engine");
  struct Case {
    WString path;
    std::int32_t exists;
  };
  // Names match in any letter case, one file is enough for a wildcard, and a folder counts as
  // existing. A path whose parent folder is missing is a plain 0, not an error.
  const Case cases[] = {
      {dir.W("VlxSvc.exe"), 1},     {dir.W("vlxsvc.EXE"), 1}, {dir.W("Vlx*.exe"), 1}, {dir.W("*.dll"), 0},
      {dir.W("Engine"), 1},         {dir.W("Missing.exe"), 0}, {dir.W("Nowhere") + u"\\x.exe", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h.Outcome(u"exist_file", Quoted(c.path)), c.exists) << ToUtf8(c.path);
    // The negated keyword must answer the exact opposite on the same path, so one table serves
    // both.
    EXPECT_EQ(h.Outcome(u"not_exist_file", Quoted(c.path)), 1 - c.exists) << ToUtf8(c.path);
  }
  // A path without quotes is refused as a malformed line instead of being looked up and reported
  // missing.
  EXPECT_EQ(h.Run(u"exist_file_and", u"unquoted").code, kErrorBadFormat);
}

TEST(FileChecks, AttributesSizeAndTheirCodes) {
  CCheckHarness h;
  testing::TempDir dir;
  const WString readOnly = dir.Write("policy.dat", std::string(150, 'p'));
  ASSERT_EQ(SetFileAttributeBits(readOnly, kFileAttributeReadOnly), kErrorSuccess);
  const WString empty = dir.Write("empty.log", "");
  const WString q = Quoted(readOnly);
  struct Case {
    WString params;
    std::int32_t outcome;
  };
  // The first eight rows are for attributes, the other eight for sizes. "== rd" asks for both
  // letters, so a read-only file that is no folder fails it and passes "!= rd"; a repeated letter
  // changes nothing and an empty list holds. For sizes, -1 acts as a huge unsigned number, so 150
  // is below it, and "abc" is not refused but reads as something less than 150.
  const Case cases[] = {
      {q + u" == r", 1},
      {q + u" == R ", 1},
      {q + u" == rr", 1},
      {q + u" == rd", 0},
      {q + u" != rd", 1},
      {q + u" == ", 1},
      {Quoted(dir.W() + u"\\") + u" == d", 1},
      {Quoted(dir.W()) + u" != r", 1},
      {q + u" > 100", 1},
      {q + u" >= 150", 1},
      {q + u" < 150", 0},
      {q + u" == 150", 1},
      {q + u" > -1", 0},
      {q + u" < -1", 1},
      {q + u" > abc", 1},
      {Quoted(empty) + u" == 0", 1},
  };
  // The bound 8 is the place in the table where the attribute rows end. A row added to either
  // group must keep this split right, or it is run with the wrong keyword.
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(h.Outcome(u"compare_file_attribute", cases[i].params), cases[i].outcome) << ToUtf8(cases[i].params);
  }
  for (std::size_t i = 8; i < std::size(cases); ++i) {
    EXPECT_EQ(h.Outcome(u"compare_file_size", cases[i].params), cases[i].outcome) << ToUtf8(cases[i].params);
  }
  struct CodeCase {
    const char16_t* keyword;
    WString params;
    ErrorCode code;
  };
  // A wrong operator or an unknown attribute letter is a format error. A missing file gives
  // kErrorNotFound here, unlike exist_file, because there is nothing to compare.
  const CodeCase codes[] = {
      {u"compare_file_attribute_and", q + u" >= r", kErrorBadFormat},
      {u"compare_file_attribute_and", q + u" == rx", kErrorBadFormat},
      {u"compare_file_attribute_and", Quoted(dir.W("missing")) + u" == r", kErrorNotFound},
      {u"compare_file_size_and", q + u" <> 1", kErrorBadFormat},
      {u"compare_file_size_and", Quoted(dir.W("missing")) + u" > 1", kErrorNotFound},
  };
  for (const CodeCase& c : codes) EXPECT_EQ(h.Run(c.keyword, c.params).code, c.code) << ToUtf8(c.params);
  // Windows refuses to delete a file that is marked read-only, so the mark is taken off before the
  // folder of the test goes.
  SetFileAttributeBits(readOnly, kFileAttributeNormal);
}

// A rule can name sizes of 2 GB and more: the value is read 64 bits wide.
// The file is sparse, so it takes no space.
TEST(FileChecks, SizeValuesBeyondTwoGigabytes) {
  CCheckHarness h;
  testing::TempDir dir;
  const WString path = dir.Write("VlxScan.db", "");
  {
    // The inner block ends the life of the CFile before the checks look at the file by its path.
    CFile file;
    ASSERT_EQ(file.Open(path, FileAccess::kReadWrite), kErrorSuccess);
    // 3000000000 is above 2147483647, the largest signed 32-bit value; cut to that width it would
    // read as -1294967296 and the comparisons below would turn round.
    ASSERT_EQ(file.SetLength(3000000000ull), kErrorSuccess);
  }
  const WString q = Quoted(path);
  EXPECT_EQ(h.Outcome(u"compare_file_size", q + u" == 3000000000"), 1);
  EXPECT_EQ(h.Outcome(u"compare_file_size", q + u" < 4000000000"), 1);
  EXPECT_EQ(h.Outcome(u"compare_file_size", q + u" > 2999999999"), 1);
  EXPECT_EQ(h.Outcome(u"compare_file_size", q + u" > 3000000000"), 0);
  EXPECT_EQ(h.Outcome(u"compare_file_size", q + u" < 99999999999999999999"), 1);  // held at the largest value
}

TEST(FileChecks, TimestampOfPeImages) {
  CCheckHarness h;
  testing::TempDir dir;
  const WString q = Quoted(dir.Write("VlxEng.dll", PeImage(0x4A5BC60D)));
  // The value is hexadecimal, in either letter case and with or without "0x".
  EXPECT_EQ(h.Outcome(u"compare_file_timestamp", q + u" == 4a5bc60d"), 1);
  EXPECT_EQ(h.Outcome(u"compare_file_timestamp", q + u" < 0x4A5BC60E"), 1);
  EXPECT_EQ(h.Outcome(u"compare_file_timestamp", q + u" > 4A5BC60D"), 0);
  EXPECT_EQ(h.Run(u"compare_file_timestamp_and", q + u" == xyz").code, kErrorBadFormat);
  EXPECT_EQ(h.Run(u"compare_file_timestamp_and", q + u" =! 1").code, kErrorBadFormat);
  const WString text = Quoted(dir.Write("readme.txt", "not an image"));
  EXPECT_EQ(h.Run(u"compare_file_timestamp_and", text + u" == 1").code, kErrorFileNotFound);
  // "xyz" alone is a format error, as shown above, yet here the answer is about the file. So the
  // image is read before the value is judged.
  EXPECT_EQ(h.Run(u"compare_file_timestamp_and", text + u" == xyz").code, kErrorFileNotFound);
}

TEST(FileChecks, VersionAndDescriptionFromTheResource) {
  CCheckHarness h;
  h.versions.AddFile(u"C:\\Windows\\system32\\wininet.dll", 6, 0, 2900, 5512, u"Internet Extensions for Win32");
  // This entry is set directly in the map, so its key is written in lower case; the rule line
  // below still finds it as "C:\broken.dll".
  h.versions.files[u"c:\\broken.dll"].error = 1813;
  const WString q = u"\"%sysdir%\\wininet.dll\"";
  struct Case {
    const char16_t* op;
    const char16_t* value;
    std::int32_t outcome;
  };
  // Parts are compared from the left, so 6.0 beats 5.99.9999.9999 whatever follows. A part keeps
  // 16 bits: 65536 wraps to 0, which makes 6.65536.2900.5512 equal to 6.0.2900.5512.
  const Case cases[] = {
      {u">=", u"6.0.2900.0", 1},    {u">=", u"6.0.2900.5512", 1}, {u">", u"6.0.2900.5512", 0},
      {u"<", u"6.1.0.0", 1},        {u"<", u"5.99.9999.9999", 0}, {u"==", u"6.0.2900.5512", 1},
      {u"==", u"6.65536.2900.5512", 1}, {u"!=", u"6.0.2900.5513", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h.Outcome(u"compare_file_version", q + u" " + c.op + u" " + c.value), c.outcome) << ToUtf8(c.value);
  }
  // Four parts are required; a version of three is refused, not filled up with a zero.
  EXPECT_EQ(h.Run(u"compare_file_version_and", q + u" >= 6.0.2900").code, kErrorBadFormat);
  EXPECT_EQ(h.Run(u"compare_file_version_and", q + u" ~ 6.0.2900.0").code, kErrorBadFormat);
  // The error met while reading the version comes through unchanged, so a damaged resource can be
  // told from a missing file.
  EXPECT_EQ(h.Run(u"compare_file_version_and", u"\"C:\\broken.dll\" >= 1.0.0.0").code, 1813u);
  EXPECT_EQ(h.Run(u"compare_file_version_and", u"\"C:\\missing.dll\" >= 1.0.0.0").code, kErrorFileNotFound);

  // The text may be any part of the description, in any letter case. The empty text on the next
  // line is part of every description, so it holds for a file that has one.
  EXPECT_EQ(h.Outcome(u"exist_file_description", q + u" \"internet EXTENSIONS\""), 1);
  EXPECT_EQ(h.Outcome(u"exist_file_description", q + u" \"\""), 1);
  EXPECT_EQ(h.Outcome(u"exist_file_description", q + u" \"%sysdir%\""), 0);
  EXPECT_EQ(h.Run(u"exist_file_description_and", u"\"C:\\broken.dll\" \"x\"").code, 1813u);
  // A file that is not there has no description: the check is false (its
  // trouble not found), where a file whose version cannot be read leaves it
  // undecided. An empty text does not make a missing file's description.
  h.versions.files[u"c:\\nofolder\\shellguard.dll"].error = kErrorPathNotFound;
  const struct {
    const char16_t* params;
    ErrorCode code;
    std::int32_t outcome;
  } absent[] = {
      {u"\"C:\\ShellGuard.dll\" \"ShellGuard\"", kErrorSuccess, 0},
      {u"\"C:\\ShellGuard.dll\" \"\"", kErrorSuccess, 0},
      {u"\"C:\\NoFolder\\ShellGuard.dll\" \"ShellGuard\"", kErrorSuccess, 0},
  };
  for (const auto& c : absent) {
    // Run is used in place of Outcome because the point is the pair: success together with a flag
    // of 0, which is a decided "no" and not a failed check.
    const testing::LineResult r = h.Run(u"exist_file_description_and", c.params);
    EXPECT_EQ(r.code, c.code) << ToUtf8(c.params);
    EXPECT_EQ(r.andFlag, c.outcome) << ToUtf8(c.params);
  }
}

TEST(FileChecks, CreateFileProbeLeavesNothingAndSparesExistingFiles) {
  CCheckHarness h;
  testing::TempDir dir;
  const WString kept = dir.Write("kept.txt", "user data");
  // The keyword is true when creating fails, so 0 means that the probe file could be made.
  EXPECT_EQ(h.Outcome(u"can_not_create_file", Quoted(dir.W() + u"\\probe.tmp")), 0);
  // The folders a and b do not exist yet and this still counts as creatable. The entry count
  // further down shows that they are gone again afterwards.
  EXPECT_EQ(h.Outcome(u"can_not_create_file", Quoted(dir.W() + u"\\a\\b\\probe.tmp")), 0);
  // A file already there makes the answer 1, and its content must survive the attempt.
  EXPECT_EQ(h.Outcome(u"can_not_create_file", Quoted(dir.W() + u"\\kept.txt")), 1);
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(kept, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "user data");
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) entries += entry.exists() ? 1 : 0;
  // The one entry left is kept.txt; a probe file or a folder "a" left behind would raise the
  // count.
  EXPECT_EQ(entries, 1u);
  // The path must be complete with its drive: a bare name and a path that starts at the root of
  // some current drive are both refused.
  EXPECT_EQ(h.Run(u"can_not_create_file_and", u"\"probe.tmp\"").code, kErrorBadFormat);
  EXPECT_EQ(h.Run(u"can_not_create_file_and", u"\"\\probe.tmp\"").code, kErrorBadFormat);
}

TEST(FileChecks, TempPathAgainstTheListedFolders) {
  CCheckHarness h;
  h.variables.SetVariable(u"temp", u"C:\\Users\\kim\\AppData\\Local\\Temp");
  // One match in the list is enough, here the second folder. Blanks at the ends, letter case and a
  // closing backslash do not count.
  EXPECT_EQ(h.Outcome(u"check_temppath", u"\"C:\\Windows\\Temp\" \" c:\\users\\KIM\\appdata\\local\\temp\\ \""), 1);
  EXPECT_EQ(h.Outcome(u"check_temppath", u"\"%windir%\\Temp\""), 0);
  // A line without any quoted folder is no format error for this keyword; it simply matches
  // nothing.
  EXPECT_EQ(h.Outcome(u"check_temppath", u"no quoted folders"), 0);
  // The closing backslash is now on the variable's side, so both sides have to be trimmed before
  // they are compared.
  h.variables.SetVariable(u"temp", u"C:\\Windows\\Temp\\");
  EXPECT_EQ(h.Outcome(u"check_temppath", u"\"%windir%\\Temp\""), 1);
}

// "Vaultline" in the temporary folder is the guarded product's own: what is
// in it stays, whoever made it, and the download goes into a new folder of
// the program's own below Vaultline\SolvezTmp, which goes again with it.
TEST(FileChecks, PolicyFileIsDownloadedTestedAndRemoved) {
  CCheckHarness h;
  testing::TempDir dir;
  h.folders.temp = dir.W() + u"\\";
  // Only two addresses have content. "gone.cab", used below, has none and stands for a download
  // that fails.
  h.downloader.contents[u"http://update.quorin.example/policy/signed.cab"] = "signed";
  h.downloader.contents[u"http://update.quorin.example/policy/plain.cab"] = "plain";
  h.trust.signedFiles.insert(u"signed");
  const WString policy = dir.W() + u"\\Vaultline\\SolvezTmp";
  std::filesystem::create_directories(dir.path() / "Vaultline" / "Logs");
  // This folder has nearly the name of the program's own ones, which begin with "Solvix-", and
  // holds a file named like the download. It must be neither reused nor removed.
  std::filesystem::create_directories(dir.path() / "Vaultline" / "SolvezTmp" / "Solvix");
  dir.Write("Vaultline/Logs/product.log", "product log");
  dir.Write("Vaultline/SolvezTmp/Solvix/policy.cab", "theirs");

  for (const RunKind kind : {RunKind::kLive, RunKind::kVerify}) {
    // The calls are cleared for each kind of run, so the counts of 1 and 3 below hold in both
    // rounds.
    h.downloader.calls.clear();
    // The address ends in a backslash in the rule line, and the downloader must be asked for it
    // without one, as the check of the call's second part shows.
    EXPECT_EQ(h.Outcome(u"check_policy_file", u"\"http://update.quorin.example/policy/signed.cab\\\" \"policy.cab\"", kind), 0);
    ASSERT_EQ(h.downloader.calls.size(), 1u);
    const WString target = h.downloader.calls[0].first;
    EXPECT_TRUE(StartsWith(target, policy + u"\\Solvix-")) << ToUtf8(target);
    EXPECT_TRUE(EndsWith(target, u"\\policy.cab")) << ToUtf8(target);
    EXPECT_EQ(h.downloader.calls[0].second, u"http://update.quorin.example/policy/signed.cab");
    // Cutting the target at its last backslash gives the folder made for this download, which must
    // be gone along with the file.
    EXPECT_FALSE(PathExists(target.substr(0, target.rfind(u'\\'))));
    // An unsigned file answers 1, and so does one that could not be downloaded.
    EXPECT_EQ(h.Outcome(u"check_policy_file", u"\"http://update.quorin.example/policy/plain.cab\" \"policy.cab\"", kind), 1);
    EXPECT_EQ(h.Outcome(u"check_policy_file", u"\"http://update.quorin.example/policy/gone.cab\" \"policy.cab\"", kind), 1);
    ASSERT_EQ(h.downloader.calls.size(), 3u);
    for (const auto& call : h.downloader.calls) EXPECT_FALSE(PathExists(call.first.substr(0, call.first.rfind(u'\\'))));
  }
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(dir.W() + u"\\Vaultline\\Logs\\product.log", &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "product log");
  EXPECT_EQ(ReadWholeFile(policy + u"\\Solvix\\policy.cab", &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "theirs");

  // Missing folders of the path are made, and stay.
  testing::TempDir fresh;
  // This time the temporary folder has no closing backslash; the path must come out right either
  // way.
  h.folders.temp = fresh.W();
  EXPECT_EQ(h.Outcome(u"check_policy_file", u"\"http://update.quorin.example/policy/signed.cab\" \"policy.cab\""), 0);
  EXPECT_TRUE(PathExists(fresh.W() + u"\\Vaultline\\SolvezTmp"));
}

TEST(FileChecks, HostsLinesMustHoldEveryText) {
  CCheckHarness h;
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "drivers" / "etc");
  dir.Write("drivers/etc/hosts",
            "# hosts of a test machine\r\n127.0.0.1 localhost\r\n127.0.0.1 a.example # b.example\r\n"
            "   \r\n10.0.0.9\tUPDATE.Quorin.example\r\n");
  h.variables.SetVariable(u"sysdir", dir.W());
  struct Case {
    const char16_t* texts;
    std::int32_t outcome;
  };
  // The texts of a line must meet in one single hosts entry: "localhost" and "a.example" both
  // occur, but on different lines, so the answer is 0. What follows a "#" is ignored, so
  // "b.example" and "hosts" are not found.
  const Case cases[] = {
      {u"\"a.example\" \"127.0.0.1\"", 1}, {u"\"b.example\"", 0},
      {u"\"update.quorin.example\"", 1},   {u"\"10.0.0.9\" \"update.quorin\"", 1},
      {u"\"localhost\" \"a.example\"", 0}, {u"\"hosts\"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(h.Outcome(u"exist_hosts", c.texts), c.outcome) << ToUtf8(c.texts);
  EXPECT_EQ(h.Run(u"exist_hosts_and", u"no quotes").code, kErrorBadFormat);
  h.variables.SetVariable(u"sysdir", dir.W("nowhere"));
  // With no hosts file at all the answer is a decided 0, in contrast to the unread files below.
  EXPECT_EQ(h.Outcome(u"exist_hosts", u"\"localhost\""), 0);

  // A hosts file that is there and was not read whole decides nothing, but
  // an entry found before the cut is found.
  testing::TempDir other;
  // A folder takes the place of the hosts file, so the name exists but cannot be opened for
  // reading.
  std::filesystem::create_directories(other.path() / "folder" / "drivers" / "etc" / "hosts");
  std::filesystem::create_directories(other.path() / "cut" / "drivers" / "etc");
  const WString cut = other.Write("cut/drivers/etc/hosts", "127.0.0.1 before.example\r\n" +
                                                               std::string(kMaxLineBytes + 1, 'x') +
                                                               "\r\n127.0.0.1 after.example\r\n");
  // An outcome of -1 is a flag left undecided. lackNames is the file the lack text must name, and
  // is empty where the check was decided.
  const struct {
    const char* sysdir;
    const char16_t* texts;
    ErrorCode code;
    std::int32_t outcome;
    WString lackNames;
  } unread[] = {
      {"folder", u"\"localhost\"", kErrorAccessDenied, -1, other.W("folder/drivers/etc/hosts")},
      {"cut", u"\"before.example\"", kErrorSuccess, 1, u""},
      {"cut", u"\"after.example\"", kErrorInvalidData, -1, cut},
  };
  for (const auto& c : unread) {
    h.variables.SetVariable(u"sysdir", other.W(c.sysdir));
    const testing::LineResult r = h.Run(u"exist_hosts_and", c.texts);
    EXPECT_EQ(r.code, c.code) << c.sysdir << " " << ToUtf8(c.texts);
    EXPECT_EQ(r.andFlag, c.outcome) << c.sysdir << " " << ToUtf8(c.texts);
    if (!c.lackNames.empty()) {
      EXPECT_NE(r.lack.find(DisplayPath(c.lackNames)), WString::npos) << ToUtf8(r.lack);
    }
  }
}

}  // namespace
}  // namespace solvix
