// NTP time stamps, the SNTP client and the clock keywords: the arithmetic and
// the wire form exactly, the client's steps over a scripted socket, and the
// client and check_datetime over the system's sockets against servers on
// 127.0.0.1 that the tests start (a scripted responder for exact offsets, a
// silent port, and the distribution's chronyd).
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <thread>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "checks/clock/ntp_time.h"
#include "checks/clock/sntp_client.h"
#include "tests/checks/check_test_support.h"
#include "tests/checks/udp_seam.h"
#include "tests/support/loopback_peer.h"

namespace solvix {
namespace {

using testing::CLoopbackPeer;
using testing::CSeamUdpNetwork;

// Midnight at the start of 2000 lies 2451545 - 2415021 = 36524 days after 1 January 1900. Times
// 86400 that is 3155673600 seconds, or 0xBC17C200, the number the tests below write out by hand.
constexpr LocalTime kNewYear2000{2000, 1, 1, 0, 0, 0, 0};

TEST(NtpTimestamp, CountsFrom1900ByJulianDays) {
  EXPECT_EQ(JulianDayNumber(1900, 1, 1), 2415021);
  EXPECT_EQ(JulianDayNumber(2000, 1, 1), 2451545);
  EXPECT_EQ(JulianDayNumber(2000, 3, 1) - JulianDayNumber(2000, 2, 28), 2);  // a leap year
  EXPECT_EQ(JulianDayNumber(1900, 3, 1) - JulianDayNumber(1900, 2, 28), 1);  // not one
  struct Case {
    LocalTime utc;
    std::uint32_t seconds;
    std::uint32_t fraction;
  };
  // The rows cover both ends of the 32-bit seconds count: the first instant of 1900 is 0, and
  // 06:28:15 on 7 February 2036 is the last second before it wraps. The 1999 row must stay one
  // second short of 2000 even at 999 ms, so rounding the fraction may not carry into the seconds.
  const Case cases[] = {
      {{1900, 1, 1, 0, 0, 0, 0}, 0, 0},
      {{1970, 1, 1, 0, 0, 0, 0}, 2208988800u, 0},
      {kNewYear2000, 0xBC17C200u, 0},
      {{1999, 12, 31, 23, 59, 59, 999}, 3155673599u, 4290672329u},
      {{2024, 2, 29, 12, 34, 56, 500}, 3918198896u, 0x80000000u},
      {{2036, 2, 7, 6, 28, 15, 1}, 4294967295u, 4294967u},
  };
  for (const Case& c : cases) {
    const NtpTimestamp t = NtpTimestamp::FromUtc(c.utc);
    EXPECT_EQ(t.Seconds(), c.seconds) << c.utc.nYear << "-" << c.utc.nMonth << "-" << c.utc.nDay;
    EXPECT_EQ(t.Fraction(), c.fraction) << c.utc.nYear;
  }
}

TEST(NtpTimestamp, MillisecondTableRoundsToTheNearest) {
  EXPECT_EQ(MillisecondFraction(0), 0u);
  EXPECT_EQ(MillisecondFraction(1), 4294967u);
  EXPECT_EQ(MillisecondFraction(500), 0x80000000u);
  // 999 * 2^32 / 1000 is 4290672328.704, so this value tells rounding from truncation, which would
  // end in 328. The value for 1 ms (4294967.296) cannot, as both give the same.
  EXPECT_EQ(MillisecondFraction(999), 4290672329u);
  for (int ms = 0; ms < 1000; ++ms) {
    // The product stays far below 2^53, so the double holds it exactly and only the division
    // rounds. The bound of 0.5 below therefore really tests for the nearest integer.
    const double exact = ms * 4294967296.0 / 1000;
    EXPECT_LE(std::abs(static_cast<double>(MillisecondFraction(ms)) - exact), 0.5) << ms;
  }
}

TEST(NtpTimestamp, TravelsBigEndianSecondsFirst) {
  std::uint8_t wire[8] = {};
  NtpTimestamp::FromUtc(kNewYear2000).ToWire(wire);
  const std::uint8_t expected[8] = {0xBC, 0x17, 0xC2, 0x00, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(wire, expected, 8), 0);
  // Seconds 1 in the first four bytes and the top bit of the fraction in the next four make 1.5 s.
  // Swapped halves or a little-endian read would give another value.
  const std::uint8_t half[8] = {0x00, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x00};
  EXPECT_EQ(NtpTimestamp::FromWire(half).Value(), 0x0000000180000000ull);
  NtpTimestamp(0x0102030405060708ull).ToWire(wire);
  const std::uint8_t counting[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(wire, counting, 8), 0);
}

TEST(NtpTimestamp, DifferencesAreSignedSeconds) {
  const NtpTimestamp a(0x0000007880000000ull);  // 120.5 s
  const NtpTimestamp b(0x0000000040000000ull);  // 0.25 s
  EXPECT_DOUBLE_EQ(a - b, 120.25);
  EXPECT_DOUBLE_EQ(b - a, -120.25);
  EXPECT_DOUBLE_EQ(a - a, 0.0);
  // Far apart values keep their whole seconds.
  const NtpTimestamp late(0xFFFFFFFF00000000ull);
  // Taken as a signed 64-bit number, this difference would come out as -1.0. The subtraction has
  // to settle the sign by comparing the two values, not by the top bit of the result.
  EXPECT_DOUBLE_EQ(late - NtpTimestamp(0), 4294967295.0);
}

// A reply as a server lays it out.
std::vector<std::uint8_t> Reply(std::uint8_t head, std::uint8_t stratum, std::uint64_t originate,
                                std::uint64_t receive, std::uint64_t transmit) {
  // 48 bytes is the NTP header without extensions. Fields that are not set here, such as the
  // reference time at offset 16, stay zero, so the client's checks cannot depend on them in these
  // tests.
  std::vector<std::uint8_t> bytes(48, 0);
  bytes[0] = head;
  bytes[1] = stratum;
  // The originate field carries back the transmit time of the request. Tests that want an accepted
  // reply must pass exactly the time the fake clock gives.
  NtpTimestamp(originate).ToWire(&bytes[24]);
  NtpTimestamp(receive).ToWire(&bytes[32]);
  NtpTimestamp(transmit).ToWire(&bytes[40]);
  return bytes;
}

TEST(SntpResponse, ReadsTheHeaderAndTheOffset) {
  const std::uint64_t t1 = 100ull << 32;
  // The server's clock is 10 s ahead; the way out and back take 1 s each.
  const auto bytes = Reply(0xDC, 3, t1, (111ull << 32), (112ull << 32));
  const SntpResponse r = ReadSntpReply(bytes.data(), bytes.size(), NtpTimestamp(103ull << 32));
  // The leap indicator is the top two bits of the first byte, and 0xDC is 11 011 100 in binary.
  // ReadSntpReply only reads the value; it is QueryServer that refuses a reply with leap 3, as a
  // later test shows.
  EXPECT_EQ(r.m_nLeapIndicator, 3);
  EXPECT_EQ(r.m_nStratum, 3);
  EXPECT_EQ(r.m_originateTime.Value(), t1);
  EXPECT_EQ(r.m_receiveTime.Seconds(), 111u);
  EXPECT_EQ(r.m_transmitTime.Seconds(), 112u);
  EXPECT_EQ(r.m_destinationTime.Seconds(), 103u);
  // The offset is the mean of the two one-way differences: ((111 - 100) + (112 - 103)) / 2 = (11 +
  // 9) / 2 = 10. The travel time cancels because it is the same in both directions.
  EXPECT_DOUBLE_EQ(r.m_dLocalClockOffset, 10.0);

  // A short reply reads as zeros where it ends.
  const SntpResponse cut = ReadSntpReply(bytes.data(), 30, NtpTimestamp(0));
  // The stratum is byte 1 and survives the cut at 30 bytes, while the receive time at 32 and the
  // transmit time at 40 lie wholly beyond it.
  EXPECT_EQ(cut.m_nStratum, 3);
  EXPECT_EQ(cut.m_receiveTime.Value(), 0u);
  EXPECT_EQ(cut.m_transmitTime.Value(), 0u);
}

// One socket whose every step answers as scripted, recording what it was
// asked.
struct ScriptedExchange {
  // One code for each step, in the order the client takes them. Zero lets the step succeed, and
  // anything else is what that step returns.
  ErrorCode open = 0, connect = 0, send = 0, wait = 0, receive = 0;
  // Left empty, it stands for a datagram of no bytes, which Receive still reports as a success.
  std::vector<std::uint8_t> reply;
  std::string host;
  std::uint16_t port = 0;
  std::vector<std::uint8_t> sent;
  std::uint32_t waitMs = 0;
  std::size_t receiveSize = 0;
  // Set by the socket's destructor, so it tells whether the client has let go of the socket by the
  // time QueryServer returns.
  bool closed = false;
};

// Neither the network nor its sockets own the exchange, and a socket writes to it even while being
// destroyed. The ScriptedExchange must therefore be declared before the network and outlive every
// socket.
class CScriptedUdp final : public IUdpNetwork {
 public:
  explicit CScriptedUdp(ScriptedExchange* x) : m_x(x) {}
  ErrorCode OpenUdpSocket(std::unique_ptr<IUdpSocket>* socket) override {
    // No socket is handed out on this path, so closed stays false afterwards.
    if (m_x->open) return m_x->open;
    *socket = std::make_unique<CSocket>(m_x);
    return kErrorSuccess;
  }

 private:
  class CSocket final : public IUdpSocket {
   public:
    explicit CSocket(ScriptedExchange* x) : m_x(x) {}
    ~CSocket() override { m_x->closed = true; }
    ErrorCode Connect(std::string_view host, std::uint16_t port) override {
      m_x->host = std::string(host);
      m_x->port = port;
      return m_x->connect;
    }
    ErrorCode Send(const void* data, std::size_t size) override {
      const auto* p = static_cast<const std::uint8_t*>(data);
      // The bytes are recorded before the scripted result is returned, so they can be inspected
      // even when the send is made to fail.
      m_x->sent.assign(p, p + size);
      return m_x->send;
    }
    ErrorCode WaitReadable(std::uint32_t timeoutMs) override {
      m_x->waitMs = timeoutMs;
      // Returns at once whatever the time-out, so a scripted time-out costs the test no real
      // waiting.
      return m_x->wait;
    }
    ErrorCode Receive(void* buffer, std::size_t size, std::size_t* received) override {
      m_x->receiveSize = size;
      if (m_x->receive) return m_x->receive;
      *received = std::min(size, m_x->reply.size());
      // An empty vector may give a null data pointer, which memcpy must not get even for a size of
      // zero.
      if (*received) std::memcpy(buffer, m_x->reply.data(), *received);
      return kErrorSuccess;
    }

   private:
    ScriptedExchange* m_x;
  };
  ScriptedExchange* m_x;
};

TEST(SntpClient, SendsOneClientRequestAndReadsTheAnswer) {
  testing::CFakeClock clock;
  clock.utc = kNewYear2000;
  ScriptedExchange x;
  // The transmit time the client will stamp on its request: whole seconds in the upper 32 bits,
  // and no fraction because kNewYear2000 has 0 ms.
  const std::uint64_t sent = std::uint64_t{0xBC17C200u} << 32;
  // The fake clock does not move, so request and arrival carry the same time. With both server
  // times 120 s later, the offset is (120 + 120) / 2 = 120.
  x.reply = Reply(0x1C, 2, sent, sent + (120ull << 32), sent + (120ull << 32));
  CScriptedUdp network(&x);
  CSNTPClient client(network, clock);
  EXPECT_EQ(client.TimeoutMs(), 5000u);
  SntpResponse response;
  ASSERT_EQ(client.QueryServer(u"time.vaultline.example", &response, 123), kErrorSuccess);
  EXPECT_EQ(x.host, "time.vaultline.example");
  EXPECT_EQ(x.port, 123);
  ASSERT_EQ(x.sent.size(), 48u);
  // The request is zero except for its first byte and the transmit time in the last eight. 0x1B is
  // 00 011 011 in binary: no leap warning, version 3, mode 3 for a client.
  std::vector<std::uint8_t> expected(48, 0);
  expected[0] = 0x1B;
  NtpTimestamp::FromUtc(kNewYear2000).ToWire(&expected[40]);
  EXPECT_EQ(x.sent, expected);
  EXPECT_EQ(x.waitMs, 5000u);
  // The client offers more room than the 48 bytes of the plain header, so a somewhat longer reply
  // is not cut at that size.
  EXPECT_EQ(x.receiveSize, 68u);
  EXPECT_TRUE(x.closed);
  EXPECT_EQ(response.m_nStratum, 2);
  EXPECT_EQ(response.m_originateTime.Value(), sent);
  EXPECT_DOUBLE_EQ(response.m_dLocalClockOffset, 120.0);
}

// Only a synchronised server's answer to this very request is measured.
TEST(SntpClient, ADatagramThatIsNoAnswerToTheRequestIsRefused) {
  testing::CFakeClock clock;
  clock.utc = kNewYear2000;
  const std::uint64_t sent = std::uint64_t{0xBC17C200u} << 32;
  const std::uint64_t later = sent + (30ull << 32);
  struct Case {
    const char* label;
    std::vector<std::uint8_t> reply;
    ErrorCode expected;
  };
  // One byte short but otherwise a good answer, so only its length can be the reason to refuse it.
  std::vector<std::uint8_t> cut = Reply(0x1C, 2, sent, later, later);
  cut.resize(47);
  // Each row differs from the first in a single respect, so a failure points at one check. The row
  // with sent + 1 is off by the lowest bit of the fraction, which shows that the whole 64-bit
  // originate time must match, not just its seconds.
  const Case cases[] = {
      {"an answer", Reply(0x1C, 2, sent, later, later), kErrorSuccess},
      {"a leap second ahead is still an answer", Reply(0x5C, 2, sent, later, later), kErrorSuccess},
      {"version 4", Reply(0x24, 2, sent, later, later), kErrorSuccess},
      {"another request's answer", Reply(0x1C, 2, sent + 1, later, later), kErrorInvalidData},
      {"no time sent", Reply(0x1C, 2, sent, later, 0), kErrorInvalidData},
      {"a client's packet", Reply(0x1B, 2, sent, later, later), kErrorInvalidData},
      {"a server without time (leap alarm)", Reply(0xDC, 2, sent, later, later), kErrorInvalidData},
      {"kiss of death (stratum 0)", Reply(0x1C, 0, sent, later, later), kErrorInvalidData},
      {"stratum 16", Reply(0x1C, 16, sent, later, later), kErrorInvalidData},
      {"a short header", cut, kErrorInvalidData},
  };
  for (const Case& c : cases) {
    ScriptedExchange x;
    x.reply = c.reply;
    CScriptedUdp network(&x);
    CSNTPClient client(network, clock);
    SntpResponse response;
    EXPECT_EQ(client.QueryServer(u"127.0.0.1", &response, 123), c.expected) << c.label;
    EXPECT_TRUE(x.closed) << c.label;
  }
}

TEST(SntpClient, EachFailedStepGivesItsCodeAndClosesTheSocket) {
  testing::CFakeClock clock;
  struct Case {
    const char* label;
    // A pointer to the member of the exchange that is to fail, which lets one loop script a
    // failure at any step.
    ErrorCode ScriptedExchange::*step;
    ErrorCode code;
    ErrorCode expected;
  };
  const Case cases[] = {
      {"no socket", &ScriptedExchange::open, 10024, 10024},
      {"no such host", &ScriptedExchange::connect, kErrorWsaHostNotFound, kErrorWsaHostNotFound},
      {"send refused", &ScriptedExchange::send, 10051, 10051},
      {"no answer in time", &ScriptedExchange::wait, kErrorWsaTimedOut, kErrorWsaTimedOut},
      {"a failed wait is a time-out too", &ScriptedExchange::wait, 10038, kErrorWsaTimedOut},
      {"receive refused", &ScriptedExchange::receive, kErrorWsaConnReset, kErrorWsaConnReset},
  };
  for (const Case& c : cases) {
    ScriptedExchange x;
    // The contents of this reply do not matter: every case stops at Receive or earlier, before an
    // answer could be judged.
    x.reply = Reply(0x1C, 2, 0, 0, 0);
    x.*c.step = c.code;
    CScriptedUdp network(&x);
    CSNTPClient client(network, clock);
    SntpResponse response;
    // A marker no reply here carries. Finding it unchanged after the call shows that a failed
    // query leaves the caller's response alone.
    response.m_nStratum = 77;
    EXPECT_EQ(client.QueryServer(u"127.0.0.1", &response, 123), c.expected) << c.label;
    EXPECT_EQ(response.m_nStratum, 77) << c.label;
    // When opening fails there is no socket to close. After any later failure the socket must be
    // gone.
    EXPECT_EQ(x.closed, c.step != &ScriptedExchange::open) << c.label;
  }
  // An empty datagram is no answer.
  ScriptedExchange empty;
  // With no reply scripted, Receive succeeds with zero bytes. The client reports that as a
  // time-out, whereas the 47-byte reply above gives kErrorInvalidData.
  CScriptedUdp network(&empty);
  CSNTPClient client(network, clock);
  SntpResponse response;
  EXPECT_EQ(client.QueryServer(u"127.0.0.1", &response, 123), kErrorWsaTimedOut);
}

// The client over the system's sockets, against a scripted responder whose
// clock is exactly `ahead` seconds ahead of the request's transmit time.
TEST(SntpClientLoopback, MeasuresAScriptedServerExactly) {
  // The negative value checks that the sign survives, and zero checks that no offset is invented.
  for (const int ahead : {120, 0, -45}) {
    CLoopbackPeer peer({"sntp", std::to_string(ahead)});
    ASSERT_TRUE(peer.IsReady()) << peer.Error();
    testing::CFakeClock clock;  // the same reading on the way out and back
    clock.utc = {2026, 12, 14, 8, 15, 30, 250};
    const auto network = CreateSystemUdpNetwork();
    CSNTPClient client(*network, clock);
    SntpResponse response;
    ASSERT_EQ(client.QueryServer(u"127.0.0.1", &response, peer.Port()), kErrorSuccess) << ahead;
    EXPECT_DOUBLE_EQ(response.m_dLocalClockOffset, ahead);
    EXPECT_EQ(response.m_nStratum, 2);
    EXPECT_EQ(response.m_originateTime, NtpTimestamp::FromUtc(clock.utc));
  }
}

TEST(SntpClientLoopback, AsksChronydOnLoopback) {
  CLoopbackPeer chronyd({"chronyd"});
  ASSERT_TRUE(chronyd.IsReady()) << chronyd.Error();
  const auto clock = CreateSystemClock();
  const auto network = CreateSystemUdpNetwork();
  CSNTPClient client(*network, *clock);
  SntpResponse response;
  ASSERT_EQ(client.QueryServer(u"127.0.0.1", &response, chronyd.Port()), kErrorSuccess);
  // chronyd serves this machine's own clock as a local reference.
  EXPECT_EQ(response.m_nStratum, 8);
  EXPECT_EQ(response.m_nLeapIndicator, 0);
  // Client and server read the same machine clock, so only the delay on loopback separates them.
  // One second leaves ample room for a busy machine.
  EXPECT_LT(std::abs(response.m_dLocalClockOffset), 1.0);
  EXPECT_GE(response.m_transmitTime - response.m_receiveTime, 0.0);
}

TEST(SntpClientLoopback, ANameThatDoesNotResolveFailsAtOnce) {
  testing::CFakeClock clock;
  const auto network = CreateSystemUdpNetwork();
  CSNTPClient client(*network, clock);
  SntpResponse response;
  const ErrorCode err = client.QueryServer(u"no-such-host.invalid", &response, 123);
  // Names under .invalid are reserved never to resolve, but which of these codes comes back
  // depends on the resolver and on whether the machine has a network.
  EXPECT_TRUE(err == kErrorWsaHostNotFound || err == kErrorWsaNoData || err == kErrorWsaTryAgain) << err;
}

#ifndef _WIN32
// A test process that ends without its destructors (a crash, an abort) still
// stops its servers: the peer sees its control connection close.
TEST(LoopbackPeer, StopsWhenItsTestEndsAbruptly) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    auto* peer = new CLoopbackPeer({"sntp-silent"});  // never deleted
    const std::string folder = peer->IsReady() ? peer->Folder() : std::string();
    // The folder's path is how the parent later tells that the peer has gone. If the peer did not
    // start, nothing is written and the parent fails on the empty string.
    if (write(pipeFds[1], folder.data(), folder.size()) < 0) _exit(2);
    // _exit runs no destructors and no exit handlers, so the peer gets no orderly stop, and the
    // copy of the test runner in the child does not go on.
    _exit(0);
  }
  // The parent must give up its own write end, or the read loop below would never see the end of
  // the pipe.
  close(pipeFds[1]);
  std::string folder;
  char piece[256];
  for (ssize_t got; (got = read(pipeFds[0], piece, sizeof piece)) > 0;) {
    folder.append(piece, static_cast<std::size_t>(got));
  }
  close(pipeFds[0]);
  int status = 0;
  // Reaps the child, so it has certainly ended before the 15 seconds start to count.
  waitpid(child, &status, 0);
  ASSERT_FALSE(folder.empty());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // The peer removes its folder in its own time after the connection closes, so the test polls and
  // goes on as soon as the folder has gone.
  while (std::filesystem::exists(folder) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}
#endif

class ClockChecks : public ::testing::Test {
 protected:
  ClockChecks() { h.clock.utc = {2026, 12, 14, 8, 15, 30, 250}; }

  // check_datetime through the seam to a peer's port.
  testing::LineResult Datetime(CSeamUdpNetwork& network, WStringView server, WStringView limit) {
    // The platform keeps this pointer after the call. The network belongs to the caller and must
    // not be used through the harness once it is out of scope.
    h.platform.m_pUdp = &network;
    return h.Run(u"check_datetime_and", u"\"" + WString(server) + u"\" \"" + WString(limit) + u"\"");
  }

  testing::CCheckHarness h;
};

TEST_F(ClockChecks, DatetimeComparesTheOffsetWithTheLimit) {
  CLoopbackPeer ahead({"sntp", "120"});
  ASSERT_TRUE(ahead.IsReady()) << ahead.Error();
  CLoopbackPeer exact({"sntp", "0"});
  ASSERT_TRUE(exact.IsReady()) << exact.Error();
  CLoopbackPeer behind({"sntp", "-300"});
  ASSERT_TRUE(behind.IsReady()) << behind.Error();
  struct Case {
    const CLoopbackPeer* peer;
    const char16_t* limit;
    std::int32_t off;
  };
  // The flag is 1 only when the size of the offset is greater than the limit: 120 against 120
  // gives 0, against 119 gives 1, and -300 behaves like 300. Text that is no number acts as a
  // limit of 0, so it trips at 120 but not at 0, while -1 trips even at 0.
  const Case cases[] = {
      {&ahead, u"60", 1},    {&ahead, u"120", 0},  {&ahead, u"119", 1}, {&ahead, u"not a number", 1},
      {&ahead, u"600", 0},   {&exact, u"0", 0},    {&exact, u"x", 0},   {&exact, u"-1", 1},
      {&behind, u"300", 0},  {&behind, u"299", 1}, {&behind, u" 299s", 1},
  };
  for (const Case& c : cases) {
    CSeamUdpNetwork network(c.peer->Port(), 5000);
    const testing::LineResult result = Datetime(network, u"127.0.0.1", c.limit);
    EXPECT_EQ(result.code, kErrorSuccess) << ToUtf8(c.limit);
    EXPECT_EQ(result.andFlag, c.off) << c.peer->Port() << " " << ToUtf8(c.limit);
    // A good first answer ends the check, with no further tries.
    EXPECT_EQ(network.opened, 1);
    ASSERT_EQ(network.ports.size(), 1u);
    EXPECT_EQ(network.ports[0], 123);  // what the check asked for
  }
}

TEST_F(ClockChecks, DatetimeGivesUpAfterTenSilentTries) {
  CLoopbackPeer silent({"sntp-silent"});
  ASSERT_TRUE(silent.IsReady()) << silent.Error();
  CSeamUdpNetwork network(silent.Port(), 100);
  const testing::LineResult result = Datetime(network, u"127.0.0.1", u"60");
  EXPECT_EQ(result.code, kErrorWsaTimedOut);
  // -1 means the line reached no outcome, as opposed to 0 or 1.
  EXPECT_EQ(result.andFlag, -1);
  EXPECT_EQ(network.opened, 10);
  // Every try opens its own socket and asks for the full 5000 ms. The seam records what was asked,
  // not the 100 it was built with, which keeps the test short.
  EXPECT_EQ(network.waits, std::vector<std::uint32_t>(10, 5000));
}

TEST_F(ClockChecks, DatetimeReturnsTheResolversCodeAfterTenTries) {
  CSeamUdpNetwork network(123, 100);
  const testing::LineResult result = Datetime(network, u"no-such-host.invalid", u"60");
  EXPECT_TRUE(result.code == kErrorWsaHostNotFound || result.code == kErrorWsaNoData ||
              result.code == kErrorWsaTryAgain)
      << result.code;
  EXPECT_EQ(result.andFlag, -1);
  EXPECT_EQ(network.hosts.size(), 10u);
  // Resolving fails before anything is sent, so no try gets as far as waiting.
  EXPECT_TRUE(network.waits.empty());
}

TEST_F(ClockChecks, DatetimeAgainstChronydOnThisClock) {
  CLoopbackPeer chronyd({"chronyd"});
  ASSERT_TRUE(chronyd.IsReady()) << chronyd.Error();
  const auto clock = CreateSystemClock();
  // chronyd serves the real time, so the check has to read the real clock too. The fixed date of
  // the fixture would give an offset unrelated to the server.
  h.platform.m_pClock = clock.get();
  CSeamUdpNetwork network(chronyd.Port(), 5000);
  const testing::LineResult result = Datetime(network, u"127.0.0.1", u"300");
  EXPECT_EQ(result.code, kErrorSuccess);
  EXPECT_EQ(result.andFlag, 0);
  // The system clock is a local that is destroyed before the fixture, so the platform must not be
  // left pointing at it.
  h.platform.m_pClock = &h.clock;
}

TEST_F(ClockChecks, DatetimeLineShapes) {
  EXPECT_EQ(h.Run(u"check_datetime_and", u"").code, kErrorBadFormat);
  EXPECT_EQ(h.Run(u"check_datetime_and", u"\"127.0.0.1\"").code, kErrorBadFormat);
  EXPECT_EQ(h.Run(u"check_datetime_and", u"\"127.0.0.1\" \"60\"", RunKind::kReport).code, kErrorNotSupported);
}

TEST_F(ClockChecks, SystemtimeIsTrueOutsideTheWindow) {
  struct Case {
    LocalTime today;
    std::int32_t outside;
  };
  // Both end days belong to the window in full: the last second of 2030.12.31 and the first of
  // 2010.01.01 are inside, and one second after the end is outside.
  const Case cases[] = {
      {{2030, 12, 31, 23, 59, 59, 0}, 0}, {{2031, 1, 1, 0, 0, 0, 0}, 1}, {{2010, 1, 1, 0, 0, 0, 0}, 0},
      {{2009, 12, 31, 12, 0, 0, 0}, 1},   {{2026, 12, 14, 9, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    // The check goes by the local date, so the test sets local and leaves utc alone.
    h.clock.local = c.today;
    EXPECT_EQ(h.Outcome(u"check_systemtime", u"\"2010.01.01\" \"2030.12.31\""), c.outside) << c.today.nYear;
  }
  // The texts are compared as written: a window written without leading
  // zeros sorts differently.
  h.clock.local = {2026, 12, 14, 9, 0, 0, 0};
  // Today reads as 2026.12.14, and at the first differing character '1' sorts before the '9' of
  // 2026.9.1. The day counts as before the window, although December comes after September.
  EXPECT_EQ(h.Outcome(u"check_systemtime", u"\"2026.9.1\" \"2026.12.31\""), 1);
  EXPECT_EQ(h.Run(u"check_systemtime_and", u"").code, kErrorBadFormat);
  EXPECT_EQ(h.Run(u"check_systemtime_and", u"\"2010.01.01\" \"2030.12.31\"", RunKind::kReport).code,
            kErrorNotSupported);
}

}  // namespace
}  // namespace solvix
