/*
 * Gives a test a fresh folder under the system's temporary folder, names files in it as UTF-16
 * text and writes bytes to them. The constructor tries names until it has created a folder itself,
 * and the destructor removes that folder. Paths are wide text on Windows and UTF-8 elsewhere, so
 * two helpers convert each way.
 */
#include "tests/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>

namespace solvix::testing {

namespace {

std::filesystem::path PathOf(WStringView text) {
#ifdef _WIN32
  return std::filesystem::path(std::wstring(text.begin(), text.end()));
#else
  return std::filesystem::path(ToUtf8(text));
#endif
}

WString TextOf(const std::filesystem::path& p) {
#ifdef _WIN32
  const std::wstring w = p.wstring();
  return WString(w.begin(), w.end());
#else
  return FromUtf8(p.string());
#endif
}

}  // namespace

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (;;) {
    path_ = std::filesystem::temp_directory_path() /
            ("sxtest-" + std::to_string(rd()) + "-" + std::to_string(stamp % 100000) + "-" +
             std::to_string(counter++));
    std::error_code ec;
    // False for a folder that exists already, so a name in use is passed over and the next turn
    // draws another.
    if (std::filesystem::create_directory(path_, ec)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

WString TempDir::W(std::string_view name) const {
  WString base = TextOf(path_);
  if (name.empty()) return base;
#ifdef _WIN32
  base += u'\\';
#else
  base += u'/';
#endif
  return base + FromUtf8(name);
}

WString TempDir::Write(std::string_view name, std::string_view bytes) const {
  const WString full = W(name);
  std::ofstream out(PathOf(full), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::string Utf16LeBytes(WStringView text, bool withBom) {
  std::string out;
  if (withBom) out += "\xFF\xFE";
  for (char16_t c : text) {
    // Low byte first: U+C548 is written as 48 C5.
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

}  // namespace solvix::testing
