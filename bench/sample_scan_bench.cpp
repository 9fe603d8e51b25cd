// One small scan as a user runs it, the whole process: `solvix-cli scan
// --report sample.qrp --data DIR --json` over the shipped sample report
// (data/sample, with the files the collector put beside it), beside `cat` of
// the same report and of every file of the data folder, which is the least a
// scan has to read. Both are started as child processes in interleaved
// rounds, each timed from its start to its end; the files stay in the page
// cache. A small scan costs its start (the rules checked and prepared, the
// settings read) more than its report, so this is what a user waits for on
// one report.
//
// Prints the medians and the ratio of the scan's wall time to cat's, beside
// its aim, with the machine's load (it is shared with other builders).
//
//   sample_scan_bench [--rounds N] [--dir FOLDER] [--bin FOLDER]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_process.h"

namespace {

using solvix::bench::ChildRun;
using solvix::bench::Median;
using solvix::bench::ReadFile;
using solvix::bench::RunChild;

constexpr double kTimeAim = 3;  // the scan's wall time at most this many times cat's

}  // namespace

int main(int argc, char** argv) {
  int rounds = 31;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "sx-sample-scan-bench";
  std::string bin = SX_BIN_DIR;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
    if (std::strcmp(argv[i], "--bin") == 0) bin = argv[i + 1];
  }
  const std::string cli = bin + "/solvix-cli";
  const std::string data = bin + "/Data";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy(SX_SOURCE_DIR "/data/sample", dir, std::filesystem::copy_options::recursive);
  const std::string report = (dir / "sample.qrp").string();
  std::vector<std::string> cat{"cat", report};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
    if (entry.is_regular_file()) cat.push_back(entry.path().string());
  }
  const std::string out = (dir / "out.txt").string();
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("%s and %zu files of %s; %d rounds, load average %.1f %.1f %.1f on %u cores\n", report.c_str(),
              cat.size() - 2, data.c_str(), rounds, load[0], load[1], load[2],
              static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN)));
  bool failed = false;
  std::string first;
  std::vector<double> catTimes, scanTimes, ratio, cpuRatio;
  for (int round = 0; round < rounds; ++round) {
    const ChildRun catRun = RunChild(cat, out);
    failed |= catRun.status != 0;
    const ChildRun scan = RunChild({cli, "scan", "--report", report, "--data", data, "--json"}, out);
    // 1: troubles listed, the same list every time.
    const std::string listed = ReadFile(out);
    if (round == 0) first = listed;
    failed |= scan.status != 1 || listed.empty() || listed != first;
    catTimes.push_back(catRun.seconds);
    scanTimes.push_back(scan.seconds);
    ratio.push_back(catRun.seconds > 0 ? scan.seconds / catRun.seconds : 0);
    cpuRatio.push_back(catRun.cpuSeconds > 0 ? scan.cpuSeconds / catRun.cpuSeconds : 0);
  }
  std::printf("%12s %12s %18s %6s %9s\n", "cat ms", "scan ms", "scan/cat", "aim", "cpu/cpu");
  char range[64];
  std::snprintf(range, sizeof range, "%.1f (%.1f-%.1f)", Median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()));
  std::printf("%12.2f %12.2f %18s %6.1f %9.1f%s\n", Median(catTimes) * 1e3, Median(scanTimes) * 1e3, range, kTimeAim,
              Median(cpuRatio), failed ? "  FAILED: an exit status or the rows were not as expected" : "");
  std::filesystem::remove_all(dir);
  return failed ? 1 : 0;
}
