// The downloader's order of attempts, its settings and its file handling,
// over a scripted transport.
#include <gtest/gtest.h>

#include <deque>

#include "platform/download.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/registry_memory.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

constexpr auto kHkcu = RegistryRoot::kCurrentUser;

struct Attempt {
  WString path;
  WString url;
  std::uint32_t accessType;
  WString proxy;
};

// Answers each WinInet attempt with the next scripted status (200 writes the
// file and succeeds); the moniker succeeds when told to.
class CScriptedTransport final : public IHttpTransport {
 public:
  std::deque<std::uint32_t> statuses;
  bool monikerWorks = false;
  std::vector<Attempt> attempts;
  int monikerCalls = 0;

  bool HttpGetToFile(WStringView localPath, WStringView url, std::uint32_t accessType, WStringView proxy,
                     std::uint32_t* status) override {
    attempts.push_back({WString(localPath), WString(url), accessType, WString(proxy)});
    *status = 0;
    if (statuses.empty()) return false;
    *status = statuses.front();
    statuses.pop_front();
    if (*status != 200) return false;
    return WriteWholeFile(localPath, "body") == kErrorSuccess;
  }
  bool UrlmonDownload(WStringView, WStringView localPath) override {
    ++monikerCalls;
    return monikerWorks && WriteWholeFile(localPath, "moniker") == kErrorSuccess;
  }
};

std::vector<std::uint32_t> AccessTypes(const std::vector<Attempt>& attempts) {
  std::vector<std::uint32_t> types;
  for (const Attempt& a : attempts) types.push_back(a.accessType);
  return types;
}

TEST(FileDownloader, AccessTypesFollowTheProductSetting) {
  struct Case {
    const char* label;
    bool haveKey;
    std::uint32_t configured;
    std::vector<std::uint32_t> order;
  };
  const Case cases[] = {
      {"no settings: direct first", false, 0, {1, 3, 0, 1, 3, 0}},
      {"direct", true, 1, {1, 3, 0, 1, 3, 0}},
      {"named proxy", true, 3, {3, 1, 0, 3, 1, 0}},
      {"system configuration", true, 0, {0, 1, 3, 0, 1, 3}},
      {"unknown type", true, 7, {0, 1, 3, 0, 1, 3}},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    CMemoryRegistry registry;
    if (c.haveKey) {
      registry.PutDword(kHkcu, kProductSettingsKey, u"InternetAccessType", c.configured);
      registry.PutString(kHkcu, kProductSettingsKey, u"ProxyServer", u"proxy.example:8080");
    }
    CScriptedTransport transport;
    CFileDownloader downloader(transport, registry);
    EXPECT_FALSE(downloader.DownloadFile(dir.W("x.bin"), u"http://127.0.0.1/x.bin", 2)) << c.label;
    EXPECT_EQ(AccessTypes(transport.attempts), c.order) << c.label;
    for (const Attempt& a : transport.attempts) {
      EXPECT_EQ(a.proxy, a.accessType == kAccessProxy && c.configured == kAccessProxy ? u"proxy.example:8080" : u"")
          << c.label;
    }
    EXPECT_EQ(transport.monikerCalls, 2) << c.label;
  }
}

TEST(FileDownloader, ANotFoundAnswerEndsTheRound) {
  testing::TempDir dir;
  CMemoryRegistry registry;
  CScriptedTransport transport;
  transport.statuses = {404, 404, 404};
  CFileDownloader downloader(transport, registry);
  EXPECT_FALSE(downloader.DownloadFile(dir.W("x.bin"), u"http://127.0.0.1/x.bin", 3));
  EXPECT_EQ(AccessTypes(transport.attempts), (std::vector<std::uint32_t>{1, 1, 1}));
  EXPECT_EQ(transport.monikerCalls, 3);
  EXPECT_FALSE(registry.HasKey(kHkcu, kProductSettingsKey));
}

TEST(FileDownloader, StopsAtTheFirstSuccess) {
  testing::TempDir dir;
  CMemoryRegistry registry;
  CScriptedTransport transport;
  transport.statuses = {500, 200};
  CFileDownloader downloader(transport, registry);
  const WString target = dir.W("x.bin");
  ASSERT_TRUE(downloader.DownloadFile(target, u"http://127.0.0.1/x.bin", 3));
  EXPECT_EQ(AccessTypes(transport.attempts), (std::vector<std::uint32_t>{1, 3}));
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(target, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "body");
  EXPECT_EQ(transport.monikerCalls, 0);
}

TEST(FileDownloader, MonikerSuccessLeavesItsMarkInTheProductSettings) {
  testing::TempDir dir;
  CMemoryRegistry registry;
  CScriptedTransport transport;
  transport.monikerWorks = true;
  CFileDownloader downloader(transport, registry);
  ASSERT_TRUE(downloader.DownloadFile(dir.W("x.bin"), u"http://127.0.0.1/x.bin", 1));
  RegistryValue mark;
  ASSERT_TRUE(registry.GetValue(kHkcu, kProductSettingsKey, u"DownloadFileByUrlmon", &mark));
  EXPECT_EQ(mark.m_dwType, kRegDword);
  EXPECT_EQ(mark.m_data, std::string("\x01\x00\x00\x00", 4));
}

TEST(FileDownloader, ReplacesAnOldFileAndMakesMissingFolders) {
  testing::TempDir dir;
  const WString old = dir.Write("old.bin", "stale");
  ASSERT_EQ(SetFileAttributeBits(old, kFileAttributeReadOnly), kErrorSuccess);
  CMemoryRegistry registry;
  CScriptedTransport transport;
  CFileDownloader downloader(transport, registry);
  EXPECT_FALSE(downloader.DownloadFile(old, u"http://127.0.0.1/x", 1));
  EXPECT_FALSE(PathExists(old));

  transport.statuses = {200};
  const WString deep = dir.W("a") + u"\\b\\c\\new.bin";
  ASSERT_TRUE(downloader.DownloadFile(deep, u"http://127.0.0.1/x", 1));
  EXPECT_TRUE(PathExists(deep));
}

TEST(FileDownloader, PathsTakeBackslashesAndUrlsSlashes) {
  EXPECT_EQ(CFileDownloader::NormalizeLocalPath(u"C:/Temp/./Vaultline\\.\\x.cab"), u"C:\\Temp\\Vaultline\\x.cab");
  EXPECT_EQ(CFileDownloader::NormalizeUrl(u"http:\\\\host\\a\\.\\b/./c.cab"), u"http://host/a/b/c.cab");
}

}  // namespace
}  // namespace solvix
