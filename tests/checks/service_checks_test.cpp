// The live forms of the service keywords over a scripted service control
// manager. Their report forms are in report_forms_test.cpp; the same keywords
// against a real service are in service_checks_win_test.cpp.
#include <gtest/gtest.h>

#include "tests/checks/check_test_support.h"

namespace solvix {
namespace {

using testing::CCheckHarness;

struct Case {
  const char16_t* keyword;  // without a suffix; the line runs with "_and"
  const char16_t* params;
  ErrorCode code;
  std::int32_t outcome;  // 1, 0, or -1 for nothing written
};

// The real-time scan service runs and starts with Windows; the firewall
// driver is registered for manual start and stopped; the update agent is
// disabled.
class ServiceChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    h.services.services[u"VlxSvc"] = {u"Vaultline Real-time Scan", true, kServiceAutoStart};
    h.services.services[u"vlnet"] = {u"Vaultline Firewall Driver", false, kServiceDemandStart};
    h.services.services[u"qupdate"] = {u"Vaultline Update Agent", false, kServiceDisabled};
    h.variables.SetVariable(u"scansvc", u"VlxSvc");
    h.variables.SetVariable(u"scanname", u"Vaultline Real-time Scan");
    h.variables.SetVariable(u"disabled", u"SERVICE_DISABLED");
  }

  void Expect(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      const testing::LineResult r = h.Run(WString(c.keyword) + u"_and", c.params);
      EXPECT_EQ(r.code, c.code) << ToUtf8(c.keyword) << " " << ToUtf8(c.params);
      EXPECT_EQ(r.andFlag, c.outcome) << ToUtf8(c.keyword) << " " << ToUtf8(c.params);
    }
  }

  CCheckHarness h;
};

TEST_F(ServiceChecks, RunningStateByDisplayName) {
  Expect({
      {u"is_service_running", uR"("Vaultline Real-time Scan")", 0, 1},
      {u"is_service_running", uR"("  vaultline real-time scan  ")", 0, 1},  // trimmed; the manager ignores case
      {u"is_not_service_running", uR"("Vaultline Real-time Scan")", 0, 0},
      {u"is_service_running", uR"("Vaultline Firewall Driver")", 0, 0},
      {u"is_not_service_running", uR"("Vaultline Firewall Driver")", 0, 1},
      // A key name does not resolve, and an unknown name is false both ways.
      {u"is_service_running", uR"("VlxSvc")", 0, 0},
      {u"is_not_service_running", uR"("VlxSvc")", 0, 0},
      {u"is_not_service_running", uR"("Missing Service")", 0, 0},
      // The name is taken as written: variables stay unexpanded.
      {u"is_service_running", uR"("%scanname%")", 0, 0},
      {u"is_service_running", uR"("")", kErrorBadFormat, -1},
      {u"is_not_service_running", uR"("   ")", kErrorBadFormat, -1},
  });
}

TEST_F(ServiceChecks, StartTypeByKeyName) {
  Expect({
      {u"is_service_starttype", uR"("VlxSvc" "AUTO_START")", 0, 1},
      {u"is_service_starttype", uR"("VlxSvc" "DEMAND_START")", 0, 0},
      {u"is_service_starttype", uR"("vlnet" "DEMAND_START")", 0, 1},
      {u"is_service_starttype", uR"("qupdate" "SERVICE_DISABLED")", 0, 1},
      // Both strings are expanded.
      {u"is_service_starttype", uR"("%scansvc%" "AUTO_START")", 0, 1},
      {u"is_service_starttype", uR"("qupdate" "%disabled%")", 0, 1},
      // A service that does not open is false, whatever the type.
      {u"is_service_starttype", uR"("Vaultline Real-time Scan" "AUTO_START")", 0, 0},
      {u"is_service_starttype", uR"("Missing" "SERVICE_DISABLED")", 0, 0},
      // Only the three names, written in capitals.
      {u"is_service_starttype", uR"("VlxSvc" "auto_start")", kErrorBadFormat, -1},
      {u"is_service_starttype", uR"("VlxSvc" "BOOT_START")", kErrorBadFormat, -1},
      {u"is_service_starttype", uR"("VlxSvc" "2")", kErrorBadFormat, -1},
      {u"is_service_starttype", uR"("VlxSvc" "")", kErrorBadFormat, -1},
      {u"is_service_starttype", uR"("Missing" "auto_start")", kErrorBadFormat, -1},
  });
}

TEST_F(ServiceChecks, DisplayNameThatHoldsTheText) {
  Expect({
      {u"find_service_running", uR"("Firewall")", 0, 1},  // a stopped service counts
      {u"find_service_running", uR"(" Update Agent ")", 0, 1},
      {u"find_service_running", uR"("firewall")", 0, 0},  // compared with case
      {u"find_service_running", uR"("vlnet")", 0, 0},     // key names are not searched
      {u"find_service_running", uR"("")", kErrorBadFormat, -1},
  });
  h.services.enumError = kErrorAccessDenied;
  Expect({{u"find_service_running", uR"("Firewall")", 0, 0}});
}

TEST_F(ServiceChecks, ReportOnlyKeywordsHaveNoLiveForm) {
  Expect({
      {u"is_service_registered", uR"("VlxSvc")", kErrorNotSupported, -1},
      {u"is_not_service_registered", uR"("VlxSvc")", kErrorNotSupported, -1},
      {u"is_service_signed", uR"("VlxSvc")", kErrorNotSupported, -1},
      {u"is_service_unsigned", uR"("VlxSvc")", kErrorNotSupported, -1},
      {u"exist_unsigned_running_svc", u"", kErrorNotSupported, -1},
  });
}

}  // namespace
}  // namespace solvix
