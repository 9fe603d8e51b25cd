// The computer as the program builds it: every area of the platform set, the
// engine's too, reaches a run through the one Attach.
#include "checks/computer.h"

#include <gtest/gtest.h>

#include "engine/check_env.h"

namespace solvix::testing {
namespace {

TEST(Computer, HandsEveryAreaToTheRunItIsAttachedTo) {
  CComputer computer;
  CCheckEnv env;
  computer.Attach(env);
  ASSERT_NE(env.m_pPlatform, nullptr);
  const CCheckPlatform& p = *env.m_pPlatform;
  const struct {
    const char* name;
    const void* area;
  } areas[] = {
      {"files", p.m_pFiles},           {"registry", p.m_pRegistry},
      {"versions", p.m_pVersions},     {"trust", p.m_pTrust},
      {"downloader", p.m_pDownloader}, {"check marker", p.m_pCheckMarker},
      {"os", p.m_pOs},                 {"services", p.m_pServices},
      {"clock", p.m_pClock},           {"modules", p.m_pModules},
      {"kernel objects", p.m_pKernelObjects}, {"name lookup", p.m_pNameLookup},
      {"internet", p.m_pInternet},     {"udp", p.m_pUdp},
      {"tools", p.m_pTools},           {"shell folders", p.m_pShellFolders},
      {"programs", p.m_pCommandRunner}, {"processes", p.m_pProcesses},
      {"event logs", p.m_pEventLogs},
  };
  for (const auto& area : areas) EXPECT_NE(area.area, nullptr) << area.name;
  // The engine asks the same set: the live variables and the scan's folder
  // come from these folders, the pre-scan tools start through this starter.
  EXPECT_EQ(env.ShellFolders(), p.m_pShellFolders);
  EXPECT_EQ(env.CommandRunner(), p.m_pCommandRunner);
  EXPECT_EQ(env.m_pProcesses, static_cast<ILiveSnapshot*>(p.m_pProcesses));
  EXPECT_EQ(env.m_pEventLogs, static_cast<ILiveSnapshot*>(p.m_pEventLogs));
  ASSERT_NE(env.ShellFolders(), nullptr);
  WString temp;
  EXPECT_EQ(env.ShellFolders()->GetTempFolder(&temp), kErrorSuccess);
  EXPECT_FALSE(temp.empty());
}

TEST(Computer, ARunWithoutOneHasNoFoldersAndStartsNothing) {
  const CCheckEnv env;
  EXPECT_EQ(env.ShellFolders(), nullptr);
  EXPECT_EQ(env.CommandRunner(), nullptr);
}

}  // namespace
}  // namespace solvix::testing
