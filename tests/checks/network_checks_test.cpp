// The network keywords over an HTTP client of scripted answers: what each
// answer means for each keyword, the requests they make, the one redirection
// the download check follows, and the URLs that stop a line.
#include <gtest/gtest.h>

#include "checks/network/web_probe.h"
#include "tests/checks/check_test_support.h"
#include "tests/support/memory_internet.h"

namespace solvix {
namespace {

using testing::CMemoryInternet;

// Runs the connect and download keywords against an in-memory HTTP client and checks both the
// outcome and what was asked of the client. The fixture points the harness at that client and
// gives it four answers on one host; tests add further answers, make single steps fail, or swap in
// a new client. A line passes through splitting the URL, opening a session, connecting, sending
// the request and, for the download check, reading the body. A bad URL ends the line with an
// error, while a failure in the later steps becomes an ordinary answer. The last test checks the
// header search by itself.
constexpr WStringView kAcceptAndAgent =
    u"Accept: audio/x-aiff, audio/basic, audio/midi, audio/mpeg, audio/wav, image/jpeg, image/gif, image/jpg, "
    u"image/png, image/mng, image/bmp, text/plain, text/html, text/htm\r\nUser-Agent: Solvix/1.0\r\n";

// The test framework builds a new fixture for each test, so the recorded sessions and requests
// start out empty. The harness only holds a pointer to the client, and a test that replaces it
// must put it back.
class NetworkChecks : public ::testing::Test {
 protected:
  NetworkChecks() {
    h.platform.m_pInternet = &internet;
    internet.AddAnswer(u"update.vaultline.example", 80, u"/ok", {200, u"", "version=7.2"});
    internet.AddAnswer(u"update.vaultline.example", 80, u"/empty", {200, u"", ""});
    internet.AddAnswer(u"update.vaultline.example", 80, u"/missing", {404, u"", "not here"});
    internet.AddAnswer(u"update.vaultline.example", 80, u"/error", {500, u"", "oops"});
  }

  // The outcome of a keyword written with "_and": 1, 0, or -1 when nothing
  // was written.
  std::int32_t Outcome(WStringView keyword, WStringView url) {
    // Puts the URL in quotes and expects success, so it suits only lines that reach an answer.
    // Tests that expect an error code call Run directly.
    const testing::LineResult result = h.Run(WString(keyword) + u"_and", u"\"" + WString(url) + u"\"");
    EXPECT_EQ(result.code, kErrorSuccess) << ToUtf8(keyword) << " " << ToUtf8(url);
    return result.andFlag;
  }

  testing::CCheckHarness h;
  CMemoryInternet internet;
};

TEST_F(NetworkChecks, ConnectKeywordsTakeOnlyStatus200AsConnected) {
  struct Case {
    const char16_t* url;
    std::int32_t connected;
  };
  // The empty page counts as connected because only the status matters here; the download check
  // judges the same page differently.
  const Case cases[] = {
      {u"http://update.vaultline.example/ok", 1},
      {u"http://update.vaultline.example/empty", 1},
      {u"http://update.vaultline.example/missing", 0},
      {u"http://update.vaultline.example/error", 0},
      {u"http://nowhere.vaultline.example/ok", 0},  // does not resolve
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outcome(u"can_connect_url", c.url), c.connected) << ToUtf8(c.url);
    // The two keywords must be exact opposites, also for a host that cannot be reached.
    EXPECT_EQ(Outcome(u"can_not_connect_url", c.url), 1 - c.connected) << ToUtf8(c.url);
  }
}

TEST_F(NetworkChecks, AConnectProbeAsksTheClientAsTheProductDoes) {
  // The variable stands inside the host name, so it has to be expanded before the URL is split.
  h.variables.SetVariable(u"updatehost", u"update.vaultline.example");
  EXPECT_EQ(Outcome(u"can_connect_url", u"http://%updatehost%/ok"), 1);
  ASSERT_EQ(internet.sessions.size(), 1u);
  const CMemoryInternet::Session& session = internet.sessions[0];
  EXPECT_EQ(session.agent, u"Solvix");
  EXPECT_EQ(session.accessType, 0u);
  EXPECT_EQ(session.proxy, u"");
  EXPECT_EQ(session.timeoutMs, 30000u);
  EXPECT_EQ(session.backOffMs, 1000u);
  EXPECT_EQ(session.retries, 1u);
  ASSERT_EQ(internet.requests.size(), 1u);
  const CMemoryInternet::Request& request = internet.requests[0];
  EXPECT_EQ(request.server, u"update.vaultline.example");
  // The URL names no port, so this is the default for plain http.
  EXPECT_EQ(request.port, 80);
  EXPECT_EQ(request.object, u"/ok");
  EXPECT_EQ(request.flags, kRequestNoCacheWrite | kRequestExistingConnect);
  EXPECT_EQ(request.headers, kAcceptAndAgent);

  // Port 8443 is not the usual https port, so the secure flag has to come from the scheme.
  internet.AddAnswer(u"update.vaultline.example", 8443, u"/ok", {200, u"", "x"});
  EXPECT_EQ(Outcome(u"can_connect_url", u"https://update.vaultline.example:8443/ok"), 1);
  EXPECT_EQ(internet.requests.back().flags, kRequestNoCacheWrite | kRequestExistingConnect | kRequestSecure);
}

TEST_F(NetworkChecks, AFailedStepIsAnAnswerNotAnError) {
  struct Case {
    const char* label;
    // A pointer to a member: each row names the error field of the client that the loop sets, so
    // one loop body can make any of the three steps fail.
    ErrorCode CMemoryInternet::*error;
  };
  const Case cases[] = {
      {"no session", &CMemoryInternet::sessionError},
      {"no connection", &CMemoryInternet::connectError},
      {"no request", &CMemoryInternet::openRequestError},
  };
  for (const Case& c : cases) {
    internet.*c.error = kErrorInternetCannotConnect;
    EXPECT_EQ(Outcome(u"can_connect_url", u"http://update.vaultline.example/ok"), 0) << c.label;
    EXPECT_EQ(Outcome(u"can_not_connect_url", u"http://update.vaultline.example/ok"), 1) << c.label;
    EXPECT_EQ(Outcome(u"can_not_download_http_file", u"http://update.vaultline.example/ok"), 1) << c.label;
    // Cleared again so that the next row fails at its own step only. Without this, the session
    // error of the first row would hide the other two.
    internet.*c.error = kErrorSuccess;
  }
}

TEST_F(NetworkChecks, DownloadCheckAnswersByStatusAndBody) {
  // Larger than one read: 10000 bytes are 4096 + 4096 + 1808.
  internet.AddAnswer(u"update.vaultline.example", 80, u"/big", {200, u"", std::string(10000, 'b')});
  // This answer and the next both have status 200 and a one-byte body, so only the error codes at
  // their ends can make the check fail: here while reading, in the next one while sending.
  internet.AddAnswer(u"update.vaultline.example", 80, u"/broken", {200, u"", "x", 0, 0, 0, 12030});
  internet.AddAnswer(u"update.vaultline.example", 80, u"/refused", {200, u"", "x", 12029});
  struct Case {
    const char16_t* url;
    std::int32_t cannot;
  };
  const Case cases[] = {
      {u"http://update.vaultline.example/ok", 0},
      {u"http://update.vaultline.example/big", 0},
      {u"http://update.vaultline.example/empty", 1},
      {u"http://update.vaultline.example/missing", 0},  // any final status but 200 is not a failed download
      {u"http://update.vaultline.example/error", 0},
      {u"http://update.vaultline.example/broken", 1},   // the body cannot be read
      {u"http://update.vaultline.example/refused", 1},  // nothing sent
      {u"http://nowhere.vaultline.example/ok", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(u"can_not_download_http_file", c.url), c.cannot) << ToUtf8(c.url);
  // The body is read in pieces of 4096 bytes; no TLS for plain http.
  EXPECT_EQ(internet.requests[1].readSize, 4096u);
  EXPECT_EQ(internet.requests[0].flags, kRequestNoCacheWrite | kRequestExistingConnect);
  EXPECT_EQ(internet.requests[0].headers, kAcceptAndAgent);
}

TEST_F(NetworkChecks, DownloadCheckFollowsOneRedirection) {
  internet.AddAnswer(u"mirror.vaultline.example", 8080, u"/ok", {200, u"", "payload"});
  internet.AddAnswer(u"mirror.vaultline.example", 8080, u"/empty", {200, u"", ""});
  internet.AddAnswer(u"mirror.vaultline.example", 8080, u"/again",
                     {302, u"Location: http://update.vaultline.example/ok\r\n", ""});
  internet.AddAnswer(u"mirror.vaultline.example", 443, u"/tls", {200, u"", "secure"});
  struct Case {
    const char* label;
    std::uint32_t status;
    const char16_t* headers;
    std::int32_t cannot;
    std::size_t requests;
  };
  // After one redirection the second answer is final and is judged like a first one. A second 302
  // therefore gives 0, as any status but 200 does, while an empty 200 gives 1. A 302 whose target
  // is missing or cannot be split gives 1 after a single request. A 307 is not followed at all and
  // counts as a final status, so it gives 0.
  const Case cases[] = {
      {"to a body", 302, u"Location: http://mirror.vaultline.example:8080/ok\r\n", 0, 2},
      {"moved for good", 301, u"Location: http://mirror.vaultline.example:8080/ok\r\n", 0, 2},
      {"see other, to an empty body", 303, u"Location: http://mirror.vaultline.example:8080/empty\r\n", 1, 2},
      {"to another redirection, not followed", 302, u"Location: http://mirror.vaultline.example:8080/again\r\n", 0,
       2},
      {"to a host that does not resolve", 302, u"Location: http://nowhere.vaultline.example/ok\r\n", 1, 2},
      {"no Location header", 302, u"Content-Length: 0\r\n", 1, 1},
      {"a place that does not split", 302, u"Location: /relative/ok\r\n", 1, 1},
      {"Content-Location is not Location", 302,
       u"Content-Location: http://nowhere.vaultline.example/x\r\nLocation: http://mirror.vaultline.example:8080/ok\r\n",
       0, 2},
      {"the name in other letters, no blank", 302, u"location:http://mirror.vaultline.example:8080/empty\r\n", 1, 2},
      {"to https", 302, u"Location: https://mirror.vaultline.example/tls\r\n", 0, 2},
      {"a status that is not a redirection keeps its Location", 307,
       u"Location: http://mirror.vaultline.example:8080/ok\r\n", 0, 1},
  };
  for (const Case& c : cases) {
    // A new client for each row makes the request count that row's own.
    CMemoryInternet fresh;
    h.platform.m_pInternet = &fresh;
    fresh.AddAnswer(u"update.vaultline.example", 80, u"/ok", {200, u"", "version=7.2"});
    fresh.AddAnswer(u"update.vaultline.example", 80, u"/moved", {c.status, c.headers, ""});
    fresh.AddAnswer(u"mirror.vaultline.example", 8080, u"/ok", {200, u"", "payload"});
    fresh.AddAnswer(u"mirror.vaultline.example", 8080, u"/empty", {200, u"", ""});
    fresh.AddAnswer(u"mirror.vaultline.example", 8080, u"/again",
                    {302, u"Location: http://update.vaultline.example/ok\r\n", ""});
    fresh.AddAnswer(u"mirror.vaultline.example", 443, u"/tls", {200, u"", "secure"});
    EXPECT_EQ(Outcome(u"can_not_download_http_file", u"http://update.vaultline.example/moved"), c.cannot) << c.label;
    ASSERT_EQ(fresh.requests.size(), c.requests) << c.label;
    if (c.requests == 2) {
      // The second request carries only the accept header, on the same session.
      EXPECT_EQ(fresh.requests[1].headers, kProbeAcceptHeader) << c.label;
      EXPECT_EQ(fresh.sessions.size(), 1u) << c.label;
      // TLS where the place it names asks for it.
      const bool secure = StartsWith(c.headers, u"Location: https:");
      EXPECT_EQ(fresh.requests[1].flags,
                kRequestNoCacheWrite | kRequestExistingConnect | (secure ? kRequestSecure : 0u))
          << c.label;
    }
  }
  // The last row's client is gone once the loop ends, so the platform must not keep pointing at
  // it.
  h.platform.m_pInternet = &internet;
}

TEST_F(NetworkChecks, AUrlThatDoesNotSplitStopsTheLineAndWritesNothing) {
  // One of the keywords ends in "_or", and both flags are checked after each run, so a write to
  // either one would show.
  for (const WStringView keyword :
       {u"can_connect_url_and", u"can_not_connect_url_or", u"can_not_download_http_file_and"}) {
    // In order: no scheme, no host, an empty URL, and a percent sign without its partner.
    for (const WStringView params : {u"\"update.vaultline.example/ok\"", u"\"http:///ok\"", u"\"\"",
                                     u"\"%unbalanced/ok\""}) {
      const testing::LineResult result = h.Run(keyword, params);
      EXPECT_EQ(result.code, kErrorIncorrectAddress) << ToUtf8(keyword) << " " << ToUtf8(params);
      EXPECT_EQ(result.andFlag, -1) << ToUtf8(keyword);
      EXPECT_EQ(result.orFlag, -1) << ToUtf8(keyword);
    }
    // A missing parameter is a format error, unlike the empty quoted one above, which is a
    // parameter whose URL is bad.
    EXPECT_EQ(h.Run(keyword, u"").code, kErrorBadFormat);
  }
  // The URL is judged before the client is touched, so not even a session may have been opened.
  EXPECT_TRUE(internet.requests.empty());
  EXPECT_TRUE(internet.sessions.empty());
}

TEST_F(NetworkChecks, LiveOnly) {
  for (const WStringView keyword :
       {u"can_connect_url_and", u"can_not_connect_url_and", u"can_not_download_http_file_and"}) {
    EXPECT_EQ(h.Run(keyword, u"\"http://update.vaultline.example/ok\"", RunKind::kReport).code, kErrorNotSupported);
  }
  EXPECT_TRUE(internet.requests.empty());
}

TEST(FindLocationHeader, TakesTheLocationLineOnly) {
  struct Case {
    const char16_t* headers;
    bool found;
    const char16_t* location;
  };
  // Blanks and tabs around the value are dropped, and the last line may lack its line end.
  // "Location:" without a value still counts as found, with an empty result, so a caller has to
  // look at both. Names that merely end in "Location" do not match.
  const Case cases[] = {
      {u"HTTP/1.1 302 Found\r\nLocation: http://a.example/x\r\n\r\n", true, u"http://a.example/x"},
      {u"HTTP/1.1 302 Found\r\nLocation: http://a.example/x", true, u"http://a.example/x"},
      {u"HTTP/1.1 302 Found\r\nLOCATION:\thttp://a.example/x \r\n", true, u"http://a.example/x"},
      {u"HTTP/1.1 302 Found\r\nX-Location: http://b.example/\r\nContent-Location: /c\r\n", false, u""},
      {u"HTTP/1.1 302 Found\r\nLocation:\r\n", true, u""},
      {u"", false, u""},
  };
  for (const Case& c : cases) {
    WString location;
    EXPECT_EQ(FindLocationHeader(c.headers, &location), c.found) << ToUtf8(c.headers);
    EXPECT_EQ(location, c.location) << ToUtf8(c.headers);
  }
}

}  // namespace
}  // namespace solvix
