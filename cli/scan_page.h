// scan --html: the result page of a finished scan written to a file (the
// page itself: cli/html_page.h).
#pragma once

#include <string>

#include "cli/scan_run.h"

namespace solvix::cli {

// Writes the page of `outcome` to `outPath` (as given on the command line),
// with the guide pages of the data folder, read through `bundle` (the
// run's: signed pages and images are checked as they are read). `reportPath` is the
// report scanned, empty for a live scan. kExitOk, or kExitFailure after a
// message when the file cannot be written; a file left half written is
// removed.
int WriteScanPage(const std::string& outPath, const CRuleBundle& bundle, const WString& reportPath,
                  const RunOutcome& outcome);

}  // namespace solvix::cli
