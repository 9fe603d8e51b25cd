// The platform family: GetOsCode over version structures of every release
// the rules know, the system names, and check_os, check_processor_arch, ie
// and check_memory over a stand-in system and over a written report.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "checks/os/os_code.h"
#include "report/qrn_rpt_info.h"
#include "report/report_ids.h"
#include "tests/support/report_writer.h"
#include "tests/checks/check_test_support.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::CCheckHarness;
using testing::CFakeOs;

// Builds a version answer for an NT system. The sixth member, set to true here, tells that the
// service-pack number and the product type were given. A structure written without those last
// members counts as the plain form, which ThePlainStructureGivesNoServicePackOrProductType relies
// on. The service-pack text and number are separate arguments, so a row for a service pack must
// pass both.
OsVersion Nt(std::uint32_t major, std::uint32_t minor, std::uint32_t build, const char16_t* servicePack = u"",
             std::uint16_t spMajor = 0, std::uint8_t productType = kProductWorkstation) {
  return {major, minor, build, kPlatformNt, servicePack, true, spMajor, productType};
}
// The major version is 4 for the whole family, so the minor number (0, 10 or 90) tells the
// releases apart. The letter, with its leading space, splits them further: " B" and " C" with
// minor 0 give kOsWin95Osr2, and " A" with minor 10 gives kOsWin98Se, while " A" with minor 0
// stays kOsWin95.
OsVersion Win9x(std::uint32_t minor, const char16_t* letter) { return {4, minor, 0, kPlatformWin9x, letter}; }
// The product type Windows reports for a plain server (VER_NT_SERVER). With the same version
// numbers it turns 5.2 from kOsWinXp into kOsWin2003 and 6.0 from kOsVista into kOsWin2008, but
// 6.1 stays kOsWin7.
constexpr std::uint8_t kServer = 3;

// One system as it answers and what GetOsCode must make of it. The system text is used just to
// name the row when an expectation fails.
struct OsCase {
  const char* system;
  OsVersion reported;
  std::optional<OsVersion> trueVersion;  // empty: RtlGetVersion is missing
  std::int32_t code;
  std::int32_t servicePack;
};

TEST(GetOsCode, EveryRowOfTheTableFromItsVersionStructure) {
  // A reported 6.2 is not final: with a true version of 10.0.14393 the code is kOsWin10Rs1, and
  // without a true version it stays kOsWin8. The Server 2012 row has a workstation type in its
  // true version, so its server code must come from the reported structure. Builds from 15063 up,
  // 22631 included, share kOsWin10Rs2.
  const OsCase cases[] = {
      {"Windows 95", Win9x(0, u" "), {}, kOsWin95, 0},
      {"Windows 95 OSR2 (B)", Win9x(0, u" B"), {}, kOsWin95Osr2, 0},
      {"Windows 95 OSR2.5 (C)", Win9x(0, u" C"), {}, kOsWin95Osr2, 0},
      {"Windows 95 (A)", Win9x(0, u" A"), {}, kOsWin95, 0},
      {"Windows 98", Win9x(10, u" "), {}, kOsWin98, 0},
      {"Windows 98 SE", Win9x(10, u" A"), {}, kOsWin98Se, 0},
      {"Windows 98 without a letter", Win9x(10, u""), {}, kOsWin98, 0},
      {"Windows Me", Win9x(90, u" "), {}, kOsWinMe, 0},
      {"Windows NT 4.0 SP6", Nt(4, 0, 1381, u"Service Pack 6", 6), {}, kOsWinNt4, 6},
      {"Windows 2000 SP4", Nt(5, 0, 2195, u"Service Pack 4", 4), {}, kOsWin2000, 4},
      {"Windows XP", Nt(5, 1, 2600), {}, kOsWinXp, 0},
      {"Windows XP SP1", Nt(5, 1, 2600, u"Service Pack 1", 1), {}, kOsWinXpSp1, 1},
      {"Windows XP SP2", Nt(5, 1, 2600, u"Service Pack 2", 2), {}, kOsWinXpSp2, 2},
      {"Windows XP SP3", Nt(5, 1, 2600, u"Service Pack 3", 3), {}, kOsWinXpSp3, 3},
      {"Windows XP x64 SP2", Nt(5, 2, 3790, u"Service Pack 2", 2), {}, kOsWinXp, 2},
      {"Windows Server 2003 SP2", Nt(5, 2, 3790, u"Service Pack 2", 2, kServer), {}, kOsWin2003, 2},
      {"Windows Vista SP2", Nt(6, 0, 6002, u"Service Pack 2", 2), {}, kOsVista, 2},
      {"Windows Server 2008", Nt(6, 0, 6001, u"Service Pack 1", 1, kServer), {}, kOsWin2008, 1},
      {"Windows 7", Nt(6, 1, 7600), {}, kOsWin7, 0},
      {"Windows Server 2008 R2", Nt(6, 1, 7600, u"", 0, kServer), {}, kOsWin7, 0},
      {"Windows 7 SP1", Nt(6, 1, 7601, u"Service Pack 1", 1), {}, kOsWin7Sp1, 1},
      {"Windows 7 SP1, text in capitals", Nt(6, 1, 7601, u"SERVICE PACK 1", 1), {}, kOsWin7Sp1, 1},
      {"Windows Server 2012", Nt(6, 2, 9200, u"", 0, kServer), Nt(6, 2, 9200), kOsWin2012, 0},
      {"Windows 8", Nt(6, 2, 9200), Nt(6, 2, 9200), kOsWin8, 0},
      {"Windows 8 without RtlGetVersion", Nt(6, 2, 9200), {}, kOsWin8, 0},
      {"Windows 8.1 reporting 6.2", Nt(6, 2, 9200), Nt(6, 3, 9600), kOsWin81, 0},
      {"Windows 8.1 declared", Nt(6, 3, 9600), {}, kOsWin81, 0},
      {"Windows 10 1507 reporting 6.2", Nt(6, 2, 9200), Nt(10, 0, 10240), kOsWin10, 0},
      {"Windows 10 1607 reporting 6.2", Nt(6, 2, 9200), Nt(10, 0, 14393), kOsWin10Rs1, 0},
      {"Windows 10 1703 reporting 6.2", Nt(6, 2, 9200), Nt(10, 0, 15063), kOsWin10Rs2, 0},
      {"Windows 10 1809 reporting 6.2", Nt(6, 2, 9200), Nt(10, 0, 17763), kOsWin10Rs2, 0},
      {"Windows 10 1511 declared", Nt(10, 0, 10586), Nt(10, 0, 10586), kOsWin10, 0},
      {"Windows 10 1607 declared", Nt(10, 0, 14393), Nt(10, 0, 14393), kOsWin10Rs1, 0},
      {"Windows 10 1703 declared", Nt(10, 0, 15063), Nt(10, 0, 15063), kOsWin10Rs2, 0},
      {"Windows 11 declared", Nt(10, 0, 22631), Nt(10, 0, 22631), kOsWin10Rs2, 0},
      {"Windows 10 declared, no RtlGetVersion", Nt(10, 0, 19045), {}, kOsWin10Rs2, 0},
      {"An NT release after 8.1 that reports 6.4", Nt(6, 4, 9841), {}, kOsUnknown, 0},
  };
  for (const OsCase& c : cases) {
    CFakeOs os;
    os.version = c.reported;
    os.trueVersion = c.trueVersion.value_or(OsVersion());
    // No row expects -1, so a call that leaves an output unwritten fails here. Starting at 0 would
    // hide that, because 0 is the expected service pack of many rows.
    std::int32_t code = -1;
    std::int32_t servicePack = -1;
    // True is expected for the 6.4 row as well: an NT release without a code of its own is
    // answered with kOsUnknown. False is kept for the systems in
    // NoVersionNt3AndOtherPlatformsAreNotClassified.
    EXPECT_TRUE(GetOsCode(os, &code, &servicePack)) << c.system;
    EXPECT_EQ(code, c.code) << c.system;
    EXPECT_EQ(servicePack, c.servicePack) << c.system;
  }
}

TEST(GetOsCode, ThePlainStructureGivesNoServicePackOrProductType) {
  CFakeOs os;
  // XP SP3 answering only the plain structure: the service-pack number is
  // not known, so it counts as XP; a 5.2 system counts as a server.
  os.version = {5, 1, 2600, kPlatformNt, u"Service Pack 3"};
  std::int32_t code = -1, servicePack = -1;
  ASSERT_TRUE(GetOsCode(os, &code, &servicePack));
  EXPECT_EQ(code, kOsWinXp);
  EXPECT_EQ(servicePack, 0);
  // Without a product type 5.2 cannot be told apart as workstation or server. The table's XP x64
  // row has the same numbers with the workstation type and gives kOsWinXp, so the missing type is
  // what leads to kOsWin2003 here.
  os.version = {5, 2, 3790, kPlatformNt, u"Service Pack 2"};
  ASSERT_TRUE(GetOsCode(os, &code, &servicePack));
  EXPECT_EQ(code, kOsWin2003);
}

TEST(GetOsCode, NoVersionNt3AndOtherPlatformsAreNotClassified) {
  const OsVersion cases[] = {
      OsVersion(),                          // the system does not say
      {3, 51, 1057, kPlatformNt, u"Service Pack 5", true, 5, kProductWorkstation},
      {3, 10, 0, 0, u""},                   // Win32s
      {6, 1, 7601, 3, u"", true, 0, 1},     // Windows CE
  };
  for (const OsVersion& v : cases) {
    CFakeOs os;
    os.version = v;
    std::int32_t code = -1, servicePack = -1;
    EXPECT_FALSE(GetOsCode(os, &code, &servicePack)) << v.m_dwMajor << "." << v.m_dwMinor;
    // A refused system still has both outputs written, from -1 to 0. Code 0 is also what
    // OsCodeFromName gives for an unknown name, and check_os compares the two.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(servicePack, 0);
  }
}

// The codes rise with the releases, and check_os relies on that order for its ranges. "-1" gives
// 22, the same as win10rs2, so it stands for the newest known system. A name that is not listed
// gives 0, and blanks are not trimmed: " winxp" is 0, not 8. There is no name for Server 2012,
// although GetOsCode has a code for it.
TEST(OsCodeFromName, EveryNameIgnoringCaseAndMinusOneAsTheUpperBound) {
  const struct {
    const char16_t* name;
    std::int32_t code;
  } cases[] = {
      {u"win95", 1},    {u"WIN95OSR2", 2}, {u"win98", 3},     {u"win98se", 4},   {u"WinMe", 5},
      {u"winnt4", 6},   {u"win2000", 7},   {u"winxp", 8},     {u"winxpsp1", 9},  {u"winxpsp2", 10},
      {u"WinXPSP3", 11}, {u"win2003", 12}, {u"vista", 13},    {u"win2008", 14},  {u"win7", 15},
      {u"win7sp1", 16}, {u"win8", 18},     {u"win8.1", 19},   {u"win10", 20},    {u"win10rs1", 21},
      {u"win10rs2", 22}, {u"-1", 22},      {u"win2012", 0},   {u"winxp_sp1", 0}, {u" winxp", 0},
      {u"", 0},         {u"x", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(OsCodeFromName(c.name), c.code) << ToUtf8(c.name);
}

// One rule line's parameters with the error code and the outcome it must give. In these tables a
// line that fails has outcome -1, so a failed check can be told from one that decided "no" (0).
struct LineCase {
  const char16_t* params;
  ErrorCode code;
  std::int32_t outcome;  // 1, 0, or -1 for nothing written
};

void ExpectLines(CCheckHarness& h, const char16_t* keyword, const std::vector<LineCase>& cases,
                 RunKind kind = RunKind::kLive) {
  for (const LineCase& c : cases) {
    const testing::LineResult r = h.Run(WString(keyword) + u"_and", c.params, kind);
    EXPECT_EQ(r.code, c.code) << ToUtf8(keyword) << " " << ToUtf8(c.params);
    EXPECT_EQ(r.andFlag, c.outcome) << ToUtf8(keyword) << " " << ToUtf8(c.params);
  }
}

TEST(CheckOs, RangesAndComparisonsOnWindows10Build17763) {
  CCheckHarness h;
  h.os.version = Nt(6, 2, 9200);
  h.os.trueVersion = Nt(10, 0, 17763);
  // The true version makes this code 22. "win10,<=,-1" is 20 <= 22 <= 22 and holds; "win8.1,<,-1"
  // is 19 < 22 < 22 and fails at the upper end. An unknown upper name such as foo is 0, so no
  // system falls below it. For == and != the third field is not used, but its comma must be there.
  // A fourth field is ignored.
  ExpectLines(h, u"check_os",
              {
                  {u"win10,<=,-1", 0, 1},
                  {u"win10,=<,win10rs2", 0, 1},
                  {u"win10rs1,==,x", 0, 0},
                  {u"win10rs2,==,x", 0, 1},
                  {u"win10rs2,<,-1", 0, 0},  // open at both ends
                  {u"win8.1,<,-1", 0, 0},
                  {u"win8.1,<,foo", 0, 0},
                  {u"WIN7,!=,x", 0, 1},
                  {u"win10rs2,!=,", 0, 0},
                  {u"vista,<=,win8.1", 0, 0},
                  {u"win10,<=,-1,extra", 0, 1},
              });
}

TEST(CheckOs, XpSp3VistaAndASystemThatDoesNotSay) {
  CCheckHarness h;
  h.os.version = Nt(5, 1, 2600, u"Service Pack 3", 3);
  ExpectLines(h, u"check_os", {{u"winxp,<=,winxpsp3", 0, 1}, {u"winxp,==,x", 0, 0}, {u"winxp,<,winxpsp3", 0, 0}});
  h.os.version = Nt(6, 0, 6002, u"Service Pack 2", 2);
  // Vista is code 13 and foo is 0. As the lower bound foo lets the line hold (0 <= 13 <= 15), as
  // the upper bound it cannot (13 <= 0). A misspelt name is therefore not reported as a bad line.
  ExpectLines(h, u"check_os", {{u"foo,<=,win7", 0, 1}, {u"win7,<=,foo", 0, 0}});
  h.os.version = OsVersion();  // unknown: code 0
  // A silent system has code 0, which equals the 0 of the unknown name foo, so the comparison is
  // true. The range from win95 starts at 1 and leaves it out.
  ExpectLines(h, u"check_os", {{u"foo,==,x", 0, 1}, {u"win95,<=,-1", 0, 0}});
}

// "<" is open at its lower end as at its upper end: the first system itself
// is not in the range.
TEST(CheckOs, LessThanLeavesOutTheFirstSystem) {
  CCheckHarness h;
  h.os.version = Nt(5, 1, 2600);  // XP without a service pack (code 8)
  // With code 8 the three lines work out as 8 < 8 < 15, which fails, 7 < 8 < 15, which holds, and
  // 8 <= 8 <= 15, which holds.
  ExpectLines(h, u"check_os", {{u"winxp,<,win7", 0, 0}, {u"win2000,<,win7", 0, 1}, {u"winxp,<=,win7", 0, 1}});
  h.os.version = Nt(5, 1, 2600, u"Service Pack 3", 3);  // code 11
  ExpectLines(h, u"check_os", {{u"winxpsp3,<,win7", 0, 0}, {u"winxp,<,win7", 0, 1}, {u"winxpsp2,<,win7", 0, 1}});
}

TEST(CheckOs, BadOperatorsAndShortTextsAreBadLinesAndThereIsNoReportForm) {
  CCheckHarness h;
  // The operator is compared as written, blanks included, so " <=" and "<= " are refused. There is
  // no > or >=; a lower bound is written as a range up to -1. "winxp,==" fails for want of the
  // third field, which may be empty but not absent.
  ExpectLines(h, u"check_os",
              {
                  {u"winxp, <=,-1", kErrorBadFormat, -1},
                  {u"winxp,<= ,-1", kErrorBadFormat, -1},
                  {u"winxp,>=,-1", kErrorBadFormat, -1},
                  {u"winxp,>,-1", kErrorBadFormat, -1},
                  {u"winxp,==", kErrorBadFormat, -1},
                  {u"winxp", kErrorBadFormat, -1},
                  {u"", kErrorBadFormat, -1},
              });
  // The line itself is well formed, so the error comes from the kind of run and not from the text.
  ExpectLines(h, u"check_os", {{u"winxp,<=,-1", kErrorNotSupported, -1}}, RunKind::kReport);
}

TEST(CheckProcessorArch, TheNativeArchitectureIsAsked) {
  CCheckHarness h;
  h.os.architecture = kProcessorX64;
  // The parameter is a list in which one match is enough, ignoring case. Items are not trimmed, so
  // " x64" matches nothing, and the empty item after "ia64," does not match either.
  ExpectLines(h, u"check_processor_arch",
              {{u"X64,ia64", 0, 1}, {u"x86", 0, 0}, {u"arm64,x64", 0, 1}, {u" x64", 0, 0}, {u"ia64,", 0, 0}});
  h.os.architecture = kProcessorX86;
  ExpectLines(h, u"check_processor_arch", {{u"x86", 0, 1}, {u"x64,ia64", 0, 0}});
  h.os.architecture = kProcessorIa64;
  ExpectLines(h, u"check_processor_arch", {{u"IA64", 0, 1}});
  h.os.architecture = kProcessorUnknown;
  // An architecture that is not known is a decided "no" for the names listed, not an error.
  ExpectLines(h, u"check_processor_arch", {{u"x86,x64,ia64", 0, 0}});
  ExpectLines(h, u"check_processor_arch", {{u"x64", kErrorNotSupported, -1}}, RunKind::kReport);
}

constexpr const char16_t* kIeKey = u"Software\\Microsoft\\Internet Explorer";

TEST(Ie, TheInstalledVersionFromTheRedirectedViewAgainstTheRule) {
  CCheckHarness h;
  // The 32-bit view is what an open without view bits sees; the 64-bit one
  // holds another version that must not be read.
  h.registry.PutString(RegistryRoot::kLocalMachine, kIeKey, u"Version", u"9.0", kRegSz, kRegistryView32);
  h.registry.PutString(RegistryRoot::kLocalMachine, kIeKey, u"Version", u"6.0.2900.5512", kRegSz, kRegistryView64);
  ExpectLines(h, u"ie",
              {
                  {u"\"version\" >= 8.0.0.0", 0, 1},
                  {u"\"Version\" => 9.0.0.0", 0, 1},
                  {u"\"version\" > 9.0.0.0", 0, 0},
                  {u"\"version\" == 9.0.0.0", 0, 1},
                  {u"\"version\" != 9.0.0.0", 0, 0},
                  {u"\"version\" < 9.0.0.1", 0, 1},
                  {u"\"version\" <= 8.99.0.0", 0, 0},
                  {u"\"version\" =< 9.0.0.0", 0, 1},
                  {u"\"edition\" >= 8.0.0.0", kErrorBadFormat, -1},
                  {u"\"version\" >= 8.0", kErrorBadFormat, -1},
                  {u"\"version\" >= 8.0.0.0.1", 0, 1},
              });
}

TEST(Ie, PartsCompareAsSixteenBitNumbersAndOtherInstalledShapesAreBadLines) {
  CCheckHarness h;
  h.registry.PutString(RegistryRoot::kLocalMachine, kIeKey, u"Version", u"11.0.19041.3636", kRegSz, kRegistryView32);
  // The first three parts are equal, so the last one decides: 3636 is below 3693 and above 1566.
  ExpectLines(h, u"ie",
              {
                  {u"\"version\" < 11.0.19041.3693", 0, 1},
                  {u"\"version\" > 11.0.19041.1566", 0, 1},
                  // 65536 + 3636 cut to 16 bits is 3636.
                  {u"\"version\" == 11.0.19041.69172", 0, 1},
              });
  // Three parts are refused although the two of "9.0" are accepted in the test before, so a short
  // installed version is not simply filled up with zeros.
  h.registry.PutString(RegistryRoot::kLocalMachine, kIeKey, u"Version", u"9.0.1", kRegSz, kRegistryView32);
  ExpectLines(h, u"ie", {{u"\"version\" >= 8.0.0.0", kErrorBadFormat, -1}});
  h.registry.PutString(RegistryRoot::kLocalMachine, kIeKey, u"Version", u"nine", kRegSz, kRegistryView32);
  ExpectLines(h, u"ie", {{u"\"version\" >= 8.0.0.0", kErrorBadFormat, -1}});
  // A value of the wrong registry type gives kErrorInvalidData, unlike text that cannot be read as
  // a version, which is kErrorBadFormat.
  h.registry.PutDword(RegistryRoot::kLocalMachine, kIeKey, u"Version", 9, kRegistryView32);
  ExpectLines(h, u"ie", {{u"\"version\" >= 8.0.0.0", kErrorInvalidData, -1}});
}

TEST(Ie, AMissingBrowserIsTheRegistrysError) {
  CCheckHarness h;
  ExpectLines(h, u"ie", {{u"\"version\" >= 8.0.0.0", kErrorFileNotFound, -1}});
  // The key is now there but holds no version. The error stays the same, so a rule cannot tell a
  // missing key from a missing value.
  h.registry.AddKey(RegistryRoot::kLocalMachine, kIeKey, kRegistryView32);
  ExpectLines(h, u"ie", {{u"\"version\" >= 8.0.0.0", kErrorFileNotFound, -1}});
}

// Internet Explorer 10 and later keep 9.x in "Version" and their own version
// in "svcVersion": that one is read where it is, "Version" only without it.
// A "svcVersion" that is there but no version text is the line's fault, not
// a cue to read the other value.
TEST(Ie, TheServiceVersionBeforeTheOldVersionValue) {
  const struct {
    const char16_t* svcVersion;  // null: not there
    const char16_t* version;     // null: not there
    ErrorCode code;
    std::int32_t outcome;  // of "version" < 11.0.19041.3693
  } cases[] = {
      {u"11.0.19041.3636", u"9.11.19041.3636", 0, 1},
      {u"11.0.19041.4355", u"9.11.19041.4355", 0, 0},
      {u"11.0.9600.18376", u"9.11.9600.18376", 0, 1},
      {u"11.0.19041.4355", nullptr, 0, 0},
      {nullptr, u"9.0.8112.16421", 0, 1},
      {nullptr, u"12.0.0.0", 0, 0},
      {u"eleven", u"12.0.0.0", kErrorBadFormat, -1},
      {nullptr, nullptr, kErrorFileNotFound, -1},
  };
  for (const auto& c : cases) {
    CCheckHarness h;
    // Creates the key even when a row sets neither value, so the last row's kErrorFileNotFound is
    // about the values and not the key.
    h.registry.AddKey(RegistryRoot::kLocalMachine, kIeKey, kRegistryView32);
    if (c.svcVersion) {
      h.registry.PutString(RegistryRoot::kLocalMachine, kIeKey, u"svcVersion", c.svcVersion, kRegSz, kRegistryView32);
    }
    if (c.version) {
      h.registry.PutString(RegistryRoot::kLocalMachine, kIeKey, u"Version", c.version, kRegSz, kRegistryView32);
    }
    SCOPED_TRACE(ToUtf8(c.svcVersion ? c.svcVersion : u"-") + " " + ToUtf8(c.version ? c.version : u"-"));
    ExpectLines(h, u"ie", {{u"\"version\" < 11.0.19041.3693", c.code, c.outcome}});
  }
  // In the 64-bit view only, the service version is not the redirected
  // view's and "Version" stands.
  CCheckHarness h;
  h.registry.PutString(RegistryRoot::kLocalMachine, kIeKey, u"svcVersion", u"11.0.19041.4355", kRegSz,
                       kRegistryView64);
  h.registry.PutString(RegistryRoot::kLocalMachine, kIeKey, u"Version", u"9.11.19041.4355", kRegSz, kRegistryView32);
  // Holds just when "Version" is the value read: 11.0.19041.4355 from the other view would make
  // the comparison 0.
  ExpectLines(h, u"ie", {{u"\"version\" == 9.11.19041.4355", 0, 1}});
  // A number where the text should be is the registry's answer as it is.
  h.registry.PutDword(RegistryRoot::kLocalMachine, kIeKey, u"svcVersion", 11, kRegistryView32);
  // "Version" still holds the matching text from above, so a fallback would give 1. The error
  // shows that a "svcVersion" of the wrong type ends the check.
  ExpectLines(h, u"ie", {{u"\"version\" == 9.11.19041.4355", kErrorInvalidData, -1}});
}

TEST(CheckMemory, TenThousandFreeEntriesOrFewerAreShort) {
  CCheckHarness h;
  const struct {
    std::uint32_t freePtes;
    std::int32_t outcome;
  } cases[] = {{10000, 1}, {10001, 0}, {0, 1}, {33554086, 0}, {0xFFFFFFFFu, 0}};
  // The pool counts are not zero, so the system counts as one that keeps its numbers and the free
  // entries decide. The limit itself is short: 10000 gives 1 and 10001 gives 0. The count must be
  // compared unsigned, since 0xFFFFFFFF taken as a signed number would be -1 and look short.
  for (const auto& c : cases) {
    h.os.kernelMemory = KernelMemoryCounts{c.freePtes, 40000, 12000};
    ExpectLines(h, u"check_memory", {{u"FreeSystemPageTableEntries", 0, c.outcome}});
  }
  h.os.kernelMemory = KernelMemoryCounts{5, 40000, 12000};
  // The counter's name is matched without regard to case. Another name or an empty one is a bad
  // line even though the system's count is at hand.
  ExpectLines(h, u"check_memory",
              {{u"freesystempagetableentries", 0, 1},
               {u"FreeSystemPtes", kErrorBadFormat, -1},
               {u"", kErrorBadFormat, -1}});
}

// A count the system could not give, or an answer that keeps no kernel
// memory (Wine's: every kernel count 0), decides nothing: the check returns
// a code and says what it lacked, and the trouble is not judged. One pool
// with pages is a kernel that counts.
TEST(CheckMemory, ACountTheSystemDoesNotKeepIsNotJudged) {
  // The two pool counts, not the free entries, tell whether the system keeps its numbers. {20000,
  // 0, 0} is not judged despite its 20000 entries, while {0, 1, 0} is judged and short. When the
  // query fails, its own error becomes the check's code.
  const struct {
    std::optional<KernelMemoryCounts> answer;
    ErrorCode probeError;
    ErrorCode code;
    std::int32_t outcome;
  } cases[] = {
      {KernelMemoryCounts{0, 0, 0}, 0, kErrorNotFound, -1},
      {KernelMemoryCounts{20000, 0, 0}, 0, kErrorNotFound, -1},
      {KernelMemoryCounts{0, 1, 0}, 0, kErrorSuccess, 1},
      {KernelMemoryCounts{0, 0, 1}, 0, kErrorSuccess, 1},
      {KernelMemoryCounts{20000, 0, 1}, 0, kErrorSuccess, 0},
      {std::nullopt, kErrorProcNotFound, kErrorProcNotFound, -1},
      {std::nullopt, kErrorInsufficientBuffer, kErrorInsufficientBuffer, -1},
  };
  for (const auto& c : cases) {
    CCheckHarness h;
    h.os.kernelMemory = c.answer;
    h.os.kernelMemoryError = c.probeError;
    const testing::LineResult r = h.Run(u"check_memory_and", u"FreeSystemPageTableEntries");
    SCOPED_TRACE(c.code);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.andFlag, c.outcome);
    // The text of what was lacking must be there exactly when the check did not succeed, so this
    // compares two truth values instead of testing the failing rows alone.
    EXPECT_EQ(r.lack.empty(), c.code == kErrorSuccess) << ToUtf8(r.lack);
  }
}

// The report forms of ie and check_memory, and that the live-only keywords
// have none, over reports the report writer writes.
class OsReportForms : public ::testing::Test {
 protected:
  // Writes a settings file and a report, opens the report and attaches it to the harness. The same
  // English labels go into both files, because the reader needs the settings' labels to find the
  // fields in the report. A test may call this again to replace the report.
  void Open(const WString& ieVersion, const std::vector<report_testing::EtcRow>& etc) {
    const report_testing::ReportLabels english = report_testing::ReportLabels::English();
    const WString ini =
        m_data.Write("Solvara.ini", testing::Utf16LeBytes(report_testing::LabelSettingsSection({&english})));
    report_testing::ReportDescription d;
    d.strReportTime = u"2024-03-05 PM 2:30:15";
    d.strIeVersion = ieVersion;
    d.arrEtc = etc;
    // The encoding's start bytes go in front of the encoded text, as they would in a report file
    // on disk.
    m_data.Write("pc.qrp", d.encoding.Start() + d.encoding.Encode(report_testing::ReportText(d, english)));
    m_report = std::make_unique<CQrnRptInfo>(QrnReportSetup{ini, m_work.W()});
    ASSERT_EQ(m_report->OpenReport(m_data.W("pc.qrp")), kErrorSuccess);
    // Has to follow each new reader, because the assignment to m_report destroys the one that
    // m_pReport pointed to. The assertion before it leaves Open on failure, so a report that did
    // not open is not attached.
    h.env.m_pReport = m_report.get();
  }

  // Members are destroyed in reverse order: the harness with its plain pointer goes first, then
  // the reader, then the folders the reader was given. Moving m_report above the folders would
  // remove them while the reader still exists.
  testing::TempDir m_data;
  testing::TempDir m_work;
  std::unique_ptr<CQrnRptInfo> m_report;
  CCheckHarness h;
};

TEST_F(OsReportForms, IeReadsTheReportedVersion) {
  Open(u"Internet Explorer 8 (8.0.6001.18702)", {});
  // The version compared is the one in brackets, 8.0.6001.18702, not the 8 in the browser's name.
  // The last two version lines differ by one in the final part, which shows that it is compared
  // too.
  ExpectLines(h, u"ie",
              {{u"\"version\" < 9.0.0.0", 0, 1},
               {u"\"version\" == 8.0.6001.18702", 0, 1},
               {u"\"version\" >= 8.0.6001.18703", 0, 0},
               {u"\"version\" ~ 8.0.0.0", kErrorBadFormat, -1}},
              RunKind::kReport);
}

TEST_F(OsReportForms, AReportWithoutABrowserVersionIsABadLine) {
  Open(u"", {});
  // A live scan without a version answers kErrorFileNotFound; in a report the empty field is text
  // that is no version, and so a format error.
  ExpectLines(h, u"ie", {{u"\"version\" < 9.0.0.0", kErrorBadFormat, -1}}, RunKind::kReport);
}

TEST_F(OsReportForms, CheckMemoryReadsTheReportedCount) {
  const struct {
    const char16_t* count;
    std::int32_t outcome;
  } cases[] = {{u"10000", 1}, {u"10001", 0}, {u"0", 1}, {u"8214", 1}, {u"33554086", 0}};
  for (const auto& c : cases) {
    // A report row carries the free entries without pool counts, so the live rule about systems
    // that keep no numbers does not apply: a reported "0" is short and gives 1.
    Open(u"Internet Explorer 11 (11.0.19041.3636)", {{IDS_ETC_FREESYSPTES, u"", c.count}});
    ExpectLines(h, u"check_memory", {{u"FreeSystemPageTableEntries", 0, c.outcome}}, RunKind::kReport);
  }
}

TEST_F(OsReportForms, AReportWithoutTheCountIsNotShortAndLiveOnlyKeywordsHaveNoReportForm) {
  Open(u"Internet Explorer 11 (11.0.19041.3636)", {{IDS_ETC_WMI, u"", u"OK"}});
  // A missing count is a decided 0 with success here, where a live system without a count gives an
  // error and no outcome. The counter's name is still checked, so FreePages is a bad line.
  ExpectLines(h, u"check_memory",
              {{u"FreeSystemPageTableEntries", 0, 0}, {u"FreePages", kErrorBadFormat, -1}}, RunKind::kReport);
  ExpectLines(h, u"check_os", {{u"win7,<=,-1", kErrorNotSupported, -1}}, RunKind::kReport);
  ExpectLines(h, u"check_processor_arch", {{u"x64", kErrorNotSupported, -1}}, RunKind::kReport);
}

TEST(OsReportFormsWithoutReport, AReportScanWithoutAReportHasNothingToAsk) {
  CCheckHarness h;
  // The lines are well formed and the run is a report run, but Open was not called and no report
  // is attached. Both keywords must answer with an error and write no outcome.
  ExpectLines(h, u"ie", {{u"\"version\" < 9.0.0.0", kErrorNotSupported, -1}}, RunKind::kReport);
  ExpectLines(h, u"check_memory", {{u"FreeSystemPageTableEntries", kErrorNotSupported, -1}}, RunKind::kReport);
}

}  // namespace
}  // namespace solvix
