// scan --baseline in process: the comparison by trouble id, the saved scan
// results it reads and refuses, and earlier reports scanned by the same
// engine set over the bundled rules (bin/Data) and the sample report.
#include "cli/baseline.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/scan_output.h"
#include "cli/scan_run.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_copies.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_folder_override.h"

namespace solvix::cli {
namespace {

using testing::TempDir;

// The id "00" stands for the placeholder row of a scan that found nothing and gets the real
// constants. Other ids get the description "now <id>", so a test can tell the current scan's text
// from the "then <id>" that Earlier gives.
std::vector<ResultRow> Rows(const std::vector<std::string>& ids) {
  std::vector<ResultRow> rows;
  for (const std::string& id : ids) {
    if (id == "00") {
      rows.push_back({WString(kNoTroubleId), WString(kNoTroubleDescription), std::nullopt});
    } else {
      rows.push_back({FromUtf8(id), FromUtf8("now " + id), std::nullopt});
    }
  }
  return rows;
}

std::vector<UnjudgedTrouble> Unjudged(const std::vector<std::string>& ids) {
  std::vector<UnjudgedTrouble> troubles;
  for (const std::string& id : ids) {
    troubles.push_back({FromUtf8(id), FromUtf8("now " + id), NotJudgedNote{u"C:\\Data\\Troubles\\t.db", 7,
                                                                             u"check_os_and", 50, {}}});
  }
  return troubles;
}

// Builds the other side of the comparison, marked as a saved scan. Its unjudged troubles carry a
// ready reason as text, where the current scan's carry a note from which the reason is still to be
// made.
EarlierResult Earlier(const std::vector<std::string>& found, const std::vector<std::string>& unjudged) {
  EarlierResult earlier;
  earlier.strSource = u"before.json";
  earlier.eKind = EarlierKind::kSavedScan;
  for (const std::string& id : found) {
    // The placeholder goes through Rows, so that both sides hold the same "00" row and the
    // comparison has to skip it on both.
    earlier.arrRows.push_back(id == "00" ? Rows({id})[0] : ResultRow{FromUtf8(id), FromUtf8("then " + id), std::nullopt});
  }
  for (const std::string& id : unjudged) {
    earlier.arrUnjudged.push_back({FromUtf8(id), FromUtf8("then " + id), u"it could not run then"});
  }
  return earlier;
}

// Keeps order and repeats, so comparing its result checks how a group is sorted and that an id is
// in it once.
std::vector<std::string> Ids(const std::vector<BaselineEntry>& entries) {
  std::vector<std::string> ids;
  for (const BaselineEntry& entry : entries) ids.push_back(ToUtf8(entry.strId));
  return ids;
}

TEST(BaselineCompare, GroupsEveryTroubleOnceByItsStateInBothScans) {
  using V = std::vector<std::string>;
  // The last case traced: D is listed now and unknown before, so new. A is in both, so unchanged.
  // B, F and G were found before and are gone, so fixed, in the earlier scan's order. C is found
  // now but was not judged before, so it cannot be called new and joins the not judged. That group
  // takes the current rows first, then the current unjudged, then the earlier ones: C, E, H.
  const struct Case {
    const char* name;
    // What goes in: the ids found and not judged by the current scan, then the same two lists of
    // the earlier one.
    V now, nowUnjudged, before, beforeUnjudged;
    // What must come out, with the order inside a group counting too.
    V added, fixed, unchanged, notJudged;
  } cases[] = {
      {"same", {"00", "A", "B"}, {}, {"A", "B"}, {}, {}, {}, {"A", "B"}, {}},
      {"one fixed", {"A"}, {}, {"A", "B"}, {}, {}, {"B"}, {"A"}, {}},
      {"one new", {"B", "A"}, {}, {"A"}, {}, {"B"}, {}, {"A"}, {}},
      {"nothing either time", {"00"}, {}, {"00"}, {}, {}, {}, {}, {}},
      {"listed more than once", {"A", "A", "C", "C"}, {}, {"B", "A", "B"}, {}, {"C"}, {"B"}, {"A"}, {}},
      {"found before, not judged now", {}, {"A"}, {"A"}, {}, {}, {}, {}, {"A"}},
      {"not judged before, found now", {"A"}, {}, {}, {"A"}, {}, {}, {}, {"A"}},
      {"not judged before, not listed now", {}, {}, {}, {"A"}, {}, {}, {}, {"A"}},
      {"not judged both times, once each", {}, {"A", "A"}, {}, {"A"}, {}, {}, {}, {"A"}},
      {"found beside a block not judged: found", {"A"}, {"A"}, {"A"}, {}, {}, {}, {"A"}, {}},
      {"the groups' orders", {"D", "A", "C"}, {"E"}, {"B", "A", "F", "G"}, {"H", "C"}, {"D"}, {"B", "F", "G"}, {"A"},
       {"C", "E", "H"}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure, as the id lists alone would not tell which row it was.
    SCOPED_TRACE(c.name);
    const BaselineComparison out = CompareWithEarlier(Rows(c.now), Unjudged(c.nowUnjudged),
                                                      Earlier(c.before, c.beforeUnjudged));
    EXPECT_EQ(Ids(out.arrNew), c.added);
    EXPECT_EQ(Ids(out.arrFixed), c.fixed);
    EXPECT_EQ(Ids(out.arrUnchanged), c.unchanged);
    EXPECT_EQ(Ids(out.arrNotJudged), c.notJudged);
    EXPECT_EQ(out.strSource, u"before.json");
  }
}

// The entries are compared whole: id, description, state before, state now, reason, and the index
// of the trouble's row in the current scan. The index is empty for a trouble the current scan does
// not list.
TEST(BaselineCompare, EntriesCarryTheirDescriptionsStatesAndRows) {
  const BaselineComparison out =
      CompareWithEarlier(Rows({"00", "A", "N"}), Unjudged({"J"}), Earlier({"A", "F", "J"}, {"K"}));
  // The index counts the placeholder as well: in {"00", "A", "N"} A is row 1 and N is row 2.
  ASSERT_EQ(out.arrNew.size(), 1u);
  // The current scan's description and row where it lists the trouble.
  EXPECT_EQ(out.arrNew[0], (BaselineEntry{u"N", u"now N", TroubleState::kNotListed, TroubleState::kFound, {}, 2}));
  ASSERT_EQ(out.arrUnchanged.size(), 1u);
  EXPECT_EQ(out.arrUnchanged[0], (BaselineEntry{u"A", u"now A", TroubleState::kFound, TroubleState::kFound, {}, 1}));
  // A trouble listed twice: its first row, its first description.
  const BaselineComparison twice =
      CompareWithEarlier({{u"A", u"first", std::nullopt}, {u"A", u"second", std::nullopt}}, {}, Earlier({}, {}));
  ASSERT_EQ(twice.arrNew.size(), 1u);
  // Row 0, not 1: the second listing changes neither the index nor the description.
  EXPECT_EQ(twice.arrNew[0], (BaselineEntry{u"A", u"first", TroubleState::kNotListed, TroubleState::kFound, {}, 0}));
  // Not judged twice, by either scan: the first description and reason.
  EarlierResult earlierTwice = Earlier({}, {});
  earlierTwice.arrUnjudged = {{u"B", u"then first", u"first reason"}, {u"B", u"then second", u"second reason"}};
  // The helper makes two equal entries. Changing the second one's description and line is what
  // lets the check below see which of them was used.
  std::vector<UnjudgedTrouble> unjudgedTwice = Unjudged({"C", "C"});
  unjudgedTwice[1].m_strDescription = u"now second";
  unjudgedTwice[1].m_note.m_nLine = 9;
  const BaselineComparison notJudgedTwice = CompareWithEarlier({}, unjudgedTwice, earlierTwice);
  ASSERT_EQ(notJudgedTwice.arrNotJudged.size(), 2u);
  EXPECT_EQ(notJudgedTwice.arrNotJudged[0],
            (BaselineEntry{u"C", u"now C", TroubleState::kNotListed, TroubleState::kNotJudged,
                           u"t.db: check_os_and at line 7 returned 50 (ERROR_NOT_SUPPORTED)", std::nullopt}));
  // B follows C although the earlier scan came first in time: the current scan's unjudged troubles
  // lead the group.
  EXPECT_EQ(notJudgedTwice.arrNotJudged[1], (BaselineEntry{u"B", u"then first", TroubleState::kNotJudged,
                                                           TroubleState::kNotListed, u"first reason", std::nullopt}));
  // A fixed trouble has only the earlier scan's description.
  ASSERT_EQ(out.arrFixed.size(), 1u);
  // No row index, because the current scan has no row for F that the entry could point to.
  EXPECT_EQ(out.arrFixed[0],
            (BaselineEntry{u"F", u"then F", TroubleState::kFound, TroubleState::kNotListed, {}, std::nullopt}));
  // Not judged: why, from the scan that could not judge it.
  ASSERT_EQ(out.arrNotJudged.size(), 2u);
  // J was found before, so without the third state it would look fixed. The reason is made from
  // the current scan's note, as the earlier scan judged it.
  EXPECT_EQ(out.arrNotJudged[0],
            (BaselineEntry{u"J", u"now J", TroubleState::kFound, TroubleState::kNotJudged,
                           u"t.db: check_os_and at line 7 returned 50 (ERROR_NOT_SUPPORTED)", std::nullopt}));
  // Here the earlier scan is the one that could not judge, so its stored reason is passed on as it
  // stands.
  EXPECT_EQ(out.arrNotJudged[1], (BaselineEntry{u"K", u"then K", TroubleState::kNotJudged, TroubleState::kNotListed,
                                                u"it could not run then", std::nullopt}));
}

TEST(BaselineCompare, JsonAndTextNameTheSourceAndEveryGroup) {
  const BaselineComparison out =
      CompareWithEarlier(Rows({"N", "A"}), Unjudged({"J"}), Earlier({"A", "F", "J"}, {}));
  // An ordered_json keeps the order of insertion, so comparing the dumped string also holds the
  // order of the keys.
  const nlohmann::ordered_json json = BaselineJson(out);
  // Entries of the first three groups have an id and a description alone, since their group
  // already tells both states. A not judged entry adds "before", "now" and "reason", because its
  // group covers several combinations.
  EXPECT_EQ(json.dump(),
            R"js({"source":{"path":"before.json","kind":"json","truncated":null},)js"
            R"js("new":[{"id":"N","description":"now N"}],"fixed":[{"id":"F","description":"then F"}],)js"
            R"js("unchanged":[{"id":"A","description":"now A"}],"notJudged":[{"id":"J","description":"now J",)js"
            R"js("before":"found","now":"not judged","reason":"t.db: check_os_and at line 7 returned 50 )js"
            R"js((ERROR_NOT_SUPPORTED)"}]})js");
  // The heading says "scan result" for a saved scan, where an earlier report gives "earlier
  // report". Every group has its count line, followed by its entries indented by two spaces, and
  // the states of a not judged trouble stand on a line below it.
  EXPECT_EQ(BaselineText(out),
            "\nCompared with the earlier scan result before.json\n"
            "New: 1\n  N  now N\n"
            "Fixed: 1\n  F  then F\n"
            "Unchanged: 1\n  A  now A\n"
            "Not judged (before, now or both): 1\n  J  now J\n"
            "     before: found, now: not judged (t.db: check_os_and at line 7 returned 50 (ERROR_NOT_SUPPORTED))\n");
}

TEST(BaselineSavedScan, TellsJsonFromAReportByItsFirstCharacters) {
  // Leading white space and a byte order mark are passed over, and the first character after them
  // must be "{" or "[". Nothing but white space, or no bytes at all, is not JSON.
  const struct {
    // Strings with zero bytes are given their length, as the plain constructor would stop at the
    // first zero. Byte order matters: FF FE 20 00 7B 00 is a little-endian space and brace, while
    // FF FE 00 7B is the one character U+7B00 and no brace.
    std::string bytes;
    bool json;
  } cases[] = {
      {"{\"rows\":[]}", true},
      {"  \r\n\t[1]", true},
      {"\xEF\xBB\xBF{", true},
      {std::string("\xFF\xFE \0{\0", 6), true},
      {std::string("\xFE\xFF\0 \0{", 6), true},
      {std::string("\xFF\xFE=\0=\0", 6), false},        // a UTF-16 report's first line
      {std::string("\xFF\xFE\0{", 4), false},           // no UTF-16LE brace
      {std::string("\xFF\xFE{\x01", 4), false},          // U+017B, no brace
      {"====\r\n", false},
      {"", false},
      {"   ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikeJson(c.bytes), c.json) << nlohmann::json(c.bytes).dump();
}

TEST(BaselineSavedScan, ReadsWhatScanJsonWrites) {
  // It holds more keys than the result has fields, "productMissing" and "unsignedRules" among
  // them: keys that the reader does not use must not make it refuse the text.
  const std::string saved =
      R"({"rows":[{"id":"00","description":"탐지된 내역이 없습니다","detail":null},)"
      R"({"id":"VL-1006","description":"Unsigned","detail":"<x/>"}],)"
      R"("notJudged":[{"id":"VL-5001","description":"OS","file":"platform.db","line":10,"keyword":"check_os_and",)"
      R"("code":50,"codeName":"ERROR_NOT_SUPPORTED","lack":null,"reason":"at line 10 returned 50"}],)"
      R"("truncated":"the report ends inside its Services section","productMissing":false,"unsignedRules":true})";
  // The same text as plain UTF-8, as UTF-8 with a byte order mark and as UTF-16LE, as a shell may
  // have saved it. All three must read alike, the Korean description included.
  for (const std::string& bytes :
       {saved, "\xEF\xBB\xBF" + saved, testing::Utf16LeBytes(FromUtf8(saved))}) {
    EarlierResult earlier;
    std::string message;
    ASSERT_TRUE(ParseSavedScan(bytes, &earlier, &message)) << message;
    ASSERT_EQ(earlier.arrRows.size(), 2u);
    EXPECT_EQ(earlier.arrRows[0].m_strDescription, kNoTroubleDescription);
    // A null "detail" becomes no value, which is different from an empty text.
    EXPECT_FALSE(earlier.arrRows[0].m_strDetail);
    EXPECT_EQ(earlier.arrRows[1].m_strId, u"VL-1006");
    EXPECT_EQ(earlier.arrRows[1].m_strDetail, std::optional<WString>(u"<x/>"));
    ASSERT_EQ(earlier.arrUnjudged.size(), 1u);
    EXPECT_EQ(earlier.arrUnjudged[0].strId, u"VL-5001");
    EXPECT_EQ(earlier.arrUnjudged[0].strReason, u"platform.db: at line 10 returned 50");
    EXPECT_EQ(earlier.strTruncation, u"the report ends inside its Services section");
  }
  // A triage's record of one report that gave its verdict.
  EarlierResult earlier;
  std::string message;
  // A "report" key and a null "error" are accepted. An "error" holding text is refused, as the
  // next test shows.
  EXPECT_TRUE(ParseSavedScan(R"({"report":"a.qrp","rows":[],"notJudged":[],"truncated":null,"error":null})", &earlier,
                             &message))
      << message;
}

TEST(BaselineSavedScan, RefusesWhatIsNoScanResultWithAClearMessage) {
  // The cases go from broken text over wrong types to valid JSON of another kind. A list index in
  // a message names the faulty entry, so a good rows[0] before a bad rows[1] checks that the count
  // is right. A null id is reported as missing, a number or a list as the wrong type.
  const struct {
    std::string bytes;
    // The byte in a message counts from 1. In {"rows":[],"notJudged":[]}x the object takes 26
    // bytes, so the x is byte 27. With " trailing" after a 27-byte object the t and r could still
    // begin "true", so the fault is the a, byte 31. For nesting, 33 levels are refused for their
    // depth, while 32 pass that check and fail for lacking the two lists.
    std::string message;
  } cases[] = {
      {R"({"rows":[{"id":"A","description":"d"}],"notJudged":[)", "the JSON ends before its document does (cut short?)"},
      {R"({"rows":[], "notJudged":[]} trailing)", "not valid JSON (a fault by byte 31)"},
      {R"({"rows":[],"notJudged":[]}x)", "not valid JSON (a fault by byte 27)"},
      {R"({"rows":[{"id":7,"description":"d"}],"notJudged":[]})", "rows[0]: \"id\" is not a string"},
      {R"({"rows":[{"id":"A","description":"d"},{"id":["B"],"description":"d"}],"notJudged":[]})",
       "rows[1]: \"id\" is not a string"},
      {R"({"rows":[{"description":"d"}],"notJudged":[]})", "rows[0] has no \"id\""},
      {R"({"rows":[{"id":"A","description":{}}],"notJudged":[]})", "rows[0]: \"description\" is not a string"},
      {R"({"rows":[{"id":"A","description":"d","detail":3}],"notJudged":[]})", "rows[0]: \"detail\" is not a string"},
      {R"({"rows":["A"],"notJudged":[]})", "rows[0] is not an object"},
      {R"({"rows":[],"notJudged":[{"id":null,"description":"d"}]})", "notJudged[0] has no \"id\""},
      {R"({"rows":[],"notJudged":[{"id":1.5,"description":"d"}]})", "notJudged[0]: \"id\" is not a string"},
      {R"({"rows":[],"notJudged":[],"truncated":true})", "\"truncated\" is not a string"},
      {R"({"name":"package.json","version":"1.0"})",
       "a JSON document, but not the --json output of a solvix-cli scan (no \"rows\" and \"notJudged\" lists)"},
      {R"({"rows":{},"notJudged":[]})",
       "a JSON document, but not the --json output of a solvix-cli scan (no \"rows\" and \"notJudged\" lists)"},
      {R"([{"id":"A"}])",
       "a JSON document, but not the --json output of a solvix-cli scan (no \"rows\" and \"notJudged\" lists)"},
      {R"({"troubles":[],"notJudged":[],"scanned":2,"withTroubles":0,"failed":0})",
       "a triage's summary (--summary), not the result of one scan"},
      {R"({"report":"a.qrp","rows":[],"notJudged":[],"error":"a.qrp: no such file"})",
       "the earlier scan gave no verdict: a.qrp: no such file"},
      {std::string(40, '[') + std::string(40, ']'), "nests lists deeper than 32 levels: not the --json output of a scan"},
      {std::string(33, '[') + std::string(33, ']'), "nests lists deeper than 32 levels: not the --json output of a scan"},
      {std::string(32, '[') + std::string(32, ']'),
       "a JSON document, but not the --json output of a solvix-cli scan (no \"rows\" and \"notJudged\" lists)"},
      // Brackets inside strings, escaped quotes among them, are text.
      {"{\"rows\":[{\"id\":\"\\\"" + std::string(40, '[') + "\",\"description\":7}],\"notJudged\":[]}",
       "rows[0]: \"description\" is not a string"},
      {"{\"rows\":\"" + std::string(40, '[') + "\",\"notJudged\":[]}",
       "a JSON document, but not the --json output of a solvix-cli scan (no \"rows\" and \"notJudged\" lists)"},
      {std::string("\xFF\xFE{", 3), "not JSON text: UTF-16 text with an odd number of bytes"},
      {"{\"rows\":[\xC0]}", "not JSON text: the text is neither UTF-8 nor UTF-16 with a byte order mark"},
  };
  for (const auto& c : cases) {
    // New for each case, so nothing from an earlier refusal can be taken for this one's.
    EarlierResult earlier;
    std::string message;
    EXPECT_FALSE(ParseSavedScan(c.bytes, &earlier, &message)) << c.bytes;
    // Compared in full, because this message is what tells the user why the file was refused.
    EXPECT_EQ(message, c.message) << c.bytes;
  }
}

// Earlier results read from files, reports scanned by a report scan's
// engine set over the bundled rules.
class BaselineFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // First of all steps: the engine runs in this process, so the temp folder has to be redirected
    // before the run is prepared.
    m_tempOverride.emplace(ToUtf8(m_temp.W()));
    RunOptions options;
    options.strData = testing::BinFolder() + "/Data";
    options.strLang = "en_us";
    options.bQuiet = true;
    // The trust in the rules is chosen for the same options and run kind that the engine gets
    // below. Keep the three in step when changing one.
    m_setup = PrepareRun(options, ChooseRulesTrust(options, RunKind::kReport));
    ASSERT_TRUE(m_setup);
    m_engine.emplace(*m_setup, RunKind::kReport);
    // Asserted here, so an engine that cannot start is reported as such and not as a wrong
    // comparison in each test.
    ASSERT_EQ(m_engine->Ready(), kErrorSuccess);
    testing::CopySample(SX_SOURCE_DIR, m_files.path() / "before");
    testing::CopySampleWithHostsFixed(SX_SOURCE_DIR, m_files.path() / "after");
  }

  void TearDown() override {
    // The engine ends before the override and before the check, so that its own work files are
    // gone when the folder must be empty.
    m_engine.reset();
    m_tempOverride.reset();
    EXPECT_TRUE(std::filesystem::is_empty(m_temp.path()));
  }

  // Uses the engine that Scan uses, so an earlier report is judged by the same rules as the
  // current one and a difference can come only from the reports.
  std::optional<EarlierResult> Read(const WString& path, std::string* message) {
    return ReadEarlierResult(path, *m_engine, RunHooks{}, message);
  }

  RunOutcome Scan(const WString& report) { return m_engine->Run(report, RunHooks{}); }

  TempDir m_temp;
  TempDir m_files;
  std::optional<testing::CTempFolderOverride> m_tempOverride;
  std::optional<RunSetup> m_setup;
  // Declared last and so destroyed first, while the setup it was built from and the temp folder
  // are still there.
  std::optional<CRunEngine> m_engine;
};

TEST_F(BaselineFiles, TheSampleWithOneTroubleFixedShowsItFixedAndTheRestUnchanged) {
  std::string message;
  const std::optional<EarlierResult> before = Read(m_files.W("before/sample.qrp"), &message);
  ASSERT_TRUE(before) << message;
  EXPECT_EQ(before->eKind, EarlierKind::kReport);
  const RunOutcome after = Scan(m_files.W("after/sample.qrp"));
  const BaselineComparison out = CompareWithEarlier(after.arrRows, after.arrUnjudged, *before);
  EXPECT_EQ(Ids(out.arrNew), std::vector<std::string>{});
  EXPECT_EQ(Ids(out.arrFixed), std::vector<std::string>{testing::kFixedSampleTrouble});
  EXPECT_EQ(ToUtf8(out.arrFixed[0].strDescription), testing::kFixedSampleDescription);
  // Every other trouble of the sample, listed once; the troubles a report
  // cannot judge stay their own group.
  EXPECT_EQ(out.arrUnchanged.size(), 15u);
  // The two samples differ in one judged trouble, so they leave the same troubles unjudged and the
  // group is no larger than either scan's own list.
  EXPECT_EQ(out.arrNotJudged.size(), after.arrUnjudged.size());
  // Without this the loop below could pass by having nothing to look at.
  EXPECT_FALSE(out.arrNotJudged.empty());
  for (const BaselineEntry& entry : out.arrNotJudged) {
    EXPECT_EQ(entry.eBefore, TroubleState::kNotJudged) << ToUtf8(entry.strId);
    EXPECT_EQ(entry.eNow, TroubleState::kNotJudged) << ToUtf8(entry.strId);
  }
  // The other way round: the trouble is new.
  const RunOutcome again = Scan(m_files.W("before/sample.qrp"));
  const std::optional<EarlierResult> fixed = Read(m_files.W("after/sample.qrp"), &message);
  ASSERT_TRUE(fixed) << message;
  EXPECT_EQ(Ids(CompareWithEarlier(again.arrRows, again.arrUnjudged, *fixed).arrNew),
            std::vector<std::string>{testing::kFixedSampleTrouble});
}

TEST_F(BaselineFiles, ASavedJsonResultGivesWhatTheReportGaveWhateverTheFileIsNamed) {
  const RunOutcome before = Scan(m_files.W("before/sample.qrp"));
  // Written in process by the JSON helpers for rows and unjudged troubles, so the test covers the
  // way from the engine's result to text and back without starting the program.
  const std::string saved = nlohmann::ordered_json{{"rows", RowsJson(before.arrRows)},
                                                   {"notJudged", UnjudgedJson(before.arrUnjudged)},
                                                   {"truncated", nullptr},
                                                   {"productMissing", false}}
                                .dump();
  std::string message;
  // One name fits the content, one claims to be a report and one has no extension. The bytes are
  // the same, so the kind read must be too.
  for (const char* name : {"saved.json", "saved.qrp", "saved"}) {
    const std::optional<EarlierResult> fromJson = Read(m_files.Write(name, saved), &message);
    ASSERT_TRUE(fromJson) << name << ": " << message;
    EXPECT_EQ(fromJson->eKind, EarlierKind::kSavedScan);
    const std::optional<EarlierResult> fromReport = Read(m_files.W("before/sample.qrp"), &message);
    ASSERT_TRUE(fromReport) << message;
    // An assertion, since the loop indexes both lists by one counter.
    ASSERT_EQ(fromJson->arrRows.size(), fromReport->arrRows.size());
    for (std::size_t i = 0; i < fromJson->arrRows.size(); ++i) {
      EXPECT_EQ(fromJson->arrRows[i].m_strId, fromReport->arrRows[i].m_strId);
      EXPECT_EQ(fromJson->arrRows[i].m_strDescription, fromReport->arrRows[i].m_strDescription);
      EXPECT_EQ(fromJson->arrRows[i].m_strDetail, fromReport->arrRows[i].m_strDetail);
    }
    ASSERT_EQ(fromJson->arrUnjudged.size(), fromReport->arrUnjudged.size());
    for (std::size_t i = 0; i < fromJson->arrUnjudged.size(); ++i) {
      EXPECT_EQ(fromJson->arrUnjudged[i].strId, fromReport->arrUnjudged[i].strId);
      // The report's reason is made from a note and the saved one from its JSON keys. They must be
      // the same text, or a comparison would read differently by the kind of baseline.
      EXPECT_EQ(fromJson->arrUnjudged[i].strReason, fromReport->arrUnjudged[i].strReason);
    }
  }
  // A report named .json is scanned as the report it is.
  std::filesystem::copy_file(m_files.path() / "before" / "sample.qrp", m_files.path() / "before" / "report.json");
  const std::optional<EarlierResult> report = Read(m_files.W("before/report.json"), &message);
  ASSERT_TRUE(report) << message;
  EXPECT_EQ(report->eKind, EarlierKind::kReport);
  // Compared with the scan at the top of the test: under the name .json the report gives as many
  // rows as under its own.
  EXPECT_EQ(report->arrRows.size(), before.arrRows.size());
}

TEST_F(BaselineFiles, AnUnusableEarlierResultIsAClearErrorAtABoundedCost) {
  // Larger than a saved result may be: refused as it is read, not parsed.
  std::string huge = R"({"rows":[)";
  // Spaces are valid between JSON tokens, so this text would parse if it were tried. With 9 bytes
  // before and 17 after them it is 26 bytes over the limit, and the size is its one fault.
  huge += std::string(kMaxSavedScanBytes, ' ');
  huge += R"(],"notJudged":[]})";
  m_files.Write("huge.json", huge);
  m_files.Write("cut.json", R"({"rows":[{"id":"VL-1006","descr)");
  m_files.Write("ids.json", R"({"rows":[{"id":1006,"description":"d"}],"notJudged":[]})");
  // The first character is no bracket, so the file is taken for a report and fails as one. Its
  // message therefore mentions both kinds.
  m_files.Write("notes.txt", "meeting notes\r\nno report in here\r\n");
  // A folder with a report's extension: the kind of the file system entry must be looked at, not
  // the name.
  std::filesystem::create_directory(m_files.path() / "folder.qrp");
  struct Case {
    std::string name;
    std::string message;  // after the file's path
  };
  std::vector<Case> cases{
      {"huge.json", ": larger than 16 MB, more than a saved scan result holds"},
      {"cut.json", ": the JSON ends before its document does (cut short?)"},
      {"ids.json", ": rows[0]: \"id\" is not a string"},
      {"missing.json", ": no such file"},
      {"folder.qrp", ": a folder, not an earlier report or saved scan result"},
      {"notes.txt", ": no section of Solvara.ini's [QrnReport] labels found: not a system report, or "
                            "written in another language or encoding (neither a saved scan result nor a report the "
                            "earlier scan could use)"},
  };
#ifndef _WIN32
  // A FIFO is refused without waiting for a writer.
  ASSERT_EQ(mkfifo((m_files.path() / "fifo.json").c_str(), 0600), 0);
  cases.push_back({"fifo.json", ": not a regular file (a pipe, a device or a socket)"});
#endif
  // missing.json is in the list without being written above, which is its case.
  for (const Case& c : cases) {
    std::string message;
    EXPECT_FALSE(Read(m_files.W(c.name), &message)) << c.name;
    // The message starts with the path in its shown form, so a user with many files sees which one
    // is meant.
    EXPECT_EQ(message, ShownPath(m_files.W(c.name)) + c.message) << c.name;
  }
}

}  // namespace
}  // namespace solvix::cli
