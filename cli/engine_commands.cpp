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

// What a scan compares with: --baseline, and whether only new troubles
// make the exit status 1.
struct BaselineArgs {
  std::string strPath;
  bool bFailOnNew = false;
};

// Runs one job to its end on the data folder; nullopt (after a message) when
// the folder cannot be used. With a baseline, the earlier result is read
// first (a report scanned by a report scan's engine set), so that a baseline
// that cannot be used stops the call before the scan: *failed then.
std::optional<RunOutcome> RunJob(const RunSetup& setup, const RunOptions& options, RunKind kind, const WString& input,
                                 const std::string& baselinePath = {}, bool* failed = nullptr) {
  CRunEngine engine(setup, kind);
  if (engine.Ready() != kErrorSuccess) {
    PrintError(engine.DescribeNotReady());
    return std::nullopt;
  }
  CStatusLine statusLine(options.bQuiet, options.bVerbose, StderrTerminalColumns());
  RunHooks hooks;
  hooks.onStatus = [&statusLine](const WString& text) { statusLine.Show(text); };
  hooks.cancelRequested = [] { return InterruptRequested(); };
  WatchInterrupt();
  std::optional<EarlierResult> earlier;
  if (!baselinePath.empty()) {
    std::optional<CRunEngine> reportEngine;
    if (kind != RunKind::kReport) {
      reportEngine.emplace(setup, RunKind::kReport, 1);
      if (reportEngine->Ready() != kErrorSuccess) {
        PrintError(reportEngine->DescribeNotReady());
        return std::nullopt;
      }
    }
    std::string message;
    earlier = ReadEarlierResult(FullPathOf(ArgPath(baselinePath)), reportEngine ? *reportEngine : engine, hooks,
                                &message);
    if (!earlier) {
      statusLine.Finish();
      PrintError("--baseline " + message);
      *failed = true;
      return std::nullopt;
    }
  }
  hooks.bExplain = options.bExplain;
  RunOutcome outcome = engine.Run(input, hooks);
  statusLine.Finish();
  if (!outcome.bStarted) PrintError("the scan job cannot be started");
  if (earlier) outcome.baseline = CompareWithEarlier(outcome.arrRows, outcome.arrUnjudged, *earlier);
  return outcome;
}

// Exit status of a finished run: 1 when it listed any row that counts.
// With --fail-on-new, 1 only when the comparison lists a new trouble.
int Finish(const std::optional<RunOutcome>& outcome, bool json, bool rowsCount, const WString& input = {},
           bool failOnNew = false) {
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
  if (failOnNew) return outcome->baseline && !outcome->baseline->arrNew.empty() ? kExitFound : kExitOk;
  for (const ResultRow& row : outcome->arrRows) {
    if (!IsPlaceholder(row)) return kExitFound;
  }
  return kExitOk;
}

// A run to its end on the data folder, taken as the command's trust says
// (kExitUsage when it cannot be used); with `htmlPath`, a run that came to a
// verdict also writes its result page there.
int RunCommand(const RunOptions& options, RunKind kind, const WString& input, bool rowsCount,
               const std::string& htmlPath = {}, const BaselineArgs& baseline = {}) {
  const std::optional<RunSetup> setup = PrepareRun(options, ChooseRulesTrust(options, kind));
  if (!setup) return kExitUsage;
  bool baselineFailed = false;
  const std::optional<RunOutcome> outcome = RunJob(*setup, options, kind, input, baseline.strPath, &baselineFailed);
  if (baselineFailed) return kExitFailure;
  const int exitCode = Finish(outcome, options.bJson, rowsCount, input, baseline.bFailOnNew);
  // A truncated report's page says so beside the rows it gave.
  const bool verdict = exitCode == kExitOk || exitCode == kExitFound || (outcome && !outcome->strTruncation.empty());
  if (htmlPath.empty() || !verdict) return exitCode;
  const int pageCode = WriteScanPage(htmlPath, setup->bundle, input, *outcome);
  return pageCode == kExitOk ? exitCode : pageCode;
}

void AddDataOptions(CLI::App* command, RunOptions& options, bool withLang) {
  command->add_option("--data", options.strData, "the folder with product.db, Troubles\\ and Solvara.ini");
  // The verify command passes false, so it has no --lang and strLang keeps its default there.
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
  auto baseline = std::make_shared<BaselineArgs>();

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
  scan->add_option("--baseline", baseline->strPath,
                   "compare with an earlier result: an earlier report (.qrp, scanned now with the same data folder) "
                   "or the saved --json output of an earlier scan; lists the troubles new, fixed, unchanged and "
                   "not judged. With several reports: a folder, each report compared with the file of its name "
                   "there (NAME.qrp, else NAME.json)");
  scan->add_flag("--fail-on-new", baseline->bFailOnNew,
                 "with --baseline: exit status 1 only when a trouble is new since the earlier result");
  scan->footer(std::string(kExitCodesHelp) +
               "  With --fail-on-new the status is 1 only for a trouble new since --baseline, else 0\n"
               "  (2 and 3 as above; a --baseline that cannot be used is 3).\n");
  AddDataOptions(scan, *options, true);
  AddUnsignedRulesOption(scan, *options);
  scan->callback([options, reports, triage, html, baseline, &exitCode] {
    if (baseline->bFailOnNew && baseline->strPath.empty()) {
      PrintError("--fail-on-new goes with --baseline");
      exitCode = kExitUsage;
      return;
    }
    if (triage->Wanted(reports->size())) {
      if (!html->empty()) {
        PrintError("--html scans one report, without --jobs and --summary");
        exitCode = kExitUsage;
        return;
      }
      triage->strBaselineFolder = baseline->strPath;
      triage->bFailOnNew = baseline->bFailOnNew;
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
      exitCode = RunCommand(*options, RunKind::kReport, path, true, *html, *baseline);
      return;
    }
#ifndef _WIN32
    PrintError("a live scan needs Windows; on this system use --report FILE");
    exitCode = kExitUsage;
#else
    exitCode = RunCommand(*options, RunKind::kLive, WString(), true, *html, *baseline);
#endif
  });
}

}  // namespace solvix::cli
