// exist_install, compare_string and the forms a scan without a report has.
#include <gtest/gtest.h>

#include "tests/checks/object_fakes.h"

namespace solvix {
namespace {

using testing::CObjectHarness;
// Runs whole rule lines through a harness with a fake registry and settable variables, then
// compares the returned code and the flag the line wrote. The install test builds up the registry
// step by step, so its first and last lines see a different state from the table between them. The
// other tests cover string comparison, which needs no registry, and report runs for which no
// report was supplied.
constexpr auto kHklm = RegistryRoot::kLocalMachine;
constexpr WStringView kUninstall = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

TEST(InstallChecks, AnUninstallKeyOfTheRedirectedViewByItsKeyName) {
  CObjectHarness h;
  // This has to run before the first key is added: with no Uninstall key at all the line fails
  // with an error, whereas a missing subkey below an existing one is an ordinary 0.
  EXPECT_EQ(h.Run(u"exist_install_and", u"\"Vaultline\"").code, kErrorFileNotFound);
  h.registry.PutString(kHklm, Format(u"%s\\{6F2B1C3D-0E4A-4B5C-9D8E-7F6A5B4C3D2E}", kUninstall), u"DisplayName",
                       u"Vaultline", kRegSz, kRegistryView32);
  h.registry.PutString(kHklm, Format(u"%s\\nProtect KeyCrypt", kUninstall), u"DisplayName", u"nProtect KeyCrypt",
                       kRegSz, kRegistryView32);
  h.registry.AddKey(kHklm, Format(u"%s\\Native64Tool", kUninstall), kRegistryView64);
  // The variable is in small letters and the key in capitals, so its row passes only if the name
  // is expanded and then matched without regard to case.
  h.variables.SetVariable(u"productcode", u"{6f2b1c3d-0e4a-4b5c-9d8e-7f6a5b4c3d2e}");
  const struct {
    const char16_t* params;
    std::int32_t outcome;
  } cases[] = {
      {u"\"{6F2B1C3D-0E4A-4B5C-9D8E-7F6A5B4C3D2E}\"", 1},
      {u"\"%productcode%\"", 1},
      {u"\"NPROTECT KEYCRYPT\"", 1},
      {u"\"nProtect\"", 0},
      // The display name is not the key's name.
      {u"\"Vaultline\"", 0},
      // 64-bit programs register in the native view, which is not read.
      {u"\"Native64Tool\"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(h.Outcome(u"exist_install", c.params), c.outcome) << ToUtf8(c.params);
  // The key asked for next exists and matched above. An Uninstall key that cannot be opened must
  // be reported as an error, not as "not installed".
  h.registry.FailOpen(kHklm, kUninstall, kErrorAccessDenied, kRegistryView32);
  EXPECT_EQ(h.Run(u"exist_install_and", u"\"nProtect KeyCrypt\"").code, kErrorAccessDenied);
}

TEST(StringChecks, CompareStringFoldsCaseAndAcceptsFindInAnyCase) {
  CObjectHarness h;
  h.variables.SetVariable(u"lang", u"ko_KR");
  const struct {
    const char16_t* params;
    ErrorCode code;
    std::int32_t outcome;
  } cases[] = {
      {uR"("Vaultline" == "VAULTLINE")", 0, 1},
      {uR"("Vaultline" != "VAULTLINE")", 0, 0},
      {uR"("Vaultline" != "Vaultline 5")", 0, 1},
      {uR"("%lang%" == "ko_kr")", 0, 1},
      {uR"("Vaultline Firewall" find "FIREWALL")", 0, 1},
      {uR"("Vaultline Firewall" FIND "wall")", 0, 1},
      {uR"("Vaultline Firewall" Find "update")", 0, 0},
      {uR"("x" === "x")", kErrorBadFormat, -1},
      {uR"("x" <> "x")", kErrorBadFormat, -1},
      {uR"("x" contains "x")", kErrorBadFormat, -1},
  };
  // Both kinds of run must give the same results, and a malformed operator must leave the flag at
  // -1.
  for (const RunKind kind : {RunKind::kLive, RunKind::kReport}) {
    for (const auto& c : cases) {
      const testing::LineResult r = h.Run(u"compare_string_and", c.params, kind);
      EXPECT_EQ(r.code, c.code) << ToUtf8(c.params);
      EXPECT_EQ(r.andFlag, c.outcome) << ToUtf8(c.params);
    }
  }
}

TEST(InstallChecks, ReportFormsWithoutAReportHaveNothingToAsk) {
  CObjectHarness h;
  for (const auto& [keyword, params] : std::vector<std::pair<const char16_t*, const char16_t*>>{
           {u"exist_install_and", u"\"x\""},
           {u"exist_lsp_and", u"\"x\""},
           {u"exist_untrusted_publisher_and", u"\"x\""},
           {u"compare_product_buildver_and", u"\"Vaultline\" < 400"},
       }) {
    EXPECT_EQ(h.Run(keyword, params, RunKind::kReport).code, kErrorNotSupported) << ToUtf8(keyword);
  }
  // This keyword has no live form, so the live run is refused as well.
  EXPECT_EQ(h.Run(u"compare_product_buildver_and", u"\"Vaultline\" < 400").code, kErrorNotSupported);
}

}  // namespace
}  // namespace solvix
