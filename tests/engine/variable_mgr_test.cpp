/*
 * These tests fix the text rules of the variable manager: how references between percent signs are
 * replaced, how names are stored and looked up, and how unique names are made. The last one fills
 * the manager from a fake set of shell folders and checks the cleaned-up paths. Lookup lower-cases
 * the name in a reference while storage keeps it as given, and several expectations follow from
 * that difference.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/variable_mgr.h"
#include "tests/engine/engine_fakes.h"

namespace solvix {
namespace {

using testing::CFakeShellFolders;

TEST(VariableExpand, FollowsTheReferenceRules) {
  CVariableMgr variables;
  variables.SetVariable(u"windir", u"C:\\Windows");
  variables.SetVariable(u"installpath_Vaultline", u"C:\\Program Files\\Quorin\\Vaultline");
  // This value itself looks like a reference, which lets a row below show that expansion makes a
  // single pass.
  variables.SetVariable(u"pct", u"%windir%");

  // An unclosed reference fails and empties the result, even when an earlier one was valid. A
  // doubled percent gives one percent, so "%%%windir%%%" reads as "%%", "%windir%", "%%" and
  // yields "%C:\Windows%". An unknown name stays in place, lower-cased. With a product set,
  // %installpath% uses the product's exact spelling and becomes empty if nothing matches; without
  // one it is treated like other names.
  const struct {
    WString product;
    WString text;
    bool ok;
    WString result;
  } cases[] = {
      {u"", u"%windir%\\system32", true, u"C:\\Windows\\system32"},
      {u"", u"%WINDIR%\\system32", true, u"C:\\Windows\\system32"},
      {u"", u"no reference", true, u"no reference"},
      {u"", u"", true, u""},
      {u"", u"%windir", false, u""},
      {u"", u"x%windir%\\%y", false, u""},
      {u"", u"a%%b", true, u"a%b"},
      {u"", u"100%%", true, u"100%"},
      {u"", u"%%%windir%%%", true, u"%C:\\Windows%"},
      {u"", u"%nosuchvar%\\x", true, u"%nosuchvar%\\x"},
      {u"", u"%NoSuchVar%", true, u"%nosuchvar%"},
      // Values go in as they are, never expanded again.
      {u"", u"%PCT%", true, u"%windir%"},
      // "%installpath%" is the install folder of the trouble's product.
      {u"Vaultline", u"%installpath%\\bin", true, u"C:\\Program Files\\Quorin\\Vaultline\\bin"},
      {u"Vaultline", u"%InstallPath%\\bin", true, u"C:\\Program Files\\Quorin\\Vaultline\\bin"},
      {u"vaultline", u"%installpath%\\bin", true, u"\\bin"},
      {u"Other", u"%installpath%\\bin", true, u"\\bin"},
      {u"", u"%installpath%\\bin", true, u"%installpath%\\bin"},
      {u"", u"%installpath_Vaultline%", true, u"%installpath_vaultline%"},
  };
  for (const auto& c : cases) {
    // The old content proves that Expand overwrites the result, on failure as well.
    WString result = u"left over";
    EXPECT_EQ(variables.Expand(c.product, c.text, &result), c.ok) << ToUtf8(c.text);
    EXPECT_EQ(result, c.result) << ToUtf8(c.text);
  }
}

TEST(VariableExpand, InstallPathWithoutProductUsesAVariableOfThatName) {
  CVariableMgr variables;
  variables.SetVariable(u"installpath", u"D:\\x");
  WString result;
  ASSERT_TRUE(variables.Expand(u"%installpath%\\bin", &result));
  EXPECT_EQ(result, u"D:\\x\\bin");
}

TEST(VariableExpand, AnyNameGivesFreshNames) {
  CVariableMgr variables;
  WString result;
  // Each reference must produce its own name, even though both spell the same one once
  // lower-cased.
  ASSERT_TRUE(variables.Expand(u"%any_name%|%ANY_NAME%", &result));
  const std::size_t bar = result.find(u'|');
  ASSERT_NE(bar, WString::npos);
  const WString first = result.substr(0, bar);
  const WString second = result.substr(bar + 1);
  EXPECT_NE(first, second);

  std::set<WString> names{first, second};
  for (int i = 0; i < 200; ++i) names.insert(variables.UniqueName());
  // The two names from Expand plus 200 from UniqueName make 202; a single repeat would shrink the
  // set.
  EXPECT_EQ(names.size(), 202u);
  for (const WString& name : names) {
    ASSERT_EQ(name.size(), 16u);
    for (char16_t c : name) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
  }
}

TEST(VariableManager, SetGetAndClear) {
  CVariableMgr variables;
  EXPECT_TRUE(variables.SetVariable(u"WinDir", u"C:\\W"));
  WString value;
  EXPECT_TRUE(variables.GetVariable(u"WinDir", &value));
  EXPECT_EQ(value, u"C:\\W");
  // Names are stored as given; references are looked up lower-cased.
  WString result;
  // The lookup asks for "windir", misses the stored "WinDir" and writes the reference back in
  // lower case.
  variables.Expand(u"%WinDir%", &result);
  EXPECT_EQ(result, u"%windir%");
  variables.Clear();
  EXPECT_FALSE(variables.GetVariable(u"WinDir", &value));
}

TEST(VariableManager, InitLiveFillsTheFoldersOfTheComputer) {
  CFakeShellFolders folders;
  folders.folders = {
      {ShellFolder::kWindows, u"C:\\WINDOWS\\"},
      {ShellFolder::kSystem, u"C:\\WINDOWS\\system32"},
      {ShellFolder::kProgramFiles, u"C:\\PROGRA~1\\"},
      {ShellFolder::kProgramFilesCommon, u"C:\\Program Files\\Common Files\\\\"},
      {ShellFolder::kProfile, u"C:\\Users\\kim"},
      {ShellFolder::kAppData, u"C:\\Users\\kim\\AppData\\Roaming"},
  };
  // The keys carry no trailing separator, so it has to be removed before the lookup:
  // "C:\PROGRA~1\" becomes "C:\PROGRA~1" and then "C:\Program Files". The entry for C:\WINDOWS is
  // a trap, since windir must ignore it.
  folders.longForms = {
      {u"C:\\WINDOWS", u"C:\\Windows-long"},
      {u"C:", u"C:"},
      {u"C:\\PROGRA~1", u"C:\\Program Files"},
      {u"C:\\Temp", u"C:\\Temp-long"},
  };
  CVariableMgr variables;
  // InitLive must start from an empty set, so this earlier variable has to be gone afterwards.
  variables.SetVariable(u"stale", u"x");
  variables.InitLive(folders);

  // A nullptr marks a name that must have no value. The fake gives no folder for localappdata,
  // desktop or mydocuments, so they stay unset.
  testing::ExpectVariables(variables, {
      {u"windir", u"C:\\WINDOWS"},  // never converted to the long form
      {u"systemroot", u"C:\\WINDOWS"},
      {u"systemdrive", u"C:"},
      {u"sysdir", u"C:\\WINDOWS\\system32"},  // no long form known: kept as given
      {u"programfiles", u"C:\\Program Files"},
      {u"programfilescommon", u"C:\\Program Files\\Common Files\\"},  // one separator removed
      {u"commonprogramfiles", u"C:\\Program Files\\Common Files\\"},
      {u"temp", u"C:\\Temp-long"},
      {u"home", u"C:\\Users\\kim"},
      {u"homepath", u"C:\\Users\\kim"},
      {u"appdatalocallow", u"C:\\Users\\kim\\AppData\\LocalLow"},
      {u"appdata", u"C:\\Users\\kim\\AppData\\Roaming"},
      {u"localappdata", nullptr},
      {u"desktop", nullptr},
      {u"mydocuments", nullptr},
      {u"stale", nullptr},
  });
}

}  // namespace
}  // namespace solvix
