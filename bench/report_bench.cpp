// How fast a large report is read, beside plain line splits of the same file:
//  - a plain split: the file read in 1 MB blocks and its LF code units counted;
//  - the line reader the report reader uses (CLineReaderAuto), lines only;
//  - CQrnRptInfo::OpenReport, every table built.
// The report is synthetic, at least 50 MB of UTF-16 (the collector's
// Unicode form), mostly file, registry and module rows. The speeds, their
// ratios and the peak heap memory of OpenReport are printed at the end.
//
// The benchmark iterations measure the parse with a warm heap, just as the
// split measures its reads into a buffer it reuses: memory freed after a
// report stays with the allocator for the next one. Without that, every
// iteration would also pay the system for fresh pages, a cost of the
// machine rather than of the parse (on the virtual machines we build on a
// page fault costs about 10 us, and the tables of a 66 MB report take some
// 25,000 pages). The first parse of the run, on a cold heap, is timed and
// printed as well.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "platform/file.h"
#include "report/qrn_rpt_info.h"
#include "tests/support/big_report.h"
#include "tests/support/report_writer.h"
#include "streams/line_reader.h"

// --- heap accounting: live and peak bytes of every allocation ----------------------

namespace {
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* Track(void* p) {
  if (!p) throw std::bad_alloc();
  const std::size_t live = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}
void Untrack(void* p) {
  if (p) g_live.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return Track(std::malloc(size ? size : 1)); }
void* operator new[](std::size_t size) { return Track(std::malloc(size ? size : 1)); }
void operator delete(void* p) noexcept { Untrack(p); }
void operator delete[](void* p) noexcept { Untrack(p); }
void operator delete(void* p, std::size_t) noexcept { Untrack(p); }
void operator delete[](void* p, std::size_t) noexcept { Untrack(p); }

namespace {

using namespace solvix;
using namespace solvix::report_testing;

std::filesystem::path BenchDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "sx-report-bench";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

WString W(const std::filesystem::path& p) { return FromUtf8(p.string()); }

// The synthetic report (tests/support/big_report.h) and its settings file,
// written once per run.
struct BigReport {
  std::filesystem::path path = BenchDir() / "big.qrp";
  std::filesystem::path ini = BenchDir() / "Solvara.ini";
  std::size_t size = 0;
  std::size_t lines = 0;

  BigReport() {
    const ReportLabels labels = ReportLabels::English();
    const ReportEncoding encoding = ReportEncoding::Utf16();
    {
      std::ofstream settings(ini, std::ios::binary | std::ios::trunc);
      settings << encoding.Start() << encoding.Encode(LabelSettingsSection({&labels}));
    }
    BigReportFacts facts;
    if (!WriteBigReport(path.string(), BigReportShape{encoding, 1}, &facts)) {
      std::printf("cannot write %s\n", path.c_str());
    }
    size = facts.bytes;
    lines = facts.lines;
  }
};

const BigReport& TheReport() {
  static const BigReport report;
  return report;
}

// What each benchmark measured, for the summary.
// Wall time and processor time: on a shared machine the processor time is
// the steadier figure.
struct Measure {
  double seconds = 0;
  double cpuSeconds = 0;
  double bytes = 0;
  double MBps() const { return seconds > 0 ? bytes / seconds / 1e6 : 0; }
  double CpuMBps() const { return cpuSeconds > 0 ? bytes / cpuSeconds / 1e6 : 0; }
};
Measure g_split, g_reader, g_open;
std::size_t g_peakHeap = 0;
double g_coldSeconds = 0;

bool OpenAndCheck(const BigReport& report) {
  CQrnRptInfo info({W(report.ini), W(BenchDir() / "work")});
  return info.OpenReport(W(report.path)) == kErrorSuccess && info.ExistsFile(BigReportFirstFile()) &&
         info.ExistsModuleInProcess(u"*", BigReportLastModule(BigReportShape{}));
}

template <typename F>
void Timed(benchmark::State& state, Measure* measure, F&& body) {
  const BigReport& report = TheReport();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    body(report);
    measure->cpuSeconds += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    measure->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measure->bytes += static_cast<double>(report.size);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * report.size));
}

// The file read in 1 MB blocks into `block`, its LF code units counted.
std::size_t SplitLines(const BigReport& report, std::vector<char16_t>& block) {
  CFile file;
  file.Open(W(report.path), FileAccess::kRead);
  std::size_t lines = 0;
  std::uint32_t read = 0;
  while (file.Read(block.data(), static_cast<std::uint32_t>(block.size() * 2), &read) == kErrorSuccess && read > 0) {
    const char16_t* begin = block.data();
    const char16_t* end = begin + read / 2;
    for (const char16_t* p = begin; (p = std::char_traits<char16_t>::find(p, end - p, u'\n')) != nullptr; ++p) {
      ++lines;
    }
  }
  return lines;
}

void BM_PlainLineSplit(benchmark::State& state) {
  std::vector<char16_t> block(1 << 19);  // 1 MB
  Timed(state, &g_split, [&](const BigReport& report) {
    const std::size_t lines = SplitLines(report, block);
    if (lines != report.lines) state.SkipWithError("wrong line count");
    benchmark::DoNotOptimize(lines);
  });
}
BENCHMARK(BM_PlainLineSplit)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_LineReaderAuto(benchmark::State& state) {
  Timed(state, &g_reader, [&](const BigReport& report) {
    CLineReaderAuto reader;
    reader.Open(W(report.path));
    WString line;
    std::size_t lines = 0;
    while (reader.ReadLine(line, 0)) ++lines;
    if (lines != report.lines) state.SkipWithError("wrong line count");
    benchmark::DoNotOptimize(lines);
  });
}
BENCHMARK(BM_LineReaderAuto)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_OpenReport(benchmark::State& state) {
  Timed(state, &g_open, [&](const BigReport& report) {
    const std::size_t before = g_live.load();
    g_peak.store(before);
    if (!OpenAndCheck(report)) state.SkipWithError("open failed or tables incomplete");
    g_peakHeap = std::max(g_peakHeap, g_peak.load() - before);
  });
}
BENCHMARK(BM_OpenReport)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const BigReport& report = TheReport();
  std::printf("report: %.1f MB, %zu lines\n", report.size / 1e6, report.lines);
  {
    const auto start = std::chrono::steady_clock::now();
    if (!OpenAndCheck(report)) std::printf("first parse: open failed or tables incomplete\n");
    g_coldSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
#if defined(__GLIBC__)
  // The warm heap of the iterations (see the top of the file).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\n%-32s %12s %12s\n", "", "MB/s (wall)", "MB/s (cpu)");
  std::printf("%-32s %12.1f %12.1f\n", "plain line split (LF count)", g_split.MBps(), g_split.CpuMBps());
  std::printf("%-32s %12.1f %12.1f\n", "line reader (CLineReaderAuto)", g_reader.MBps(), g_reader.CpuMBps());
  std::printf("%-32s %12.1f %12.1f\n", "OpenReport", g_open.MBps(), g_open.CpuMBps());
  if (g_split.MBps() > 0 && g_split.CpuMBps() > 0) {
    std::printf("OpenReport / plain split:  %.2f wall, %.2f cpu (aim: at least 0.25)\n", g_open.MBps() / g_split.MBps(),
                g_open.CpuMBps() / g_split.CpuMBps());
  }
  if (g_reader.MBps() > 0 && g_reader.CpuMBps() > 0) {
    std::printf("OpenReport / line reader:  %.2f wall, %.2f cpu\n", g_open.MBps() / g_reader.MBps(),
                g_open.CpuMBps() / g_reader.CpuMBps());
  }
  // The machines we share swing in speed from one second to the next (the
  // split alone between 2 and 4 GB/s), which moves the ratio of two
  // benchmarks run one after the other. Rounds of one split and one parse
  // side by side see the same machine; their median ratio is the steadier
  // figure.
  {
    std::vector<char16_t> block(1 << 19);
    std::vector<double> ratios;
    for (int round = 0; round < 15; ++round) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(SplitLines(report, block));
      const auto split = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(OpenAndCheck(report));
      const auto open = std::chrono::steady_clock::now();
      ratios.push_back(std::chrono::duration<double>(split - start).count() /
                       std::chrono::duration<double>(open - split).count());
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("OpenReport / plain split, median of %zu rounds side by side: %.2f (lowest %.2f, highest %.2f)\n",
                ratios.size(), ratios[ratios.size() / 2], ratios.front(), ratios.back());
  }
  if (g_coldSeconds > 0) {
    std::printf("first parse of the run (cold heap): %.1f MB/s\n", static_cast<double>(report.size) / g_coldSeconds / 1e6);
  }
  if (g_peakHeap > 0) {
    std::printf("OpenReport peak heap: %.1f MB = %.2f x the file (aim: below 3)\n", g_peakHeap / 1e6,
                static_cast<double>(g_peakHeap) / static_cast<double>(report.size));
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("process peak resident set: %.1f MB\n", usage.ru_maxrss / 1e3);
  return 0;
}
