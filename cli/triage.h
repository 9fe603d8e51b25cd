// Triage: many system reports scanned in one call, each worker thread with an
// engine set of its own (CRunEngine), taking the next report from a shared
// index. Every report gives one JSON Lines record, written in the order the
// reports were given as soon as it and all before it are done; or, with the
// summary, a table of the troubles and how many reports show each.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/scan_run.h"

namespace CLI {
class App;
}

namespace solvix::cli {

struct TriageOptions {
  std::vector<WString> arrReports;  // as given; the records name them so
  unsigned nJobs = 0;               // engine sets at work at once; 0: one per processor core
  bool bSummary = false;
  bool bJson = false;  // the summary as one JSON object
  bool bQuiet = false;
  bool bVerbose = false;      // a line on stderr for every finished report
  int nTerminalColumns = 0;   // of stderr, 0 when it is no terminal: the progress line's width
  // With a folder: each report compared with the file of its name there
  // (NAME.qrp, else NAME.json with the report's name before its extension);
  // a report without one is compared with nothing and its record says so.
  WString strBaselineFolder;
  bool bFailOnNew = false;  // exit status 1 only for a trouble new since its earlier result
};

struct TriageIo {
  std::function<void(std::string_view)> write;  // standard output
  std::function<bool()> cancelRequested;        // polled while reports are scanned; may be empty
};

// Scans every report of `options` and writes what it found. Exit status:
// kExitFailure when a report failed (or the triage was cancelled), else
// kExitFound when a report listed a trouble (with bFailOnNew: a trouble new
// since its earlier result), else kExitOk; kExitUsage when the engine sets
// cannot be made. An earlier result that is there but cannot be used fails
// its report.
int RunTriage(const RunSetup& setup, const TriageOptions& options, const TriageIo& io);

// The options of `scan` that ask for a triage, beside its --report.
struct TriageArgs {
  unsigned nJobs = 0;  // 0 while --jobs is not given
  bool bSummary = false;
  std::string strBaselineFolder;  // --baseline, a folder here
  bool bFailOnNew = false;
  // A triage: several reports, or --jobs or --summary given. One report
  // alone is the plain report scan.
  bool Wanted(std::size_t reports) const { return reports > 1 || nJobs > 0 || bSummary; }
};

void AddTriageOptions(CLI::App* scan, TriageArgs& args);

// The file in `folder` that holds the earlier result of `report`: the one
// of the same name, else the report's name with ".json"; nullopt when
// neither is there.
std::optional<WString> FindCounterpart(const WString& folder, const WString& report);
// The triage of `reports` (paths from the command line) with Ctrl+C watched.
int RunTriageCommand(const RunOptions& options, const TriageArgs& args, const std::vector<std::string>& reports);

}  // namespace solvix::cli
