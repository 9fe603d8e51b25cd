/*
 * Runs a rule author's JSON test cases against plain rule text enciphered in memory, and turns the
 * outcomes into text, JUnit XML, a coverage listing and an exit code. LoadPlainRules builds one
 * setup that the runs share; CRulesTester then parses a case file, scans the reports it names and
 * compares the explainer's outcome for a trouble with what the case expects. Along the way the
 * tester gathers the ids named and the check lines reached, so CoverageText is complete only after
 * the last RunCaseFile. What stops a case goes into arrErrors, apart from failed expectations, and
 * the exit code rests on that split.
 */
#include "cli/rules_test.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/lint_files.h"
#include "cli/lint_paths.h"
#include "cli/scan_output.h"
#include "cli/scan_run.h"
#include "engine/keyword_registry.h"
#include "engine/rule_file.h"
#include "engine/scan_explain.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/path_info.h"

namespace solvix::cli {

namespace {

// A closed, case-sensitive set: a misspelt key such as "notfound" is refused, since ignoring it
// would silently drop its expectations. The message in ParseRulesTestCase spells the list out
// again, so a new key must go into both.
constexpr std::string_view kCaseKeys[] = {"report", "variables", "language", "found", "notFound"};

// A missing key is valid and adds nothing. On false, *ids may still hold the entries read before
// the bad one. Duplicates are kept, so an id listed twice becomes two expectations.
bool ReadIds(const nlohmann::json& doc, const char* key, std::vector<WString>* ids, std::string* message) {
  if (!doc.contains(key)) return true;
  const nlohmann::json& list = doc[key];
  // A key written with null is present but no array, so it fails here rather than counting as
  // missing.
  if (!list.is_array()) {
    *message = std::string("\"") + key + "\" is not a list of trouble ids";
    return false;
  }
  for (const nlohmann::json& id : list) {
    if (!id.is_string() || id.get<std::string>().empty()) {
      *message = std::string("\"") + key + "\" holds something other than a trouble id";
      return false;
    }
    ids->push_back(FromUtf8(id.get<std::string>()));
  }
  return true;
}

// Lines as the rule-file reader numbers the enciphered text (CR LF only).
std::vector<WString> CrLfLines(WStringView text) {
  std::vector<WString> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(u"\r\n", start);
    if (end == WStringView::npos) break;
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  // Text that ends in CR LF gets no empty last line: "a\r\nb\r\n" gives two lines. Empty lines in
  // between are kept, or the numbers after them would shift. A lone LF stays inside its line.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// The column of a line's keyword: characters from 1 (only white space before it).
int KeywordColumn(WStringView line) {
  // Two blanks before "id" give column 3. A line of white space alone gives its length plus one.
  int column = 1;
  while (static_cast<std::size_t>(column - 1) < line.size() && IsCSpace(line[column - 1])) ++column;
  return column;
}

// Judged by spelling alone, whatever the platform: "/x", "\x" and "C:\x" count, an empty path does
// not. The length tests must come before front() and path[1].
bool IsAbsolute(std::string_view path) {
  return (!path.empty() && (path.front() == '/' || path.front() == '\\')) || (path.size() > 1 && path[1] == ':');
}

// Blank lines are dropped, so the empty line that ExplainText puts before a trouble disappears
// here: "\na\nb\n" becomes two indented lines.
std::string Indented(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Without a final LF the rest of the text is the last line; start then passes the end and the
    // loop stops.
    if (end == std::string::npos) end = text.size();
    if (end > start) out += "    " + text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return out;
}

// Takes a line without its line break: callers add "\n" afterwards, so that ShowControls never
// sees it.
std::string Shown(const std::string& utf8) { return ToUtf8(ShowControls(FromUtf8(utf8))); }

}  // namespace

// Checks the syntax first, then the keys, then the values, and stops at the first problem.
// *testCase is reset at the start but may be half filled on false, so use it only after true.
bool ParseRulesTestCase(std::string_view text, RulesTestCase* testCase, std::string* message) {
  *testCase = RulesTestCase{};
  // The last argument turns exceptions off; bad JSON then comes back as a discarded value, which
  // the next test catches.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    *message = "not JSON";
    return false;
  }
  if (!doc.is_object()) {
    *message = "not a JSON object";
    return false;
  }
  for (const auto& item : doc.items()) {
    if (std::find(std::begin(kCaseKeys), std::end(kCaseKeys), item.key()) == std::end(kCaseKeys)) {
      *message = "unknown key \"" + item.key() + "\" (a case has report, variables, language, found and notFound)";
      return false;
    }
  }
  // The order of the tests matters: doc is const, and operator[] on a const object must not be
  // asked for a key that is absent.
  if (!doc.contains("report") || !doc["report"].is_string() || doc["report"].get<std::string>().empty()) {
    *message = "\"report\" names no report file or folder";
    return false;
  }
  testCase->strReport = doc["report"].get<std::string>();
  if (doc.contains("language")) {
    if (!doc["language"].is_string()) {
      *message = "\"language\" is not a language code such as \"en_us\"";
      return false;
    }
    testCase->strLanguage = doc["language"].get<std::string>();
  }
  if (doc.contains("variables")) {
    if (!doc["variables"].is_object()) {
      *message = "\"variables\" is not an object of names and values";
      return false;
    }
    for (const auto& item : doc["variables"].items()) {
      // The value must be a JSON string: "5" is accepted, 5 and true are not. An empty value is
      // allowed, an empty name is not.
      if (!item.value().is_string() || item.key().empty() || item.key().find('%') != std::string::npos) {
        *message = "variable \"" + item.key() + "\": a name without percent signs and a text value";
        return false;
      }
      testCase->arrVariables.emplace_back(FromUtf8(item.key()), FromUtf8(item.value().get<std::string>()));
    }
  }
  if (!ReadIds(doc, "found", &testCase->arrFound, message) ||
      !ReadIds(doc, "notFound", &testCase->arrNotFound, message)) {
    return false;
  }
  // Without this a case that expects nothing would yield neither expectation nor error, and
  // RulesTestExitCode would count it as a success.
  if (testCase->arrFound.empty() && testCase->arrNotFound.empty()) {
    *message = "the case names no trouble in \"found\" or \"notFound\"";
    return false;
  }
  return true;
}

// The steps build on each other: the key is needed to encipher the texts, the texts to make the
// bundle, and the bundle to read settings and prepared rules. arrFiles and memory receive the same
// strBundlePath, which is how FileOfBundlePath later finds the plain text of a scanned file.
std::optional<PlainRules> LoadPlainRules(const std::string& dirArg, std::string* message) {
  // "DIR" and "DIR/" must lead to the same folder, because FileOfBundlePath skips the folder's
  // length plus exactly one separator.
  const WString folder = FullPathOf(TrimRightChars(ArgPath(dirArg), u"\\/"));
  if (!IsLintFolder(folder) || !IsLintFolder(JoinLintPath(folder, kTroublesFolderName))) {
    *message = dirArg + ": no data folder of plain rules (DIR holds Troubles/*.txt)";
    return std::nullopt;
  }
  PlainRules rules;
  // The key comes through a bundle over the folder itself, as the bundle with the enciphered files
  // cannot be made before the key is known.
  if (!ResolveRuleFileKey("", false, CRuleBundle::Unsigned(folder), &rules.setup.key, message)) return std::nullopt;
  std::vector<LintFile> files;
  if (FindLintFiles(dirArg, &files) != kErrorSuccess) {
    *message = dirArg + ": no such folder";
    return std::nullopt;
  }
  std::vector<CRuleBundle::MemoryFile> memory;
  bool product = false;
  for (const LintFile& file : files) {
    std::string bytes;
    if (const ErrorCode err = ReadWholeFile(file.m_strPath, &bytes); err != kErrorSuccess) {
      *message = DescribeFileError(err, file.m_strPath);
      return std::nullopt;
    }
    WString text;
    // On failure *message holds the decoder's own words; the file's name is put before them.
    if (!DecodePlainText(bytes, &text, message)) {
      *message = file.m_strDisplay + ": " + *message;
      return std::nullopt;
    }
    // As `rules encrypt` writes it, so the scan numbers lines as an editor does.
    const WString crlf = WithCrLfLineBreaks(text);
    PlainRuleFile plain;
    plain.strDisplay = file.m_strDisplay;
    plain.bProductFile = file.m_bProductFile;
    if (file.m_bProductFile) {
      plain.strBundlePath = WString(kProductFileName);
    } else {
      // Cutting four characters relies on a name ending in .txt: "abc.txt" has seven, so three
      // remain and the path ends in abc.db. A shorter name would wrap the unsigned subtraction.
      const WString name(PathFileName(file.m_strPath));  // x.txt, as the build makes x.db of it
      plain.strBundlePath = WString(kTroublesFolderName) + u"\\" + name.substr(0, name.size() - 4) + u".db";
    }
    // A byte order mark is left out of these lines only, while the enciphered text keeps it;
    // otherwise the first line would begin with U+FEFF instead of its keyword. The view into crlf
    // is used before crlf goes out of scope, and CrLfLines copies each line.
    plain.arrLines = CrLfLines(!crlf.empty() && crlf.front() == u'\xFEFF' ? WStringView(crlf).substr(1) : crlf);
    product = product || file.m_bProductFile;
    memory.push_back({plain.strBundlePath, EncipherRuleText(rules.setup.key, crlf)});
    // No bytes at all is how a failed encipherment shows itself here.
    if (memory.back().bytes.empty()) {
      *message = "the system's crypto library could not encipher " + file.m_strDisplay;
      return std::nullopt;
    }
    // Moved last, once memory has its own copy of strBundlePath.
    rules.arrFiles.push_back(std::move(plain));
  }
  // A product file alone is not enough, since the cases are about troubles and those stand in the
  // other files.
  if (std::none_of(rules.arrFiles.begin(), rules.arrFiles.end(), [](const PlainRuleFile& f) { return !f.bProductFile; })) {
    *message = dirArg + "/Troubles: no plain rules (*.txt)";
    return std::nullopt;
  }
  // Rules without a product file are the troubles of "common" alone.
  if (!product) memory.push_back({WString(kProductFileName), EncipherRuleText(rules.setup.key, u"")});
  // memory is moved from here, so files must be added before this line. The folder still goes
  // along, as the bundle's paths and settings belong to it.
  rules.setup.bundle = CRuleBundle::UnsignedWithRuleFiles(folder, std::move(memory));
  // Read once for every case, as a run reads them.
  rules.setup.settings = CRunSettings::Read(rules.setup.bundle);
  // Prepared from the bundle and key that setup carries; a change to either has to come before
  // this call, or the prepared rules no longer match them.
  rules.setup.pPreparedRules = CPreparedRules::Prepare(rules.setup.bundle, rules.setup.key);
  rules.setup.bUnsignedRules = true;
  return rules;
}

// Each pair holds the path to open and the name to show. The shown name keeps DIR as typed, with
// one slash: "data/" gives "data/tests/a.json".
std::vector<std::pair<WString, std::string>> FindCaseFiles(const std::string& dirArg) {
  const WString folder = JoinLintPath(TrimRightChars(ArgPath(dirArg), u"\\/"), u"tests");
  const std::string shown = ToUtf8(TrimRightChars(FromUtf8(dirArg), u"\\/")) + "/tests/";
  std::vector<WString> names = ListLintNames(folder, u"*.json", false);
  for (WString& name : ListLintNames(folder, u"*.json", true)) names.push_back(std::move(name));
  // Sorted after both lists are joined, so that the order of runs and output does not depend on
  // how the folder lists its entries. The comparison is by code unit: "B.json" comes before
  // "a.json".
  std::sort(names.begin(), names.end());
  std::vector<std::pair<WString, std::string>> files;
  for (const WString& name : names) files.emplace_back(JoinLintPath(folder, name), shown + ToUtf8(name));
  return files;
}

// Trouble with the case file itself gives one error and no expectations. With a folder of reports,
// errors and expectations of several reports can stand side by side in the result.
CaseFileResult CRulesTester::RunCaseFile(const WString& path, const std::string& display) {
  CaseFileResult result;
  result.strFile = display;
  FileStatus status;
  // A failed status query is not reported here; ReadWholeFile then meets the same path and its
  // error is described.
  if (GetFileStatus(path, &status) == kErrorSuccess && status.IsDirectory()) {
    result.arrErrors.push_back("a folder, not a case file");
    return result;
  }
  std::string bytes;
  // The limit is 1 << 20, or 1048576 bytes, and the "1 MB" in the message has to follow if it
  // changes.
  if (const ErrorCode err = ReadWholeFile(path, &bytes, kMaxCaseFileBytes); err != kErrorSuccess) {
    result.arrErrors.push_back(err == kErrorFileTooLarge ? "larger than a case file may be (1 MB)"
                                                          : DescribeFileError(err, path));
    return result;
  }
  RulesTestCase testCase;
  std::string message;
  if (!ParseRulesTestCase(bytes, &testCase, &message)) {
    result.arrErrors.push_back(message);
    return result;
  }
  // Noted before the scans, so an id counts as named in the coverage even if its report cannot be
  // scanned.
  for (const WString& id : testCase.arrFound) m_setNamed.insert(id);
  for (const WString& id : testCase.arrNotFound) m_setNamed.insert(id);

  const std::string report = testCase.strReport;
  // For "data/tests/a.json" the cut is at 10 and the folder is "data/tests", so the report
  // "../sample/s.qrp" is looked for in data/sample. A bare file name resolves against the current
  // folder.
  const std::size_t cut = path.find_last_of(u"\\/");
  const WString caseFolder = cut == WString::npos ? WString(u".") : path.substr(0, cut);
  const WString reportPath = FullPathOf(IsAbsolute(report) ? ArgPath(report) : JoinLintPath(caseFolder, ArgPath(report)));
  // As the case writes it: the case file's name stands before it.
  const std::string& reportShown = report;
  if (IsLintFolder(reportPath)) {
    const std::vector<WString> reports = ListLintNames(reportPath, u"*.qrp", false);
    if (reports.empty()) result.arrErrors.push_back(Shown(reportShown) + ": a folder without reports (*.qrp)");
    // The whole case is judged anew for each report: two ids over three reports give six
    // expectations.
    for (const WString& name : reports) {
      RunReport(testCase, JoinLintPath(reportPath, name), reportShown + "/" + ToUtf8(name), &result);
    }
  } else {
    RunReport(testCase, reportPath, reportShown, &result);
  }
  return result;
}

// Each report gets its own engine and its own setup, in which only the language differs from the
// shared one. Outcomes are added to *result, which may already hold those of earlier reports.
void CRulesTester::RunReport(const RulesTestCase& testCase, const WString& reportPath, const std::string& reportShown,
                             CaseFileResult* result) {
  if (const std::optional<std::string> problem = ReportPathProblem(reportPath)) {
    // Only the part after the last ": " is kept, because the report's name as the case writes it
    // goes in front. This relies on the problem text holding ": "; otherwise npos + 2 would wrap
    // to 1.
    result->arrErrors.push_back(Shown(reportShown) + ": " + problem->substr(problem->rfind(": ") + 2));
    return;
  }
  RunSetup setup = m_rules.setup;
  setup.strLanguage = ChooseLanguage(testCase.strLanguage);
  CRunEngine engine(setup, RunKind::kReport);
  if (engine.Ready() != kErrorSuccess) {
    result->arrErrors.push_back(engine.DescribeNotReady());
    return;
  }
  RunHooks hooks;
  // Must stay on: the outcomes are read from arrExplained, which is dereferenced below without a
  // test.
  hooks.bExplain = true;
  hooks.bOnCallingThread = true;
  hooks.arrVariables = testCase.arrVariables;
  RunOutcome outcome = engine.Run(reportPath, hooks);
  // No expectation is judged once a file was unusable, as a trouble might then be missing only for
  // want of input.
  if (!outcome.arrUnusable.empty()) {
    for (const UnusableFileNote& note : outcome.arrUnusable) result->arrErrors.push_back(DescribeUnusableFile(note));
    return;
  }
  // The expectations are judged on what it held; the troubles that read
  // what it lost are not judged, and the report is no whole input.
  if (!outcome.strTruncation.empty()) {
    // There is no return here, so expectations can still pass, but this error alone makes the exit
    // code kExitUsage.
    result->arrErrors.push_back(DescribeTruncation(reportPath, outcome.strTruncation));
  }
  // Each trouble as the scan decided it, shown with its plain file's name
  // (the explanation names a file as --explain does, without its folder).
  std::map<WString, std::vector<ExplainedTrouble>> troubles;
  for (ExplainedTrouble& trouble : *outcome.arrExplained) {
    // Looked up before m_strFile is overwritten with the plain name. Null means no plain file has
    // this bundle path; the trouble then keeps its name and adds nothing to the coverage.
    const PlainRuleFile* file = FileOfBundlePath(trouble.m_strFile);
    if (file) {
      const std::size_t cut = file->strDisplay.find_last_of("/\\");
      trouble.m_strFile = FromUtf8(cut == std::string::npos ? file->strDisplay : file->strDisplay.substr(cut + 1));
      for (const ExplainedLine& line : trouble.m_arrLines) {
        // Plain lines are no checks, and gated ones were skipped, so neither counts as reached.
        // The key must be the strDisplay and line number that CoverageText looks up.
        if (line.m_nMode != kModePlain && !line.m_bGated) m_setReached.emplace(file->strDisplay, line.m_nLine);
      }
    }
    // One id can occur more than once, hence a list for each id. The map has copied the id before
    // the trouble is moved.
    troubles[trouble.m_strId].push_back(std::move(trouble));
  }
  // Adds exactly one expectation per call, whatever the outcome.
  auto judge = [&](const WString& id, bool wantFound) {
    ExpectationResult expectation;
    expectation.strName = reportShown + ": " + (wantFound ? "found " : "notFound ") + ToUtf8(id);
    const auto it = troubles.find(id);
    // An unknown id fails under "notFound" too; otherwise a misspelt id would pass for ever.
    if (it == troubles.end()) {
      expectation.strWhy = "the rules hold no trouble " + ToUtf8(id);
      result->arrExpectations.push_back(std::move(expectation));
      return;
    }
    TroubleOutcome decided = TroubleOutcome::kNotFound;
    std::string reason;
    // Found outranks not judged, which outranks not found, in whatever order they come: {not
    // judged, found} is found, {not found, not judged} is not judged. With several not judged, the
    // last reason is shown.
    for (const ExplainedTrouble& trouble : it->second) {
      if (trouble.m_eOutcome == TroubleOutcome::kFound) decided = TroubleOutcome::kFound;
      if (trouble.m_eOutcome == TroubleOutcome::kNotJudged && decided != TroubleOutcome::kFound) {
        decided = TroubleOutcome::kNotJudged;
        reason = ToUtf8(trouble.m_strReason);
      }
    }
    // Has to come before the comparison: not judged is not kFound either, so with wantFound false
    // the next test would read false == false and pass.
    if (decided == TroubleOutcome::kNotJudged) {
      expectation.strWhy = "not judged (" + reason + ")";
    } else if ((decided == TroubleOutcome::kFound) == wantFound) {
      expectation.bPassed = true;
    } else {
      expectation.strWhy = wantFound ? "it was not found" : "it was found";
    }
    // The explanation covers every trouble with this id, not just the one that decided.
    if (!expectation.bPassed) expectation.strExplanation = ExplainText(it->second);
    result->arrExpectations.push_back(std::move(expectation));
  };
  // An id in both lists is judged twice and cannot pass both times.
  for (const WString& id : testCase.arrFound) judge(id, true);
  for (const WString& id : testCase.arrNotFound) judge(id, false);
}

// Cuts off the folder and one separator: with "C:\data" (7 characters), "C:\data\Troubles\x.db"
// leaves "Troubles\x.db" from position 8. The folder part is not compared, so pass only paths
// below it. The pointer leads into m_rules and lives as long as that.
const PlainRuleFile* CRulesTester::FileOfBundlePath(WStringView fullPath) const {
  const WString& folder = m_rules.setup.bundle.Folder();
  if (fullPath.size() <= folder.size() + 1) return nullptr;
  const WStringView below = fullPath.substr(folder.size() + 1);
  for (const PlainRuleFile& file : m_rules.arrFiles) {
    if (EqualsNoCase(below, file.strBundlePath)) return &file;
  }
  return nullptr;
}

// Splits the plain lines again and holds them against the two sets the runs filled. The notes
// collect in a separate string because the summary, whose counts are known only at the end, stands
// above them.
std::string CRulesTester::CoverageText() const {
  std::string out;
  for (const PlainRuleFile& file : m_rules.arrFiles) {
    if (file.bProductFile) continue;
    std::string lines;
    int troubles = 0;
    int unnamed = 0;
    int checks = 0;
    int unreached = 0;
    WString keyword;
    WString params;
    for (std::size_t i = 0; i < file.arrLines.size(); ++i) {
      const WString& line = file.arrLines[i];
      if (SplitRuleLine(line, &keyword, &params) != RuleLineKind::kKeyword) continue;
      // Counted from 1, as the explained lines are, or the lookup in m_setReached would miss.
      const int number = static_cast<int>(i + 1);
      const std::string where = file.strDisplay + ":" + std::to_string(number) + ":" + std::to_string(KeywordColumn(line));
      if (keyword == u"id") {
        ++troubles;
        if (m_setNamed.count(params) == 0) {
          ++unnamed;
          lines += Shown(where + ": note: no case names trouble '" + ToUtf8(params) + "' [unexercised-trouble]") + "\n";
        }
      } else if (CombinationMode(keyword) != kModePlain) {
        // The same mode test as in RunReport, so what a scan can reach and what is counted here
        // are the same kind of line.
        ++checks;
        if (m_setReached.count({file.strDisplay, number}) == 0) {
          ++unreached;
          lines += Shown(where + ": note: no case's scan reached " + ToUtf8(keyword) + " [unreached-line]") + "\n";
        }
      }
    }
    // Only the summary passes through Shown here; the notes already did, and their line breaks
    // must stay.
    out += Shown(file.strDisplay + ": " + std::to_string(unnamed) + " of " + std::to_string(troubles) +
                 " troubles named by no case, " + std::to_string(unreached) + " of " + std::to_string(checks) +
                 " check lines reached by no scan") +
           "\n" + lines;
  }
  return out;
}

// Counts errors, not files, as "not run", so one case file can add several. The last line reads
// like "3 passed, 1 failed, 2 not run (unsigned rules)", and the middle part is left out at zero.
std::string RulesTestText(const std::vector<CaseFileResult>& results, bool unsignedRules) {
  std::string out;
  int passed = 0;
  int failed = 0;
  int errors = 0;
  for (const CaseFileResult& result : results) {
    for (const std::string& error : result.arrErrors) {
      out += Shown(result.strFile + ": not run: " + error) + "\n";
      ++errors;
    }
    for (const ExpectationResult& e : result.arrExpectations) {
      if (e.bPassed) {
        out += Shown(result.strFile + ": " + e.strName + ": passed") + "\n";
        ++passed;
        continue;
      }
      ++failed;
      out += Shown(result.strFile + ": " + e.strName + ": FAILED: " + e.strWhy) + "\n";
      out += Indented(e.strExplanation);
    }
  }
  out += std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
  if (errors) out += ", " + std::to_string(errors) + " not run";
  if (unsignedRules) out += " (unsigned rules)";
  return out + "\n";
}

std::string XmlEscaped(std::string_view utf8) {
  std::string out;
  for (const char16_t c : FromUtf8(utf8)) {
    // Tab, LF and CR are the only characters below 0x20 that XML 1.0 allows.
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE ||
        c == 0xFFFF) {
      continue;
    }
    // One pass over the input, so the ampersand of an added entity is not escaped again: "a<b & c"
    // becomes "a&lt;b &amp; c". Quotes matter because the results go into attributes.
    switch (c) {
      case u'&': out += "&amp;"; break;
      case u'<': out += "&lt;"; break;
      case u'>': out += "&gt;"; break;
      case u'"': out += "&quot;"; break;
      case u'\'': out += "&apos;"; break;
      default: out += ToUtf8(WStringView(&c, 1));
    }
  }
  return out;
}

// The suites are built first, since the root element states totals that are known only after the
// last one.
std::string RulesTestJUnit(const std::vector<CaseFileResult>& results, bool unsignedRules) {
  std::size_t tests = 0;
  std::size_t failures = 0;
  std::size_t errors = 0;
  std::string suites;
  for (const CaseFileResult& result : results) {
    std::size_t suiteFailures = 0;
    std::string cases;
    const std::string file = XmlEscaped(result.strFile);
    for (const std::string& error : result.arrErrors) {
      cases += "    <testcase classname=\"" + file + "\" name=\"not run\">\n      <error message=\"" +
               XmlEscaped(error) + "\"/>\n    </testcase>\n";
    }
    for (const ExpectationResult& e : result.arrExpectations) {
      cases += "    <testcase classname=\"" + file + "\" name=\"" + XmlEscaped(e.strName) + "\"";
      if (e.bPassed) {
        cases += "/>\n";
        continue;
      }
      ++suiteFailures;
      cases += ">\n      <failure message=\"" + XmlEscaped(e.strWhy) + "\">" + XmlEscaped(e.strExplanation) +
               "</failure>\n    </testcase>\n";
    }
    // An error counts as a test as well, because it gets its own testcase: three expectations and
    // one error make four.
    const std::size_t suiteTests = result.arrExpectations.size() + result.arrErrors.size();
    tests += suiteTests;
    failures += suiteFailures;
    errors += result.arrErrors.size();
    suites += "  <testsuite name=\"" + file + "\" tests=\"" + std::to_string(suiteTests) + "\" failures=\"" +
              std::to_string(suiteFailures) + "\" errors=\"" + std::to_string(result.arrErrors.size()) + "\">\n";
    if (unsignedRules) {
      suites += "    <properties>\n      <property name=\"unsignedRules\" value=\"true\"/>\n    </properties>\n";
    }
    suites += cases + "  </testsuite>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"solvix-cli rules test\" tests=\"" +
         std::to_string(tests) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
         std::to_string(errors) + "\">\n" + suites + "</testsuites>\n";
}

// Errors outrank failures wherever they stand: a failure is only remembered, while the first error
// returns at once. An empty list gives kExitOk, so the caller has to refuse that beforehand.
int RulesTestExitCode(const std::vector<CaseFileResult>& results) {
  bool failed = false;
  for (const CaseFileResult& result : results) {
    if (!result.arrErrors.empty()) return kExitUsage;
    for (const ExpectationResult& e : result.arrExpectations) failed = failed || !e.bPassed;
  }
  return failed ? kExitFound : kExitOk;
}

}  // namespace solvix::cli
