// The snapshot and the process keywords over a scripted process walk.
#include <gtest/gtest.h>

#include "tests/checks/check_test_support.h"

#include "checks/computer.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::CCheckHarness;

// Explorer with a shell extension, two instances of an agent that loaded
// different DLLs, a driver-style image path and a process whose modules
// cannot be read.
void FillWalk(CCheckHarness& h) {
  h.walk.Add(4, u"explorer.exe", u"C:\\Windows\\explorer.exe",
             {u"C:\\Windows\\explorer.exe", u"C:\\Windows\\system32\\ntdll.dll", u"C:\\PROGRA~1\\Vault\\VlxShell.dll"});
  // Both agents have the same image path, so they end up under one key. The order matters: the
  // tests below expect the modules of pid 8, which is added first, to be the ones kept.
  h.walk.Add(8, u"VlxAgent.exe", u"C:\\Program Files\\Vault\\VlxAgent.exe",
             {u"C:\\Program Files\\Vault\\VlxAgent.exe", u"C:\\Program Files\\Vault\\first.dll"});
  h.walk.Add(9, u"VlxAgent.exe", u"C:\\Program Files\\Vault\\VlxAgent.exe",
             {u"C:\\Program Files\\Vault\\VlxAgent.exe", u"C:\\Program Files\\Vault\\second.dll"});
  h.walk.Add(12, u"smss.exe", u"\\SystemRoot\\System32\\smss.exe", {u"\\SystemRoot\\System32\\smss.exe"});
  h.walk.Add(16, u"csrss.exe", u"\\??\\C:\\Windows\\system32\\csrss.exe", {});
  h.walk.Add(20, u"wow64app.exe", u"", {});
  // With neither name nor path, this entry still counts as a process. Its key is built from the
  // pid: 24 is 0x18, which is why a path search for "[0x00000018" finds it.
  h.walk.Add(24, u"", u"", {});
  for (const char16_t* path : {u"C:\\Windows\\explorer.exe", u"C:\\Program Files\\Vault\\VlxAgent.exe",
                              u"C:\\Program Files\\Vault\\first.dll", u"C:\\Program Files\\Vault\\second.dll",
                              u"C:\\Windows\\System32\\smss.exe", u"C:\\Windows\\system32\\csrss.exe",
                              u"C:\\Windows\\system32\\ntdll.dll"}) {
    h.folders.AddLongForm(path, path);
  }
  h.folders.AddLongForm(u"C:\\PROGRA~1\\Vault\\VlxShell.dll", u"C:\\Program Files\\Vault\\VlxShell.dll");
  h.folders.AddLongForm(u"C:\\Program Files\\Vault\\VlxShell.dll", u"C:\\Program Files\\Vault\\VlxShell.dll");
  // The walk gives wow64app.exe no image path. Its long form is registered all the same, so a
  // failed lookup of this path comes from the empty image path and not from an unknown file.
  h.folders.AddLongForm(u"C:\\Program Files\\Apps\\wow64app.exe", u"C:\\Program Files\\Apps\\wow64app.exe");
  // A failed ASSERT returns from this helper alone, so the calling test would carry on with an
  // unfilled snapshot.
  ASSERT_EQ(h.processes.Refresh(), kErrorSuccess);
}

TEST(ProcessMgr, KeysImagesByTheirNormalisedLongPath) {
  CCheckHarness h;
  FillWalk(h);
  // Seven entries were walked and the two agents share a key, which leaves six.
  EXPECT_EQ(h.processes.ProcessCount(), 6u);
  EXPECT_TRUE(h.processes.IsProcessRunning(u"c:\\windows\\EXPLORER.exe"));
  EXPECT_TRUE(h.processes.IsProcessRunning(u"C:\\Windows\\System32\\smss.exe"));
  EXPECT_TRUE(h.processes.IsProcessRunning(u"C:\\Windows\\system32\\csrss.exe"));
  EXPECT_FALSE(h.processes.IsProcessRunning(u"C:\\Program Files\\Apps\\wow64app.exe"));
  EXPECT_FALSE(h.processes.IsProcessRunning(u"C:\\Windows\\notepad.exe"));
  EXPECT_FALSE(h.processes.IsProcessRunning(u""));

  // The short form in the question is brought to the same long form as the module from the walk,
  // so either spelling matches, in any case.
  EXPECT_TRUE(h.processes.IsModuleLoaded(u"*", u"C:\\PROGRA~1\\Vault\\VlxShell.dll"));
  EXPECT_TRUE(h.processes.IsModuleLoaded(u"C:\\Windows\\explorer.exe", u"c:\\program files\\vault\\vlxshell.dll"));
  // A process's own image heads its module list in the walk but does not count as a loaded module.
  EXPECT_FALSE(h.processes.IsModuleLoaded(u"*", u"C:\\Windows\\explorer.exe"));
  EXPECT_TRUE(h.processes.IsModuleLoaded(u"*", u"C:\\Program Files\\Vault\\first.dll"));
  // second.dll belongs only to pid 9, whose modules are not merged into the entry that pid 8 made.
  EXPECT_FALSE(h.processes.IsModuleLoaded(u"*", u"C:\\Program Files\\Vault\\second.dll"));
  EXPECT_FALSE(h.processes.IsModuleLoaded(u"C:\\Windows\\notepad.exe", u"C:\\Windows\\system32\\ntdll.dll"));
  // An empty process name matches nothing; only "*" stands for every process.
  EXPECT_FALSE(h.processes.IsModuleLoaded(u"", u"C:\\Windows\\system32\\ntdll.dll"));

  EXPECT_TRUE(h.processes.IsRunUnderPath(u"C:\\Program Files\\Vault"));
  // The test is a plain text prefix, not a folder boundary, so half a folder name matches too.
  EXPECT_TRUE(h.processes.IsRunUnderPath(u"C:\\Program Files\\Va"));
  EXPECT_TRUE(h.processes.IsRunUnderPath(u"[0x00000018"));
  // Explorer is running, but a path equal to the whole image path is not under itself.
  EXPECT_FALSE(h.processes.IsRunUnderPath(u"C:\\Windows\\explorer.exe"));
  EXPECT_FALSE(h.processes.IsRunUnderPath(u"D:\\"));

  // A refresh forgets what is gone.
  h.walk.processes.resize(1);
  ASSERT_EQ(h.processes.Refresh(), kErrorSuccess);
  EXPECT_FALSE(h.processes.IsProcessRunning(u"C:\\Program Files\\Vault\\VlxAgent.exe"));
}

TEST(ProcessChecks, KeywordsAskTheSnapshot) {
  CCheckHarness h;
  FillWalk(h);
  h.variables.SetVariable(u"programfiles", u"C:\\Program Files");
  struct Case {
    const char16_t* keyword;
    const char16_t* params;
    std::int32_t outcome;
  };
  // The pair keyword takes its parts in either order, with or without quotes. Of a repeated
  // process= the first does not win: x is not running, yet that row gives 1. A missing module
  // gives 0 and no error.
  const Case cases[] = {
      {u"exist_process", u"\"%windir%\\explorer.exe\"", 1},
      {u"not_exist_process", u"\"%windir%\\explorer.exe\"", 0},
      {u"not_exist_process", u"\"%windir%\\notepad.exe\"", 1},
      {u"exist_inject", u"\"%programfiles%\\Vault\\VlxShell.dll\"", 1},
      {u"not_exist_inject", u"\"%programfiles%\\Vault\\second.dll\"", 1},
      {u"exist_inject", u"\"%windir%\\explorer.exe\"", 0},
      {u"exist_process_and_module", u"process=%windir%\\explorer.exe,module=\"%programfiles%\\Vault\\VlxShell.dll\"", 1},
      {u"exist_process_and_module", u"module=%windir%\\system32\\ntdll.dll,process=\"%windir%\\explorer.exe\"", 1},
      {u"exist_process_and_module", u"process=x,process=%windir%\\explorer.exe,module=%windir%\\system32\\ntdll.dll", 1},
      {u"exist_process_and_module", u"process=%windir%\\explorer.exe", 0},
      {u"exist_run_under_path", u"\"%programfiles%\\Vault\\\"", 1},
      {u"exist_run_under_path", u"\"%programfiles%\\Other\"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(h.Outcome(c.keyword, c.params), c.outcome) << ToUtf8(c.params);
  // Since a missing module alone is no error, the blank before "=" is what fails here. The next
  // two lines show that the names are case-sensitive and that each part needs its "=".
  EXPECT_EQ(h.Run(u"exist_process_and_module_and", u"process =%windir%\\explorer.exe").code, kErrorBadFormat);
  EXPECT_EQ(h.Run(u"exist_process_and_module_and", u"Process=x,module=y").code, kErrorBadFormat);
  EXPECT_EQ(h.Run(u"exist_process_and_module_and", u"process=x,module").code, kErrorBadFormat);
  EXPECT_EQ(h.Run(u"exist_run_under_path_and", u"\"\"").code, kErrorBadFormat);
  EXPECT_EQ(h.Run(u"exist_process_and", u"\"%windir%\\explorer.exe\"", RunKind::kReport).code, kErrorNotSupported);
}

TEST(ProcessChecks, ReadTheSnapshotOfTheAttachedPlatformAsTheScanLastTookIt) {
  CCheckHarness h;
  FillWalk(h);
  testing::CFakeProcessWalk ownWalk;
  ownWalk.Add(40, u"VlxTray.exe", u"C:\\VL\\VlxTray.exe", {});
  h.folders.AddLongForm(u"C:\\VL\\VlxTray.exe", u"C:\\VL\\VlxTray.exe");
  // Refresh reads the walk again at each call, so ownWalk must outlive this manager and is
  // declared before it.
  CProcessMgr own(ownWalk, nullptr);
  CCheckPlatform platform = h.platform;
  platform.m_pProcesses = &own;
  AttachPlatform(h.env, platform);
  // The job refreshes what the environment names at the start of a live
  // scan; until then the snapshot is empty and the checks never take one.
  ASSERT_EQ(h.env.m_pProcesses, &own);
  // An empty snapshot is a valid answer of "not running", unlike the missing one at the end of
  // this test, which is an error.
  EXPECT_EQ(h.Outcome(u"exist_process", u"\"C:\\VL\\VlxTray.exe\""), 0);
  ASSERT_EQ(h.env.m_pProcesses->Refresh(), kErrorSuccess);
  EXPECT_EQ(h.Outcome(u"exist_process", u"\"C:\\VL\\VlxTray.exe\""), 1);

  platform.m_pProcesses = nullptr;
  AttachPlatform(h.env, platform);
  EXPECT_EQ(h.env.m_pProcesses, nullptr);
  EXPECT_EQ(h.Run(u"exist_process_and", u"\"C:\\VL\\VlxTray.exe\"").code, kErrorNotFound);
}

TEST(ProcessChecks, CanNotExecuteRunsTheMarkerAndRemovesItsFolders) {
  CCheckHarness h;
  testing::TempDir dir;
  const WString probe = dir.W() + u"\\Quarantine\\Test\\svchk_probe.exe";
  bool folderExisted = false;
  // The folder exists only while the marker runs, so it has to be looked at from inside the
  // callback. The path arrives there without the rule's quotes.
  h.marker.onRun = [&](WStringView path) {
    folderExisted = std::filesystem::is_directory(dir.path() / "Quarantine" / "Test");
    EXPECT_EQ(WString(path), probe);
  };
  EXPECT_EQ(h.Outcome(u"can_not_execute", u"\"" + probe + u"\""), 0);
  EXPECT_TRUE(folderExisted);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Quarantine"));
  // The marker's answer decides the rule: this one turns the outcome to 1, and the created folders
  // are still removed, up to and including Quarantine.
  h.marker.answer = 1067;
  EXPECT_EQ(h.Outcome(u"can_not_execute", u"\"" + probe + u"\""), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Quarantine"));
  EXPECT_EQ(h.Run(u"can_not_execute_and", u"\"svchk.exe\"").code, kErrorBadFormat);
  // A bare file name is a format error, while a relative path with a folder gets past that test
  // and ends with a code of its own.
  EXPECT_EQ(h.Run(u"can_not_execute_and", u"\"relative\\svchk.exe\"").code, 82u);
  // Two runs for four rules: both rejected paths stopped before the marker was started.
  EXPECT_EQ(h.marker.paths.size(), 2u);
}

}  // namespace
}  // namespace solvix
