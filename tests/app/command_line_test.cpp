/*
 * Runs argument lists through ParseCommandLine and compares the verdict and the filled options.
 * Switches come in pairs with a value; the folder of -exepath is what stands before the last
 * backslash, so a value without one is refused. The whole list has to be valid before the options
 * are written.
 */
#include <gtest/gtest.h>

#include "app/core/command_line.h"

namespace solvix {
namespace {

TEST(CommandLine, AcceptsTheTwoSwitchesAndRefusesEverythingElse) {
  const struct {
    WStringArray args;
    bool ok;
    // Tells an empty value from an absent switch: -lang with an empty string gives true here,
    // though the text is empty in both cases.
    bool hasLang;
    WString lang;
    WString exeFolder;
  } cases[] = {
      {{}, true, false, u"", u""},
      {{u"-lang", u"ko_kr"}, true, true, u"ko_kr", u""},
      // Only the switch's own length is compared.
      {{u"-language", u"ko_kr"}, true, true, u"ko_kr", u""},
      {{u"-exepath", u"C:\\Tools\\Viewer\\x.exe"}, true, false, u"", u"C:\\Tools\\Viewer"},
      {{u"-exepathX", u"C:\\x.exe"}, true, false, u"", u"C:"},
      {{u"-exepath", u"\\\\srv\\share\\v.exe", u"-lang", u"en_us"}, true, true, u"en_us", u"\\\\srv\\share"},
      // A later switch overrides an earlier one.
      {{u"-lang", u"ko_kr", u"-lang", u"en_us"}, true, true, u"en_us", u""},
      {{u"-exepath", u"C:\\a\\x.exe", u"-exepath", u"D:\\b\\y.exe"}, true, false, u"", u"D:\\b"},
      // A value is taken as it is, even when it looks like a switch.
      {{u"-lang", u"-exepath"}, true, true, u"-exepath", u""},
      {{u"-lang", u""}, true, true, u"", u""},
      // The usage cases.
      {{u"-lang"}, false, false, u"", u""},
      {{u"-exepath"}, false, false, u"", u""},
      {{u"-exepath", u"viewer.exe"}, false, false, u"", u""},
      {{u"-exepath", u"C:/tools/viewer.exe"}, false, false, u"", u""},
      {{u"/lang", u"ko_kr"}, false, false, u"", u""},
      {{u"-LANG", u"ko_kr"}, false, false, u"", u""},
      {{u"-lan", u"ko_kr"}, false, false, u"", u""},
      {{u"report.qrp"}, false, false, u"", u""},
      {{u"-lang", u"ko_kr", u"extra"}, false, false, u"", u""},
  };
  for (const auto& c : cases) {
    std::string name;
    for (const WString& a : c.args) name += "[" + ToUtf8(a) + "]";
    CommandLineOptions options;
    // A marker with two uses: a refused list has to leave it alone, even when a valid pair comes
    // first, and an accepted list without -lang has to replace it with the empty string.
    options.m_strLang = u"untouched";
    ASSERT_EQ(ParseCommandLine(c.args, &options), c.ok) << name;
    if (!c.ok) {
      EXPECT_EQ(options.m_strLang, u"untouched") << name;
      continue;
    }
    EXPECT_EQ(options.m_bHasLang, c.hasLang) << name;
    EXPECT_EQ(options.m_strLang, c.lang) << name;
    EXPECT_EQ(options.m_strExeFolder, c.exeFolder) << name;
  }
}

}  // namespace
}  // namespace solvix
