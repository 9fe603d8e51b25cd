// The triage of many reports as a user runs it, the whole process:
// `solvix-cli scan --report R1 ... RN --data DIR --jobs J --quiet` over hard
// links to the shipped sample report (data/sample, with the files the
// collector put beside it), each run timed from its start to its end with
// the peak resident memory the system accounts to it.
//
// Every round runs 4,000 reports with one job and with J (one per core unless
// --jobs says otherwise): reports per second of each and their ratio, each
// beside its aim (one job at least 3,000 reports a second; J jobs at least
// 0.8 J times one job's speed, 1.8 times for two), and 50 reports with J
// jobs, whose peak memory should be about that of 4,000: memory grows with
// the jobs, not with the reports. Beside the wall-time ratio, the processor
// time (user and system) of J jobs over one's: what the parallel run costs
// beyond the work itself, and steadier than wall time on a machine that
// others share (there J jobs may not get J cores); the load average is
// printed before and after.
//
//   triage_bench [--rounds N] [--reports N] [--few N] [--jobs J] [--dir FOLDER] [--bin FOLDER]
//
// --bin takes solvix-cli and Data from another build's bin folder.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/child_process.h"

namespace {

using solvix::bench::ChildRun;
using solvix::bench::Median;
using solvix::bench::ReadFile;
using solvix::bench::RunChild;

constexpr double kOneJobAim = 3000;  // reports per second on one job
constexpr double kMemoryAim = 1.2;   // peak memory of many reports over that of a few

// J jobs' reports per second over one job's.
double SpeedAim(int jobs) { return jobs == 2 ? 1.8 : 0.8 * jobs; }

std::string LoadText() {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %.1f %.1f", load[0], load[1], load[2]);
  return text;
}

std::size_t CountLines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  int reports = 4000;
  int few = 50;
  int jobs = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "sx-triage-bench";
  std::string bin = SX_BIN_DIR;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--reports") == 0) reports = std::max(2, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--few") == 0) few = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--jobs") == 0) jobs = std::max(2, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
    if (std::strcmp(argv[i], "--bin") == 0) bin = argv[i + 1];
  }
  few = std::min(few, reports);
  const std::string cli = bin + "/solvix-cli";
  const std::string data = bin + "/Data";

  // The sample with its companions, and the reports as links to it: every
  // link finds the same companions beside it.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy(SX_SOURCE_DIR "/data/sample", dir, std::filesystem::copy_options::recursive);
  std::vector<std::string> paths;
  for (int i = 0; i < reports; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "r%04d.qrp", i);
    const std::filesystem::path path = dir / name;
    std::error_code error;
    std::filesystem::create_hard_link(dir / "sample.qrp", path, error);
    if (error) std::filesystem::copy_file(dir / "sample.qrp", path);
    paths.push_back(path.string());
  }
  const std::string out = (dir / "out.jsonl").string();
  auto triage = [&](int count, int jobCount, std::string* records) {
    std::vector<std::string> args{cli, "scan", "--report"};
    args.insert(args.end(), paths.begin(), paths.begin() + count);
    args.insert(args.end(), {"--data", data, "--jobs", std::to_string(jobCount), "--quiet"});
    const ChildRun run = RunChild(args, out);
    *records = ReadFile(out);
    return run;
  };

  std::printf("%d reports: hard links to %s/data/sample/sample.qrp in %s\n", reports, SX_SOURCE_DIR, dir.c_str());
  std::printf("%u cores, load average before: %s\n", std::thread::hardware_concurrency(), LoadText().c_str());
  const std::string jobsHead = "jobs " + std::to_string(jobs) + " rep/s";
  const std::string cpuHead = "cpu " + std::to_string(jobs) + "/1";
  std::printf("%5s %14s %14s %8s %9s %14s %14s %9s\n", "round", "jobs 1 rep/s", jobsHead.c_str(), "ratio",
              cpuHead.c_str(), "peak MB few", "peak MB many", "many/few");
  bool failed = false;
  std::string firstRecords;
  std::vector<double> one, jobsSpeed, ratio, cpuRatio, peakFew, peakMany, peakRatio;
  for (int round = 0; round < rounds; ++round) {
    std::string recordsOne, recordsJobs, recordsFew;
    const ChildRun runOne = triage(reports, 1, &recordsOne);
    const ChildRun runJobs = triage(reports, jobs, &recordsJobs);
    const ChildRun runFew = triage(few, jobs, &recordsFew);
    // 1: troubles listed; a record per report, the same ones every time.
    for (const ChildRun* run : {&runOne, &runJobs, &runFew}) failed |= run->status != 1;
    failed |= CountLines(recordsOne) != static_cast<std::size_t>(reports) || recordsOne != recordsJobs;
    failed |= CountLines(recordsFew) != static_cast<std::size_t>(few);
    if (round == 0) firstRecords = recordsOne;
    failed |= recordsOne != firstRecords;
    one.push_back(reports / runOne.seconds);
    jobsSpeed.push_back(reports / runJobs.seconds);
    ratio.push_back(runOne.seconds / runJobs.seconds);
    cpuRatio.push_back(runJobs.cpuSeconds / runOne.cpuSeconds);
    peakFew.push_back(runFew.peakBytes / 1e6);
    peakMany.push_back(runJobs.peakBytes / 1e6);
    peakRatio.push_back(runJobs.peakBytes / runFew.peakBytes);
    std::printf("%5d %14.1f %14.1f %8.2f %9.2f %14.1f %14.1f %9.2f\n", round + 1, one.back(), jobsSpeed.back(), ratio.back(),
                cpuRatio.back(), peakFew.back(), peakMany.back(), peakRatio.back());
  }
  std::printf("%5s %14.1f %14.1f %8.2f %9.2f %14.1f %14.1f %9.2f\n", "median", Median(one), Median(jobsSpeed),
              Median(ratio), Median(cpuRatio), Median(peakFew), Median(peakMany), Median(peakRatio));
  std::printf("aims: %14.0f %14s %8.1f %9s %14s %14s %9.1f\n", kOneJobAim, "", SpeedAim(jobs), "", "", "", kMemoryAim);
  std::printf("jobs 1 at least %.0f reports/s (%s); jobs %d over jobs 1 at least %.1f (%s); peak memory of %d reports "
              "over %d at most %.1f (%s)\n",
              kOneJobAim, Median(one) >= kOneJobAim ? "holds" : "misses", jobs, SpeedAim(jobs),
              Median(ratio) >= SpeedAim(jobs) ? "holds" : "misses", reports, few, kMemoryAim,
              Median(peakRatio) <= kMemoryAim ? "holds" : "misses");
  std::printf("load average after: %s%s\n", LoadText().c_str(),
              failed ? "\nFAILED: a run's exit status or records were not as expected" : "");
  std::filesystem::remove_all(dir);
  return failed ? 1 : 0;
}
