// A report scan as a user runs it, the whole process, beside `wc -l` of the
// same file: `solvix-cli scan --report FILE --data DIR --json` and `wc -l FILE`
// are started as child processes in interleaved rounds, each timed from its
// start to its end, with the peak resident memory the system accounts to it.
// The reports are synthetic (tests/support/big_report.h), of three shapes
// (the typical mix; many short file rows in small folders; registry keys of
// 50 values), each in UTF-16 and in code page 1252 with the same rows, the
// UTF-16 file about 120 MB or as large as the reader's bound on lines allows
// (--mb; the row counts are scaled to that from small trial reports); its files
// stay in the page cache (each is read once before the first round), so
// `wc -l` is the cost of going over the file's bytes once.
//
// Prints, per report, the median of the rounds' ratios of the scan's time to
// wc's time (wall time, and processor time beside it) and the scan's peak
// resident memory over the size of the file, each beside its aim.
//
//   scan_process_bench [--rounds N] [--mb M] [--seed S] [--only SUBSTRING] [--dir FOLDER] [--bin FOLDER]
//
// --only keeps the reports whose name holds SUBSTRING ("small", "1252").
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
  std::string name;
  BigReportKind kind = BigReportKind::kTypical;
  ReportEncoding encoding;
  double timeAim = 0;    // scan time at most this many times wc's
  double memoryAim = 0;  // peak resident memory at most this many times the file
  std::filesystem::path path;
  BigReportFacts facts;
  std::vector<double> wc, scan, ratio, cpuRatio, peak;
  std::string firstOutput;
  bool failed = false;
};

// Lines at most: 120 MB of the shorter rows would run over the reader's
// bound (kMaxReportLines) and be refused unread.
constexpr double kLineBound = 950'000;

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  double megabytes = 120;
  std::uint64_t seed = 1;
  std::string only;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "sx-scan-process-bench";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--mb") == 0) megabytes = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
  }
  std::string bin = SX_BIN_DIR;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--bin") == 0) bin = argv[i + 1];
  }
  const std::string cli = bin + "/solvix-cli";
  const std::string data = bin + "/Data";
  std::filesystem::create_directories(dir);

  const struct {
    const char* name;
    BigReportKind kind;
  } kinds[] = {{"typical", BigReportKind::kTypical},
               {"small folders", BigReportKind::kSmallFolders},
               {"registry heavy", BigReportKind::kRegistryHeavy}};
  std::vector<Form> forms;
  for (const auto& kind : kinds) {
    for (const ReportEncoding& encoding : {ReportEncoding::Utf16(), ReportEncoding::CodePage(1252)}) {
      Form form;
      form.name = std::string(kind.name) + (encoding.bUtf16 ? " UTF-16" : " 1252");
      if (!only.empty() && form.name.find(only) == std::string::npos) continue;
      form.kind = kind.kind;
      form.encoding = encoding;
      form.timeAim = 4;
      form.memoryAim = 1.2;
      forms.push_back(form);
    }
  }
  for (Form& form : forms) {
    std::string file = form.name;
    std::replace(file.begin(), file.end(), ' ', '-');
    form.path = dir / (file + ".qrp");
    // The row counts that give the wanted size of UTF-16, from two trial
    // reports (size and lines grow in a line with the scale, beside rows
    // that do not scale), within the reader's bound on lines; the code page
    // form holds the same rows, so the two must list the same troubles.
    BigReportShape shape{ReportEncoding::Utf16(), 0.02, form.kind, seed};
    double trialBytes[2] = {}, trialLines[2] = {};
    const double trialScales[2] = {0.02, 0.1};
    for (int trial = 0; trial < 2; ++trial) {
      shape.scale = trialScales[trial];
      if (!WriteBigReport(form.path.string(), shape, &form.facts)) {
        std::fprintf(stderr, "cannot write %s\n", form.path.c_str());
        return 1;
      }
      trialBytes[trial] = static_cast<double>(form.facts.bytes);
      trialLines[trial] = static_cast<double>(form.facts.lines);
    }
    auto scaleFor = [&](const double* measured, double wanted) {
      const double perScale = (measured[1] - measured[0]) / (trialScales[1] - trialScales[0]);
      const double fixed = measured[0] - perScale * trialScales[0];
      return std::max(0.001, (wanted - fixed) / perScale);
    };
    shape.scale = std::min(scaleFor(trialBytes, megabytes * 1e6), scaleFor(trialLines, kLineBound));
    shape.encoding = form.encoding;
    if (!WriteBigReport(form.path.string(), shape, &form.facts)) {
      std::fprintf(stderr, "cannot write %s\n", form.path.c_str());
      return 1;
    }
    // Into the page cache.
    if (bench::ReadThrough(form.path) != form.facts.bytes) return 1;
    std::printf("%-22s %s: %.1f MB, %zu lines\n", form.name.c_str(), form.path.c_str(), form.facts.bytes / 1e6,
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
  std::printf("%-22s %9s %9s %9s %16s %6s %8s %10s %9s %6s\n", "report", "file MB", "wc -l s", "scan s", "scan/wc",
              "aim", "cpu/cpu", "peak MB", "peak/file", "aim");
  bool failed = false;
  for (const Form& form : forms) {
    const double peak = Median(form.peak);
    char range[64];
    std::snprintf(range, sizeof range, "%.1f (%.1f-%.1f)", Median(form.ratio),
                  *std::min_element(form.ratio.begin(), form.ratio.end()),
                  *std::max_element(form.ratio.begin(), form.ratio.end()));
    std::printf("%-22s %9.1f %9.3f %9.3f %16s %6.1f %8.1f %10.1f %9.2f %6.1f%s\n", form.name.c_str(),
                form.facts.bytes / 1e6,
                Median(form.wc), Median(form.scan), range, form.timeAim, Median(form.cpuRatio), peak / 1e6,
                peak / static_cast<double>(form.facts.bytes), form.memoryAim, form.failed ? "  FAILED" : "");
    failed |= form.failed;
  }
  // The two encodings of one shape hold the same rows.
  for (std::size_t i = 0; i + 1 < forms.size(); ++i) {
    if (forms[i].kind == forms[i + 1].kind && forms[i].firstOutput != forms[i + 1].firstOutput) {
      std::printf("the two encodings of the %s report gave different results\n", forms[i].name.c_str());
      failed = true;
    }
  }
  return failed ? 1 : 0;
}
