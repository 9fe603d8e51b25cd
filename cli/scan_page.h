// scan --html: the result page of a finished scan written to a file (the
// page itself: cli/html_page.h).
#pragma once

#include <string>

#include "cli/scan_run.h"

namespace solvix::cli {

// Writes the page of `outcome` to `outPath` (as given on the command line),
// with the guide pages of the data folder `dataFolder`. `reportPath` is the
// report scanned, empty for a live scan. kExitOk, or kExitFailure after a
// message when the file cannot be written; a file left half written is
// removed.
int WriteScanPage(const std::string& outPath, const WString& dataFolder, const WString& reportPath,
                  const RunOutcome& outcome);

}  // namespace solvix::cli
