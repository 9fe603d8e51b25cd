// solvix-cli rules lint: plain rule text (UTF-8 or UTF-16, as rule authors
// write it) checked without a computer and without enciphering. The parts
// live in sx_cli_run, where tests reach them in process: the files
// (lint_files.h), the judge (lint_judge.h) and the writers (lint_output.h);
// this file parses the options and runs them in turn.
#include <memory>
#include <string>
#include <vector>

#include "checks/check_families.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/lint_files.h"
#include "cli/lint_judge.h"
#include "cli/lint_output.h"
#include "cli/lint_paths.h"
#include "engine/keyword_registry.h"
#include "engine/param_mgr.h"
#include "platform/console.h"

namespace solvix::cli {

namespace {

// The parser writes a member only when its option is given, so these initial values are the
// command's defaults. The spelling of format and fail-on is checked in RunLint.
struct LintOptions {
  std::vector<std::string> arrPaths;
  std::string strData;
  std::string strFormat = "text";
  std::string strFailOn = "warning";
};

int RunLint(const LintOptions& options) {
  if (options.strFormat != "text" && options.strFormat != "sarif") {
    PrintError("--format is text or sarif");
    return kExitUsage;
  }
  if (options.strFailOn != "error" && options.strFailOn != "warning") {
    PrintError("--fail-on is error or warning");
    return kExitUsage;
  }
  std::vector<LintFile> files;
  for (const std::string& arg : options.arrPaths) {
    // One bad path ends the run before anything is linted. A file reached through two arguments is
    // listed, and linted, twice.
    if (FindLintFiles(arg, &files) != kErrorSuccess) {
      PrintError(arg + ": no such file or folder");
      return kExitUsage;
    }
  }
  if (files.empty()) {
    PrintError("no rule text (*.txt) to lint");
    return kExitUsage;
  }
  // Handlers are registered before the linter is built on them, and keywords and params are
  // declared ahead of it, so they outlive it.
  CKeywordHandlerMgr keywords;
  if (const ErrorCode err = RegisterCheckFamilies(keywords); err != kErrorSuccess) {
    PrintError("the check handlers cannot be registered (error " + std::to_string(err) + ")");
    return kExitFailure;
  }
  const CParamMgr params;
  CRuleLinter linter(keywords, params);
  // front() is valid because files would be empty without a path. A folder from --data comes back
  // untested, hence the check that follows; without a data folder the run goes on with fewer
  // checks.
  if (const auto data = FindLintDataFolder(options.strData, options.arrPaths.front())) {
    if (!IsLintFolder(*data)) {
      PrintError(ToUtf8(*data) + ": no such data folder");
      return kExitUsage;
    }
    linter.UseDataFolder(*data);
  } else {
    PrintError("no data folder (give --data DIR): products, descriptions and guide pages are not checked");
  }
  // One linter takes the files in turn and gathers the findings of all of them, so Findings is
  // read after the loop.
  for (const LintFile& file : files) linter.Lint(file);

  const std::vector<LintFinding>& findings = linter.Findings();
  WriteStdout(options.strFormat == "sarif" ? LintSarif(findings) : LintText(findings));
  return LintExitCode(findings, options.strFailOn == "warning");
}

}  // namespace

void AddLintCommand(CLI::App* rules, int& exitCode) {
  // Shared ownership, since parsing happens after this function returns: the copy in the callback
  // keeps the options alive for the parser's references. exitCode is held by reference and has to
  // outlive the parsing too.
  auto options = std::make_shared<LintOptions>();
  auto* lint = rules->add_subcommand("lint", "Check plain rule text (UTF-8 or UTF-16) without enciphering it");
  lint->add_option("FILE_OR_FOLDER", options->arrPaths,
                   "plain rule files, or folders: a data folder lints product.txt and Troubles/*.txt")
      ->required();
  lint->add_option("--data", options->strData,
                   "the data folder whose product.txt and Guide/ the rules are checked against (default: the one the "
                   "first path belongs to)");
  lint->add_option("--format", options->strFormat, "text (path:line:column: ...) or sarif (SARIF 2.1.0)");
  lint->add_option("--fail-on", options->strFailOn, "error or warning: the least finding that makes the exit code 1");
  lint->callback([options, &exitCode] { exitCode = RunLint(*options); });
}

}  // namespace solvix::cli
