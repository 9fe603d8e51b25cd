#include "trace/trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder.h"
#include "platform/host.h"
#include "platform/path_info.h"
#include "streams/encoded_line.h"
#include "tests/support/temp_dir.h"
#include "tests/trace/trace_child_lines.h"
#include "tests/trace/trace_test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
// POSIX leaves this declaration to the program; posix_spawn gets it so that the child runs with
// the parent's environment.
extern char** environ;
#endif

namespace solvix::testing {
namespace {

using TraceHelper::CTrace;
using TraceHelper::CTraceLog;
using TraceHelper::TraceError;
using TraceHelper::TraceInfo;
using TraceHelper::TraceTrouble;

#ifdef _WIN32
constexpr char16_t kSep = u'\\';
#else
constexpr char16_t kSep = u'/';
#endif

// The defaults write trouble lines alone, encoded, to the file. nDebug is a bit mask: 1 for
// errors, 2 for info, 4 for trouble.
struct InitOptions {
  std::uint32_t nDevice = 0;
  std::uint32_t nDebug = 4;
  bool bShowTime = false;
  bool bShowProcessId = false;
  bool bShowThreadId = false;
  bool bRealtime = false;
  bool bEncodeAll = true;
  std::uint32_t nMaxLog = 10;
};

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_state.strDriveRoot = m_dir.W() + kSep;
    m_strLogFile = m_dir.W("solvix.log");
  }
  void TearDown() override { m_pLog.reset(); }

  // The fixture keeps ownership. Each call replaces the previous log, so a pointer from an earlier
  // call must not be used afterwards.
  CTraceLog* MakeLog() {
    m_pLog = std::make_unique<CTraceLog>(std::make_unique<CFakeTraceEnvironment>(&m_state));
    return m_pLog.get();
  }

  CTraceLog* Init(const InitOptions& o = {}) {
    CTraceLog* log = MakeLog();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns one.
    EXPECT_TRUE(log->InitTrace(u"Solvix", u"HKLM", u"Software\\Solvix", m_strLogFile, o.nDevice, o.nDebug,
                               o.bShowTime, o.bShowProcessId, o.bShowThreadId, o.bRealtime, o.bEncodeAll, o.nMaxLog));
    return log;
  }

  // The settings file the log watches (drive root + program name).
  WString SettingsFile() const { return m_state.strDriveRoot + u"Solvix"; }
  // Writes the section header and the given keys, then sets the file's time. Callers that write
  // several versions pass rising offsets, so that each version has a new time and is noticed.
  void WriteSettings(std::string_view body, int secondsLater) {
    WriteBytes(SettingsFile(), "[QRNTRACER]\r\n" + std::string(body));
    TouchLater(SettingsFile(), secondsLater);
  }

  TempDir m_dir;
  FakeTraceState m_state;
  WString m_strLogFile;
  std::unique_ptr<CTraceLog> m_pLog;
};

// The order error, info, trouble is relied on by the tests that compare whole files or index into
// the lines.
void WriteOneOfEach(CTraceLog* log) {
  TraceError(log, u"error %d", 1);
  TraceInfo(log, u"info %d", 2);
  TraceTrouble(log, u"trouble %d", 3);
}

// --- categories and encoding ----------------------------------------------------

TEST_F(TraceTest, DebugMaskChoosesTheCategoriesWritten) {
  struct Case {
    std::uint32_t nDebug;
    std::vector<std::string> expected;
  };
  // The mask is a sum of bits: 7 is 1 + 2 + 4 and lets everything through, 6 is 2 + 4 and drops
  // the error line, 0 drops all three.
  const Case cases[] = {
      {4, {"[TROUBLE Solvix] trouble 3"}},
      {7, {"[ERROR Solvix][e0x0] error 1", "[INFO Solvix] info 2", "[TROUBLE Solvix] trouble 3"}},
      {1, {"[ERROR Solvix][e0x0] error 1"}},
      {6, {"[INFO Solvix] info 2", "[TROUBLE Solvix] trouble 3"}},
      {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nDebug);
    // The rows share one file and the log appends to it, so lines of an earlier row would
    // otherwise turn up in this one.
    RemoveFile(m_strLogFile);
    InitOptions o;
    o.nDebug = c.nDebug;
    CTraceLog* log = Init(o);
    // The error line prints the caller's last error. Setting it after Init makes the expected
    // [e0x0] independent of what Init left behind.
    SetLastErrorCode(0);
    WriteOneOfEach(log);
    EXPECT_EQ(ReadDecodedLogLines(m_strLogFile), c.expected);
  }
}

TEST_F(TraceTest, EncodeAllEncodesEveryLineAndOtherwiseOnlyTroubleLines) {
  for (const bool encodeAll : {true, false}) {
    SCOPED_TRACE(encodeAll);
    RemoveFile(m_strLogFile);
    InitOptions o;
    o.nDebug = 7;
    o.bEncodeAll = encodeAll;
    CTraceLog* log = Init(o);
    SetLastErrorCode(0);
    WriteOneOfEach(log);

    // The raw lines show whether each was encoded; the decoded lines below must be the same in
    // both passes.
    const std::vector<std::string> raw = ReadLogLines(m_strLogFile);
    ASSERT_EQ(raw.size(), 3u);
    EXPECT_EQ(IsEncodedLine(raw[0]), encodeAll);  // error
    EXPECT_EQ(IsEncodedLine(raw[1]), encodeAll);  // info
    EXPECT_TRUE(IsEncodedLine(raw[2]));           // trouble
    EXPECT_EQ(ReadDecodedLogLines(m_strLogFile),
              (std::vector<std::string>{"[ERROR Solvix][e0x0] error 1", "[INFO Solvix] info 2",
                                        "[TROUBLE Solvix] trouble 3"}));
  }
}

TEST_F(TraceTest, EncodedLineLengthFollowsTheTextLength) {
  InitOptions o;
  CTraceLog* log = Init(o);
  // The lengths 0 to 6 go through each remainder of a division by three, which decides how the
  // last group is filled; 100 and 4000 check longer texts.
  const std::size_t lengths[] = {0, 1, 2, 3, 4, 5, 6, 100, 4000};
  std::vector<std::string> messages;
  for (const std::size_t m : lengths) {
    messages.push_back(std::string(m, 'q'));
    // No prefix: the line's text is one blank and the message.
    CTrace(log, 4, nullptr, false, true).Write(u"%s", FromAscii(messages.back()));
  }
  const std::vector<std::string> raw = ReadLogLines(m_strLogFile);
  const std::vector<std::string> decoded = ReadDecodedLogLines(m_strLogFile);
  ASSERT_EQ(raw.size(), std::size(lengths));
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // The blank before the message is there even without a prefix, so it counts as text.
    const std::size_t n = messages[i].size() + 1;
    // Four bytes are added to the text, and each started group of three becomes four characters.
    // An empty message has n = 1: (1 + 4 + 2) / 3 is 2, so 8 characters. Two letters give n = 3: 9
    // / 3 is 3, so 12.
    EXPECT_EQ(raw[i].size(), 4 * ((n + 4 + 2) / 3)) << "n=" << n;
    EXPECT_EQ(decoded[i], " " + messages[i]);
  }
}

TEST_F(TraceTest, LineCarriesTheStampsAskedFor) {
  struct Case {
    bool bTime, bProcess, bThread;
    int category;  // 0 error, 1 info, 2 trouble
    std::string expected;
  };
  // The stamps stand in a fixed order: time, process, thread, then the error code. The code
  // appears on error lines whatever the other switches say, and not on info or trouble lines. Time
  // and ids are fixed values from the fake environment.
  const Case cases[] = {
      {true, true, true, 0, "[ERROR Solvix][2024:05:01:09:03:07][p1234][t5678][e0x5] hello 42"},
      {false, false, false, 0, "[ERROR Solvix][e0x5] hello 42"},
      {false, false, false, 1, "[INFO Solvix] hello 42"},
      {true, false, false, 2, "[TROUBLE Solvix][2024:05:01:09:03:07] hello 42"},
      {false, true, false, 1, "[INFO Solvix][p1234] hello 42"},
      {false, false, true, 2, "[TROUBLE Solvix][t5678] hello 42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    RemoveFile(m_strLogFile);
    InitOptions o;
    o.nDebug = 7;
    o.bEncodeAll = false;
    o.bShowTime = c.bTime;
    o.bShowProcessId = c.bProcess;
    o.bShowThreadId = c.bThread;
    CTraceLog* log = Init(o);
    // Set after Init and right before the write, since this is the value the error line must show
    // as e0x5.
    SetLastErrorCode(5);
    if (c.category == 0) TraceError(log, u"hello %d", 42);
    if (c.category == 1) TraceInfo(log, u"hello %d", 42);
    if (c.category == 2) TraceTrouble(log, u"hello %d", 42);
    EXPECT_EQ(ReadDecodedLogLines(m_strLogFile), std::vector<std::string>{c.expected});
  }
}

TEST_F(TraceTest, PlainLineIsWrittenExactlyWithItsLineEnd) {
  InitOptions o;
  o.bEncodeAll = false;
  o.bShowTime = true;
  o.nDebug = 6;
  CTraceLog* log = Init(o);
  // The prefix is free text, separate from the category number: category 2 passes the mask 6
  // although the prefix says TROUBLE.
  CTrace(log, 2, "[TROUBLE %s]", false, false).Write(u"------Begin scan");
  // The prefix is itself a format: "%%" becomes one percent sign and both "%s" receive the program
  // name.
  CTrace(log, 2, "[100%% %s %s]", false, false).Write(u"%s", u"x");
  // Compares the bytes of the whole file, so a missing or doubled line end would show.
  EXPECT_EQ(ReadBytes(m_strLogFile),
            "[TROUBLE Solvix][2024:05:01:09:03:07] ------Begin scan\r\n"
            "[100% Solvix Solvix][2024:05:01:09:03:07] x\r\n");
}

TEST_F(TraceTest, LongMessageIsCutButKeepsItsLineEnd) {
  InitOptions o;
  o.nDebug = 7;
  o.bEncodeAll = false;
  CTraceLog* log = Init(o);
  // The prefix and its blank take 14 characters, and the line end takes 2 of the 8191 available.
  // That leaves 8175 of the 10000 letters.
  TraceInfo(log, u"%s", WString(10000, u'x'));
  // A second line shows that the cut one ended properly: without its line end the two would run
  // together.
  TraceInfo(log, u"next");
  bool complete = false;
  const std::vector<std::string> lines = ReadLogLines(m_strLogFile, &complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(lines.size(), 2u);
  const std::string head = "[INFO Solvix] ";
  EXPECT_EQ(lines[0].size() + 2, 8191u);  // the 8192-byte buffer, less its zero
  EXPECT_EQ(lines[0], head + std::string(8189 - head.size(), 'x'));
  EXPECT_EQ(lines[1], "[INFO Solvix] next");
}

// --- size limit ---------------------------------------------------------------

TEST_F(TraceTest, MaxLogEmptiesTheFileWhenALineWouldPassTheLimit) {
  struct Case {
    std::uint32_t nMaxLog;
    std::size_t nExisting;
    bool bEmptied;
  };
  // A megabyte is 1048576 bytes here, and the limit itself may be reached: 1048566 + 10 is exactly
  // 1048576 and keeps the file, 1048570 + 10 is 1048580 and empties it.
  const Case cases[] = {
      {1, 1048570, true},    // 1048570 + 10 > 1 MB
      {1, 1048566, false},   // exactly 1 MB afterwards
      {0, 1048570, false},   // no limit
      {2, 1048570, false},
      {1, 2000000, true},    // already over the limit
  };
  const std::string line = " abcdefg\r\n";  // no prefix, no stamps: ten bytes
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.nMaxLog << " " << c.nExisting);
    WriteBytes(m_strLogFile, std::string(c.nExisting, 'z'));
    InitOptions o;
    o.bEncodeAll = false;
    o.nMaxLog = c.nMaxLog;
    CTraceLog* log = Init(o);
    CTrace(log, 4, nullptr, false, false).Write(u"abcdefg");
    const std::string bytes = ReadBytes(m_strLogFile);
    // Emptying comes before the write, so the new line survives as the sole content. Otherwise it
    // is appended after the existing bytes.
    if (c.bEmptied) {
      EXPECT_EQ(bytes, line);
    } else {
      ASSERT_EQ(bytes.size(), c.nExisting + line.size());
      EXPECT_EQ(bytes.substr(c.nExisting), line);
    }
  }
}

// --- settings from the registry and the arguments -------------------------------

TEST_F(TraceTest, RegistryValuesReplaceTheDefaults) {
  // The values below differ from the arguments passed to InitTrace, so each check tells which
  // source won. ShowThreadId is left unset to show that a missing value falls back to its
  // argument.
  m_state.bRegistryKeyExists = true;
  m_state.registry.nDebug = 7;
  m_state.registry.nShowTime = 0;
  m_state.registry.nShowProcessId = 1;
  m_state.registry.nRealtime = 1;
  // Blanks and tabs around the name are stripped before it is used as a path.
  m_state.registry.strFileName = u"  " + m_dir.W("from-registry.log") + u"\t";
  CTraceLog* log = MakeLog();
  ASSERT_TRUE(log->InitTrace(u"Solvix", u"HKLM", u"Software\\Solvix", m_strLogFile, 0, 4, true, false, false, false,
                             true, 10));
  const TraceHelper::TraceSettings s = log->Settings();
  EXPECT_EQ(s.nDebug, 7u);
  EXPECT_FALSE(s.bShowTime);
  EXPECT_TRUE(s.bShowProcessId);
  EXPECT_FALSE(s.bShowThreadId);  // not in the registry: the argument
  EXPECT_TRUE(s.bRealtime);
  EXPECT_EQ(s.nMaxLog, 10);
  EXPECT_EQ(log->LogFile(), m_dir.W("from-registry.log"));

  // The info line passes because of the registry's mask of 7, as the argument 4 would have dropped
  // it. The process stamp and the missing time stamp come from the registry too.
  TraceInfo(log, u"via registry");
  EXPECT_EQ(ReadDecodedLogLines(m_dir.W("from-registry.log")),
            std::vector<std::string>{"[INFO Solvix][p1234] via registry"});
}

TEST_F(TraceTest, BlankRegistryFileNameKeepsTheDefaultLogFile) {
  m_state.bRegistryKeyExists = true;
  // Nothing is left after trimming, and that counts as no name at all instead of an error.
  m_state.registry.strFileName = u" \r\n\t";
  CTraceLog* log = Init();
  EXPECT_EQ(log->LogFile(), m_strLogFile);
}

TEST_F(TraceTest, MaxLogIsClampedTo2048) {
  struct Case {
    std::optional<std::uint32_t> nRegistry;
    std::uint32_t nArgument;
    std::uint16_t nExpected;
  };
  // The registry value is clamped as a full 32-bit number before it is stored in 16 bits, so 65536
  // becomes 2048 and not 0. The settings file behaves differently; see
  // SettingsFileMaxLogCountsByItsLow16Bits. A registry 0 is a real value and replaces the argument
  // 10.
  const Case cases[] = {
      {5000, 10, 2048}, {2048, 10, 2048}, {65536, 10, 2048}, {0, 10, 0},
      {std::nullopt, 10, 10}, {std::nullopt, 3000, 2048}, {std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.nRegistry.value_or(~0u) << " " << c.nArgument);
    m_state.bRegistryKeyExists = true;
    // Clears what the previous row set, so that a row without a registry value really has none.
    m_state.registry = {};
    m_state.registry.nMaxLog = c.nRegistry;
    InitOptions o;
    o.nMaxLog = c.nArgument;
    EXPECT_EQ(Init(o)->Settings().nMaxLog, c.nExpected);
  }
}

TEST_F(TraceTest, InitTraceRefusesBadNamesAndASecondCall) {
  // One character over the limit: names of up to 259 characters are accepted, as the call further
  // down with 259 shows.
  const WString tooLong(260, u'a');
  struct Case {
    WString strProgram;
    WString strLogFile;
  };
  const Case cases[] = {
      {u"", m_strLogFile},     {u" \t\r\n", m_strLogFile}, {tooLong, m_strLogFile},
      {u"Solvix", u""},        {u"Solvix", u"  \t"},       {u"Solvix", m_dir.W(ToUtf8(tooLong))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.strProgram) + "|" + ToUtf8(c.strLogFile).substr(0, 40));
    // Each row needs a new log, since a log that has been initialised would refuse the call for
    // that reason alone.
    CTraceLog* log = MakeLog();
    EXPECT_FALSE(log->InitTrace(c.strProgram, u"HKLM", u"Software\\Solvix", c.strLogFile, 0, 7, false, false, false,
                                false, true, 10));
    EXPECT_FALSE(log->IsInitialised());
    // Writing to a log whose initialisation failed must do nothing; the empty file after the loop
    // confirms it.
    TraceTrouble(log, u"not written");
  }
  EXPECT_TRUE(ReadBytes(m_strLogFile).empty());

  CTraceLog* log = MakeLog();
  EXPECT_TRUE(log->InitTrace(WString(259, u'p'), u"HKLM", u"Software\\Solvix", m_strLogFile, 0, 4, false, false,
                             false, false, true, 10));
  // The refused second call must also leave the first call's log file in place, not just return
  // false.
  EXPECT_FALSE(log->InitTrace(u"Other", u"HKLM", u"Software\\Solvix", m_dir.W("other.log"), 0, 4, false, false, false,
                              false, true, 10));
  EXPECT_EQ(log->LogFile(), m_strLogFile);
}

TEST_F(TraceTest, SettingsFileIsTheDriveRootAndTheTrimmedProgramName) {
  CTraceLog* log = MakeLog();
  ASSERT_TRUE(log->InitTrace(u" Solvix\t", u"HKLM", u"Software\\Solvix", m_strLogFile, 0, 4, false, false, false,
                             false, true, 10));
  EXPECT_EQ(log->SettingsFile(), m_state.strDriveRoot + u"Solvix");
  // The prefix keeps the name as given.
  TraceTrouble(log, u"x");
  EXPECT_EQ(ReadDecodedLogLines(m_strLogFile), std::vector<std::string>{"[TROUBLE  Solvix\t] x"});

  // No system drive: no settings file is watched, and tracing goes on.
  m_state.strDriveRoot.clear();
  log = MakeLog();
  ASSERT_TRUE(log->InitTrace(u"Solvix", u"HKLM", u"Software\\Solvix", m_strLogFile, 0, 4, false, false, false, true,
                             true, 10));
  EXPECT_TRUE(log->SettingsFile().empty());
  TraceTrouble(log, u"y");
  // The file still holds the line written by the first log, so just the last line is compared.
  EXPECT_EQ(ReadDecodedLogLines(m_strLogFile).back(), "[TROUBLE Solvix] y");
}

// --- log file -------------------------------------------------------------------

TEST_F(TraceTest, SetTraceFileDerivesTheCanonicalPath) {
  struct Case {
    std::uint32_t nFlags;
    WString strStoredName;
    WString strPath;
    WString strLogFile;   // empty: refused
  };
  const std::uint32_t kNormal = kFsCasePreservedNames | kFsUnicodeOnDisk;
  const WString path259 = u"C:\\" + WString(250, u'd') + u"\\a.log";
  const WString path260 = u"C:\\" + WString(251, u'd') + u"\\a.log";
  const Case cases[] = {
      {kNormal, u"", u"C:\\Windows\\Solvix.log", u"C:\\Windows\\Solvix.log"},
      {kNormal, u"", u" \tC:\\Windows\\Solvix.log\r\n", u"C:\\Windows\\Solvix.log"},
      {kFsUnicodeOnDisk, u"", u"C:\\Windows\\Solvix.log", u"C:\\WINDOWS\\SOLVIX.LOG"},
      {kFsCasePreservedNames, u"Solvix Trace.log", u"C:\\Logs\\SOLVIX~1.LOG", u"C:\\Logs\\Solvix Trace.log"},
      {kNormal, u"", u"\\\\Server\\Share\\x.log", u"\\\\Server\\Share\\x.log"},
      {kNormal, u"", path259, path259},
      {kNormal, u"", path260, u""},  // too long
      {kNormal, u"", u"Solvix.log", u""},  // no volume to look at
      {kNormal, u"", u"   ", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.strPath));
    m_state.nVolumeFlags = c.nFlags;
    m_state.strStoredName = c.strStoredName;
    CTraceLog* log = MakeLog();
    EXPECT_EQ(log->SetTraceFile(c.strPath), !c.strLogFile.empty());
    EXPECT_EQ(log->LogFile(), c.strLogFile);
  }
}

TEST_F(TraceTest, SameFileInAnotherCaseKeepsTheCurrentNames) {
  m_state.nVolumeFlags = kFsCasePreservedNames | kFsUnicodeOnDisk;
  CTraceLog* log = MakeLog();
  ASSERT_TRUE(log->SetTraceFile(u"C:\\Windows\\Solvix.log"));
  EXPECT_TRUE(log->SetTraceFile(u"c:\\WINDOWS\\solvix.LOG"));
  EXPECT_EQ(log->LogFile(), u"C:\\Windows\\Solvix.log");
  EXPECT_TRUE(log->SetTraceFile(u"C:\\Windows\\Other.log"));
  EXPECT_EQ(log->LogFile(), u"C:\\Windows\\Other.log");
}

TEST_F(TraceTest, SetTraceFileAfterInitMovesTheWriterToTheNewFile) {
  CTraceLog* log = Init();
  // This line must stay in the old file: changing the path neither moves nor copies what was
  // written.
  TraceTrouble(log, u"first");
  ASSERT_TRUE(log->SetTraceFile(m_dir.W("second.log")));
  TraceTrouble(log, u"second");
  EXPECT_EQ(ReadDecodedLogLines(m_strLogFile), std::vector<std::string>{"[TROUBLE Solvix] first"});
  EXPECT_EQ(ReadDecodedLogLines(m_dir.W("second.log")), std::vector<std::string>{"[TROUBLE Solvix] second"});
}

// --- devices -----------------------------------------------------------------------

TEST_F(TraceTest, DeviceChoosesWhereLinesGo) {
  // Device 0 writes to the file and 1 to the debugger output. With 2 and 7 the line goes to
  // neither, without an error.
  for (const std::uint32_t device : {0u, 1u, 2u, 7u}) {
    SCOPED_TRACE(device);
    RemoveFile(m_strLogFile);
    // The fake state outlives each row's log, so its output has to be cleared by hand.
    m_state.strDebugOutput.clear();
    InitOptions o;
    o.nDevice = device;
    CTraceLog* log = Init(o);
    TraceTrouble(log, u"where");
    const std::string encoded = EncodeTraceLine("[TROUBLE Solvix] where") + "\r\n";
    EXPECT_EQ(ReadBytes(m_strLogFile), device == 0 ? encoded : "");
    EXPECT_EQ(m_state.strDebugOutput, device == 1 ? encoded : "");
  }
}

TEST_F(TraceTest, NothingIsWrittenBeforeInitOrAfterShutdown) {
  CTraceLog* log = MakeLog();
  TraceTrouble(log, u"before");
  // A null log is allowed and ignored, so callers need no check of their own.
  TraceTrouble(nullptr, u"no log at all");
  InitOptions o;
  o.bRealtime = true;
  log = Init(o);
  TraceTrouble(log, u"during");
  log->ShutdownTrace();
  EXPECT_FALSE(log->IsInitialised());
  // A newer settings file must not bring a log back to life after shutdown, even though it was
  // watching for one.
  WriteSettings("DEBUG=7\r\n", 5);
  TraceTrouble(log, u"after");
  EXPECT_EQ(ReadDecodedLogLines(m_strLogFile), std::vector<std::string>{"[TROUBLE Solvix] during"});
}

// --- last error ----------------------------------------------------------------------

TEST_F(TraceTest, TracingLeavesTheCallersLastErrorAlone) {
  InitOptions o;
  o.nDebug = 7;
  CTraceLog* log = Init(o);
  // A log in a folder that does not exist: every write fails inside.
  CTraceLog unwritableLog(std::make_unique<CFakeTraceEnvironment>(&m_state));
  // InitTrace succeeds although the folder is missing, so the failure comes with the writes, which
  // is where the last error could be lost.
  ASSERT_TRUE(unwritableLog.InitTrace(u"Solvix", u"HKLM", u"Software\\Solvix", m_dir.W("missing") + kSep + u"x.log",
                                      0, 7, true, true, true, false, true, 10));
  CTraceLog* unwritable = &unwritableLog;

  struct Case {
    const char* szName;
    CTraceLog* pLog;
    WStringView format;
  };
  // One row per way through a trace call: a finished write, a failed one, and two that give up
  // before writing.
  const Case cases[] = {
      {"written", log, u"line %d"},
      {"cannot open the file", unwritable, u"line %d"},
      {"no log", nullptr, u"line %d"},
      {"missing format", log, WStringView()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    // Zero is among the codes because a call that succeeds inside could just as well replace an
    // error as set one.
    for (const ErrorCode code : {ErrorCode{5}, ErrorCode{0}, ErrorCode{1168}}) {
      SetLastErrorCode(code);
      TraceError(c.pLog, c.format, 1);
      TraceInfo(c.pLog, c.format, 2);
      TraceTrouble(c.pLog, c.format, 3);
      EXPECT_EQ(LastError(), code);
    }
  }
  const std::vector<std::string> lines = ReadDecodedLogLines(m_strLogFile);
  // Just the "written" row reaches this file: three codes with three lines each.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "[ERROR Solvix][e0x5] line 1");
  EXPECT_EQ(lines[6], "[ERROR Solvix][e0x490] line 1");
}

// --- settings file (REALTIME) ------------------------------------------------------

TEST_F(TraceTest, RealtimePicksUpAChangedSettingsFile) {
  InitOptions o;
  o.bRealtime = true;
  CTraceLog* log = Init(o);
  TraceInfo(log, u"info before");  // DEBUG 4: not written
  TraceTrouble(log, u"trouble before");

  const WString second = m_dir.W("second.log");
  WriteSettings("debug = 7\r\nShowProcessId=1\r\nFILENAME=\"" + ToUtf8(second) + "\"\r\nMAXLOG=65536\r\n", 5);
  // The settings file is read before the mask is applied, so the very line that notices the change
  // already follows it: it passes DEBUG 7 and lands in the new file with its process stamp.
  TraceInfo(log, u"info after");
  EXPECT_EQ(log->LogFile(), second);
  EXPECT_EQ(log->Settings().nDebug, 7u);
  // The settings file's limit counts by its low 16 bits, so 65536 becomes 0, which means no limit.
  EXPECT_EQ(log->Settings().nMaxLog, 0);
  EXPECT_EQ(ReadDecodedLogLines(m_strLogFile), std::vector<std::string>{"[TROUBLE Solvix] trouble before"});
  EXPECT_EQ(ReadDecodedLogLines(second), std::vector<std::string>{"[INFO Solvix][p1234] info after"});

  // Unchanged time: the file is not read again, even if its text differs.
  const std::string newer = "[QRNTRACER]\r\nDEBUG=4\r\n";
  WriteBytes(SettingsFile(), newer);
  // The time is set after the write, because writing gives the file a new one.
  TouchLater(SettingsFile(), -100);
  TraceInfo(log, u"still seven");
  EXPECT_EQ(log->Settings().nDebug, 7u);

  // REALTIME=0 from the file stops the watching.
  WriteSettings("REALTIME=0\r\n", 10);
  TraceInfo(log, u"x");
  EXPECT_FALSE(log->Settings().bRealtime);
  WriteSettings("DEBUG=0\r\n", 20);
  // This call would read the newer file if watching were still on, and DEBUG would drop to 0.
  TraceInfo(log, u"y");
  EXPECT_EQ(log->Settings().nDebug, 7u);
}

TEST_F(TraceTest, SettingsFileIsIgnoredWithoutRealtime) {
  CTraceLog* log = Init();
  WriteSettings("DEBUG=7\r\n", 5);
  TraceInfo(log, u"info");
  EXPECT_EQ(log->Settings().nDebug, 4u);
  EXPECT_TRUE(ReadBytes(m_strLogFile).empty());
}

TEST_F(TraceTest, SettingsFileWithDevice2ChangesNothing) {
  InitOptions o;
  o.bRealtime = true;
  CTraceLog* log = Init(o);
  const TraceHelper::TraceSettings before = log->Settings();
  const WString other = m_dir.W("other.log");
  WriteSettings("DEVICE=2\r\nDEBUG=7\r\nSHOWTIME=1\r\nMAXLOG=1\r\nREALTIME=0\r\nFILENAME=" + ToUtf8(other) + "\r\n", 5);
  TraceInfo(log, u"info");
  TraceTrouble(log, u"trouble");

  const TraceHelper::TraceSettings after = log->Settings();
  EXPECT_EQ(after.nDevice, before.nDevice);
  EXPECT_EQ(after.nDebug, before.nDebug);
  EXPECT_EQ(after.bShowTime, before.bShowTime);
  EXPECT_EQ(after.nMaxLog, before.nMaxLog);
  EXPECT_EQ(after.bRealtime, before.bRealtime);
  EXPECT_EQ(log->LogFile(), m_strLogFile);
  EXPECT_EQ(ReadDecodedLogLines(m_strLogFile), std::vector<std::string>{"[TROUBLE Solvix] trouble"});
  EXPECT_TRUE(ReadBytes(other).empty());

  // A later, valid file is read as usual.
  WriteSettings("DEVICE=1\r\nDEBUG=7\r\n", 10);
  TraceInfo(log, u"to the debugger");
  EXPECT_EQ(m_state.strDebugOutput, EncodeTraceLine("[INFO Solvix] to the debugger") + "\r\n");
}

TEST_F(TraceTest, SettingsFileMaxLogCountsByItsLow16Bits) {
  struct Case {
    const char* szValue;
    std::uint16_t nExpected;
  };
  // The low 16 bits are taken first and the clamp to 2048 comes after: 65537 leaves 1, while 70000
  // leaves 4464 and is then cut to 2048.
  const Case cases[] = {{"65536", 0}, {"65537", 1}, {"70000", 2048}, {"5", 5}, {"2049", 2048}, {"0", 0}};
  int seconds = 5;
  InitOptions o;
  o.bRealtime = true;
  CTraceLog* log = Init(o);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szValue);
    // The offset grows with each row, so that the log sees a newer file and reads it again.
    WriteSettings(std::string("MAXLOG=") + c.szValue + "\r\n", seconds += 5);
    // Settings are refreshed by a trace call, so one is needed before they can be checked.
    TraceTrouble(log, u"x");
    EXPECT_EQ(log->Settings().nMaxLog, c.nExpected);
  }
}

TEST_F(TraceTest, BadFileNameInTheSettingsFileKeepsTheOldSettings) {
  InitOptions o;
  o.bRealtime = true;
  CTraceLog* log = Init(o);
  // A name of 300 characters is refused, and the valid DEBUG=7 beside it is dropped as well: the
  // file is applied whole or not at all.
  WriteSettings("DEBUG=7\r\nFILENAME=" + std::string(300, 'f') + "\r\n", 5);
  TraceInfo(log, u"info");
  EXPECT_EQ(log->Settings().nDebug, 4u);
  EXPECT_EQ(log->LogFile(), m_strLogFile);
}

// --- concurrency ----------------------------------------------------------------------

// Every line of the shared log, decoded, counted by tag; false on any line
// that is not one of ours in one piece.
bool CountTaggedLines(const WString& logFile, std::map<std::string, int>* counts) {
  // All three stamps are required, as InitSharedLog switches them on. The groups are the writer's
  // tag, its line number and the padding; the whole line has to match, so two lines mixed into one
  // are caught.
  const std::regex pattern(
      R"(\[TROUBLE TraceChild\]\[\d{4}:\d\d:\d\d:\d\d:\d\d:\d\d\]\[p\d+\]\[t\d+\] (\w+) line (\d+) (=+))");
  const std::string padding = ToUtf8(SharedLogPadding());
  bool complete = false;
  const std::vector<std::string> raw = ReadLogLines(logFile, &complete);
  if (!complete) return false;
  // Counted in a local map, so the caller's map is unchanged when a check fails.
  std::map<std::string, int> next;
  for (const std::string& line : ReadDecodedLogLines(logFile)) {
    std::smatch m;
    if (!std::regex_match(line, m, pattern) || m[3].str() != padding) {
      ADD_FAILURE() << "broken line: " << line.substr(0, 120);
      return false;
    }
    // Each writer's lines stay in its order.
    if (std::stoi(m[2].str()) != next[m[1].str()]++) return false;
  }
  *counts = next;
  return true;
}

TEST(TraceSharedLogTest, ThreadsOfOneProcessWriteWholeLines) {
  TempDir dir;
  const WString logFile = dir.W("shared.log");
  CTraceLog log;
  ASSERT_TRUE(InitSharedLog(&log, logFile));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&log, t] { WriteTaggedLines(&log, u"thread" + FromAscii(std::to_string(t)), 150); });
  for (auto& th : threads) th.join();
  std::map<std::string, int> counts;
  ASSERT_TRUE(CountTaggedLines(logFile, &counts));
  EXPECT_EQ(counts, (std::map<std::string, int>{{"thread0", 150}, {"thread1", 150}, {"thread2", 150}, {"thread3", 150}}));
}

// Runs the trace_child program beside this test.
class CChildWriter {
 public:
  bool Start(const WString& logFile, const std::string& tag, int count) {
    return StartWith({ToUtf8(logFile), tag, std::to_string(count)});
  }
  // The child that keeps the log's lock (see trace_child.cpp).
  bool StartHolding(const WString& logFile, const WString& held, const WString& release) {
    return StartWith({"--hold", ToUtf8(logFile), ToUtf8(held), ToUtf8(release)});
  }

  // Arguments are paths and words without quotes or blanks of their own.
  bool StartWith(std::vector<std::string> args) {
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring exe(self, n);
    // The child is looked up in the folder of the running test, so the current directory does not
    // matter.
    exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"trace_child.exe";
    std::wstring cmd = L"\"" + exe + L"\"";
    for (const std::string& arg : args) {
      const WString wide = FromUtf8(arg);
      cmd += L" \"" + std::wstring(wide.begin(), wide.end()) + L"\"";
    }
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    // CreateProcessW may write to the command line it is given, so it gets the string's own buffer
    // and not a constant.
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi))
      return false;
    // The process handle is kept for Wait, which closes it; the thread handle has no further use.
    CloseHandle(m_pi.hThread);
    return true;
#else
    char self[PATH_MAX] = {};
    // readlink adds no closing zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) return false;
    std::string exe(self, static_cast<std::size_t>(n));
    exe = exe.substr(0, exe.rfind('/') + 1) + "trace_child";
    // The array points into exe and args, so both must stay unchanged until the spawn call; the
    // list has to end with a null pointer.
    std::vector<char*> argv{exe.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return posix_spawn(&m_pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
#endif
  }

  int Wait() {
#ifdef _WIN32
    WaitForSingleObject(m_pi.hProcess, INFINITE);
    // Starts as a failure, so that a query that does not succeed is not taken for exit code 0.
    DWORD code = 1;
    GetExitCodeProcess(m_pi.hProcess, &code);
    CloseHandle(m_pi.hProcess);
    return static_cast<int>(code);
#else
    int status = 0;
    if (waitpid(m_pid, &status, 0) != m_pid) return -1;
    // A child ended by a signal has no exit code and is reported as -1. Otherwise the code tells
    // where trace_child stopped, for example 3 when its log could not be initialised.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  }

 private:
#ifdef _WIN32
  PROCESS_INFORMATION m_pi{};
#else
  pid_t m_pid = -1;
#endif
};

TEST(TraceSharedLogTest, TwoProcessesShareOneLogFileLineByLine) {
  TempDir dir;
  const WString logFile = dir.W("shared.log");
  constexpr int kLines = 2000;  // enough that writes without the lock collide
  CChildWriter child;
  ASSERT_TRUE(child.Start(logFile, "child", kLines));
  // Begin once the child is writing, so that the two really overlap.
  for (int waited = 0; ReadBytes(logFile).empty() && waited < 60000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  CTraceLog log;
  ASSERT_TRUE(InitSharedLog(&log, logFile));
  WriteTaggedLines(&log, u"parent", kLines);
  ASSERT_EQ(child.Wait(), 0);

  std::map<std::string, int> counts;
  ASSERT_TRUE(CountTaggedLines(logFile, &counts));
  EXPECT_EQ(counts, (std::map<std::string, int>{{"child", kLines}, {"parent", kLines}}));
}

// Anyone who can open the lock can keep it taken; the program's lines must
// not wait for it without end. Lines that could not get the lock are dropped,
// and the next line written counts them.
TEST(TraceSharedLogTest, ALockKeptByAnotherProcessDropsLinesAndTheNextLineCountsThem) {
  TempDir dir;
  const WString logFile = dir.W("locked.log");
  const WString held = dir.W("held");
  const WString release = dir.W("release");
  CChildWriter holder;
  ASSERT_TRUE(holder.StartHolding(logFile, held, release));
  for (int waited = 0; !PathExists(held) && waited < 60000; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(PathExists(held)) << "the child never took the lock";

  CTraceLog log;
  ASSERT_TRUE(log.InitTrace(kSharedLogProgram, u"HKLM", u"Software\\Solvix\\TraceTestNoSuchKey", logFile, 0, 7, false,
                            false, false, false, true, 0));
  TraceTrouble(&log, u"first");
  TraceTrouble(&log, u"second");
  TraceTrouble(&log, u"third");
  EXPECT_TRUE(ReadBytes(logFile).empty());

  WriteBytes(release, "go");
  ASSERT_EQ(holder.Wait(), 0);
  TraceTrouble(&log, u"fourth");
  TraceTrouble(&log, u"fifth");
  EXPECT_EQ(ReadDecodedLogLines(logFile),
            (std::vector<std::string>{"[TROUBLE TraceChild] fourth [3 lines dropped: the log was locked]",
                                      "[TROUBLE TraceChild] fifth"}));
}

}  // namespace
}  // namespace solvix::testing
