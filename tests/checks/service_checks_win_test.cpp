// The service keywords against the service control manager of the system:
// a small service program of the test build, registered under a key name
// and a display name of its own, started, stopped and set to other start
// types. The service is removed when the test ends, also when it fails.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

#include "platform/win_handle.h"
#include "tests/checks/live_harness_win.h"
#include "tests/platform/win_test_support.h"

namespace solvix {
namespace {

using testing::CLiveHarness;

using win::W;
WString Quoted(const WString& text) { return u"\"" + text + u"\""; }

// sx_test_service.exe registered for manual start, stopped until asked.
class CTestService {
 public:
  CTestService()
      : m_strKey(Format(u"SxTestSvc%u", static_cast<unsigned>(GetCurrentProcessId()))),
        m_strDisplay(Format(u"Solvix Probe Service %u", static_cast<unsigned>(GetCurrentProcessId()))) {
    m_hManager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!m_hManager) return;
    const WString image = Quoted(testing::BinFolderW() + u"\\sx_test_service.exe");
    m_hService = CreateServiceW(m_hManager, W(m_strKey), W(m_strDisplay), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, W(image), nullptr, nullptr, nullptr,
                                nullptr, nullptr);
  }
  ~CTestService() {
    if (m_hService) {
      Stop();
      DeleteService(m_hService);
      CloseServiceHandle(m_hService);
    }
    if (m_hManager) CloseServiceHandle(m_hManager);
  }
  CTestService(const CTestService&) = delete;
  CTestService& operator=(const CTestService&) = delete;

  bool IsRegistered() const { return m_hService != nullptr; }
  const WString& KeyName() const { return m_strKey; }
  const WString& DisplayName() const { return m_strDisplay; }

  bool Start() { return StartServiceW(m_hService, 0, nullptr) && WaitFor(SERVICE_RUNNING); }
  bool Stop() {
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(m_hService, &status)) return false;
    if (status.dwCurrentState == SERVICE_STOPPED) return true;
    ControlService(m_hService, SERVICE_CONTROL_STOP, &status);
    return WaitFor(SERVICE_STOPPED);
  }
  bool SetStartType(DWORD startType) {
    return ChangeServiceConfigW(m_hService, SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr);
  }

 private:
  bool WaitFor(DWORD state) {
    for (int i = 0; i < 200; ++i) {
      SERVICE_STATUS status{};
      if (!QueryServiceStatus(m_hService, &status)) return false;
      if (status.dwCurrentState == state) return true;
      Sleep(50);
    }
    return false;
  }

  WString m_strKey;
  WString m_strDisplay;
  SC_HANDLE m_hManager = nullptr;
  SC_HANDLE m_hService = nullptr;
};

// Every keyword against the service as it is stopped, started, stopped
// again and set to start with Windows and then not at all.
void CheckTheService(CLiveHarness& h, CTestService& service) {
  const WString display = Quoted(service.DisplayName());
  const WString key = Quoted(service.KeyName());

  // Registered and stopped. Only the display name resolves: with the key
  // name neither keyword is true.
  EXPECT_EQ(h.Outcome(u"is_service_running", display), 0);
  EXPECT_EQ(h.Outcome(u"is_not_service_running", display), 1);
  EXPECT_EQ(h.Outcome(u"is_not_service_running", key), 0);
  EXPECT_EQ(h.Outcome(u"is_service_starttype", key + u" \"DEMAND_START\""), 1);
  EXPECT_EQ(h.Outcome(u"is_service_starttype", key + u" \"AUTO_START\""), 0);
  EXPECT_EQ(h.Code(u"is_service_starttype_and", key + u" \"demand_start\""), kErrorBadFormat);
  // A stopped service is found by a part of its display name, with case.
  EXPECT_EQ(h.Outcome(u"find_service_running", u"\"Solvix Probe Service\""), 1);
  EXPECT_EQ(h.Outcome(u"find_service_running", u"\"solvix probe service\""), 0);

  ASSERT_TRUE(service.Start());
  EXPECT_EQ(h.Outcome(u"is_service_running", display), 1);
  EXPECT_EQ(h.Outcome(u"is_not_service_running", display), 0);
  EXPECT_EQ(h.Outcome(u"is_service_running", key), 0);

  ASSERT_TRUE(service.Stop());
  EXPECT_EQ(h.Outcome(u"is_service_running", display), 0);
  EXPECT_EQ(h.Outcome(u"is_not_service_running", display), 1);

  ASSERT_TRUE(service.SetStartType(SERVICE_AUTO_START));
  EXPECT_EQ(h.Outcome(u"is_service_starttype", key + u" \"AUTO_START\""), 1);
  EXPECT_EQ(h.Outcome(u"is_service_starttype", key + u" \"DEMAND_START\""), 0);
  ASSERT_TRUE(service.SetStartType(SERVICE_DISABLED));
  EXPECT_EQ(h.Outcome(u"is_service_starttype", key + u" \"SERVICE_DISABLED\""), 1);
  // The display name does not open a service.
  EXPECT_EQ(h.Outcome(u"is_service_starttype", display + u" \"SERVICE_DISABLED\""), 0);
}

bool ServiceExists(const WString& keyName) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return false;
  SC_HANDLE service = OpenServiceW(manager, W(keyName), SERVICE_QUERY_STATUS);
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return service != nullptr;
}

TEST(ServiceChecksWin, ARegisteredServiceByDisplayNameAndStartType) {
  CLiveHarness h;
  std::optional<CTestService> service;
  service.emplace();
  ASSERT_TRUE(service->IsRegistered()) << GetLastError();
  const WString keyName = service->KeyName();
  CheckTheService(h, *service);
  service.reset();
  // Removed with the object, as it is when a check above fails.
  EXPECT_FALSE(ServiceExists(keyName));
}

TEST(ServiceChecksWin, NamesNoServiceHas) {
  CLiveHarness h;
  EXPECT_EQ(h.Outcome(u"is_service_running", u"\"Solvix No Such Service\""), 0);
  EXPECT_EQ(h.Outcome(u"is_not_service_running", u"\"Solvix No Such Service\""), 0);
  EXPECT_EQ(h.Outcome(u"is_service_starttype", u"\"SolvixNoSuchService\" \"AUTO_START\""), 0);
  EXPECT_EQ(h.Outcome(u"find_service_running", u"\"Solvix No Such Service\""), 0);
}

}  // namespace
}  // namespace solvix
