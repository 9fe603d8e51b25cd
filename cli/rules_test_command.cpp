// solvix-cli rules test: a rule author's test cases over the plain rules of
// a data folder (cli/rules_test.h does the work; this file parses the
// options and writes what it found).
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/rules_test.h"
#include "platform/console.h"
#include "platform/file.h"

namespace solvix::cli {

namespace {

// Fixed text, not derived from the parser: a change to the keys in ParseRulesTestCase or to the
// exit codes must be repeated here.
constexpr const char* kCaseFormatHelp =
    "Case files: DIR/tests/*.json, one case each (docs/RULES-TEST.md):\n"
    "  {\"report\": \"../sample/sample.qrp\",      a report, or a folder of reports (*.qrp), relative to the case file\n"
    "   \"variables\": {\"name\": \"value\"},        optional: set after the report's own variables\n"
    "   \"language\": \"en_us\",                   optional: the language of the descriptions\n"
    "   \"found\": [\"VL-1004\"],                  troubles that must be found\n"
    "   \"notFound\": [\"VL-1005\"]}               troubles that must not be found (nor be left not judged)\n"
    "Exit codes:\n"
    "  0  every expectation passed\n"
    "  1  an expectation failed\n"
    "  2  usage error, or a rule file, case file or report that cannot be read\n";

// The option parser writes straight into these fields. An empty strJUnit means no XML is asked
// for.
struct TestOptions {
  std::string strDir;
  std::string strJUnit;
  bool bCoverage = false;
};

// Rules that cannot be loaded end the call before the case files are looked for.
int RunRulesTest(const TestOptions& options) {
  std::string message;
  const std::optional<PlainRules> rules = LoadPlainRules(options.strDir, &message);
  if (!rules) {
    PrintError(message);
    return kExitUsage;
  }
  // The author's own plain rules are not the maker's signed bundle.
  PrintError("warning: rules test: the plain rules of " + options.strDir +
             " are enciphered in memory and carried out unsigned");
  const std::vector<std::pair<WString, std::string>> files = FindCaseFiles(options.strDir);
  if (files.empty()) {
    PrintError(options.strDir + "/tests: no case files (*.json)");
    return kExitUsage;
  }
  // One tester for all files, as the coverage adds up across them. It keeps a reference to *rules,
  // which must therefore outlive it.
  CRulesTester tester(*rules);
  std::vector<CaseFileResult> results;
  for (const auto& [path, shown] : files) results.push_back(tester.RunCaseFile(path, shown));
  std::string out = RulesTestText(results, true);
  // Only after the last case has run, or ids and lines of later cases would be listed as missing.
  if (options.bCoverage) out += "\nCoverage:\n" + tester.CoverageText();
  WriteStdout(out);
  if (!options.strJUnit.empty()) {
    // Written after the text, so a failed write does not cost the results on standard output. It
    // still turns the exit code into kExitUsage, even when every expectation passed.
    if (const ErrorCode err = WriteWholeFile(ArgPath(options.strJUnit), RulesTestJUnit(results, true));
        err != kErrorSuccess) {
      PrintError(options.strJUnit + ": cannot be written (error " + std::to_string(err) + ")");
      return kExitUsage;
    }
  }
  return RulesTestExitCode(results);
}

}  // namespace

// Only registers the command; the work happens in the callback while the command line is parsed.
// exitCode is held by reference and has to live until then.
void AddRulesTestCommand(CLI::App* rules, int& exitCode) {
  // Shared with the callback, because this function returns before parsing begins and a local
  // object would be gone when the options are stored.
  auto options = std::make_shared<TestOptions>();
  auto* test = rules->add_subcommand(
      "test", "Run the test cases of DIR/tests over the plain rules of DIR (enciphered in memory, unsigned)");
  test->add_option("DIR", options->strDir, "a data folder of plain rules: product.txt, Troubles/*.txt, Solvara.ini, tests/")
      ->required();
  test->add_option("--junit", options->strJUnit, "also write the results as JUnit XML to this file");
  test->add_flag("--coverage", options->bCoverage,
                 "list, per rule file, the troubles no case names and the check lines no case's scan reached");
  test->footer(kCaseFormatHelp);
  test->callback([options, &exitCode] { exitCode = RunRulesTest(*options); });
}

}  // namespace solvix::cli
