// How fast rule files and plain logs are read, each beside a baseline:
//  - a rule file of several MB through CSecureUnicodeFileInputStream and
//    CLineReaderW (lines as views, as the engine takes them), beside AES-256-ECB deciphering of the same bytes in memory
//    with the same library (both in MB/s of ciphertext);
//  - a large 8-bit log through CLineReaderAuto (code page 1252), beside a
//    plain memchr split of the same file;
//  - a Korean log (code page 949, lead bytes recognised) through
//    CLineReaderA, beside a memchr split of the same file.
// The ratios at the end come from interleaved rounds, each one pass of a
// reader and one of its baseline, and are the median of the rounds' ratios
// (process CPU time): a machine shared with other work slows both sides of a
// round alike, where separate benchmark runs would catch different moments.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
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

// About 16 MB of 8-bit log lines, each made by `line`.
struct LogFile {
  std::filesystem::path path;
  std::size_t size = 0;
  std::size_t lines = 0;
  LogFile(const char* name, std::string (*line)(int)) : path(BenchDir() / name) {
    std::string text;
    for (int i = 0; text.size() < 16'000'000; ++i) {
      text += line(i);
      ++lines;
    }
    size = text.size();
    WriteFile(path, text);
  }
};

std::string ScanLine(int i) {
  return "2024-05-01 12:00:" + std::to_string(i % 60) + " [VlGuard] scan of C:\\Users\\Public\\file" +
         std::to_string(i) + ".tmp finished, 0 threats\r\n";
}

// Korean (code page 949) service-log lines: Hangul messages among ASCII.
std::string KoreanLine(int i) {
  return "2024-05-01 12:00:" + std::to_string(i % 60) + " [VlGuardSvc] " +
         (i % 3 ? "\xBD\xC7\xBD\xC3\xB0\xA3 \xB0\xCB\xBB\xE7 \xBF\xCF\xB7\xE1: C:\\Users\\Public\\file"
                : "\xBE\xF7\xB5\xA5\xC0\xCC\xC6\xAE \xC8\xAE\xC0\xCE: build ") +
         std::to_string(i) + "\r\n";
}

const LogFile& TheLogFile() {
  static const LogFile file("product.log", ScanLine);
  return file;
}

const LogFile& TheKoreanLogFile() {
  static const LogFile file("korean.log", KoreanLine);
  return file;
}

WString W(const std::filesystem::path& p) { return FromUtf8(p.string()); }

// One pass of each reader and baseline; each returns the lines it found.

std::size_t RuleFilePass() {
  static const WString path = W(TheRuleFile().path);
  CSecureUnicodeFileInputStream stream(Key());
  if (!stream.Open(path)) return 0;
  CLineReaderW reader(&stream);
  // As the engine reads rule lines: one at a time, as views.
  WStringView line;
  std::size_t lines = 0;
  while (reader.ReadLineView(&line)) ++lines;
  return lines;
}

std::size_t RawAesPass() {
  const RuleFile& file = TheRuleFile();
  static CAes256Ecb aes;
  if (!aes.IsReady()) aes.Init(Key().bytes.data(), CAes256Ecb::Direction::kDecipher);
  static std::vector<std::uint8_t> out(file.cipher.size());
  aes.Process(reinterpret_cast<const std::uint8_t*>(file.cipher.data()), out.data(), out.size());
  benchmark::DoNotOptimize(out.data());
  return file.lines;  // deciphering alone splits no lines
}

std::size_t LineReaderAutoPass() {
  static const WString path = W(TheLogFile().path);
  CLineReaderAuto reader;
  if (reader.Open(path) != kErrorSuccess) return 0;
  WString line;
  std::size_t lines = 0;
  while (reader.ReadLine(line, 1252)) ++lines;
  return lines;
}

std::size_t KoreanLinePass() {
  static const WString path = W(TheKoreanLogFile().path);
  CFileInputStream stream;
  if (!stream.Open(path)) return 0;
  CLineReaderA reader(&stream, 949);
  WString line;
  std::size_t lines = 0;
  while (reader.ReadLine(line, 949)) ++lines;
  return lines;
}

std::size_t MemchrSplit(const LogFile& file) {
  static std::vector<char> buffer(1 << 16);
  std::FILE* f = std::fopen(file.path.string().c_str(), "rb");
  if (!f) return 0;
  std::size_t lines = 0;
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
  return lines;
}

std::size_t MemchrPass() { return MemchrSplit(TheLogFile()); }
std::size_t KoreanMemchrPass() { return MemchrSplit(TheKoreanLogFile()); }

struct Workload {
  const char* name;
  std::size_t (*pass)();
  std::size_t bytes;
  std::size_t lines;
};

void Run(benchmark::State& state, const Workload& w) {
  std::size_t lines = 0;
  for (auto _ : state) {
    lines = w.pass();
    benchmark::DoNotOptimize(lines);
  }
  if (lines != w.lines) state.SkipWithError("wrong line count");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.bytes));
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The median over `rounds` of (baseline time / reader time), one pass of
// each per round, the two taking turns at going first; the lowest and the
// highest ratio as well.
void PrintInterleavedRatio(const char* what, const Workload& reader, const Workload& baseline, int rounds) {
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    double seconds[2] = {};  // reader, baseline
    for (int k = 0; k < 2; ++k) {
      const int which = (k + r) % 2;
      const Workload& w = which == 0 ? reader : baseline;
      const double start = CpuSeconds();
      if (w.pass() != w.lines) {
        std::printf("%-44s %s: wrong line count\n", what, w.name);
        return;
      }
      seconds[which] = CpuSeconds() - start;
    }
    if (seconds[0] > 0) ratios.push_back(seconds[1] / seconds[0]);
  }
  if (ratios.empty()) return;
  std::sort(ratios.begin(), ratios.end());
  std::printf("%-44s %.2f of the baseline (median of %zu rounds, %.2f to %.2f)\n", what, ratios[ratios.size() / 2],
              ratios.size(), ratios.front(), ratios.back());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const RuleFile& rules = TheRuleFile();
  const LogFile& log = TheLogFile();
  const LogFile& korean = TheKoreanLogFile();
  const Workload workloads[] = {
      {"BM_RuleFileStream", RuleFilePass, rules.cipher.size(), rules.lines},
      {"BM_RawAesDecipher", RawAesPass, rules.cipher.size(), rules.lines},
      {"BM_LineReaderAuto", LineReaderAutoPass, log.size, log.lines},
      {"BM_MemchrSplit", MemchrPass, log.size, log.lines},
      {"BM_LineReaderKorean", KoreanLinePass, korean.size, korean.lines},
      {"BM_MemchrSplitKorean", KoreanMemchrPass, korean.size, korean.lines},
  };
  for (const Workload& w : workloads) {
    benchmark::RegisterBenchmark(w.name, [&w](benchmark::State& state) { Run(state, w); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  constexpr int kRounds = 41;
  PrintInterleavedRatio("rule file (stream + CLineReaderW) / raw AES", workloads[0], workloads[1], kRounds);
  PrintInterleavedRatio("8-bit log (CLineReaderAuto, 1252) / memchr", workloads[2], workloads[3], kRounds);
  PrintInterleavedRatio("Korean log (CLineReaderA, 949) / memchr", workloads[4], workloads[5], kRounds);
  std::error_code ec;
  std::filesystem::remove_all(BenchDir(), ec);
  benchmark::Shutdown();
  return 0;
}
