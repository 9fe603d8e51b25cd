// check_wmi and the repository verification over a stand-in system: the
// tool each Windows release runs, the log it leaves, the messages of the
// settings file, the wait, the registry writes of the XP branch and what a
// verify run leaves alone; the report form over written reports.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "checks/wmi/wmi_check.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/redirector.h"
#include "platform/signature.h"
#include "platform/system_helpers.h"
#include "report/qrn_rpt_info.h"
#include "report/report_ids.h"
#include "tests/support/report_writer.h"
#include "streams/rule_key_setting.h"
#include "tests/checks/check_test_support.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::CCheckHarness;

// One settings value whose pieces are separated by semicolons, two in English and one in Korean.
// The adjacent literals join into a single string, so the line break falls inside the third piece
// and not between two messages.
constexpr const char16_t* kVistaMessages =
    u"WMI repository is inconsistent;WMI repository verification failed;WMI \uC800\uC7A5\uC18C\uAC00 "
    u"\uC77C\uCE58\uD558\uC9C0 \uC54A\uC2B5\uB2C8\uB2E4";
constexpr const char16_t* kXpMessages = u"Inconsistent repository;MOF file compilation failed";

// Tools as the test scripts them: the output a tool "writes" to its log,
// or a tool that cannot be started.
class CFakeTools final : public IToolRunner {
 public:
  std::string output;  // appended to the log
  // Any value other than success makes the fake record the launch and return the error without
  // writing a log.
  ErrorCode startError = kErrorSuccess;
  std::vector<std::pair<WString, WString>> runs;  // (command line, log)
  WStringArray programs;
  std::vector<std::uint32_t> pauses;
  // Called after the launch is recorded and before the log is written, so a test can look at or
  // change the disk as it stands when the tool starts.
  std::function<void()> onRun;

  // Keeps whatever the log already holds and adds the output behind it. A log left over from an
  // earlier run would therefore still count towards the verdict, which lets the tests notice when
  // the check fails to remove it.
  ErrorCode RunToFile(const ProgramLaunch& launch, WStringView outputPath) override {
    runs.emplace_back(launch.CommandLine(), outputPath);
    programs.push_back(launch.Program());
    if (onRun) onRun();
    if (startError != kErrorSuccess) return startError;
    std::string bytes;
    (void)ReadWholeFile(outputPath, &bytes);
    EXPECT_EQ(WriteWholeFile(outputPath, bytes + output), kErrorSuccess);
    return kErrorSuccess;
  }
  // Records the wait instead of sleeping, so a test that asks for 30 seconds ends at once.
  void Pause(std::uint32_t seconds) override { pauses.push_back(seconds); }
};

// Rundll32 on XP: writes the set-up log when asked to.
class CFakeRundll final : public ICommandRunner {
 public:
  // Where Run puts the output. The launch names no log file, so a test that sets output must set
  // this path too.
  WString log;
  std::string output;
  WStringArray commands;
  WStringArray programs;
  // Replaces the log instead of appending to it, and with empty output touches no file, which
  // plays a tool that ran but left no log. The check has to ask for a waiting launch, because the
  // log can be read only once the tool has finished.
  bool Run(const ProgramLaunch& launch, bool wait) override {
    commands.emplace_back(launch.CommandLine());
    programs.push_back(launch.Program());
    EXPECT_TRUE(wait);
    if (!output.empty()) {
      EXPECT_EQ(WriteWholeFile(log, output), kErrorSuccess);
    }
    return true;
  }
};

// Sets up a system made of temporary folders and fakes, with the Windows 7 SP1 version as the
// default. A test scripts what a tool writes, picks the system, runs the script line through
// Outcome and then looks at what the fakes recorded.
class WmiCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bundle has to be in place before WriteSettings, which reads the new file back through
    // it.
    h.env.m_ruleBundle = CRuleBundle::Unsigned(m_data.W());
    WriteSettings(Section(kXpMessages, kVistaMessages));
    h.platform.m_pCommandRunner = &rundll;
    h.platform.m_pTools = &tools;
    h.platform.m_strSystemFolder = m_system.W();
    h.env.m_strScanTempFolder = m_work.W();
    h.variables.SetVariable(u"temp", m_temp.W());
    h.variables.SetVariable(u"windir", m_windows.W());
    WStringArray made;
    ASSERT_TRUE(CreateFolderTree(m_windows.W() + u"\\system32\\wbem\\logs", &made));
    UseVista();
  }

  // A null argument leaves the key out, while an empty string writes the key with no value. The
  // tests need both forms.
  static WString Section(const char16_t* xp, const char16_t* vista) {
    WString text = u"[WMI]\r\n";
    if (xp) text += WString(kWmiMessagesXp) + u"=" + xp + u"\r\n";
    if (vista) text += WString(kWmiMessagesVista) + u"=" + vista + u"\r\n";
    return text;
  }
  // The file written, and read as a run's set-up reads it.
  void WriteSettings(const WString& text) {
    m_data.Write("Solvara.ini", testing::Utf16LeBytes(text));
    // The run works from this copy and not from the file, so a changed file has no effect on the
    // checks until it is read again here.
    h.env.m_settings = CRunSettings::Read(h.env.m_ruleBundle);
  }
  // Reads the file afresh through the bundle instead of using the copy in the environment. It
  // serves the tests that call VerifyWmiRepository or ReadWmiMessages directly.
  WString SettingsText() const {
    WString text;
    EXPECT_EQ(ReadSettingsText(h.env.m_ruleBundle, &text), kErrorSuccess);
    return text;
  }

  void UseVista() {
    h.os.version = {6, 1, 7601, kPlatformNt, u"Service Pack 1", true, 1, kProductWorkstation};
  }
  void UseXp(std::uint16_t servicePack) {
    // The 64-bit XP edition reports 5.2 on a workstation.
    h.os.version = {5, 2, 3790, kPlatformNt, u"", true, servicePack, kProductWorkstation};
  }
  WString VistaLog() const { return m_work.W() + u"\\winmgmt.log"; }
  WString SystemTool(const char16_t* name) const { return m_system.W() + u"\\" + name; }
  WString XpLog(const char16_t* name) const { return m_windows.W() + u"\\system32\\wbem\\logs\\" + name; }

  // Runs one check_wmi_and line and returns its flag: 1 when a message of inconsistency was found,
  // 0 otherwise. The line itself must succeed, so a test that expects an error code calls h.Run
  // instead.
  std::int32_t Outcome(const char16_t* params, RunKind kind = RunKind::kLive) {
    const testing::LineResult r = h.Run(u"check_wmi_and", params, kind);
    EXPECT_EQ(r.code, kErrorSuccess) << ToUtf8(params);
    return r.andFlag;
  }

  testing::TempDir m_data;
  testing::TempDir m_temp;
  testing::TempDir m_windows;
  testing::TempDir m_system;  // where the system's tools lie
  testing::TempDir m_work;    // the scan's private work folder
  CFakeTools tools;
  CFakeRundll rundll;
  // Declared after the fakes, whose addresses SetUp hands to it, so it is destroyed before them
  // and its pointers do not outlive their targets.
  CCheckHarness h;
};

TEST_F(WmiCheck, VistaAndLaterRunTheSystemsVerificationIntoTheWorkFolder) {
  tools.output = "WMI repository is inconsistent\r\n";
  EXPECT_EQ(Outcome(u"30"), 1);
  ASSERT_EQ(tools.runs.size(), 1u);
  EXPECT_EQ(tools.programs, WStringArray{SystemTool(u"winmgmt.exe")});
  EXPECT_EQ(tools.runs[0].first, u"\"" + SystemTool(u"winmgmt.exe") + u"\" /verifyrepository");
  EXPECT_EQ(tools.runs[0].second, VistaLog());
  EXPECT_EQ(tools.pauses, std::vector<std::uint32_t>{30});
  EXPECT_TRUE(rundll.commands.empty());
}

// From NT 6.0 on (Vista, Server 2008, and every later release) the
// repository is verified by the service itself.
TEST_F(WmiCheck, VistaItselfAndLaterRunTheVerification) {
  // Server 2008 carries product type 3 instead of the workstation type. From 6.0 on that makes no
  // difference, whereas a 5.2 server is left unexamined, as OtherSystemsAreNotExamined shows.
  const struct {
    const char* system;
    OsVersion version;
  } systems[] = {
      {"Vista", {6, 0, 6000, kPlatformNt, u"", true, 0, kProductWorkstation}},
      {"Vista SP2", {6, 0, 6002, kPlatformNt, u"Service Pack 2", true, 2, kProductWorkstation}},
      {"Server 2008", {6, 0, 6001, kPlatformNt, u"Service Pack 1", true, 1, 3}},
      {"Windows 7", {6, 1, 7600, kPlatformNt, u"", true, 0, kProductWorkstation}},
  };
  tools.output = "WMI repository is inconsistent\r\n";
  for (const auto& s : systems) {
    h.os.version = s.version;
    // The fake is shared by the turns of the loop. Without this the second system would find two
    // recorded runs and fail the count below.
    tools.runs.clear();
    EXPECT_EQ(Outcome(u"0"), 1) << s.system;
    ASSERT_EQ(tools.runs.size(), 1u) << s.system;
    EXPECT_EQ(tools.runs[0].first, u"\"" + SystemTool(u"winmgmt.exe") + u"\" /verifyrepository") << s.system;
  }
  EXPECT_TRUE(rundll.commands.empty());
}

TEST_F(WmiCheck, TheOutcomeFollowsTheMessagesOfTheLog) {
  const struct {
    const char* output;
    std::int32_t outcome;
  } cases[] = {
      {"WMI repository is consistent\r\n", 0},
      {"WMI repository is inconsistent\r\n", 1},
      {"\r\nWMI REPOSITORY VERIFICATION FAILED\r\nError code:     0x80041002\r\n", 1},  // capitals in the log
      {"", 0},
  };
  // The cases also depend on each run starting with a fresh log. The fake appends, so if the third
  // case's failure text were still there, the last case, which writes nothing, would come out as 1
  // instead of 0.
  for (const auto& c : cases) {
    tools.output = c.output;
    EXPECT_EQ(Outcome(u"0"), c.outcome) << c.output;
  }
}

// %TEMP% is the user's: a process without the program's rights could write
// the verdict into a log kept there while the tool runs.
TEST_F(WmiCheck, ALogWrittenIntoTheTemporaryFolderDecidesNothing) {
  tools.output = "WMI repository is consistent\r\n";
  // The planted file has the same name as the real log and appears while the tool is running, so
  // only its folder sets the two apart.
  tools.onRun = [&] {
    EXPECT_EQ(WriteWholeFile(m_temp.W() + u"\\winmgmt.log", "WMI repository is inconsistent\r\n"), kErrorSuccess);
  };
  EXPECT_EQ(Outcome(u"0"), 0);
}

TEST_F(WmiCheck, WithoutASystemFolderOrAWorkFolderNoToolRuns) {
  tools.output = "WMI repository is inconsistent\r\n";
  const struct {
    const char16_t* system;
    bool work;
  } cases[] = {{u"", true}, {nullptr, false}};
  // The first turn takes away the system folder and keeps the work folder, the second does the
  // reverse. Either one missing is enough to stop the run.
  for (const auto& c : cases) {
    h.platform.m_strSystemFolder = c.system ? WString(c.system) : m_system.W();
    h.env.m_strScanTempFolder = c.work ? m_work.W() : WString();
    CTroubleContext context(&h.env);
    // Starts as false so that the expectation below proves the call set it to true, even though it
    // returned an error.
    bool consistent = false;
    EXPECT_EQ(VerifyWmiRepository(&context, &consistent, 0, SettingsText()), kErrorFunctionNotCalled);
    EXPECT_TRUE(consistent);
    // The script line succeeds with flag 0 although the direct call reports an error: a
    // verification that could not run is not passed on as a failed line.
    EXPECT_EQ(Outcome(u"0"), 0);
  }
  EXPECT_TRUE(tools.runs.empty());
  // The XP branch needs the system folder as well, since both rundll32 and the set-up DLL are
  // taken from it. The scripted output would give 1 if the tool were run after all.
  UseXp(2);
  h.platform.m_strSystemFolder.clear();
  rundll.log = XpLog(u"setup.log");
  rundll.output = "Inconsistent repository\r\n";
  EXPECT_EQ(Outcome(u"0"), 0);
  EXPECT_TRUE(rundll.commands.empty());
}

TEST_F(WmiCheck, TheOldLogIsRemovedBeforeTheToolRuns) {
  ASSERT_EQ(WriteWholeFile(VistaLog(), "WMI repository is inconsistent\r\n"), kErrorSuccess);
  // Evaluated inside the fake's RunToFile before it writes, so it sees the disk at the moment the
  // tool starts and not the log of this run.
  tools.onRun = [&] { EXPECT_FALSE(PathExists(VistaLog())); };
  tools.output = "WMI repository is consistent\r\n";
  EXPECT_EQ(Outcome(u"0"), 0);
}

TEST_F(WmiCheck, AToolThatCannotStartLeavesTheRepositoryConsistent) {
  tools.startError = kErrorFunctionNotCalled;
  tools.output = "WMI repository is inconsistent\r\n";
  EXPECT_EQ(Outcome(u"10"), 0);
  EXPECT_TRUE(tools.pauses.empty());  // nothing ran, nothing to wait for
  CTroubleContext context(&h.env);
  bool consistent = false;
  // The direct call returns the start error, which Outcome above does not show, and still reports
  // the repository as consistent.
  EXPECT_EQ(VerifyWmiRepository(&context, &consistent, 0, SettingsText()), kErrorFunctionNotCalled);
  EXPECT_TRUE(consistent);
}

TEST_F(WmiCheck, TheWaitIsADecimalNumber) {
  // Leading blanks and a plus sign are accepted and reading stops at the first character that is
  // no digit, so " 7 seconds" gives 7. A negative number becomes 0. Text with no number at its
  // start, including a quoted one, is a format error, and no pause follows.
  const struct {
    const char16_t* params;
    ErrorCode code;
    std::uint32_t pause;
  } cases[] = {
      {u"30", 0, 30}, {u" 7 seconds", 0, 7}, {u"+2", 0, 2}, {u"-5", 0, 0},
      {u"verify", kErrorBadFormat, 0}, {u"\"30\"", kErrorBadFormat, 0}, {u"", kErrorBadFormat, 0},
  };
  for (const auto& c : cases) {
    tools.pauses.clear();
    const testing::LineResult r = h.Run(u"check_wmi_and", c.params);
    EXPECT_EQ(r.code, c.code) << ToUtf8(c.params);
    if (c.code == kErrorSuccess) {
      // A wait of 0 still reaches Pause: for "-5" the list holds one entry of 0 and is not empty.
      EXPECT_EQ(tools.pauses, std::vector<std::uint32_t>{c.pause}) << ToUtf8(c.params);
    } else {
      EXPECT_TRUE(tools.pauses.empty()) << ToUtf8(c.params);
    }
  }
}

TEST_F(WmiCheck, SettingsWithoutTheKeysFindNothingAndAnEmptyPieceFindsEveryLine) {
  tools.output = "WMI repository is inconsistent\r\n";
  WriteSettings(u"[WMI]\r\n");
  EXPECT_EQ(Outcome(u"0"), 0);
  // The trailing semicolon makes two pieces, "verification failed" and an empty one. The empty
  // piece is contained in any line that has text, so the unrelated log line below gives 1.
  WriteSettings(Section(nullptr, u"verification failed;"));
  tools.output = "\r\nAny text at all\r\n";
  EXPECT_EQ(Outcome(u"0"), 1);
  tools.output = "\r\n\r\n";  // empty lines are passed over
  EXPECT_EQ(Outcome(u"0"), 0);
}

TEST_F(WmiCheck, XpRunsTheUpgradeToolAfterSwitchingLoggingOn) {
  UseXp(2);
  // The check writes its logging values only into a key that already exists, so the test has to
  // create it first.
  h.registry.AddKey(RegistryRoot::kLocalMachine, u"SOFTWARE\\Microsoft\\WBEM\\CIMOM");
  rundll.log = XpLog(u"setup.log");
  // The message stands in the middle of the line, behind a time stamp. In a log it may appear
  // anywhere in a line, unlike the status of a report, which must begin with it.
  rundll.output = "(Mon Dec 14 08:00:01 2026) : MOF file compilation failed: wmi.mof\r\n";
  EXPECT_EQ(Outcome(u"3"), 1);
  // Rundll32 and the set-up DLL both from the system folder.
  EXPECT_EQ(rundll.programs, WStringArray{SystemTool(u"rundll32.exe")});
  EXPECT_EQ(rundll.commands, WStringArray{u"\"" + SystemTool(u"rundll32.exe") + u"\" " + m_system.W() +
                                          u"\\wbem\\WBemupgd.dll,UpgradeRepository"});
  EXPECT_TRUE(tools.runs.empty());
  // The wait goes through the tool runner on XP too, although the tool itself is started by the
  // command runner.
  EXPECT_EQ(tools.pauses, std::vector<std::uint32_t>{3});
  RegistryValue value;
  ASSERT_TRUE(h.registry.GetValue(RegistryRoot::kLocalMachine, u"SOFTWARE\\Microsoft\\WBEM\\CIMOM",
                                  u"Log File Max Size", &value));
  EXPECT_EQ(value.m_dwType, kRegDword);
  // A DWORD is stored with its low byte first, so these bytes are 0x00010000, or 65536. The
  // explicit length is needed because the literal begins with a zero byte, which would otherwise
  // end the string at once.
  EXPECT_EQ(value.m_data, std::string("\x00\x00\x01\x00", 4));
  ASSERT_TRUE(h.registry.GetValue(RegistryRoot::kLocalMachine, u"SOFTWARE\\Microsoft\\WBEM\\CIMOM", u"Logging", &value));
  EXPECT_EQ(value.m_data, std::string("\x01\x00\x00\x00", 4));
}

// Without a service pack, the entry point is CheckWMISetup and the log replog.log. With service
// pack 2 they are UpgradeRepository and setup.log. Service pack 1 uses replog.log as well, as the
// next test shows.
TEST_F(WmiCheck, XpWithoutServicePackChecksTheSetupIntoTheReplicationLog) {
  UseXp(0);
  rundll.log = XpLog(u"replog.log");
  rundll.output = "Repository check passed\r\n";
  EXPECT_EQ(Outcome(u"0"), 0);
  EXPECT_EQ(rundll.commands, WStringArray{u"\"" + SystemTool(u"rundll32.exe") + u"\" " + m_system.W() +
                                          u"\\wbem\\WBemupgd.dll,CheckWMISetup"});
  // Without the CIMOM key nothing is written, and the check still runs.
  EXPECT_FALSE(h.registry.HasKey(RegistryRoot::kLocalMachine, u"SOFTWARE\\Microsoft\\WBEM\\CIMOM"));
  rundll.output = "INCONSISTENT REPOSITORY: rebuilding\r\n";
  EXPECT_EQ(Outcome(u"0"), 1);
}

TEST_F(WmiCheck, XpLeavesALogTheToolDidNotWriteAsConsistent) {
  // The output of the fake stays empty here, so the run succeeds without creating a log.
  UseXp(1);
  rundll.log = XpLog(u"replog.log");
  ASSERT_EQ(WriteWholeFile(XpLog(u"replog.log"), "Inconsistent repository\r\n"), kErrorSuccess);
  EXPECT_EQ(Outcome(u"0"), 0);  // the old log went before the tool ran, which wrote none
  EXPECT_FALSE(PathExists(XpLog(u"replog.log")));
}

TEST_F(WmiCheck, AVerifyRunOnXpStopsBeforeItChangesAnything) {
  UseXp(2);
  h.registry.AddKey(RegistryRoot::kLocalMachine, u"SOFTWARE\\Microsoft\\WBEM\\CIMOM");
  // The whole registry is compared before and after, so a write outside the CIMOM key would be
  // noticed too.
  const std::string before = h.registry.Dump();
  // This leftover log would give 1 if it were read. The flag of 0 and the file still being there
  // show that a verify run neither evaluates nor removes it.
  ASSERT_EQ(WriteWholeFile(XpLog(u"setup.log"), "Inconsistent repository\r\n"), kErrorSuccess);
  const testing::LineResult r = h.Run(u"check_wmi_and", u"5", RunKind::kVerify);
  EXPECT_EQ(r.code, kErrorSuccess);
  EXPECT_EQ(r.andFlag, 0);
  EXPECT_EQ(h.registry.Dump(), before);
  EXPECT_TRUE(rundll.commands.empty());
  EXPECT_TRUE(tools.pauses.empty());
  EXPECT_TRUE(PathExists(XpLog(u"setup.log")));
  // A verify run on Vista verifies for real: the tool only reads.
  UseVista();
  tools.output = "WMI repository is consistent\r\n";
  EXPECT_EQ(h.Run(u"check_wmi_and", u"5", RunKind::kVerify).andFlag, 0);
  EXPECT_EQ(tools.runs.size(), 1u);
}

TEST_F(WmiCheck, OtherSystemsAreNotExamined) {
  // The Server 2003 entry has the same version numbers as the system UseXp sets and differs in
  // product type, so the version alone must not select the XP branch.
  const OsVersion systems[] = {
      {5, 1, 2600, kPlatformNt, u"Service Pack 3", true, 3, kProductWorkstation},  // XP SP3 (code 11)
      {5, 1, 2600, kPlatformNt, u"Service Pack 2", true, 2, kProductWorkstation},  // XP SP2 (code 10)
      {5, 0, 2195, kPlatformNt, u"Service Pack 4", true, 4, kProductWorkstation},  // Windows 2000
      {5, 2, 3790, kPlatformNt, u"Service Pack 2", true, 2, 3},                    // Server 2003
      OsVersion(),                                                                 // a system that does not say
  };
  // Both fakes are scripted with a bad verdict, so a branch taken by mistake could not pass as a
  // consistent repository.
  tools.output = "WMI repository is inconsistent\r\n";
  rundll.output = "Inconsistent repository\r\n";
  for (const OsVersion& system : systems) {
    h.os.version = system;
    EXPECT_EQ(Outcome(u"1"), 0);
  }
  EXPECT_TRUE(tools.runs.empty());
  EXPECT_TRUE(rundll.commands.empty());
}

TEST_F(WmiCheck, ReadWmiMessagesKeepsEmptyPiecesAndCutsLongValues) {
  WriteSettings(Section(u"a;;b;", u""));
  // Three semicolons give four pieces, the last one empty. An empty value, by contrast, gives no
  // pieces at all, which matters because a single empty piece would match any line with text.
  EXPECT_EQ(ReadWmiMessages(SettingsText(), kWmiMessagesXp), (WStringArray{u"a", u"", u"b", u""}));
  EXPECT_TRUE(ReadWmiMessages(SettingsText(), kWmiMessagesVista).empty());
  EXPECT_TRUE(ReadWmiMessages(u"", kWmiMessagesVista).empty());
  // The value is 8195 characters long and is cut to 8191: the 8190 letters and the semicolon
  // remain, and "tail" is lost. The semicolon at the end then leaves an empty second piece.
  WriteSettings(Section(nullptr, (WString(8190, u'x') + u";tail").c_str()));
  EXPECT_EQ(ReadWmiMessages(SettingsText(), kWmiMessagesVista), (WStringArray{WString(8190, u'x'), u""}));
}

// The report form compares the report's WMI status with the Vista messages.
class WmiReportForm : public WmiCheck {
 protected:
  // Writes a label file and a report, opens the report and hands it to the environment. Without a
  // status the report gets no WMI entry. A second call replaces the reader, so the pointer in the
  // environment has to be set anew each time.
  void OpenWithStatus(const std::optional<WString>& status) {
    const report_testing::ReportLabels english = report_testing::ReportLabels::English();
    const WString ini = m_report.Write("labels.ini", testing::Utf16LeBytes(report_testing::LabelSettingsSection({&english})));
    report_testing::ReportDescription d;
    d.strReportTime = u"2024-03-05 PM 2:30:15";
    if (status) d.arrEtc = {{IDS_ETC_WMI, u"", *status}};
    m_report.Write("pc.qrp", d.encoding.Start() + d.encoding.Encode(report_testing::ReportText(d, english)));
    m_reader = std::make_unique<CQrnRptInfo>(QrnReportSetup{ini, m_work.W()});
    ASSERT_EQ(m_reader->OpenReport(m_report.W("pc.qrp")), kErrorSuccess);
    h.env.m_pReport = m_reader.get();
  }

  testing::TempDir m_report;
  // Hides the m_work of the base fixture. In this class the name means the reader's folder, while
  // inherited helpers such as VistaLog go on using the scan's.
  testing::TempDir m_work;
  std::unique_ptr<CQrnRptInfo> m_reader;
};

TEST_F(WmiReportForm, AStatusThatStartsWithAMessageIsInconsistent) {
  // The status is trimmed and compared without regard to case, and a message has to be its
  // beginning. Text may follow, as the error code in the second case does.
  const struct {
    const char16_t* status;
    std::int32_t outcome;
  } cases[] = {
      {u"WMI repository is inconsistent", 1},
      {u"  wmi repository verification failed (0x80041002)  ", 1},
      {u"WMI repository is consistent", 0},
      {u"OK", 0},
      {u"Error: WMI repository is inconsistent", 0},  // the message must come first
  };
  for (const auto& c : cases) {
    OpenWithStatus(WString(c.status));
    // "verify" is a format error in a live run, which needs a number of seconds. The report form
    // has nothing to wait for and accepts it.
    EXPECT_EQ(Outcome(u"verify", RunKind::kReport), c.outcome) << ToUtf8(c.status);
  }
  EXPECT_TRUE(tools.runs.empty());
}

TEST_F(WmiReportForm, PiecesAreTrimmedAndAnEmptyPieceMatchesAnyStatus) {
  // The blanks around the semicolon are dropped, leaving "a" and "b". The trimmed status "B-side"
  // begins with the second piece once case is ignored.
  WriteSettings(Section(nullptr, u"a ; b"));
  OpenWithStatus(WString(u"  B-side  "));
  EXPECT_EQ(Outcome(u"0", RunKind::kReport), 1);
  WriteSettings(Section(nullptr, u"a;;b"));
  OpenWithStatus(WString(u"OK"));
  EXPECT_EQ(Outcome(u"0", RunKind::kReport), 1);
  // With no key there are no pieces, so the same status "OK" that matched the empty piece a moment
  // ago now gives 0.
  WriteSettings(u"[WMI]\r\n");
  EXPECT_EQ(Outcome(u"0", RunKind::kReport), 0);
}

// The messages come from the run's settings, read once through its bundle:
// messages written into the file after the bundle was checked decide
// nothing, neither in the run that read the file before (it never reads it
// again) nor in one set up after (the bundle refuses the file).
TEST_F(WmiReportForm, OnlyTheMessagesTheBundleVouchesForDecide) {
  // The settings must be on disk before SignBundle runs, because the signature covers the content
  // as it is at that moment.
  m_data.Write("Solvara.ini", testing::Utf16LeBytes(Section(nullptr, u"signed message")));
  P256PrivateKey key;
  ASSERT_EQ(GenerateP256Key(&key), kErrorSuccess);
  ASSERT_TRUE(SignBundle(m_data.W(), key).Ok());
  // Replaces the unsigned bundle from SetUp. The settings are read again afterwards so that they
  // come through the signed one.
  ASSERT_TRUE(CRuleBundle::OpenSigned(m_data.W(), key.publicKey, &h.env.m_ruleBundle).Ok());
  h.env.m_settings = CRunSettings::Read(h.env.m_ruleBundle);
  OpenWithStatus(WString(u"signed message"));
  EXPECT_EQ(Outcome(u"0", RunKind::kReport), 1);
  OpenWithStatus(WString(u"planted message"));
  EXPECT_EQ(Outcome(u"0", RunKind::kReport), 0);
  // Written directly and not through WriteSettings, which would read the file again and so replace
  // the copy the run holds.
  m_data.Write("Solvara.ini", testing::Utf16LeBytes(Section(nullptr, u"planted message")));
  EXPECT_EQ(Outcome(u"0", RunKind::kReport), 0);
  OpenWithStatus(WString(u"signed message"));
  EXPECT_EQ(Outcome(u"0", RunKind::kReport), 1);  // what the run read stays
  OpenWithStatus(WString(u"planted message"));
  h.env.m_settings = CRunSettings::Read(h.env.m_ruleBundle);
  EXPECT_EQ(h.env.m_settings.Error(), kErrorInvalidImageHash);
  // The refused read leaves no messages to compare, so even a status equal to the text now in the
  // file gives 0.
  EXPECT_EQ(Outcome(u"0", RunKind::kReport), 0);
  // Taken as it stands, the same file decides.
  h.env.m_ruleBundle = CRuleBundle::Unsigned(m_data.W());
  h.env.m_settings = CRunSettings::Read(h.env.m_ruleBundle);
  EXPECT_EQ(Outcome(u"0", RunKind::kReport), 1);
}

TEST_F(WmiReportForm, AReportWithoutStatusAndAMissingReport) {
  OpenWithStatus(std::nullopt);
  EXPECT_EQ(Outcome(u"0", RunKind::kReport), 0);
  // The parameter may be any text in the report form, but it may not be empty.
  EXPECT_EQ(h.Run(u"check_wmi_and", u"", RunKind::kReport).code, kErrorBadFormat);
  // A missing report is an error of the line, while a report without a WMI status is an ordinary
  // result of 0.
  h.env.m_pReport = nullptr;
  EXPECT_EQ(h.Run(u"check_wmi_and", u"0", RunKind::kReport).code, kErrorNotSupported);
}

}  // namespace
}  // namespace solvix
