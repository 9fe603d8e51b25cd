// The compatibility-layer check: its program list, which Layers value names
// match, the two roots in order, the views, and what "DEL" deletes.
#include <gtest/gtest.h>

#include <set>

#include "checks/compat/compat_layers.h"
#include "checks/compat/compat_program_list.h"
#include "tests/checks/check_test_support.h"

namespace solvix {
namespace {

using testing::CCheckHarness;
constexpr auto kHklm = RegistryRoot::kLocalMachine;
constexpr auto kHkcu = RegistryRoot::kCurrentUser;
// The data given to every value that Layer() writes. The check matches on value names, so its text
// has no influence on the results.
constexpr WStringView kWinXpLayer = u"~ WINXPSP3";

TEST(CompatProgramList, HoldsTheShippedListWithItsTwoRepeats) {
  const auto programs = CompatProgramList();
  ASSERT_EQ(programs.size(), 345u);
  EXPECT_EQ(programs.front(), u"_ncstarter_.exe");
  EXPECT_EQ(programs[5], u"quorin_brv.exe");
  EXPECT_EQ(programs.back(), u"nkrunlite.exe");
  // The set drops repeats and the multiset counts them: 345 entries less two repeats leave 343.
  // Names are lowered first because the matcher ignores case, so two spellings of one name would
  // count as a repeat.
  std::set<WString> distinct;
  std::multiset<WString> all;
  for (const WStringView name : programs) {
    // Every name fits the 255-character slots the list has always used.
    EXPECT_LT(name.size(), 255u);
    EXPECT_TRUE(EndsWithNoCase(name, u".exe")) << ToUtf8(name);
    distinct.insert(ToLower(name));
    all.insert(ToLower(name));
  }
  EXPECT_EQ(distinct.size(), 343u);
  EXPECT_EQ(all.count(u"mynetminilauncher.exe"), 2u);
  EXPECT_EQ(all.count(u"worldticker.exe"), 2u);
  const auto fragments = CompatPathFragments();
  // The comparison is by position, so reordering the fragments fails here as well as adding or
  // removing one.
  EXPECT_EQ(std::vector<WString>(fragments.begin(), fragments.end()),
            (std::vector<WString>{u"quorin\\wyn", u"bos", u"xhanarosc", u"maplestory", u"dnf", u"ragnarok"}));
}

TEST(CompatProgramMatcher, MatchesListedFileNamesInAnyCaseAndFragmentsAnywhere) {
  const CCompatProgramMatcher matcher;
  const struct {
    const char16_t* name;
    bool match;
  } cases[] = {
      {u"C:\\Tools\\IEXPLORE.EXE", true},
      {u"C:\\Program Files\\Kiwoom\\MyNetMiniLauncher.exe", true},
      {u"D:\\trade\\nkrunlite.exe", true},
      // A fragment anywhere in the path, whatever the file.
      {u"C:\\Games\\MapleStory\\MapleStory.exe", true},
      {u"C:\\Nexon\\DNF\\launcher.exe", true},
      {u"C:\\Program Files\\Quorin\\Wyn\\setup.exe", true},
      {u"C:\\Program Files\\Bosch\\Diagnostics\\tool.exe", true},
      {u"C:\\RAGNAROK\\Ragexe.exe", true},
      // The file name must be the whole listed name, after the last backslash.
      {u"C:\\Tools\\iexplore.exe.bak", false},
      {u"C:\\Tools\\my_iexplore.exe", false},
      {u"C:\\iexplore.exe\\other.exe", false},
      {u"iexplore.exe", true},
      {u"C:\\Windows\\notepad.exe", false},
      {u"C:\\Program Files\\Quorin\\Vaultline\\vlui.exe", false},
      {u"", false},
  };
  // A path without a backslash is compared whole, so a bare iexplore.exe matches. Fragments also
  // match inside longer words, as "bos" does in Bosch, but quorin\wyn needs both parts, so the
  // Quorin\Vaultline path does not match.
  for (const auto& c : cases) EXPECT_EQ(matcher.Matches(c.name), c.match) << ToUtf8(c.name);
}

class CompatLayers : public ::testing::Test {
 protected:
  // A Layers value, in the native view where 64-bit Windows keeps them.
  void Layer(RegistryRoot root, WStringView program, std::uint32_t view = kRegistryView64) {
    // The program's path is the name of the value and the layers are its data, which is how
    // Windows stores them.
    h.registry.PutString(root, kCompatLayersKey, program, kWinXpLayer, kRegSz, view);
  }
  bool HasLayer(RegistryRoot root, WStringView program, std::uint32_t view = kRegistryView64) {
    RegistryValue value;
    return h.registry.GetValue(root, kCompatLayersKey, program, &value, view);
  }
  // For lines that are expected to run: a result code other than success fails the test here.
  // Lines that should be refused call h.Run directly. Returns 1 when a match was found and 0 when
  // there was none.
  std::int32_t Check(const char16_t* params, RunKind kind = RunKind::kLive) {
    const testing::LineResult r = h.Run(u"check_compatibility_list_and", params, kind);
    EXPECT_EQ(r.code, kErrorSuccess) << ToUtf8(params);
    return r.andFlag;
  }

  CCheckHarness h;
};

TEST_F(CompatLayers, DelDeletesExactlyTheMatchingValuesOfTheUserKeyAndLeavesTheMachineKeyForTheNextRun) {
  Layer(kHkcu, u"C:\\Games\\MapleStory\\MapleStory.exe");
  Layer(kHkcu, u"C:\\Tools\\IEXPLORE.EXE");
  Layer(kHkcu, u"C:\\Windows\\notepad.exe");
  // Data that names layers does not make a value a match: only its name.
  h.registry.PutString(kHkcu, kCompatLayersKey, u"C:\\Apps\\legacy.exe", u"~ RUNASADMIN WINXPSP3 iexplore.exe", kRegSz,
                       kRegistryView64);
  Layer(kHklm, u"C:\\KIWOOM\\bin\\nkrunlite.exe");
  Layer(kHklm, u"C:\\Windows\\regedit.exe");

  // One run removes both matches under the user's key, not just the first it meets.
  EXPECT_EQ(Check(u"\"DEL\""), 1);
  EXPECT_FALSE(HasLayer(kHkcu, u"C:\\Games\\MapleStory\\MapleStory.exe"));
  EXPECT_FALSE(HasLayer(kHkcu, u"C:\\Tools\\IEXPLORE.EXE"));
  EXPECT_TRUE(HasLayer(kHkcu, u"C:\\Windows\\notepad.exe"));
  EXPECT_TRUE(HasLayer(kHkcu, u"C:\\Apps\\legacy.exe"));
  // The machine's key was not looked at: the user's matched.
  EXPECT_TRUE(HasLayer(kHklm, u"C:\\KIWOOM\\bin\\nkrunlite.exe"));

  // The first run left the user's key without a match, so this one goes on to the machine's key
  // and cleans that.
  EXPECT_EQ(Check(u"\"DEL\""), 1);
  EXPECT_FALSE(HasLayer(kHklm, u"C:\\KIWOOM\\bin\\nkrunlite.exe"));
  EXPECT_TRUE(HasLayer(kHklm, u"C:\\Windows\\regedit.exe"));

  // Neither key holds a match any more, so the outcome drops to 0 and the unlisted programs are
  // still in place.
  EXPECT_EQ(Check(u"\"DEL\""), 0);
  EXPECT_TRUE(HasLayer(kHkcu, u"C:\\Windows\\notepad.exe"));
  EXPECT_TRUE(HasLayer(kHkcu, u"C:\\Apps\\legacy.exe"));
  EXPECT_TRUE(HasLayer(kHklm, u"C:\\Windows\\regedit.exe"));
}

TEST_F(CompatLayers, PassAndVerifyRunsFindWithoutDeleting) {
  Layer(kHkcu, u"C:\\Program Files\\Bosch\\tool.exe");
  Layer(kHklm, u"C:\\KIWOOM\\bin\\nkrunlite.exe");
  // Comparing the whole registry as text catches any change, not only the loss of the two values.
  const std::string before = h.registry.Dump();
  EXPECT_EQ(Check(u"\"PASS\""), 1);
  EXPECT_EQ(h.registry.Dump(), before);
  // The rule asks for deletion, but a verify run never changes the system.
  EXPECT_EQ(Check(u"\"DEL\"", RunKind::kVerify), 1);
  EXPECT_EQ(h.registry.Dump(), before);
}

TEST_F(CompatLayers, TheMachineKeyAnswersWhenTheUserKeyHasNoMatch) {
  Layer(kHkcu, u"C:\\Windows\\notepad.exe");
  Layer(kHklm, u"C:\\Program Files\\Wemade\\Ragnarok\\Ragexe.exe");
  EXPECT_EQ(Check(u"\"PASS\""), 1);
  // The PASS run before it left the entry there, so this run finds it again and can delete it.
  EXPECT_EQ(Check(u"\"DEL\""), 1);
  EXPECT_FALSE(HasLayer(kHklm, u"C:\\Program Files\\Wemade\\Ragnarok\\Ragexe.exe"));
  EXPECT_TRUE(HasLayer(kHkcu, u"C:\\Windows\\notepad.exe"));
}

TEST_F(CompatLayers, A64BitSystemIsReadInItsNativeViewAnyOtherInTheRedirectedOne) {
  // Only the redirected view holds an entry at first. The harness starts out as a 64-bit system,
  // which does not look there, hence the 0.
  Layer(kHklm, u"C:\\Tools\\iexplore.exe", kRegistryView32);
  EXPECT_EQ(Check(u"\"PASS\""), 0);
  Layer(kHklm, u"C:\\Tools\\javaw.exe", kRegistryView64);
  EXPECT_EQ(Check(u"\"PASS\""), 1);
  // Itanium and an unknown processor are treated like x86: they use the 32-bit view and leave the
  // 64-bit entry untouched.
  for (const std::uint16_t architecture : {kProcessorX86, kProcessorIa64, kProcessorUnknown}) {
    h.os.architecture = architecture;
    EXPECT_EQ(Check(u"\"DEL\""), 1);
    EXPECT_FALSE(HasLayer(kHklm, u"C:\\Tools\\iexplore.exe", kRegistryView32));
    EXPECT_TRUE(HasLayer(kHklm, u"C:\\Tools\\javaw.exe", kRegistryView64));
    // The DEL run has just removed this entry, so it is put back for the next architecture to
    // find.
    Layer(kHklm, u"C:\\Tools\\iexplore.exe", kRegistryView32);
  }
}

TEST_F(CompatLayers, AKeyThatDoesNotOpenForWritingIsNoMatch) {
  Layer(kHkcu, u"C:\\Tools\\iexplore.exe");
  h.registry.DenyWrite(kHkcu, kCompatLayersKey, kRegistryView64);
  // PASS deletes nothing, yet it still needs the key to open for writing. A listed program under a
  // key that can only be read therefore goes unreported, and the line itself still succeeds.
  EXPECT_EQ(Check(u"\"PASS\""), 0);
  EXPECT_FALSE(FindCompatLayerEntries(h.registry, kHkcu, kRegistryView64, false));
  // No key at all.
  EXPECT_FALSE(FindCompatLayerEntries(h.registry, kHklm, kRegistryView64, true));
}

TEST_F(CompatLayers, OnlyDelAndPassAsWrittenAreAccepted) {
  Layer(kHkcu, u"C:\\Tools\\iexplore.exe");
  h.variables.SetVariable(u"action", u"PASS");
  // Variables are expanded before the word is compared, so %action% arrives as PASS.
  EXPECT_EQ(Check(u"\"%action%\""), 1);
  // The word must match in case and be in quotes: even DEL is refused when it stands bare.
  for (const char16_t* params : {u"\"del\"", u"\"Pass\"", u"\"DELETE\"", u"\"\"", u"DEL", u""}) {
    const testing::LineResult r = h.Run(u"check_compatibility_list_and", params);
    EXPECT_EQ(r.code, kErrorBadFormat) << ToUtf8(params);
    EXPECT_EQ(r.andFlag, -1) << ToUtf8(params);
  }
  // "del" and "DELETE" were among the refused lines, so this shows that a refused line deletes
  // nothing.
  EXPECT_TRUE(HasLayer(kHkcu, u"C:\\Tools\\iexplore.exe"));
  EXPECT_EQ(h.Run(u"check_compatibility_list_and", u"\"PASS\"", RunKind::kReport).code, kErrorNotSupported);
}

}  // namespace
}  // namespace solvix
