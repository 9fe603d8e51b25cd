// scan --report A B ... [--jobs N] [--summary]: the triage as a command.
#include <CLI/CLI.hpp>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/triage.h"
#include "platform/console.h"
#include "platform/folder.h"
#include "platform/interrupt.h"

namespace solvix::cli {

void AddTriageOptions(CLI::App* scan, TriageArgs& args) {
  // PositiveNumber turns away --jobs 0, so an nJobs of 0 can only mean that the option was not
  // given; TriageArgs::Wanted relies on this.
  scan->add_option("--jobs", args.nJobs,
                   "reports scanned at once, each by an engine set of its own (default: one per processor core); "
                   "prints a JSON Lines record per report")
      ->check(CLI::PositiveNumber);
  scan->add_flag("--summary", args.bSummary,
                 "instead of the records: each trouble with the number of reports that show it");
}

int RunTriageCommand(const RunOptions& options, const TriageArgs& args, const std::vector<std::string>& reports) {
  // Wanted(0) is true once --jobs or --summary is given, so a triage can be asked for with no
  // report at all.
  if (reports.empty()) {
    PrintError("--jobs and --summary go with --report");
    return kExitUsage;
  }
  if (options.bExplain) {
    PrintError("--explain scans one report, without --jobs and --summary");
    return kExitUsage;
  }
  if (!args.strBaselineFolder.empty() && args.bSummary) {
    PrintError("--baseline DIR compares each report in its record: without --summary");
    return kExitUsage;
  }
  WString baselineFolder;
  if (!args.strBaselineFolder.empty()) {
    baselineFolder = FullPathOf(ArgPath(args.strBaselineFolder));
    FileStatus status;
    // The status is looked at only when the call succeeded; a path that cannot be queried and one
    // that names a file are refused alike, before any rules are prepared.
    if (GetFileStatus(baselineFolder, &status) != kErrorSuccess || !status.IsDirectory()) {
      PrintError("--baseline " + ShownPath(baselineFolder) +
                 ": no folder (with several reports, --baseline names the folder of their earlier results)");
      return kExitUsage;
    }
  }
  // Made once for the whole triage and passed to RunTriage by reference, so it has to live in this
  // frame until that call returns.
  const std::optional<RunSetup> setup = PrepareRun(options, ChooseRulesTrust(options, RunKind::kReport));
  if (!setup) return kExitUsage;
  TriageOptions triage;
  for (const std::string& report : reports) triage.arrReports.push_back(ArgPath(report));
  triage.nJobs = args.nJobs;
  triage.bSummary = args.bSummary;
  triage.bJson = options.bJson;
  triage.bQuiet = options.bQuiet;
  triage.bVerbose = options.bVerbose;
  triage.nTerminalColumns = StderrTerminalColumns();
  // Still empty when --baseline was not given, and then no report is compared.
  triage.strBaselineFolder = baselineFolder;
  triage.bFailOnNew = args.bFailOnNew;
  TriageIo io;
  io.write = [](std::string_view text) { WriteStdout(text); };
  io.cancelRequested = [] { return InterruptRequested(); };
  // Set before the scans start, so that a Ctrl+C during them shows in cancelRequested, which
  // RunTriage polls; a cancelled triage returns kExitFailure.
  WatchInterrupt();
  return RunTriage(*setup, triage, io);
}

}  // namespace solvix::cli
