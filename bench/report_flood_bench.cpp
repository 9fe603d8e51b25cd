// A report whose file names were chosen to collide, beside a plain report of
// as many names: OpenReport of each, every table built and sealed.
//
// The crafted names all share one 32-bit hash under an unkeyed hash of the
// kind a table uses when nobody expects hostile keys: a fixed seed and a
// multiply-xorshift mix that can be run backwards, so that for any first
// word of a name a second word is found that brings the state to a chosen
// value. Under the reader's keyed hash these names spread like any others;
// the figures to compare are the two reports' times (the crafted one should
// take about what the plain one takes).
//
//   report_flood_bench [--names N]   (80,000 by default)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/qrn_rpt_info.h"
#include "tests/support/report_writer.h"

namespace {

using namespace solvix;
using namespace solvix::report_testing;

// The unkeyed mix the names are crafted against: four folded UTF-16 units a
// word.
constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kSeed = 0x243F6A8885A308D3ull;

std::uint64_t Mix(std::uint64_t state, std::uint64_t word) {
  state = (state ^ word) * kMultiplier;
  return state ^ (state >> 32);
}
// The inverse of multiplying by the (odd) multiplier, by Newton's iteration.
std::uint64_t Inverse(std::uint64_t odd) {
  std::uint64_t x = odd;
  for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
  return x;
}
std::uint64_t WordOf(WStringView units) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) word |= std::uint64_t{ToLowerC(units[i])} << (16 * i);
  return word;
}
// A unit that a row may hold as it is: no control character, no capital
// (the hash folds them), no surrogate, no separator of the report's rows or
// of a path.
bool Plain(char16_t unit) {
  return unit >= 0x20 && !(unit >= u'A' && unit <= u'Z') && !(unit >= 0xD800 && unit <= 0xDFFF) && unit < 0xFFFE &&
         unit != u'\\' && unit != u'/' && unit != u'"' && unit != u'=' && unit != u'^' && unit != u'-';
}

// The whole hash of a key under the unkeyed mix.
std::uint32_t UnkeyedHash(WStringView key) {
  std::uint64_t state = kSeed;
  std::size_t i = 0;
  for (; i + 4 <= key.size(); i += 4) state = Mix(state, WordOf(key.substr(i, 4)));
  std::uint64_t pending = 0;
  for (std::size_t k = 0; i + k < key.size(); ++k) pending |= std::uint64_t{ToLowerC(key[i + k])} << (16 * k);
  std::uint64_t h = state ^ pending ^ (static_cast<std::uint64_t>(key.size() - i) << 62);
  h *= kMultiplier;
  h ^= h >> 29;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// `count` names of twelve units (".dll" after two words) in `folder` that
// the mix takes, all, to one state, and so to one hash.
std::vector<WString> CraftedNames(const WString& folder, std::size_t count) {
  // The key is folder + "\\" + name; the folder's units are padded to whole
  // words by the folder text chosen.
  const WString head = folder + u"\\";
  std::uint64_t start = kSeed;
  for (std::size_t i = 0; i + 4 <= head.size(); i += 4) start = Mix(start, WordOf(WStringView(head).substr(i, 4)));
  const std::uint64_t target = 0x0123456789ABCDEFull;
  const std::uint64_t undone = (target ^ (target >> 32)) * Inverse(kMultiplier);
  std::vector<WString> names;
  for (std::uint64_t n = 0; names.size() < count; ++n) {
    WString first(4, u'a');
    for (std::size_t i = 0, v = n; i < 4; ++i, v /= 26) first[i] = static_cast<char16_t>(u'a' + v % 26);
    const std::uint64_t second = Mix(start, WordOf(first)) ^ undone;
    WString name = first;
    bool plain = true;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto unit = static_cast<char16_t>(second >> (16 * i));
      plain = plain && Plain(unit);
      name.push_back(unit);
    }
    if (!plain) continue;
    name += u".dll";
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<WString> PlainNames(std::size_t count) {
  std::vector<WString> names;
  for (std::size_t i = 0; i < count; ++i) {
    char text[32];
    std::snprintf(text, sizeof(text), "file%07zu.dll", i);
    names.push_back(FromAscii(text));
  }
  return names;
}

bool Write(const std::filesystem::path& dir, const char* name, const WString& folder,
           const std::vector<WString>& names) {
  ReportDescription report;
  report.strReportTime = u"2024-03-05 PM 2:30:00";
  FileFolder files{folder, {}, {}};
  for (const WString& file : names) {
    files.arrFiles.push_back({file, u"1.0", u"1024", u"A", u"Quorin", u"Vaultline", u""});
  }
  report.arrFolders.push_back(std::move(files));
  return WriteReport(report, ReportLabels::English(), FromUtf8(dir.string()), FromAscii(name)) == kErrorSuccess;
}

// Seconds to open the report (the best of `rounds`), or a negative number
// when it did not open with every name found.
double OpenSeconds(const std::filesystem::path& dir, const char* name, const WString& folder,
                   const std::vector<WString>& names, int rounds) {
  double best = -1;
  for (int r = 0; r < rounds; ++r) {
    CQrnRptInfo info({FromUtf8((dir / "Solvara.ini").string()), FromUtf8((dir / "work").string())});
    const auto start = std::chrono::steady_clock::now();
    if (info.OpenReport(FromUtf8((dir / name).string())) != kErrorSuccess) return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (std::size_t i = 0; i < names.size(); i += names.size() / 64 + 1) {
      if (!info.ExistsFile(folder + u"\\" + names[i])) return -1;
    }
    if (best < 0 || seconds < best) best = seconds;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 80000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--names") == 0) count = static_cast<std::size_t>(std::atol(argv[i + 1]));
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "sx-report-flood-bench";
  std::filesystem::create_directories(dir);
  {
    const ReportLabels labels = ReportLabels::English();
    const ReportEncoding encoding = ReportEncoding::Utf16();
    std::ofstream settings(dir / "Solvara.ini", std::ios::binary | std::ios::trunc);
    settings << encoding.Start() << encoding.Encode(LabelSettingsSection({&labels}));
  }
  // Fifteen units and the backslash: the names start at a word.
  const WString folder = u"c:\\windows\\sxsx";
  const std::vector<WString> crafted = CraftedNames(folder, count);
  const std::vector<WString> plain = PlainNames(count);
  for (const WString& name : crafted) {
    if (UnkeyedHash(folder + u"\\" + name) != UnkeyedHash(folder + u"\\" + crafted[0])) {
      std::printf("the crafted names do not share one hash\n");
      return 1;
    }
  }
  if (!Write(dir, "plain.qrp", folder, plain) || !Write(dir, "crafted.qrp", folder, crafted)) {
    std::printf("cannot write the reports in %s\n", dir.c_str());
    return 1;
  }
  const double plainSeconds = OpenSeconds(dir, "plain.qrp", folder, plain, 5);
  const double craftedSeconds = OpenSeconds(dir, "crafted.qrp", folder, crafted, 5);
  std::printf("%zu file names in one folder, OpenReport, best of 5:\n", count);
  std::printf("  plain names         %8.1f ms  (%.1f MB)\n", plainSeconds * 1e3,
              std::filesystem::file_size(dir / "plain.qrp") / 1e6);
  std::printf("  names of one hash   %8.1f ms  (%.1f MB)\n", craftedSeconds * 1e3,
              std::filesystem::file_size(dir / "crafted.qrp") / 1e6);
  if (plainSeconds < 0 || craftedSeconds < 0) {
    std::printf("a report did not open with every name found\n");
    return 1;
  }
  std::printf("  crafted / plain     %8.2f\n", craftedSeconds / plainSeconds);
  std::filesystem::remove_all(dir);
  return 0;
}
