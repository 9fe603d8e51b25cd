// The network keywords through the real WinInet, against a web server on
// 127.0.0.1 that the test starts (tests/support/loopback_peer.py).
#include <gtest/gtest.h>

#include "checks/computer.h"
#include "platform/internet.h"
#include "tests/checks/check_test_support.h"
#include "tests/support/loopback_peer.h"

namespace solvix {
namespace {

// This computer as the program builds it: the time check reaches the system's
// sockets with no Winsock set-up by anyone else (the adapter starts it), and
// the date check reads the system's clock.
TEST(ComputerWin, TheClockChecksReachTheSystem) {
  testing::CCheckHarness h;
  CComputer computer;
  // Attach comes before the first Run, so the lines below use this computer's sockets and clock.
  // The computer is declared after the harness and so is destroyed before it.
  computer.Attach(h.env);
  const testing::LineResult result = h.Run(u"check_datetime_and", u"\"no-such-host.invalid\" \"60\"");
  // Winsock's codes for a failed lookup: host not found, try again, no data. Which one comes
  // depends on the resolver. Had Winsock not been started, the code would be 10093 and fail here.
  EXPECT_TRUE(result.code == 11001 || result.code == 11002 || result.code == 11004) << result.code;
  // -1 means the line wrote no answer: a failed lookup is an error of the line, not a "no".
  EXPECT_EQ(result.andFlag, -1);
  // Inside the range the outcome is 0, outside it 1. Both lines hold while the clock stands
  // between 2020 and the end of 2098.
  EXPECT_EQ(h.Outcome(u"check_systemtime", u"\"2020.01.01\" \"2099.12.31\""), 0);
  EXPECT_EQ(h.Outcome(u"check_systemtime", u"\"2099.01.01\" \"2099.12.31\""), 1);
}

class NetworkWin : public ::testing::Test {
 protected:
  // One server serves the whole suite; the port it took is read through Port() for each address.
  static void SetUpTestSuite() { s_pPeer = new testing::CLoopbackPeer({"http"}); }
  static void TearDownTestSuite() {
    delete s_pPeer;
    s_pPeer = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // server.
    ASSERT_TRUE(s_pPeer->IsReady()) << s_pPeer->Error();
    // The harness only borrows the client. m_pInternet is declared before h, so it is destroyed
    // after it.
    h.platform.m_pInternet = m_pInternet.get();
  }

  static WString Url(const char* path) { return Format(u"http://127.0.0.1:%u", s_pPeer->Port()) + FromAscii(path); }
  // Appends "_and" to the keyword and puts the address in quotes, then returns the flag. A code
  // other than success is reported but does not stop the test, so this suits only lines that are
  // expected to give an answer.
  std::int32_t Outcome(WStringView keyword, WStringView url) {
    const testing::LineResult result = h.Run(WString(keyword) + u"_and", u"\"" + WString(url) + u"\"");
    EXPECT_EQ(result.code, kErrorSuccess) << ToUtf8(keyword) << " " << ToUtf8(url);
    return result.andFlag;
  }

  static testing::CLoopbackPeer* s_pPeer;
  std::unique_ptr<IInternet> m_pInternet = CreateSystemInternet();
  testing::CCheckHarness h;
};

testing::CLoopbackPeer* NetworkWin::s_pPeer = nullptr;

TEST_F(NetworkWin, EachAnswerAsTheThreeKeywordsTakeIt) {
  struct Case {
    const char* path;
    std::int32_t connected;
    // Kept apart from connected because one does not follow from the other: "/missing" counts
    // neither as connected nor as a failed download.
    std::int32_t cannotDownload;
  };
  const Case cases[] = {
      {"/ok", 1, 0},
      {"/empty", 1, 1},
      {"/missing", 0, 0},
      {"/moved", 1, 0},          // WinInet follows the redirection itself
      {"/moved-empty", 1, 1},
      {"/moved-missing", 0, 0},
      {"/moved-nowhere", 0, 1},  // a 302 without Location reaches the check
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outcome(u"can_connect_url", Url(c.path)), c.connected) << c.path;
    EXPECT_EQ(Outcome(u"can_not_connect_url", Url(c.path)), 1 - c.connected) << c.path;
    EXPECT_EQ(Outcome(u"can_not_download_http_file", Url(c.path)), c.cannotDownload) << c.path;
  }
}

TEST_F(NetworkWin, RequestsCarryTheAcceptAndAgentHeaders) {
  // The query makes this request easy to find in the log, which also holds those of other tests.
  EXPECT_EQ(Outcome(u"can_connect_url", Url("/ok?probe=headers")), 0);  // an unknown page: 404
  const std::string log = s_pPeer->RequestLog();
  // The tab after the path ends its field, so a longer path would not match.
  const std::size_t line = log.find("/ok?probe=headers\t");
  ASSERT_NE(line, std::string::npos) << log;
  // Cuts the log to this one request. On a last line without a line feed, find gives npos and
  // substr stops at the end of the log.
  const std::string request = log.substr(line, log.find('\n', line) - line);
  EXPECT_NE(request.find("\tSolvix/1.0\t"), std::string::npos) << request;
  EXPECT_NE(request.find("\taudio/x-aiff, audio/basic, audio/midi, audio/mpeg, audio/wav, image/jpeg, image/gif, "
                         "image/jpg, image/png, image/mng, image/bmp, text/plain, text/html, text/htm"),
            std::string::npos)
      << request;
}

// The adapter's steps as WinInet carries them out.
TEST_F(NetworkWin, TheAdapterCarriesOutEachStep) {
  // Session, connection and request are declared in this order so that they are destroyed in
  // reverse, each before the one it was opened from.
  std::unique_ptr<IInternetSession> session;
  ASSERT_EQ(m_pInternet->OpenSession(u"Solvix", 0, u"", &session), kErrorSuccess);
  // Wine refuses one of the three options (12009); the probes go on with
  // the system's own value for it.
  session->SetConnectOptions(30000, 1000, 1);
  std::unique_ptr<IInternetConnection> connection;
  ASSERT_EQ(session->Connect(u"127.0.0.1", s_pPeer->Port(), &connection), kErrorSuccess);

  std::unique_ptr<IInternetRequest> request;
  ASSERT_EQ(connection->OpenRequest(u"/moved-nowhere", kRequestNoCacheWrite | kRequestExistingConnect, &request),
            kErrorSuccess);
  EXPECT_EQ(request->AddHeaders(u"X-Probe: one\r\n"), kErrorSuccess);
  EXPECT_NE(request->AddHeaders(u"X-Probe: two\r\n"), kErrorSuccess);  // add-if-new
  ASSERT_EQ(request->Send(), kErrorSuccess);
  std::uint32_t status = 0;
  ASSERT_EQ(request->QueryStatusCode(&status), kErrorSuccess);
  EXPECT_EQ(status, 302u);
  WString headers;
  ASSERT_EQ(request->QueryRawHeaders(&headers), kErrorSuccess);
  EXPECT_TRUE(StartsWith(headers, u"HTTP/1.1 302 ")) << ToUtf8(headers);
  // The leading line break ties the match to the start of a header line.
  EXPECT_NE(headers.find(u"\r\nContent-Length: 0\r\n"), WString::npos) << ToUtf8(headers);
  EXPECT_EQ(headers.find(u"Location"), WString::npos) << ToUtf8(headers);

  // The second request takes the place of the first in the same pointer, which releases the first.
  ASSERT_EQ(connection->OpenRequest(u"/ok", kRequestNoCacheWrite, &request), kErrorSuccess);
  ASSERT_EQ(request->Send(), kErrorSuccess);
  std::string body;
  // Four bytes are fewer than the body's 19, so the body has to be put together from at least five
  // reads.
  char piece[4];
  // read starts at 1 only to enter the loop; a successful read of 0 bytes marks the end of the
  // body.
  for (std::uint32_t read = 1; read != 0;) {
    ASSERT_EQ(request->Read(piece, sizeof piece, &read), kErrorSuccess);
    body.append(piece, read);
  }
  EXPECT_EQ(body, "version=7.2.0.118\r\n");
}

TEST_F(NetworkWin, ThisComputersClientAnswersTheKeywords) {
  CComputer computer;
  computer.Attach(h.env);
  EXPECT_EQ(Outcome(u"can_connect_url", Url("/ok")), 1);
  EXPECT_EQ(Outcome(u"can_not_download_http_file", Url("/moved-empty")), 1);
}

TEST_F(NetworkWin, AHostThatDoesNotResolveIsNotConnected) {
  const WString url = u"http://no-such-host.invalid/ok";
  // Here a failed lookup is an answer and not an error: Outcome also expects the success code.
  EXPECT_EQ(Outcome(u"can_connect_url", url), 0);
  EXPECT_EQ(Outcome(u"can_not_connect_url", url), 1);
  EXPECT_EQ(Outcome(u"can_not_download_http_file", url), 1);
}

TEST_F(NetworkWin, AUrlWithoutServerStopsTheLine) {
  for (const WStringView keyword :
       {u"can_connect_url_and", u"can_not_connect_url_and", u"can_not_download_http_file_and"}) {
    for (const WStringView url : {u"\"http:///ok\"", u"\"127.0.0.1/ok\""}) {
      // Run is called directly because Outcome would report the expected error code as a failure.
      const testing::LineResult result = h.Run(keyword, url);
      EXPECT_EQ(result.code, kErrorIncorrectAddress) << ToUtf8(keyword) << ToUtf8(url);
      EXPECT_EQ(result.andFlag, -1);
    }
  }
}

TEST_F(NetworkWin, APortWithNoServerIsNotConnected) {
  // Nothing on the loopback serves port 1.
  const WString url = u"http://127.0.0.1:1/ok";
  // A refused connection is an answer too: not connected, and the file cannot be downloaded.
  EXPECT_EQ(Outcome(u"can_connect_url", url), 0);
  EXPECT_EQ(Outcome(u"can_not_download_http_file", url), 1);
}

}  // namespace
}  // namespace solvix
