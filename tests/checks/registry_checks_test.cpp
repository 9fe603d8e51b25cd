// The registry keywords over the in-memory registry: the views each one
// reads, the outcomes, the codes, and the keys and values the probes and the
// repair leave behind.
#include <gtest/gtest.h>

#include "tests/checks/check_test_support.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::CCheckHarness;
constexpr auto kHklm = RegistryRoot::kLocalMachine;
constexpr auto kHkcu = RegistryRoot::kCurrentUser;
constexpr WStringView kProduct = u"SOFTWARE\\Quorin\\Vaultline";

struct OutcomeCase {
  const char16_t* keyword;
  const char16_t* params;
  std::int32_t outcome;  // 1, 0, or -1 for nothing written
};

void ExpectOutcomes(CCheckHarness& h, const std::vector<OutcomeCase>& cases) {
  for (const OutcomeCase& c : cases) {
    EXPECT_EQ(h.Outcome(c.keyword, c.params), c.outcome) << ToUtf8(c.keyword) << " " << ToUtf8(c.params);
  }
}

struct CodeCase {
  const char16_t* keyword;
  const char16_t* params;
  ErrorCode code;
};

// The "_and" suffix is added here, so the cases give the bare keyword. A line that ends in an
// error must also leave the flag at -1; otherwise a failed check would pass for a real 0 or 1.
void ExpectCodes(CCheckHarness& h, const std::vector<CodeCase>& cases) {
  for (const CodeCase& c : cases) {
    const testing::LineResult result = h.Run(WString(c.keyword) + u"_and", c.params);
    EXPECT_EQ(result.code, c.code) << ToUtf8(c.keyword) << " " << ToUtf8(c.params);
    if (c.code != kErrorSuccess) {
      EXPECT_EQ(result.andFlag, -1) << ToUtf8(c.keyword) << " wrote an outcome";
    }
  }
}

// The product's key exists only in the 32-bit view and NativeOnly only in the 64-bit one, so the
// outcomes show which view is read. Case and a trailing backslash in the path make no difference.
// A missing key counts as a missing value, not as an error.
TEST(RegistryChecks, PresenceReadsTheRedirectedView) {
  CCheckHarness h;
  h.registry.PutString(kHklm, kProduct, u"InstallPath", u"C:\\Program Files\\Vaultline", kRegSz, kRegistryView32);
  // A binary value of 1024 bytes: presence must depend neither on the type of a value nor on its
  // size.
  h.registry.PutValue(kHklm, kProduct, u"Blob", kRegBinary, std::string(1024, 'x'), kRegistryView32);
  h.registry.AddKey(kHklm, u"SOFTWARE\\NativeOnly", kRegistryView64);
  ExpectOutcomes(h, {
                        {u"exist_regkey", u"\"HKLM\\SOFTWARE\\Quorin\\Vaultline\"", 1},
                        {u"exist_regkey", u"\"hklm\\software\\quorin\\vaultline\\\"", 1},
                        {u"exist_regkey", u"\"HKLM\\SOFTWARE\\NativeOnly\"", 0},
                        {u"not_exist_regkey", u"\"HKLM\\SOFTWARE\\NativeOnly\"", 1},
                        {u"not_exist_regkey", u"\"HKLM\\SOFTWARE\\Quorin\"", 0},
                        {u"exist_regvalue", u"\"HKLM\\SOFTWARE\\Quorin\\Vaultline\" \"InstallPath\"", 1},
                        {u"exist_regvalue", u"\"HKLM\\SOFTWARE\\Quorin\\Vaultline\" \"Blob\"", 1},
                        {u"exist_regvalue", u"\"HKLM\\SOFTWARE\\Quorin\\Vaultline\" \"Missing\"", 0},
                        {u"exist_regvalue", u"\"HKLM\\SOFTWARE\\Missing\" \"InstallPath\"", 0},
                        {u"not_exist_regvalue", u"\"HKLM\\SOFTWARE\\Missing\" \"InstallPath\"", 1},
                        {u"not_exist_regvalue", u"\"HKLM\\SOFTWARE\\Quorin\\Vaultline\" \"Missing\"", 1},
                        {u"not_exist_regvalue", u"\"HKLM\\SOFTWARE\\Quorin\\Vaultline\" \"Blob\"", 0},
                    });
  // Refused are a root other than those supported, a root with no key below it, with or without
  // the backslash, and a path without quotes.
  ExpectCodes(h, {
                     {u"exist_regkey", u"\"HKU\\S-1-5-18\\Software\"", kErrorBadFormat},
                     {u"exist_regkey", u"\"HKLM\"", kErrorBadFormat},
                     {u"not_exist_regvalue", u"\"HKLM\\\" \"x\"", kErrorBadFormat},
                     {u"exist_regkey", u"HKLM\\SOFTWARE", kErrorBadFormat},
                 });
}

// Flags is 7, binary 111. Against 0x6 both bits of the mask are set, so "&" gives 1; against 0xC
// only the 4 is set, so it gives 0. What cannot be read as a DWORD, be it missing, of another type
// or in the other view, gives 0 and no error; even "Missing" == 0 does not hold.
TEST(RegistryChecks, CompareDwordReadsTheNativeViewAndSwallowsWhatItCannotRead) {
  CCheckHarness h;
  h.registry.PutDword(kHklm, kProduct, u"Flags", 7, kRegistryView64);
  // Shows that the comparison is unsigned: -1 in the line equals 0xFFFFFFFF, and that value is
  // greater than 0. Compared as signed numbers, "> 0" would fail.
  h.registry.PutDword(kHklm, kProduct, u"All", 0xFFFFFFFFu, kRegistryView64);
  h.registry.PutString(kHklm, kProduct, u"Text", u"7", kRegSz, kRegistryView64);
  h.registry.PutDword(kHklm, kProduct, u"Redirected", 7, kRegistryView32);
  const WString key = u"\"HKLM\\SOFTWARE\\Quorin\\Vaultline\" ";
  auto line = [&](const char16_t* rest) { return key + rest; };
  struct Case {
    WString params;
    std::int32_t outcome;
  };
  // "=>" and "=<" are accepted as other spellings of ">=" and "<=". The value is read before the
  // number in the line is parsed: "many" is refused when Flags exists, yet "junk" after an absent
  // key gives a plain 0.
  const Case cases[] = {
      {line(u"\"Flags\" & 0x6"), 1},   {line(u"\"Flags\" & 0x8"), 0},    {line(u"\"Flags\" !& 0x8"), 1},
      // Some but not all bits of the mask: "&" wants all, "!&" is its negation.
      {line(u"\"Flags\" & 0xC"), 0},   {line(u"\"Flags\" !& 0xC"), 1},   {line(u"\"Flags\" !& 0x6"), 0},
      {line(u"\"Flags\" == 7"), 1},    {line(u"\"Flags\" >= 0X7"), 1},   {line(u"\"Flags\" < 7"), 0},
      {line(u"\"Flags\" => 8"), 0},    {line(u"\"Flags\" =< 7"), 1},     {line(u"\"Flags\" != 7"), 0},
      {line(u"\"All\" == -1"), 1},     {line(u"\"All\" > 0"), 1},        {line(u"\"Text\" == 7"), 0},
      {line(u"\"Missing\" == 0"), 0},  {line(u"\"Redirected\" == 7"), 0}, {line(u"\"Flags\" == 0x"), 0},
      {line(u"\"Flags\" == many"), -1}, {u"\"HKLM\\SOFTWARE\\Absent\" \"Flags\" == junk", 0},
      {u"\"HKXX\\SOFTWARE\" \"Flags\" == 7", -1}, {u"\"HKLM\\SOFTWARE\" \"Flags\" 7", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(h.Outcome(u"compare_regvalue_dword", c.params), c.outcome) << ToUtf8(c.params);
  ExpectCodes(h, {
                     {u"compare_regvalue_dword", u"\"HKLM\" \"Flags\" == 7", kErrorBadFormat},
                     {u"compare_regvalue_dword", u"\"HKLM\\SOFTWARE\" \"Flags\" <> 7", kErrorBadFormat},
                 });
}

// Unlike the DWORD comparison, this keyword reports a value it cannot read: a missing key or value
// gives kErrorFileNotFound and a DWORD gives kErrorInvalidData, with no outcome written.
TEST(RegistryChecks, CompareStringExpandsBothSidesAndPassesReadErrorsOn) {
  CCheckHarness h;
  h.registry.PutString(kHklm, kProduct, u"Path", u"%windir%\\Vaultline", kRegExpandSz, kRegistryView64);
  h.registry.PutString(kHklm, kProduct, u"Name", u"ABCDEF", kRegSz, kRegistryView64);
  h.registry.PutDword(kHklm, kProduct, u"Number", 1, kRegistryView64);
  const WString key = u"\"HKLM\\SOFTWARE\\Quorin\\Vaultline\" ";
  // The first case needs the stored text expanded, the second also the text in the line. Values
  // are compared without case. The c_str() pointers belong to temporaries that live until the call
  // ends, so this list must not be moved into a variable of its own.
  ExpectOutcomes(h, {
                        {u"compare_regvalue_sz", (key + u"\"Path\" == \"C:\\WINDOWS\\vaultline\"").c_str(), 1},
                        {u"compare_regvalue_sz", (key + u"\"Path\" == \"%windir%\\Vaultline\"").c_str(), 1},
                        {u"compare_regvalue_sz", (key + u"\"Name\" find \"abc\"").c_str(), 1},
                        {u"compare_regvalue_sz", (key + u"\"Name\" find \"xyz\"").c_str(), 0},
                        {u"compare_regvalue_sz", (key + u"\"Name\" != \"abcdef\"").c_str(), 0},
                    });
  // The operator, unlike the values, is matched with its case: "find" works and "FIND" is a bad
  // format.
  ExpectCodes(h, {
                     {u"compare_regvalue_sz", (key + u"\"Name\" FIND \"abc\"").c_str(), kErrorBadFormat},
                     {u"compare_regvalue_sz", (key + u"\"Missing\" == \"x\"").c_str(), kErrorFileNotFound},
                     {u"compare_regvalue_sz", (key + u"\"Number\" == \"1\"").c_str(), kErrorInvalidData},
                     {u"compare_regvalue_sz", u"\"HKLM\\SOFTWARE\\Absent\" \"Name\" == \"x\"", kErrorFileNotFound},
                     {u"compare_regvalue_sz", u"\"HKCC\\SOFTWARE\" \"Name\" == \"x\"", kErrorBadFormat},
                 });
}

// Counted from CLSID, {0001} and {0002} are on level 1, InprocServer32 on level 2 and
// VaultShellExt on level 3. Hence "vaultshell" is missed with depth 2 and found with depth 3. Part
// of a name is enough, case is ignored, and a depth of zero or less still searches level 1.
TEST(RegistryChecks, FindRegkeyLooksAsDeepAsItIsTold) {
  CCheckHarness h;
  h.registry.AddKey(kHklm, u"SOFTWARE\\Classes\\CLSID\\{0001}\\InprocServer32\\VaultShellExt", kRegistryView32);
  h.registry.AddKey(kHklm, u"SOFTWARE\\Classes\\CLSID\\{0002}", kRegistryView32);
  const WString key = u"\"HKLM\\SOFTWARE\\Classes\\CLSID\" ";
  struct Case {
    const char16_t* rest;
    std::int32_t outcome;
  };
  const Case cases[] = {
      {u"\"{0002}\" 1", 1}, {u"\"{0002}\" 0", 1},        {u"\"inprocserver\" 1", 0}, {u"\"inprocserver\" 2", 1},
      {u"\"vaultshell\" 2", 0}, {u"\"VAULTSHELL\" 3", 1}, {u"\"0001\" -5", 1},       {u"\"nothing\" 9", 0},
      // Depths at the ends of the 32-bit range ("%d" wraps 2147483648 to the
      // lowest) look at the first level only.
      {u"\"{0002}\" 2147483648", 1}, {u"\"inprocserver\" -2147483648", 0}, {u"\"inprocserver\" 2147483647", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(h.Outcome(u"find_regkey", key + c.rest), c.outcome) << ToUtf8(c.rest);
  // The depth is required and must be a number; it has no default.
  ExpectCodes(h, {
                     {u"find_regkey", (key + u"\"x\" deep").c_str(), kErrorBadFormat},
                     {u"find_regkey", (key + u"\"x\"").c_str(), kErrorBadFormat},
                     {u"find_regkey", u"\"HKLM\" \"x\" 1", kErrorBadFormat},
                 });
}

// Outcome 1 means the value was removed or, in a verify run, that it is there to be removed. A
// verify run must not write, which the equal dumps before and after it prove.
TEST(RegistryChecks, RemoveRegvalueRemovesOnlyOutsideAVerifyRun) {
  CCheckHarness h;
  h.registry.PutString(kHklm, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", u"FakeAlert", u"x.exe", kRegSz,
                       kRegistryView32);
  const WString params = u"\"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\" \"FakeAlert\"";
  RegistryValue value;

  const std::string before = h.registry.Dump();
  EXPECT_EQ(h.Outcome(u"is_exist_remove_regvalue", params, RunKind::kVerify), 1);
  EXPECT_EQ(h.registry.Dump(), before);

  EXPECT_EQ(h.Outcome(u"is_exist_remove_regvalue", params), 1);
  EXPECT_FALSE(h.registry.GetValue(kHklm, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", u"FakeAlert", &value,
                                   kRegistryView32));
  // The run before has taken the value away, so the same line now finds nothing and gives 0.
  EXPECT_EQ(h.Outcome(u"is_exist_remove_regvalue", params), 0);

  // The value exists but its key refuses writing. The removal fails, and the outcome is 0 just as
  // for a missing value; the value must still be there afterwards.
  h.registry.PutString(kHklm, u"SOFTWARE\\Locked", u"FakeAlert", u"x", kRegSz, kRegistryView32);
  h.registry.DenyWrite(kHklm, u"SOFTWARE\\Locked", kRegistryView32);
  EXPECT_EQ(h.Outcome(u"is_exist_remove_regvalue", u"\"HKLM\\SOFTWARE\\Locked\" \"FakeAlert\""), 0);
  EXPECT_TRUE(h.registry.GetValue(kHklm, u"SOFTWARE\\Locked", u"FakeAlert", &value, kRegistryView32));
}

// The probes find out whether something can be created by really creating it, so they have to
// clean up after themselves. For Probe\A\B that means the levels above the last key as well.
// Outcome 1 means that creation was denied.
TEST(RegistryChecks, CreateProbesLeaveTheRegistryAsTheyFoundIt) {
  CCheckHarness h;
  // A value that already exists must keep its content: probing "Existing" gives 0, and a probe
  // that overwrote or deleted the 42 would change the dump.
  h.registry.PutDword(kHkcu, u"Software\\Quorin\\Vaultline", u"Existing", 42, kRegistryView32);
  h.registry.AddKey(kHkcu, u"Software\\Locked", kRegistryView32);
  h.registry.DenyWrite(kHkcu, u"Software\\Locked", kRegistryView32);
  h.registry.AddKey(kHkcu, u"Software\\Broken", kRegistryView32);
  // A failure other than denied access is no answer to the question the probe asks, so the code
  // 1010 is passed on as the line's result and no outcome is written.
  h.registry.FailOpen(kHkcu, u"Software\\Broken", 1010, kRegistryView32);
  const std::string before = h.registry.Dump();

  struct Case {
    const char16_t* keyword;
    const char16_t* params;
    std::int32_t outcome;
  };
  const Case cases[] = {
      {u"can_not_create_regkey", u"\"HKCU\\Software\\Quorin\\Vaultline\"", 0},
      {u"can_not_create_regkey", u"\"HKCU\\Software\\Quorin\\Probe\\A\\B\"", 0},
      {u"can_not_create_regkey", u"\"HKCU\\Software\\Locked\\Child\"", 1},
      {u"can_not_create_regkey", u"\"HKCU\\Software\\Locked\"", 1},
      {u"can_not_create_regvalue", u"\"HKCU\\Software\\Quorin\\Vaultline\" \"Probe\"", 0},
      {u"can_not_create_regvalue", u"\"HKCU\\Software\\Quorin\\Vaultline\" \"Existing\"", 0},
      {u"can_not_create_regvalue", u"\"HKCU\\Software\\New\\Key\" \"Probe\"", 0},
      {u"can_not_create_regvalue", u"\"HKCU\\Software\\Locked\" \"Probe\"", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h.Outcome(c.keyword, c.params), c.outcome) << ToUtf8(c.params);
    // Compared after each case and not just at the end, so a leftover key or value is reported
    // with the line that caused it.
    EXPECT_EQ(h.registry.Dump(), before) << ToUtf8(c.params);
  }
  ExpectCodes(h, {
                     {u"can_not_create_regkey", u"\"HKCU\\Software\\Broken\\Child\"", 1010},
                     {u"can_not_create_regvalue", u"\"HKCU\" \"x\"", kErrorBadFormat},
                 });
  EXPECT_EQ(h.registry.Dump(), before);
}

// For both keywords 1 means trouble. A special folder gives 0 when the path in its value exists,
// as with Personal, and 1 when it does not, as with Favorites, whose folder is not created. A
// missing value is an error instead of an outcome.
TEST(RegistryChecks, SpecialFolderAndStartType) {
  CCheckHarness h;
  testing::TempDir dir;
  const WString shellFolders = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  h.registry.PutString(kHkcu, shellFolders, u"Personal", dir.W(), kRegSz, kRegistryView64);
  h.registry.PutString(kHkcu, shellFolders, u"Desktop", u"%USERPROFILE%\\Desktop", kRegExpandSz, kRegistryView64);
  h.registry.PutString(kHkcu, shellFolders, u"Favorites", dir.W("nowhere"), kRegSz, kRegistryView64);
  const WString key = u"\"HKCU\\" + shellFolders + u"\" ";
  EXPECT_EQ(h.Outcome(u"check_special_folder", key + u"\"Personal\""), 0);
  EXPECT_EQ(h.Outcome(u"check_special_folder", key + u"\"Desktop\""), 1);
  EXPECT_EQ(h.Outcome(u"check_special_folder", key + u"\"Favorites\""), 1);
  EXPECT_EQ(h.Run(u"check_special_folder_and", key + u"\"Missing\"").code, kErrorFileNotFound);
  // The kind of run is checked before the value is read: the same line that gives
  // kErrorFileNotFound live is refused as unsupported in a report scan.
  EXPECT_EQ(h.Run(u"check_special_folder_and", key + u"\"Missing\"", RunKind::kReport).code, kErrorNotSupported);

  const WString run = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  const WString approved = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
  h.registry.PutString(kHklm, run, u"Vaultline Tray", u"C:\\VL\\VlxTray.exe", kRegSz, kRegistryView64);
  h.registry.PutString(kHklm, run, u"Vaultline Agent", u"C:\\VL\\VlxAgent.exe", kRegSz, kRegistryView64);
  h.registry.PutString(kHklm, run, u"Redirected Only", u"x", kRegSz, kRegistryView32);
  // The length 12 must be given, because the text contains zero bytes and would otherwise end
  // after its first one.
  h.registry.PutValue(kHklm, approved, u"Vaultline Tray", kRegBinary, std::string("\x03\0\0\0\0\0\0\0\0\0\0\0", 12),
                      kRegistryView64);
  h.registry.PutValue(kHklm, approved, u"Vaultline Agent", kRegBinary, std::string("\x02\0\0\0\0\0\0\0\0\0\0\0", 12),
                      kRegistryView64);
  struct Case {
    OsVersion os;
    const char16_t* name;
    std::int32_t outcome;
  };
  // The two StartupApproved values differ in their first byte, 3 giving 1 and 2 giving 0. That key
  // counts from version 6.2 on: under 6.1, and with an unknown version of 0.0, the Tray entry
  // gives 0. A name missing from the 64-bit Run key gives 1, even if the 32-bit view has it.
  const Case cases[] = {
      {{10, 0, 0}, u"\"Vaultline Tray\"", 1},  {{10, 0, 0}, u"\"Vaultline Agent\"", 0},
      {{6, 1, 0}, u"\"Vaultline Tray\"", 0},   {{6, 2, 0}, u"\"Vaultline Tray\"", 1},
      {{10, 0, 0}, u"\"Redirected Only\"", 1}, {{10, 0, 0}, u"\"Not There\"", 1},
      {{0, 0, 0}, u"\"Vaultline Tray\"", 0},
  };
  for (const Case& c : cases) {
    h.os.version = c.os;
    EXPECT_EQ(h.Outcome(u"check_start_type", c.name), c.outcome) << ToUtf8(c.name) << " on " << c.os.m_dwMajor;
  }
}

// The last part of the path is the name of the value, not a key. This keyword decides nothing, so
// the flag stays at -1; its result is the variable installpath_vaultline, named after the product
// and used by later lines as %installpath%.
TEST(RegistryChecks, InstallPathSetsTheProductVariable) {
  CCheckHarness h;
  h.registry.PutString(kHklm, kProduct, u"InstallPath", u"C:\\Program Files\\Vaultline\\", kRegSz, kRegistryView64);
  const WString params = u"\"HKLM\\SOFTWARE\\Quorin\\Vaultline\\InstallPath\"";
  const testing::LineResult result = h.Run(u"installpath", params, RunKind::kLive, u"vaultline");
  EXPECT_EQ(result.code, kErrorSuccess);
  EXPECT_EQ(result.andFlag, -1);
  WString folder;
  ASSERT_TRUE(h.variables.GetVariable(u"installpath_vaultline", &folder));
  // The closing backslash of the stored path is cut off, so that "%installpath%\VlxSvc.exe"
  // expands with one backslash and not two.
  EXPECT_EQ(folder, u"C:\\Program Files\\Vaultline");
  h.variables.Expand(u"vaultline", u"%installpath%\\VlxSvc.exe", &folder);
  EXPECT_EQ(folder, u"C:\\Program Files\\Vaultline\\VlxSvc.exe");

  EXPECT_EQ(h.Run(u"installpath", u"\"HKLM\\SOFTWARE\\Quorin\\Vaultline\\Missing\"", RunKind::kLive, u"x").code,
            kErrorFileNotFound);
  EXPECT_EQ(h.Run(u"installpath", u"\"HKLM\"", RunKind::kLive, u"x").code, kErrorBadFormat);
  // The root must be given in its short form; the long name is a bad format.
  EXPECT_EQ(h.Run(u"installpath", u"\"HKEY_LOCAL_MACHINE\\SOFTWARE\\x\"", RunKind::kLive, u"x").code, kErrorBadFormat);
  // The keyword writes no outcome, so the form with "_and" does not exist for it and is refused,
  // although the parameters are good.
  EXPECT_EQ(h.Run(u"installpath_and", params, RunKind::kLive, u"x").code, kErrorBadFormat);
}

// A removal stands in for "registry work" because it would leave a trace: the value is there and
// can be removed, so an unchanged dump shows that the keyword did not run.
TEST(RegistryChecks, GatesRunBeforeAnyRegistryWork) {
  CCheckHarness h;
  h.registry.PutString(kHklm, u"SOFTWARE\\Run", u"FakeAlert", u"x.exe", kRegSz, kRegistryView32);
  const std::string before = h.registry.Dump();
  CTroubleContext context(&h.env);
  // An "and" result that is already 0 cannot become 1 again, so further "_and" lines are skipped
  // and report success.
  context.m_nAnd = 0;
  EXPECT_EQ(h.keywords.RunKeyword(RunKind::kLive, &context, u"is_exist_remove_regvalue_and",
                                  u"\"HKLM\\SOFTWARE\\Run\" \"FakeAlert\""),
            kErrorSuccess);
  // The "and" flag goes back to unset, so that the next call tests the other gate alone: with the
  // "or" result already 1, an "_or" line has nothing to add.
  context.m_nAnd = -1;
  context.m_nOr = 1;
  EXPECT_EQ(h.keywords.RunKeyword(RunKind::kLive, &context, u"is_exist_remove_regvalue_or",
                                  u"\"HKLM\\SOFTWARE\\Run\" \"FakeAlert\""),
            kErrorSuccess);
  EXPECT_EQ(h.registry.Dump(), before);
  EXPECT_EQ(h.Run(u"exist_regkey_and", u"").code, kErrorBadFormat);
  EXPECT_EQ(h.Run(u"exist_regkey_and", u"\"HKLM\\SOFTWARE\\Run\"", RunKind::kReport).code, kErrorNotSupported);
}

}  // namespace
}  // namespace solvix
