// exist_api / not_exist_api and the kernel-object keywords over stand-ins:
// what is expanded, the kinds, and a DLL that does not load.
#include <gtest/gtest.h>

#include "tests/checks/object_fakes.h"

namespace solvix {
namespace {

using testing::CObjectHarness;

// Runs tables of rule lines against fake modules and fake kernel objects, checking the code and
// the flag of each line. Expect adds "_and" to the keyword, so a table names the bare keyword and
// reads the outcome from the and-flag. Tests first fill the fakes in the harness and then run
// their tables; where the arguments passed on matter, the module fake's list of calls is read
// afterwards. Report runs are made directly, since the table has no column for the kind of run.
struct Case {
  const char16_t* keyword;
  const char16_t* params;
  ErrorCode code;
  std::int32_t outcome;  // 1, 0, or -1 for nothing written
};

void Expect(CObjectHarness& h, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A line with an error code must also leave the flag at -1, so a row checks both that the line
    // was refused and that it wrote nothing.
    const testing::LineResult r = h.Run(WString(c.keyword) + u"_and", c.params);
    EXPECT_EQ(r.code, c.code) << ToUtf8(c.keyword) << " " << ToUtf8(c.params);
    EXPECT_EQ(r.andFlag, c.outcome) << ToUtf8(c.keyword) << " " << ToUtf8(c.params);
  }
}

TEST(ModuleChecks, ExportsOfADllThatLoadsAndNeitherKeywordForOneThatDoesNot) {
  CObjectHarness h;
  // The part after the underscore is a product name: a line run for "vaultline" gets this value
  // for %installpath%.
  h.variables.SetVariable(u"installpath_vaultline", u"C:\\Program Files\\Quorin\\Vaultline");
  h.modules.dlls[u"c:\\program files\\quorin\\vaultline\\engine\\vlxeng.dll"] = {u"VlxEngineStart", u"VlxScanFile"};
  // The two keywords are opposites only while the DLL loads. For Missing.dll both answer 0, so
  // not_exist_api cannot be used to test whether the DLL itself is there.
  const std::vector<Case> cases = {
      {u"exist_api", uR"("C:\Program Files\Quorin\Vaultline\Engine\VlxEng.dll" "VlxEngineStart")", 0, 1},
      {u"not_exist_api", uR"("C:\Program Files\Quorin\Vaultline\Engine\VlxEng.dll" "VlxEngineStart")", 0, 0},
      {u"exist_api", uR"("C:\Program Files\Quorin\Vaultline\Engine\VlxEng.dll" "VlxEngineStop")", 0, 0},
      {u"not_exist_api", uR"("C:\Program Files\Quorin\Vaultline\Engine\VlxEng.dll" "VlxEngineStop")", 0, 1},
      // Export names keep their case.
      {u"exist_api", uR"("C:\Program Files\Quorin\Vaultline\Engine\VlxEng.dll" "vlxenginestart")", 0, 0},
      // A missing DLL: the function is not "missing from it".
      {u"exist_api", uR"("C:\Program Files\Quorin\Vaultline\Engine\Missing.dll" "VlxEngineStart")", 0, 0},
      {u"not_exist_api", uR"("C:\Program Files\Quorin\Vaultline\Engine\Missing.dll" "VlxEngineStart")", 0, 0},
      {u"exist_api", uR"("C:\Program Files\Quorin\Vaultline\Engine\VlxEng.dll")", kErrorBadFormat, -1},
      {u"not_exist_api", u"", kErrorBadFormat, -1},
  };
  Expect(h, cases);
  // The path is expanded and loses its trailing backslashes; the function
  // name is passed as written.
  h.modules.calls.clear();
  // The list was just emptied, so this run is call 0 and the next one call 1. In a raw string the
  // two backslashes after ".dll" are two real characters, and both have to go.
  Expect(h, {{u"exist_api", uR"("%installpath%\Engine\VlxEng.dll\\" "%VlxScanFile%")", 0, 0}});
  // Naming the product is what lets %installpath% resolve, giving the full path expected in call
  // 1.
  h.Run(u"exist_api_and", uR"("%installpath%\Engine\VlxEng.dll\\" "VlxScanFile")", RunKind::kLive, u"vaultline");
  ASSERT_EQ(h.modules.calls.size(), 2u);
  EXPECT_EQ(h.modules.calls[1].first, u"C:\\Program Files\\Quorin\\Vaultline\\Engine\\VlxEng.dll");
  EXPECT_EQ(h.modules.calls[1].second, u"VlxScanFile");
  EXPECT_EQ(h.modules.calls[0].second, u"%VlxScanFile%");
  EXPECT_EQ(h.Run(u"exist_api_and", uR"("a.dll" "f")", RunKind::kReport).code, kErrorNotSupported);
}

TEST(ModuleChecks, KernelObjectsByKindInAnyCaseAndADeniedObjectIsAbsent) {
  CObjectHarness h;
  h.variables.SetVariable(u"sessionlock", u"Global\\VlxSvcRunning");
  // The fake is keyed by kind and name together, so one name can be present as a mutex and absent
  // as an event.
  h.kernelObjects.objects[{KernelObjectKind::kMutex, u"Global\\VlxSvcRunning"}] = {};
  h.kernelObjects.objects[{KernelObjectKind::kEvent, u"VlxUpdateDone"}] = {};
  h.kernelObjects.objects[{KernelObjectKind::kSemaphore, u"VlxScanSlots"}] = {};
  // The entry exists but is marked as denied, unlike the empty entries above.
  h.kernelObjects.objects[{KernelObjectKind::kEvent, u"VlxLocked"}] = {true};
  // Here the two keywords stay opposites even when access is denied: for VlxLocked they give 0 and
  // 1. That differs from the export keywords, which both give 0 when their DLL is missing.
  Expect(h, {
                {u"exist_kernel_object", uR"("Global\VlxSvcRunning" "mutex")", 0, 1},
                {u"exist_kernel_object", uR"("Global\VlxSvcRunning" "Mutex")", 0, 1},
                {u"exist_kernel_object", uR"("%sessionlock%" "MUTEX")", 0, 1},
                {u"not_exist_kernel_object", uR"("Global\VlxSvcRunning" "mutex")", 0, 0},
                // The same name as another kind of object.
                {u"exist_kernel_object", uR"("Global\VlxSvcRunning" "event")", 0, 0},
                {u"not_exist_kernel_object", uR"("Global\VlxSvcRunning" "semaphore")", 0, 1},
                {u"exist_kernel_object", uR"("VlxUpdateDone" "Event")", 0, 1},
                {u"exist_kernel_object", uR"("VlxScanSlots" "semaphore")", 0, 1},
                {u"exist_kernel_object", uR"("VlxLocked" "event")", 0, 0},
                {u"not_exist_kernel_object", uR"("VlxLocked" "event")", 0, 1},
                // The kind is not expanded, and only the three kinds exist.
                {u"exist_kernel_object", uR"("VlxUpdateDone" "%kind%")", kErrorBadFormat, -1},
                {u"exist_kernel_object", uR"("VlxUpdateDone" "timer")", kErrorBadFormat, -1},
                {u"not_exist_kernel_object", uR"("VlxUpdateDone" "events")", kErrorBadFormat, -1},
                {u"exist_kernel_object", uR"("VlxUpdateDone")", kErrorBadFormat, -1},
            });
  EXPECT_EQ(h.Run(u"not_exist_kernel_object_and", uR"("a" "event")", RunKind::kReport).code, kErrorNotSupported);
}

}  // namespace
}  // namespace solvix
