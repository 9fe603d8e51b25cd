// A report scan as a user runs it, the whole process, beside `wc -l` of the
// same file: `solvix-cli scan --report FILE --data DIR --json` and `wc -l FILE`
// are started as child processes in interleaved rounds, each timed from its
// start to its end, with the peak resident memory the system accounts to it.
// The report is synthetic (tests/support/big_report.h), about 120 MB of
// UTF-16 and the same content in code page 1252; its files stay in the page
// cache (each is read once before the first round), so `wc -l` is the cost of
// going over the file's bytes once.
//
// Prints, per form of the report, the median of the rounds' ratios of the
// scan's time to wc's time (wall time, and processor time beside it) and the
// scan's peak resident memory over the size of the file.
//
//   scan_process_bench [--rounds N] [--scale X] [--dir FOLDER] [--bin FOLDER]
//
// --bin takes solvix-cli and Data from another build's bin folder (an older
// build, to set figures side by side).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "tests/support/big_report.h"
#include "tests/support/report_writer.h"

namespace {

using namespace solvix;
using namespace solvix::report_testing;
using bench::ChildRun;
using bench::Median;
using bench::ReadFile;

struct Form {
  const char* name = "";
  ReportEncoding encoding;
  double timeAim = 0;    // scan time at most this many times wc's
  double memoryAim = 0;  // peak resident memory at most this many times the file
  std::filesystem::path path;
  BigReportFacts facts;
  std::vector<double> wc, scan, ratio, cpuRatio, peak;
  std::string firstOutput;
  bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  double scale = 1.82;  // about 120 MB of UTF-16
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "sx-scan-process-bench";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--scale") == 0) scale = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
  }
  std::string bin = SX_BIN_DIR;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--bin") == 0) bin = argv[i + 1];
  }
  const std::string cli = bin + "/solvix-cli";
  const std::string data = bin + "/Data";
  std::filesystem::create_directories(dir);

  std::vector<Form> forms(2);
  forms[0].name = "UTF-16";
  forms[0].encoding = ReportEncoding::Utf16();
  forms[0].timeAim = 8;
  forms[0].memoryAim = 1.3;
  forms[1].name = "code page 1252";
  forms[1].encoding = ReportEncoding::CodePage(1252);
  forms[1].timeAim = 10;
  forms[1].memoryAim = 2.5;
  for (Form& form : forms) {
    form.path = dir / (form.encoding.bUtf16 ? "utf16.qrp" : "cp1252.qrp");
    if (!WriteBigReport(form.path.string(), BigReportShape{form.encoding, scale}, &form.facts)) {
      std::fprintf(stderr, "cannot write %s\n", form.path.c_str());
      return 1;
    }
    // Into the page cache.
    if (bench::ReadThrough(form.path) != form.facts.bytes) return 1;
    std::printf("%-15s %s: %.1f MB, %zu lines\n", form.name, form.path.c_str(), form.facts.bytes / 1e6,
                form.facts.lines);
  }
  const std::string out = (dir / "out.txt").string();
  for (int round = 0; round < rounds; ++round) {
    for (Form& form : forms) {
      const ChildRun wc = bench::RunChild({"wc", "-l", form.path.string()}, out);
      const std::string counted = ReadFile(out);
      if (wc.status != 0 || std::strtoull(counted.c_str(), nullptr, 10) != form.facts.lines) form.failed = true;
      const ChildRun scan =
          bench::RunChild({cli, "scan", "--report", form.path.string(), "--data", data, "--json"}, out);
      // 0: nothing found, 1: troubles listed; the same list every time.
      const std::string listed = ReadFile(out);
      if (scan.status < 0 || scan.status > 1 || listed.empty()) form.failed = true;
      if (round == 0) form.firstOutput = listed;
      if (listed != form.firstOutput) form.failed = true;
      form.wc.push_back(wc.seconds);
      form.scan.push_back(scan.seconds);
      form.ratio.push_back(wc.seconds > 0 ? scan.seconds / wc.seconds : 0);
      form.cpuRatio.push_back(wc.cpuSeconds > 0 ? scan.cpuSeconds / wc.cpuSeconds : 0);
      form.peak.push_back(scan.peakBytes);
    }
  }
  std::printf("\n%d rounds, medians; each round runs wc -l and the scan one after the other\n", rounds);
  std::printf("scan/wc: wall time (lowest-highest); cpu/cpu: processor time, user and system, steadier on a shared "
              "machine\n");
  std::printf("%-15s %9s %9s %9s %16s %6s %8s %10s %9s %6s\n", "report", "file MB", "wc -l s", "scan s", "scan/wc",
              "aim", "cpu/cpu", "peak MB", "peak/file", "aim");
  bool failed = false;
  for (const Form& form : forms) {
    const double peak = Median(form.peak);
    char range[64];
    std::snprintf(range, sizeof range, "%.1f (%.1f-%.1f)", Median(form.ratio),
                  *std::min_element(form.ratio.begin(), form.ratio.end()),
                  *std::max_element(form.ratio.begin(), form.ratio.end()));
    std::printf("%-15s %9.1f %9.3f %9.3f %16s %6.1f %8.1f %10.1f %9.2f %6.1f%s\n", form.name, form.facts.bytes / 1e6,
                Median(form.wc), Median(form.scan), range, form.timeAim, Median(form.cpuRatio), peak / 1e6,
                peak / static_cast<double>(form.facts.bytes), form.memoryAim, form.failed ? "  FAILED" : "");
    failed |= form.failed;
  }
  if (forms[0].firstOutput != forms[1].firstOutput) {
    std::printf("the two forms of the report gave different results\n");
    failed = true;
  }
  return failed ? 1 : 0;
}
