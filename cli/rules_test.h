// solvix-cli rules test: a rule author's test cases, run over the plain rules
// of a data folder. The rules are enciphered in memory into an unsigned
// bundle (CRuleBundle::UnsignedWithRuleFiles), never written; each case
// scans its reports with the explainer on, and each expectation passes or
// fails with the explanation of its trouble. Coverage is gathered over all
// cases. The case format is in docs/RULES-TEST.md.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/scan_run.h"
#include "text/text.h"

namespace solvix::cli {

// The largest case file read: a case is a few lines.
inline constexpr std::uint64_t kMaxCaseFileBytes = 1u << 20;

// One case file as it reads.
struct RulesTestCase {
  std::string strReport;  // as written: a report file or a folder of them, relative to the case file
  std::vector<std::pair<WString, WString>> arrVariables;
  std::string strLanguage;  // empty: the language component's choice
  std::vector<WString> arrFound;
  std::vector<WString> arrNotFound;
};

// Parses a case file's JSON text; false with *message saying what is wrong.
bool ParseRulesTestCase(std::string_view text, RulesTestCase* testCase, std::string* message);

// One plain rule file of the folder, as the bundle holds it enciphered.
struct PlainRuleFile {
  std::string strDisplay;  // as lint names it: "DIR/Troubles/x.txt"
  WString strBundlePath;   // "product.db" or "Troubles\x.db"
  std::vector<WString> arrLines;  // the text's lines, numbered as the scan numbers them
  bool bProductFile = false;
};

// The plain rules of a data folder, ready to scan: what every run of the
// call shares (the rules read, deciphered and split once, the folder's
// Solvara.ini read once, unsigned), each case's run taking its language.
struct PlainRules {
  RunSetup setup;
  std::vector<PlainRuleFile> arrFiles;
};

// Reads DIR's product.txt and Troubles/*.txt (as lint finds them) and
// enciphers them in memory with the key of DIR's Solvara.ini. nullopt with
// *message when DIR is no data folder of plain rules or a rule file cannot
// be read.
std::optional<PlainRules> LoadPlainRules(const std::string& dirArg, std::string* message);

struct ExpectationResult {
  std::string strName;  // "<report>: found <id>" or "<report>: notFound <id>"
  bool bPassed = false;
  std::string strWhy;          // for a failure: "it was found", "not judged: ...", ...
  std::string strExplanation;  // for a failure: the trouble's --explain text (may be empty)
};

// A case file's outcome: its expectations, and what kept some or all of it
// from running (unreadable, bad JSON, a report that cannot be scanned).
struct CaseFileResult {
  std::string strFile;  // as shown
  std::vector<ExpectationResult> arrExpectations;
  std::vector<std::string> arrErrors;
};

class CRulesTester {
 public:
  explicit CRulesTester(const PlainRules& rules) : m_rules(rules) {}

  // Reads, parses and runs one case file (`path` as the platform opens it).
  CaseFileResult RunCaseFile(const WString& path, const std::string& display);

  // Per trouble file: the troubles no case named and the check lines no
  // scan reached, as "path:line:column: note: ... [rule]" lines.
  std::string CoverageText() const;

 private:
  void RunReport(const RulesTestCase& testCase, const WString& reportPath, const std::string& reportShown,
                 CaseFileResult* result);
  const PlainRuleFile* FileOfBundlePath(WStringView fullPath) const;

  const PlainRules& m_rules;
  std::set<WString> m_setNamed;                          // ids named by some case
  std::set<std::pair<std::string, int>> m_setReached;    // (file shown, line) a scan evaluated
};

// The case files of DIR/tests: every entry named *.json (folders among them,
// which fail as case files), sorted.
std::vector<std::pair<WString, std::string>> FindCaseFiles(const std::string& dirArg);

// "<file>: <expectation>: passed|FAILED ..." lines, explanations indented,
// then the count.
std::string RulesTestText(const std::vector<CaseFileResult>& results, bool unsignedRules);
// A JUnit XML document: a testsuite per case file, a testcase per
// expectation, an error per thing that kept a case from running.
std::string RulesTestJUnit(const std::vector<CaseFileResult>& results, bool unsignedRules);
// Text for XML: the five special characters escaped, every character XML
// 1.0 does not allow (and the C1 controls) removed.
std::string XmlEscaped(std::string_view utf8);
// 2 when something could not run, else 1 when an expectation failed, else 0.
int RulesTestExitCode(const std::vector<CaseFileResult>& results);

}  // namespace solvix::cli
