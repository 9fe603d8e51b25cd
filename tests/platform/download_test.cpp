// The downloader's order of attempts, its settings, its requests and its file
// handling, over an HTTP client of scripted answers.
#include <gtest/gtest.h>

#include <deque>

#include "platform/download.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "tests/support/registry_memory.h"
#include "tests/support/memory_internet.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

constexpr auto kHkcu = RegistryRoot::kCurrentUser;

using testing::CMemoryInternet;

// A server that answers /x.bin with 404 unless told otherwise.
void AddFile(CMemoryInternet* internet, std::uint32_t status = 404, std::string body = "body") {
  internet->AddAnswer(u"127.0.0.1", 80, u"/x.bin", {status, u"", std::move(body)});
}

// Each attempt over HTTP opens one session, so the access types in session order are the order of
// attempts: {1, 3} means a direct attempt followed by one of the proxy type.
std::vector<std::uint32_t> AccessTypes(const CMemoryInternet& internet) {
  std::vector<std::uint32_t> types;
  for (const CMemoryInternet::Session& session : internet.sessions) types.push_back(session.accessType);
  return types;
}

// In each round the configured type goes first and the others follow in the order 1, 3, 0. A
// setting of 3 thus gives 3, 1, 0, and two rounds give six attempts. Without settings the order is
// that of type 1; an unknown type such as 7 is treated as 0.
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
    CMemoryInternet internet;
    // The status is 500 because a 404 would end each round after its first access type, and the
    // order of the others would not show.
    AddFile(&internet, 500);
    CFileDownloader downloader(internet, registry);
    CFile file;
    EXPECT_FALSE(downloader.DownloadFile(dir.W("x.bin"), u"http://127.0.0.1/x.bin", 2, &file)) << c.label;
    EXPECT_EQ(AccessTypes(internet), c.order) << c.label;
    for (const CMemoryInternet::Session& session : internet.sessions) {
      // The proxy name is passed on just when the setting itself is type 3. Under the other
      // settings the attempt of type 3 still runs, but with an empty name, although ProxyServer is
      // in the registry.
      EXPECT_EQ(session.proxy,
                session.accessType == kAccessProxy && c.configured == kAccessProxy ? u"proxy.example:8080" : u"")
          << c.label;
    }
    // The moniker gets one call per round, once the three access types have failed.
    EXPECT_EQ(internet.monikerCalls.size(), 2u) << c.label;
  }
}

TEST(FileDownloader, ANotFoundAnswerEndsTheRound) {
  testing::TempDir dir;
  CMemoryRegistry registry;
  CMemoryInternet internet;
  AddFile(&internet, 404);
  CFileDownloader downloader(internet, registry);
  CFile file;
  EXPECT_FALSE(downloader.DownloadFile(dir.W("x.bin"), u"http://127.0.0.1/x.bin", 3, &file));
  // The 404 spares types 3 and 0, but neither the moniker nor the later rounds: three rounds make
  // one direct attempt each.
  EXPECT_EQ(AccessTypes(internet), (std::vector<std::uint32_t>{1, 1, 1}));
  EXPECT_EQ(internet.monikerCalls.size(), 3u);
  // A download that fails throughout writes no settings; the key was absent at the start and stays
  // so.
  EXPECT_FALSE(registry.HasKey(kHkcu, kProductSettingsKey));
}

TEST(FileDownloader, StopsAtTheFirstSuccess) {
  testing::TempDir dir;
  CMemoryRegistry registry;
  CMemoryInternet internet;
  AddFile(&internet, 200);
  // These statuses answer the next requests in turn: the direct attempt gets 500 and the proxy
  // attempt 200, so the download ends inside the first of its three rounds.
  internet.nextStatuses = {500, 200};
  CFileDownloader downloader(internet, registry);
  CFile file;
  const WString target = dir.W("x.bin");
  ASSERT_TRUE(downloader.DownloadFile(target, u"http://127.0.0.1/x.bin", 3, &file));
  EXPECT_EQ(AccessTypes(internet), (std::vector<std::uint32_t>{1, 3}));
  // The caller gets the handle that wrote the file, at its start.
  char bytes[16] = {};
  std::uint32_t read = 0;
  // One byte less than the zeroed array is asked for, so a zero is left to end the text for the
  // comparison.
  ASSERT_EQ(file.Read(bytes, sizeof bytes - 1, &read), kErrorSuccess);
  EXPECT_STREQ(bytes, "body");
  file.Close();
  std::string written;
  ASSERT_EQ(ReadWholeFile(target, &written), kErrorSuccess);
  // The body is there once: nothing from the attempt that got 500 stands before or after it.
  EXPECT_EQ(written, "body");
  EXPECT_TRUE(internet.monikerCalls.empty());
}

TEST(FileDownloader, MonikerSuccessLeavesItsMarkInTheProductSettings) {
  testing::TempDir dir;
  CMemoryRegistry registry;
  CMemoryInternet internet;
  // The URL has no HTTP answer, so the three access types fail and the file can come from the
  // moniker alone.
  internet.monikerFiles[u"http://127.0.0.1/x.bin"] = "moniker";
  CFileDownloader downloader(internet, registry);
  CFile file;
  ASSERT_TRUE(downloader.DownloadFile(dir.W("x.bin"), u"http://127.0.0.1/x.bin", 1, &file));
  RegistryValue mark;
  // The test never made the settings key, so the downloader has to create it to leave the mark.
  ASSERT_TRUE(registry.GetValue(kHkcu, kProductSettingsKey, u"DownloadFileByUrlmon", &mark));
  EXPECT_EQ(mark.m_dwType, kRegDword);
  // The number 1 as a little-endian DWORD. The length is given because the text would otherwise
  // end at the first zero byte.
  EXPECT_EQ(mark.m_data, std::string("\x01\x00\x00\x00", 4));
}

TEST(FileDownloader, ReplacesAnOldFileAndMakesMissingFolders) {
  testing::TempDir dir;
  const WString old = dir.Write("old.bin", "stale");
  // Windows refuses to delete a read-only file, so the downloader has to get past the attribute to
  // replace this one.
  ASSERT_EQ(SetFileAttributeBits(old, kFileAttributeReadOnly), kErrorSuccess);
  CMemoryRegistry registry;
  CMemoryInternet internet;
  CFileDownloader downloader(internet, registry);
  CFile file;
  // No answer is set for /x yet, so the download fails. The stale file goes all the same, and a
  // caller cannot take old content for new.
  EXPECT_FALSE(downloader.DownloadFile(old, u"http://127.0.0.1/x", 1, &file));
  EXPECT_FALSE(PathExists(old));

  internet.AddAnswer(u"127.0.0.1", 80, u"/x", {200, u"", "fresh"});
  // None of the folders a, b and c exists; the downloader has to make all three before it can
  // create the file.
  const WString deep = dir.W("a") + u"\\b\\c\\new.bin";
  ASSERT_TRUE(downloader.DownloadFile(deep, u"http://127.0.0.1/x", 1, &file));
  EXPECT_TRUE(PathExists(deep));
}

// One attempt as the system's client sees it: the agent, the access type and
// proxy, the server, port and object, the flags, and the body read in pieces
// of 255 bytes into the file.
TEST(FileDownloader, OneAttemptAsksTheClientStepByStep) {
  testing::TempDir dir;
  CMemoryRegistry registry;
  CMemoryInternet internet;
  // A body of 700 bytes needs three pieces, 255 + 255 + 190, so both full pieces and a shorter
  // last one are written.
  const std::string body(700, 'p');
  internet.AddAnswer(u"updates.example", 8080, u"/policy/v.cab?rev=2", {200, u"", body});
  CFileDownloader downloader(internet, registry);
  std::uint32_t status = 0;
  const WString target = dir.W("v.cab");
  CFile file;
  // HttpGetToFile writes into a file its caller has opened; unlike DownloadFile it is given no
  // path, and it makes a single attempt with the access type it is told.
  ASSERT_EQ(file.Open(target, FileAccess::kReadWrite, FileDisposition::kCreateAlways), kErrorSuccess);
  ASSERT_TRUE(
      downloader.HttpGetToFile(file, u"http://updates.example:8080/policy/v.cab?rev=2", 3, u"proxy:1", &status));
  file.Close();
  EXPECT_EQ(status, 200u);
  ASSERT_EQ(internet.sessions.size(), 1u);
  EXPECT_EQ(internet.sessions[0].agent, u"HttpApp/1.0");
  EXPECT_EQ(internet.sessions[0].accessType, 3u);
  EXPECT_EQ(internet.sessions[0].proxy, u"proxy:1");
  EXPECT_EQ(internet.sessions[0].timeoutMs, 0u);  // the system's own time-outs
  ASSERT_EQ(internet.requests.size(), 1u);
  // The comparison is exact, so it also shows that kRequestSecure is not set for plain http on
  // port 8080.
  EXPECT_EQ(internet.requests[0].flags, kRequestReload | kRequestNoCacheWrite | kRequestPragmaNoCache);
  EXPECT_EQ(internet.requests[0].headers, u"");
  EXPECT_EQ(internet.requests[0].readSize, 255u);
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(target, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, body);

  // The https scheme asks for TLS on its own port and on any other; so does
  // port 443 under any scheme. Plain http elsewhere does not.
  struct TlsCase {
    const char16_t* url;
    std::uint16_t port;
    bool secure;
  };
  const TlsCase tlsCases[] = {
      {u"https://updates.example", 443, true},
      {u"https://updates.example:8443/", 8443, true},
      {u"http://updates.example:443/", 443, true},
      {u"http://updates.example:8081/", 8081, false},
  };
  for (const TlsCase& c : tlsCases) {
    // The first URL has no path, yet its answer is filed under "/": the downloader has to ask for
    // the root object by itself.
    internet.AddAnswer(u"updates.example", c.port, u"/", {404, u"", ""});
    CFile scratch;
    ASSERT_EQ(scratch.Open(dir.W("s.cab"), FileAccess::kReadWrite, FileDisposition::kCreateAlways), kErrorSuccess);
    EXPECT_FALSE(downloader.HttpGetToFile(scratch, c.url, 1, u"", &status)) << ToUtf8(c.url);
    EXPECT_EQ(status, 404u) << ToUtf8(c.url);
    EXPECT_EQ((internet.requests.back().flags & kRequestSecure) != 0, c.secure) << ToUtf8(c.url);
  }
}

TEST(FileDownloader, AFailedStepFailsTheAttemptAndKeepsTheStatusItHad) {
  testing::TempDir dir;
  CMemoryRegistry registry;
  struct Case {
    const char* label;
    CMemoryInternet::Answer answer;
    const char16_t* url;
    std::uint32_t status;
  };
  // The numbers after the body make one later step fail at a time: the send, the status query,
  // then the read. The status is handed out as soon as it is known, so the failed read alone
  // reports 200.
  const Case cases[] = {
      {"host that does not resolve", {200, u"", "x"}, u"http://elsewhere.example/x", 0},
      {"send fails", {200, u"", "x", 12029}, u"http://h.example/x", 0},
      {"status unreadable", {200, u"", "x", 0, 12150}, u"http://h.example/x", 0},
      {"read fails", {200, u"", "x", 0, 0, 0, 12030}, u"http://h.example/x", 200},
      {"URL without server", {200, u"", "x"}, u"http:///x", 0},
  };
  for (const Case& c : cases) {
    CMemoryInternet internet;
    internet.AddAnswer(u"h.example", 80, u"/x", c.answer);
    CFileDownloader downloader(internet, registry);
    // Starts at 99 so that an expected 0 must have been written by the attempt and cannot be a
    // leftover.
    std::uint32_t status = 99;
    CFile file;
    ASSERT_EQ(file.Open(dir.W("f.bin"), FileAccess::kReadWrite, FileDisposition::kCreateAlways), kErrorSuccess);
    EXPECT_FALSE(downloader.HttpGetToFile(file, c.url, 1, u"", &status)) << c.label;
    EXPECT_EQ(status, c.status) << c.label;
  }
  // The earliest failure: no session can be opened, so nothing is ever requested, and the status
  // is still set to 0.
  CMemoryInternet refused;
  refused.sessionError = 12029;
  CFileDownloader downloader(refused, registry);
  std::uint32_t status = 99;
  CFile file;
  ASSERT_EQ(file.Open(dir.W("f.bin"), FileAccess::kReadWrite, FileDisposition::kCreateAlways), kErrorSuccess);
  EXPECT_FALSE(downloader.HttpGetToFile(file, u"http://h.example/x", 1, u"", &status));
  EXPECT_EQ(status, 0u);
}

TEST(FileDownloader, PathsTakeBackslashesAndUrlsSlashes) {
  EXPECT_EQ(CFileDownloader::NormalizeLocalPath(u"C:/Temp/./Vaultline\\.\\x.cab"), u"C:\\Temp\\Vaultline\\x.cab");
  // The segments that are just a dot drop out as in paths, but the two slashes after the scheme
  // must both survive the clean-up.
  EXPECT_EQ(CFileDownloader::NormalizeUrl(u"http:\\\\host\\a\\.\\b/./c.cab"), u"http://host/a/b/c.cab");
}

}  // namespace
}  // namespace solvix
