// solvix-cli find | verify | scan: the runs of the main window without a
// window. The rows are the ones the main window would list; status texts are
// progress on stderr (see CStatusLine); Ctrl+C cancels the job through its
// cancel flag.
#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/scan_output.h"
#include "cli/scan_page.h"
#include "cli/scan_run.h"
#include "cli/status_line.h"
#include "cli/triage.h"
#include "engine/result_list.h"
#include "engine/scan_explain.h"
#include "platform/console.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "platform/interrupt.h"
#include "platform/path_info.h"

namespace solvix::cli {

namespace {

// Runs one job to its end on the data folder; nullopt (after a message) when
// the folder cannot be used.
std::optional<RunOutcome> RunJob(const RunSetup& setup, const RunOptions& options, RunKind kind, const WString& input) {
  CRunEngine engine(setup, kind);
  if (engine.Ready() != kErrorSuccess) {
    PrintError(engine.DescribeNotReady());
    return std::nullopt;
  }
  CStatusLine statusLine(options.bQuiet, options.bVerbose, StderrTerminalColumns());
  RunHooks hooks;
  hooks.onStatus = [&statusLine](const WString& text) { statusLine.Show(text); };
  hooks.cancelRequested = [] { return InterruptRequested(); };
  hooks.bExplain = options.bExplain;
  WatchInterrupt();
  RunOutcome outcome = engine.Run(input, hooks);
  statusLine.Finish();
  if (!outcome.bStarted) PrintError("the scan job cannot be started");
  return outcome;
}

// Exit status of a finished run: 1 when it listed any row that counts.
int Finish(const std::optional<RunOutcome>& outcome, bool json, bool rowsCount, const WString& input = {}) {
  if (!outcome) return kExitUsage;
  if (!outcome->bCompleted) {
    PrintError("cancelled");
    return kExitFailure;
  }
  PrintRows(*outcome, json);
  // Whatever the rows say, a file the run could not use makes them no verdict.
  for (const UnusableFileNote& note : outcome->arrUnusable) PrintError(DescribeUnusableFile(note));
  if (!outcome->arrUnusable.empty()) return kExitFailure;
  // Nor are the rows of a report that ended early the whole verdict: they
  // are listed, and the run fails.
  if (!outcome->strTruncation.empty()) {
    PrintError(DescribeTruncation(input, outcome->strTruncation));
    return kExitFailure;
  }
  if (!rowsCount) return kExitOk;
  for (const ResultRow& row : outcome->arrRows) {
    if (!IsPlaceholder(row)) return kExitFound;
  }
  return kExitOk;
}

// A run to its end on the data folder, taken as the command's trust says
// (kExitUsage when it cannot be used); with `htmlPath`, a run that came to a
// verdict also writes its result page there.
int RunCommand(const RunOptions& options, RunKind kind, const WString& input, bool rowsCount,
               const std::string& htmlPath = {}) {
  const std::optional<RunSetup> setup = PrepareRun(options, ChooseRulesTrust(options, kind));
  if (!setup) return kExitUsage;
  const std::optional<RunOutcome> outcome = RunJob(*setup, options, kind, input);
  const int exitCode = Finish(outcome, options.bJson, rowsCount, input);
  // A truncated report's page says so beside the rows it gave.
  const bool verdict = exitCode == kExitOk || exitCode == kExitFound || (outcome && !outcome->strTruncation.empty());
  if (htmlPath.empty() || !verdict) return exitCode;
  const int pageCode = WriteScanPage(htmlPath, setup->bundle, input, *outcome);
  return pageCode == kExitOk ? exitCode : pageCode;
}

void AddDataOptions(CLI::App* command, RunOptions& options, bool withLang) {
  command->add_option("--data", options.strData, "the folder with product.db, Troubles\\ and Solvara.ini");
  if (withLang) command->add_option("--lang", options.strLang, "the language whose descriptions are listed");
  command->add_flag("--json", options.bJson, "one JSON object instead of a table");
  command->add_flag("--quiet", options.bQuiet, "no status texts (on a terminal they rewrite one line of stderr)");
  command->add_flag("--verbose", options.bVerbose, "every status text on a line of its own on stderr");
}

}  // namespace

void AddUnsignedRulesOption(CLI::App* command, RunOptions& options) {
  command->add_flag("--unsigned-rules", options.bUnsignedRules,
                    "carry out the rules of the data folder without checking their signature (a rule author's own "
                    "rules; a warning on stderr and in the JSON)");
}

void RegisterEngineCommands(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<RunOptions>();
  auto text = std::make_shared<std::string>();
  auto reports = std::make_shared<std::vector<std::string>>();
  auto triage = std::make_shared<TriageArgs>();
  auto html = std::make_shared<std::string>();

  CLI::App* find = app.add_subcommand("find", "list the troubles whose identifier or description contains TEXT");
  find->add_option("TEXT", *text, "the text to look for (empty lists every trouble)")->required();
  AddDataOptions(find, *options, true);
  AddUnsignedRulesOption(find, *options);
  find->callback([options, text, &exitCode] {
    exitCode = RunCommand(*options, RunKind::kFind, FromUtf8(*text), false);
  });

  CLI::App* verify = app.add_subcommand("verify", "list the badly formed lines of the rule files");
  AddDataOptions(verify, *options, false);
  verify->callback([options, &exitCode] {
    exitCode = RunCommand(*options, RunKind::kVerify, WString(), true);
  });

  CLI::App* scan = app.add_subcommand("scan", "scan this computer (Windows) or a system report for troubles");
  scan->add_option("--report", *reports,
                   "a system report (.qrp) to scan instead of this computer; several are scanned in parallel");
  AddTriageOptions(scan, *triage);
  scan->add_flag("--explain", options->bExplain,
                 "after the rows, every trouble line by line: codes, flags and why it was found or not");
  scan->add_option("--html", *html,
                   "also write the result page for a support ticket to this file: one HTML file with the "
                   "rows, their details and guide pages");
  AddDataOptions(scan, *options, true);
  AddUnsignedRulesOption(scan, *options);
  scan->callback([options, reports, triage, html, &exitCode] {
    if (triage->Wanted(reports->size())) {
      if (!html->empty()) {
        PrintError("--html scans one report, without --jobs and --summary");
        exitCode = kExitUsage;
        return;
      }
      exitCode = RunTriageCommand(*options, *triage, *reports);
      return;
    }
    if (!reports->empty()) {
      const WString path = FullPathOf(ArgPath(reports->front()));
      if (const std::optional<std::string> problem = ReportPathProblem(path)) {
        PrintError(*problem);
        exitCode = kExitFailure;
        return;
      }
      exitCode = RunCommand(*options, RunKind::kReport, path, true, *html);
      return;
    }
#ifndef _WIN32
    PrintError("a live scan needs Windows; on this system use --report FILE");
    exitCode = kExitUsage;
#else
    exitCode = RunCommand(*options, RunKind::kLive, WString(), true, *html);
#endif
  });
}

}  // namespace solvix::cli
