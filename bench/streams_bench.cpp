// How fast rule files and plain logs are read, each beside a baseline:
//  - a rule file of several MB through CSecureUnicodeFileInputStream and
//    CLineReaderW, beside AES-256-ECB deciphering of the same bytes in memory
//    with the same library (both in MB/s of ciphertext);
//  - a large 8-bit log through CLineReaderAuto, beside a plain memchr split.
// The ratios are printed at the end of the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/aes.h"
#include "streams/line_reader.h"
#include "streams/secure_stream.h"

namespace {

using namespace solvix;

const RuleFileKey& Key() {
  static const RuleFileKey key = [] {
    RuleFileKey k;
    ParseRuleFileKey(u"7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E", &k);
    return k;
  }();
  return key;
}

std::filesystem::path BenchDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "sx-streams-bench";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A rule file of about 8 MB of ciphertext: trouble blocks of typical lines.
struct RuleFile {
  std::filesystem::path path = BenchDir() / "rules.db";
  std::string cipher;
  std::size_t lines = 0;
  RuleFile() {
    WString text;
    for (int i = 0; text.size() < 4'000'000; ++i) {
      const WString n = FromAscii(std::to_string(i));
      text += u"id=TRB-" + n + u"\r\n";
      text += u"desc_en=Vaultline real-time protection does not start (case " + n + u")\r\n";
      text += u"exist_file_and=%installpath%\\Bin\\VlGuard.exe\r\n";
      text += u"compare_regvalue_sz_or=HKLM\\Software\\Quorin\\Vaultline,Version,>=,3.1." + n + u"\r\n";
      text += u"is_service_running_and=VlGuardSvc\r\n\r\n";
      lines += 6;
    }
    cipher = EncipherRuleText(Key(), text);
    WriteFile(path, cipher);
  }
};

const RuleFile& TheRuleFile() {
  static const RuleFile file;
  return file;
}

// About 16 MB of 8-bit log lines.
struct LogFile {
  std::filesystem::path path = BenchDir() / "product.log";
  std::size_t size = 0;
  std::size_t lines = 0;
  LogFile() {
    std::string text;
    for (int i = 0; text.size() < 16'000'000; ++i) {
      text += "2024-05-01 12:00:" + std::to_string(i % 60) + " [VlGuard] scan of C:\\Users\\Public\\file" +
              std::to_string(i) + ".tmp finished, 0 threats\r\n";
      ++lines;
    }
    size = text.size();
    WriteFile(path, text);
  }
};

const LogFile& TheLogFile() {
  static const LogFile file;
  return file;
}

WString W(const std::filesystem::path& p) { return FromUtf8(p.string()); }

void BM_RuleFileStream(benchmark::State& state) {
  const RuleFile& file = TheRuleFile();
  const WString path = W(file.path);
  std::size_t lines = 0;
  for (auto _ : state) {
    CSecureUnicodeFileInputStream stream(Key());
    if (!stream.Open(path)) state.SkipWithError("open failed");
    CLineReaderW reader(&stream);
    WString line;
    lines = 0;
    while (reader.ReadLine(line, 0)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  if (lines != file.lines) state.SkipWithError("wrong line count");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.cipher.size()));
}
BENCHMARK(BM_RuleFileStream)->Unit(benchmark::kMillisecond);

void BM_RawAesDecipher(benchmark::State& state) {
  const RuleFile& file = TheRuleFile();
  CAes256Ecb aes;
  aes.Init(Key().bytes.data(), CAes256Ecb::Direction::kDecipher);
  std::vector<std::uint8_t> out(file.cipher.size());
  for (auto _ : state) {
    aes.Process(reinterpret_cast<const std::uint8_t*>(file.cipher.data()), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.cipher.size()));
}
BENCHMARK(BM_RawAesDecipher)->Unit(benchmark::kMillisecond);

void BM_LineReaderAuto(benchmark::State& state) {
  const LogFile& file = TheLogFile();
  const WString path = W(file.path);
  std::size_t lines = 0;
  for (auto _ : state) {
    CLineReaderAuto reader;
    if (reader.Open(path) != kErrorSuccess) state.SkipWithError("open failed");
    WString line;
    lines = 0;
    while (reader.ReadLine(line, 1252)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  if (lines != file.lines) state.SkipWithError("wrong line count");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size));
}
BENCHMARK(BM_LineReaderAuto)->Unit(benchmark::kMillisecond);

void BM_MemchrSplit(benchmark::State& state) {
  const LogFile& file = TheLogFile();
  std::vector<char> buffer(1 << 16);
  std::size_t lines = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.path.string().c_str(), "rb");
    lines = 0;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
      const char* p = buffer.data();
      const char* end = p + got;
      while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        ++lines;
        p = static_cast<const char*>(lf) + 1;
      }
    }
    std::fclose(f);
    benchmark::DoNotOptimize(lines);
  }
  if (lines != file.lines) state.SkipWithError("wrong line count");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size));
}
BENCHMARK(BM_MemchrSplit)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's throughput for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> bytesPerSecond;
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the mean stands for the benchmark.
    for (const Run& run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end()) continue;
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
        bytesPerSecond[run.run_name.function_name] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintRatio(const RatioReporter& r, const char* what, const char* name, const char* baseline) {
  const auto a = r.bytesPerSecond.find(name);
  const auto b = r.bytesPerSecond.find(baseline);
  if (a == r.bytesPerSecond.end() || b == r.bytesPerSecond.end() || b->second <= 0) return;
  std::printf("%-44s %8.1f MB/s vs %8.1f MB/s: %.2f of the baseline\n", what, a->second / 1e6, b->second / 1e6,
              a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TheRuleFile();
  TheLogFile();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter, "rule file (stream + CLineReaderW) / raw AES", "BM_RuleFileStream", "BM_RawAesDecipher");
  PrintRatio(reporter, "8-bit log (CLineReaderAuto) / memchr split", "BM_LineReaderAuto", "BM_MemchrSplit");
  std::error_code ec;
  std::filesystem::remove_all(BenchDir(), ec);
  benchmark::Shutdown();
  return 0;
}
