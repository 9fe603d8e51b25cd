// A large synthetic report for the benchmarks: mostly file, registry and
// module rows, in the collector's Unicode form or in an 8-bit code page
// (then announced by a "^:cp:" line), with English labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/report_writer.h"

namespace solvix::report_testing {

struct BigReportShape {
  ReportEncoding encoding = ReportEncoding::Utf16();
  // Every table's row count is multiplied by this; 1 gives about 66 MB of
  // UTF-16 (33 MB in an 8-bit code page).
  double scale = 1;
};

struct BigReportFacts {
  std::uint64_t bytes = 0;  // the file's size
  std::size_t lines = 0;    // lines, each ended by CR LF
};

// Writes the report to `path` (a path of this system, UTF-8). False when the
// file cannot be written.
bool WriteBigReport(const std::string& path, const BigReportShape& shape, BigReportFacts* facts);

// The path of one file row of the report ("c:\...\component0.dll", lower
// case) and the name of its last module row, for a check that the tables
// were built.
WString BigReportFirstFile();
WString BigReportLastModule(const BigReportShape& shape);

}  // namespace solvix::report_testing
