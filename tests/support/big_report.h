// A large synthetic report for the benchmarks: mostly file, registry and
// module rows, in the collector's Unicode form or in an 8-bit code page
// (then announced by a "^:cp:" line), with English labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/report_writer.h"

namespace solvix::report_testing {

// Which rows dominate the report. kTypical is the collector's usual mix
// (folders of 70 files, registry keys of 8 values, many modules); kSmallFolders
// is many short file rows in folders of a few files each; kRegistryHeavy is
// registry keys of 50 values with few files.
enum class BigReportKind { kTypical, kSmallFolders, kRegistryHeavy };

struct BigReportShape {
  ReportEncoding encoding = ReportEncoding::Utf16();
  // Every table's row count is multiplied by this; 1 gives about 66 MB of
  // UTF-16 (33 MB in an 8-bit code page) for kTypical.
  double scale = 1;
  BigReportKind kind = BigReportKind::kTypical;
  // Draws the varying parts of names and values in the kinds other than
  // kTypical (whose rows are fixed), so that a run can be repeated.
  std::uint64_t seed = 1;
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
WString BigReportFirstFile();  // kTypical only
WString BigReportLastModule(const BigReportShape& shape);

}  // namespace solvix::report_testing
