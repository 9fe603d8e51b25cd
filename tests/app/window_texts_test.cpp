#include <gtest/gtest.h>

#include "app/core/window_texts.h"
#include "platform/codepage.h"

namespace solvix {
namespace {

TEST(WindowTitle, CarriesTheVersionAndTheBuildText) {
  const FileVersionNumbers version{1, 2, 30, 4567};
  const struct {
    // A std::string can carry a NUL: the last case gives its length, 5, so that the bytes after
    // the NUL reach the formatter, which ends the text at "ab".
    std::string bytes;
    WString title;
  } cases[] = {
      {"20240305.1", u"Quorin Vaultline 진단툴 - 1.2.30.4567 Build 20240305.1"},
      // A missing or empty file leaves nothing after "Build ".
      {"", u"Quorin Vaultline 진단툴 - 1.2.30.4567 Build "},
      // Taken as it is, line end included.
      {"rev 7\r\n", u"Quorin Vaultline 진단툴 - 1.2.30.4567 Build rev 7\r\n"},
      {std::string("ab\0cd", 5), u"Quorin Vaultline 진단툴 - 1.2.30.4567 Build ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatWindowTitle(version, c.bytes), c.title) << c.bytes;

  EXPECT_EQ(FormatWindowTitle({}, "x"), u"Quorin Vaultline 진단툴 - 0.0.0.0 Build x");
}

TEST(WindowTitle, ReadsTheBuildTextInTheAnsiCodePage) {
  const std::string bytes = "r\xE9v";
  // The expected text goes through the same code page conversion, so this check holds whatever
  // ANSI code page the machine has; the literal below is right only for 1252.
  EXPECT_EQ(FormatWindowTitle({1, 0, 0, 0}, bytes),
            u"Quorin Vaultline 진단툴 - 1.0.0.0 Build " + MultiByteToWide(bytes, kCpAcp));
  if (AnsiCodePage() == 1252) {
    EXPECT_EQ(FormatWindowTitle({1, 0, 0, 0}, bytes), u"Quorin Vaultline 진단툴 - 1.0.0.0 Build r\u00E9v");
  }
}

TEST(WindowTitle, TakesAtMostTheFirstKilobyteOfTheBuildFile) {
  const std::string bytes = std::string(kBuildInfoMaxBytes, 'a') + "TAIL";
  const WString title = FormatWindowTitle({1, 0, 0, 0}, bytes);
  EXPECT_EQ(title, u"Quorin Vaultline 진단툴 - 1.0.0.0 Build " + WString(kBuildInfoMaxBytes, u'a'));
}

TEST(ElapsedTime, FormatsHoursMinutesAndSeconds) {
  const struct {
    std::uint32_t seconds;
    WString text;
  } cases[] = {
      {0, u"00 : 00 : 00"},      {59, u"00 : 00 : 59"},        {60, u"00 : 01 : 00"},
      {3725, u"01 : 02 : 05"},   {86399, u"23 : 59 : 59"},     {90061, u"25 : 01 : 01"},
      {360000, u"100 : 00 : 00"},
  };
  // Hours don't roll over into days: 90061 = 25 * 3600 + 60 + 1 gives "25 : 01 : 01".
  for (const auto& c : cases) EXPECT_EQ(FormatElapsedTime(c.seconds), c.text) << c.seconds;
}

TEST(ElapsedClock, ShowsEachNewSecondOnce) {
  CElapsedClock clock;
  clock.Start(10'000);
  WString text = u"unchanged";
  // 999 ms is still second 0, the one already shown, so the output keeps its marker text.
  EXPECT_FALSE(clock.Update(10'999, u"00 : 00 : 00", &text));
  EXPECT_EQ(text, u"unchanged");
  ASSERT_TRUE(clock.Update(11'000, u"00 : 00 : 00", &text));
  EXPECT_EQ(text, u"00 : 00 : 01");
  EXPECT_EQ(clock.SecondsShown(), 1u);
  // The same second again changes nothing.
  EXPECT_FALSE(clock.Update(11'900, u"00 : 00 : 01", &text));
  // A new second whose text is already shown is remembered but not set again.
  EXPECT_FALSE(clock.Update(12'000, u"00 : 00 : 02", &text));
  EXPECT_EQ(clock.SecondsShown(), 2u);
  ASSERT_TRUE(clock.Update(10'000 + 3'725'000, u"00 : 00 : 02", &text));
  EXPECT_EQ(text, u"01 : 02 : 05");
  // Restarting counts from the new start.
  clock.Start(50'000);
  EXPECT_EQ(clock.SecondsShown(), 0u);
  ASSERT_TRUE(clock.Update(52'500, u"01 : 02 : 05", &text));
  EXPECT_EQ(text, u"00 : 00 : 02");
}

TEST(ElapsedClock, SurvivesTheTickCounterWrapping) {
  CElapsedClock clock;
  clock.Start(0xFFFFFC18u);  // one second before the wrap
  WString text;
  // Unsigned subtraction carries across the wrap: 1000 ms up to it plus 4000 after it make 5
  // seconds.
  ASSERT_TRUE(clock.Update(4'000, u"00 : 00 : 00", &text));
  EXPECT_EQ(text, u"00 : 00 : 05");
}

TEST(WorkFolder, IsTheTempFolderAndTheProcessId) {
  EXPECT_EQ(FormatWorkFolder(u"C:\\Users\\u\\AppData\\Local\\Temp\\", 4711),
            u"C:\\Users\\u\\AppData\\Local\\Temp\\Solvix4711");
  EXPECT_EQ(FormatWorkFolder(u"C:\\Temp\\\\", 1), u"C:\\Temp\\Solvix1");
  EXPECT_EQ(FormatWorkFolder(u"D:\\Tmp", 0), u"D:\\Tmp\\Solvix0");
}

TEST(DefaultLogPath, LiesInTheWindowsFolder) {
  EXPECT_EQ(FormatDefaultLogPath(u"C:\\Windows"), u"C:\\Windows\\Solvix.log");
  EXPECT_EQ(FormatDefaultLogPath(u"C:\\Windows\\"), u"C:\\Windows\\Solvix.log");
  // An empty folder gives an empty path, not "\Solvix.log" in the root of the current drive.
  EXPECT_EQ(FormatDefaultLogPath(u""), u"");
}

// The status line and the message say what happened to a file: missing,
// access denied, no regular file, a loop of links, and the rest as before.
TEST(UnusableFileText, SaysWhatHappenedToTheFile) {
  const TextLoader english = [](std::uint32_t, WStringView text) { return WString(text); };
  const struct {
    UnusableFile kind;
    ErrorCode error;
    WString text;
  } cases[] = {
      {UnusableFile::kTroublesFolder, kErrorFileNotFound,
       u"There are no trouble files (*.db) to read in F, so nothing can be scanned."},
      {UnusableFile::kTroublesFolder, kErrorPathNotFound,
       u"There are no trouble files (*.db) to read in F, so nothing can be scanned."},
      {UnusableFile::kRuleFile, kErrorNotFound, u"The rule file F is missing."},
      {UnusableFile::kRuleFile, kErrorAccessDenied, u"F cannot be read: access denied."},
      {UnusableFile::kRuleFile, kErrorBadFileType, u"F cannot be read: not a regular file (a pipe, a device or a socket)."},
      {UnusableFile::kRuleFile, kErrorCantResolveFilename, u"F cannot be read: too many levels of symbolic links."},
      {UnusableFile::kRuleFile, kErrorInvalidData, u"F cannot be read: a line is longer than 64 MB."},
      {UnusableFile::kRuleFile, kErrorBadFormat,
       u"The rule file F cannot be deciphered: the rule-file key is wrong or the file is damaged."},
      {UnusableFile::kRuleFile, kErrorSharingViolation, u"F cannot be read: error 32."},
      {UnusableFile::kReport, kErrorBadFormat, u"F is not a system report."},
      {UnusableFile::kReport, kErrorAccessDenied, u"F cannot be read: access denied."},
      {UnusableFile::kReport, kErrorBadFileType, u"F cannot be read: not a regular file (a pipe, a device or a socket)."},
      {UnusableFile::kReport, kErrorNotEnoughMemory, u"F cannot be read: out of memory."},
      {UnusableFile::kReport, kErrorSharingViolation, u"The report F cannot be read (error 32)."},
      {UnusableFile::kSettings, kErrorAccessDenied, u"F cannot be read: access denied."},
      {UnusableFile::kSettings, kErrorInvalidImageHash, u"F cannot be read: error 577."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeUnusableFile(UnusableFileNote{c.kind, u"C:\\x", c.error}, u"F", english), c.text)
        << static_cast<int>(c.kind) << " " << c.error;
  }
  // A settings file that cannot be read says why, and only then.
  EXPECT_EQ(DescribeReadFailure(u"S", kErrorAccessDenied, english), u"S cannot be read: access denied.");
  EXPECT_EQ(DescribeReadFailure(u"S", kErrorCantResolveFilename, english),
            u"S cannot be read: too many levels of symbolic links.");
  EXPECT_EQ(DescribeReadFailure(u"S", kErrorNotFound, english), u"");
  EXPECT_EQ(DescribeReadFailure(u"S", kErrorBadFormat, english), u"");
  // The language module's texts are the ones shown.
  const TextLoader marked = [](std::uint32_t id, WStringView) { return Format(u"[%d:%%s]", static_cast<int>(id)); };
  EXPECT_EQ(DescribeUnusableFile(UnusableFileNote{UnusableFile::kTroublesFolder, u"x", 2}, u"F", marked), u"[19:F]");
  EXPECT_EQ(DescribeUnusableFile(UnusableFileNote{UnusableFile::kRuleFile, u"x", 1168}, u"F", marked), u"[20:F]");
}

TEST(RegistrationFailureText, NamesTheErrorAndTheRefusedKeyword) {
  EXPECT_EQ(DescribeRegistrationFailure(87, u"exist_hosts"),
            u"Solvix cannot start: its checks could not be registered (error 87 at the keyword exist_hosts).");
  EXPECT_EQ(DescribeRegistrationFailure(183, u"check_reg_value"),
            u"Solvix cannot start: its checks could not be registered (error 183 at the keyword check_reg_value).");
}

}  // namespace
}  // namespace solvix
